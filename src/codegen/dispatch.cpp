// placeholder until the code generator lands
#include "codegen/codegen.h"
#include "driver/backend.h"
#include "text/text.h"
int genCode_ph2(const char*, char*, char*, BackEndState*) { return kErrUnknown; }
