// placeholder until the typing pass lands
#include "typing/typing.h"
#include "text/text.h"
int norik_ph0(const char*, char*, char*, FrontEndState*) { return kErrForm; }
int foldConstJumps(const char*, char*, char*) { return kErrMargin; }
