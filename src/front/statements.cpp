// placeholder until the statement compiler lands
#include "front/front.h"
#include "text/text.h"
int statementPass(const char*, char*, char*, FrontEndState*) { return kErrForm; }
void compileExpr(int, FrontEndState*) {}
void compileOperand(FrontEndState*) {}
bool parseIntLiteral(const char*, int32_t*) { return false; }
bool parseDoubleLiteral(const char*, double*) { return false; }
