// statementPass: the fully lowered token text into IL lines (grammar in front/il.h).
//
// Statements need no terminator; each is recognised by its first tokens, in this order:
//   ";"                          nothing
//   t "::"                       ":: t"
//   "if" [ "!" ] "(" c ")" "goto" L   the lines of compileCondGoto
//   "goto" L                     "goto L"    (what a "break" has become)
//   "asm" "\"" text "\""         asm "text" followed by a blank, no line break
//   ("int"|"double") name ...    a declaration, where it is one (front/decls.cpp)
//   a definition's head, "}" of its body, "{" "}" and "return" inside it: front/functions.cpp
//   anything else                an expression statement, then its postfix updates
// An expression statement ends at the first token that cannot continue it, which starts the
// next statement: "x = 1 y = 2" is two statements.
#include <cstring>

#include "front/il.h"
#include "front/operators.h"
#include "text/text.h"

namespace {

// The target of a plain goto is a name or number token, so that "goto = 1" stays an assignment
// to a variable named goto.
bool isLabelToken(const char* tok, int len) { return len > 0 && !isPunctChar(*tok) && !isOperatorChar(*tok); }

// "asm" at st->src, then blanks and a double-quoted text: written through as one asm item.
int compileAsm(FrontEndState* st, const char* afterAsm) {
  const char* p = afterAsm;
  while (isBlank(static_cast<unsigned char>(*p))) p++;
  if (*p != '"') return kErrOperand;
  const char* text = p + 1;
  const char* close = strchr(text, '"');
  if (!close) return kErrOperand;
  appendIL(st, "asm \"%.*s\" ", static_cast<int>(close - text), text);
  st->src = const_cast<char*>(close + 1);
  return 0;
}

// The temporaries of a conditional jump are dead once it has jumped, but their numbering runs
// on into the next statement (only an expression statement ends it). When a statement that
// started inside such a run needs a cell past the 16 that temporaries have, it is compiled
// again from the start with the count restarted; nothing that fits is numbered differently.
bool restartTemporaries(FrontEndState* st, char* startSrc, char* startOut, uint32_t startSlots) {
  if (startSlots == 0 || (st->tempCounter & kTempSlotMask) <= static_cast<uint32_t>(kTempCellCount)) return false;
  st->src = startSrc;
  st->out = startOut;
  *startOut = 0;
  st->tempCounter &= kTempRunMask;
  st->pendingCount = 0;
  return true;
}

// A statement that starts with a word of its own at t (len bytes): an asm statement or a
// declaration, compiled; 1 when it was one, 0 (nothing written) when not, or a refusal's code.
int compileWordStatement(FrontEndState* st, const char* t, int len) {
  if (!tokenIs(t, len, "asm")) return compileDeclaration(st);
  if (compileAsm(st, t + len) < 0) return st->reason = Reason::kAsmNoQuote, kErrOperand;
  return 1;
}

}  // namespace

int statementPass(const char* in, char* out, char* outEnd, FrontEndState* st) {
  st->errPos = const_cast<char*>(in);
  st->statementPos = nullptr;  // a refusal is the statement's at errPos
  if (outEnd - out < 2) return st->reason = Reason::kStatementMargin, kErrMargin;
  out[0] = '\n';
  out[1] = 0;
  st->out = out + 1;
  st->src = const_cast<char*>(in);
  st->outEnd = outEnd;
  st->operandCount = 0;
  st->tempCounter = 0;
  st->pendingCount = 0;
  st->scratchCursor = st->scratch;
  resetDeclarations(in, st);
  resetFunctionBodies();
  st->hasFunctions = programHasFunctions();

  for (;;) {
    // Every write is bounded: a line that did not fit left out at outEnd.
    if (outputFull(st)) return st->reason = Reason::kStatementMargin, kErrMargin;
    if (*st->src == 0) break;
    st->errPos = st->src;
    if (statementHook) statementHook(st->src, st->out);
    st->operandCount = 0;
    st->nesting = 0;
    resetElements();
    int len, nextLen;
    const char* t = nextToken(st->src, &len);
    if (len == 0) break;
    if (tokenIs(t, len, ";")) {
      st->src = const_cast<char*>(t + len);
      continue;
    }
    const char* next = nextToken(t + len, &nextLen);
    if (tokenIs(next, nextLen, "::")) {
      appendIL(st, ":: %.*s\n", len, t);
      st->src = const_cast<char*>(next + nextLen);
      continue;
    }
    if (programHasFunctions() && compileFunctionStatement(st, t, len) > 0) continue;
    char* startSrc = st->src;
    char* startOut = st->out;
    uint32_t startSlots = st->tempCounter & kTempSlotMask;
    if (compileCondGoto(st)) {
      restartTemporaries(st, startSrc, startOut, startSlots);
      continue;
    }
    if (tokenIs(t, len, "goto") && isLabelToken(next, nextLen)) {
      appendIL(st, "goto %.*s\n", nextLen, next);
      st->src = const_cast<char*>(next + nextLen);
      continue;
    }
    int word = compileWordStatement(st, t, len);
    if (word < 0) return word;
    if (word > 0) continue;
    compileExpr(0, st);
    if (programHasFunctions()) dropCallResult(st);
    writePending(st);
    if (restartTemporaries(st, startSrc, startOut, startSlots)) continue;
    st->tempCounter &= kTempRunMask;
  }
  return static_cast<int>(st->out - out);
}
