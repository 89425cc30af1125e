// placeholder until the tokenizer lands
#include "front/front.h"
const char* nextToken(const char* text, int* len) { if (len) *len = 0; return text; }
bool tokenIs(const char*, int, const char*) { return false; }
const char* findClosing(const char*, const char*, const char*, int) { return nullptr; }
void shiftText(char*, int) {}
