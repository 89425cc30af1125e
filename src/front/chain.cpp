// placeholder until the pass chain lands
#include "front/front.h"
#include "text/text.h"
// Every entry point returns kErrForm without touching its buffers; frontEnd alone writes the
// state, pointing errPos at the start of source, the position syntaxError quotes from.
int frontEnd(const char* source, char*, char*, FrontEndState* st) { st->errPos = const_cast<char*>(source); return kErrForm; }
int macroPass(const char*, char*, char*, FrontEndState*) { return kErrForm; }
int whilePass(const char*, char*, char*, FrontEndState*) { return kErrForm; }
int doPass(const char*, char*, char*, FrontEndState*) { return kErrForm; }
int ifPass(const char*, char*, char*, FrontEndState*) { return kErrForm; }
