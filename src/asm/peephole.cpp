// placeholder until the peephole pass lands
#include "asm/asm.h"
#include "driver/backend.h"
#include "text/text.h"
int peepholePass(const char*, char*, char*, BackEndState*) { return kErrUnknown; }
