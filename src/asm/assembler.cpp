// placeholder until the assembler lands
#include "asm/asm.h"
#include "driver/backend.h"
#include "text/text.h"
int assemble(const char*, char*, char*, BackEndState*) { return kErrUnknown; }
