// Expression compiler: precedence climbing over kOperatorTable (front/operators.h), from the text at st->src to IL
// lines at st->out (grammar in front/il.h).
//
// Every intermediate value gets a temporary; operations on constants are folded into scratch;
// the literals of the source are written in their canonical "##s20#" / "##f40#" form. The value
// of the expression is left on top of the operand stack as a pointer to its operand text: a
// token of the input, a temporary in tempNames, a constant in scratch or "$if0 " / "$nul ".
#include <cstring>

#include "front/il.h"
#include "front/operators.h"
#include "text/text.h"

namespace {

// Prefix "int" truncates a double toward zero. It is no row of the table, since "int" is also a
// name a program may use: it is the operator only where an operand follows it (startsOperand).
constexpr OperatorEntry kIntPrefix = {"int", 14, 0, 1, false};

// The binary operator row on L (second from top) and R (top).
//   x = <temp t of the last line>   ->  the last line's destination t becomes x
//   <constant> op <constant>        ->  the folded constant
//   l op= r                         ->  "=2 op= l r", value l
//   l op r                          ->  "=3 op t l r", value the fresh temporary t
void compileBinary(const OperatorEntry* row, FrontEndState* st) {
  const char* left = st->operands[st->operandCount - 2];
  const char* right = topOperand(st);
  const char* array = nullptr;
  int arrayLen = 0;
  bool elementLeft = row->precedence == kAssignPrecedence && elementOf(left, &array, &arrayLen);
  if (elementLeft && strcmp(row->text, "=") == 0) {
    // The element is stored, and the value of the assignment is the value stored.
    storeElement(st, left, right);
    st->operandCount--;
    topOperand(st) = right;
    return;
  }
  // An element's temporary stays its own: a later update of the element stores it back.
  bool elementRight = elementOf(right, &array, &arrayLen);
  if (strcmp(row->text, "=") == 0 && isTemporary(right) && !elementRight && !outputFull(st)) {
    // The last line is "=N op t a [b]"; t is fresh, so its last occurrence on the text line
    // is that destination (an asm item may stand before the line on the same text line).
    char* dest = nullptr;
    for (char* p = st->out - 2; *p != '\n'; p--) {
      if (p + 1 + kTempNameLength < st->out - 1 && p[0] == ' ' && p[1 + kTempNameLength] == ' ' &&
          memcmp(p + 1, right, kTempNameLength) == 0) {
        dest = p + 1;
        break;
      }
    }
    if (dest) {
      int leftLen = operandLength(left);
      int grow = leftLen - kTempNameLength;
      if (st->outEnd - st->out <= grow) {
        st->out = st->outEnd;
      } else {
        memmove(dest + leftLen, dest + kTempNameLength, st->out - (dest + kTempNameLength) + 1);
        memcpy(dest, left, leftLen);
        st->out += grow;
      }
      st->tempCounter -= kTempStep;
      st->operandCount--;
      return;
    }
  }
  if (foldBinary(row->text, st)) return;
  char lbuf[kConstTextSize], rbuf[kConstTextSize];
  const char* l = normalizeConstant(left, lbuf);
  const char* r = normalizeConstant(right, rbuf);
  int ll = operandLength(l), rl = operandLength(r);
  if (row->precedence == kAssignPrecedence) {
    appendIL(st, "=2 %s %.*s %.*s\n", row->text, ll, l, rl, r);
    if (elementLeft) storeElement(st, left, left);
    st->operandCount--;
    return;
  }
  const char* t = newTemporary(st);
  appendIL(st, "=3 %s %s %.*s %.*s\n", row->text, t, ll, l, rl, r);
  st->operandCount--;
  topOperand(st) = t;
}

// operand := "(" expr ")" | builtin-call | prefix-op operand | token
// Each parenthesis, prefix operator and right-hand side is one level of recursion here; the
// levels are bounded, so that no program can run the compiler out of stack.
struct NestingLevel {
  FrontEndState* st;
  explicit NestingLevel(FrontEndState* s) : st(s) {
    if (++st->nesting > kMaxNesting) syntaxError(st);
  }
  ~NestingLevel() { st->nesting--; }
};

// True when the token at text can begin an operand: "(", a name, a number or a literal.
bool startsOperand(const char* text) {
  int len;
  const char* tok = nextToken(text, &len);
  if (len == 0) return false;
  if (tokenIs(tok, len, "(")) return true;
  return !isPunctChar(*tok) && !isOperatorChar(*tok);
}

// What compileJumpOperator did with a token.
enum class JumpStep { kNone, kCompiled, kEnds };

// The operators lowered into jumps at tok: the "?" of "c ? a : b", "&&" and "||", compiled
// with their left operand on top of the stack (its lines from first, its updates from
// pendingFrom), or the end of the expression when they bind looser than minPrecedence; kNone
// for any other token. A ":" that ends no middle of "c ? a : b" is refused here, inside its
// statement, so that the message sees what stands before it.
JumpStep compileJumpOperator(const char* tok, int len, int minPrecedence, FrontEndState* st, char* first, int pendingFrom) {
  if (tokenIs(tok, len, "?") && questionIsOperator(tok + len)) {
    if (kConditionalPrecedence < minPrecedence) return JumpStep::kEnds;
    compileConditional(st, first, pendingFrom);
    return JumpStep::kCompiled;
  }
  if (tokenIs(tok, len, ":") && !questionOpen()) syntaxError(st);
  if (!isLogicOperator(tok, len)) return JumpStep::kNone;
  if (binaryPrecedence(tok, len) < minPrecedence) return JumpStep::kEnds;
  compileLogicValue(st, first, pendingFrom);
  return JumpStep::kCompiled;
}

}  // namespace

void syntaxError(FrontEndState* st) {
  const char* statement = recordRefusal(st);
  fatalf("norik: syntax error : %.30s\n", nextToken(statement, nullptr));
}

int operandLength(const char* text) {
  int len;
  nextToken(text, &len);
  return len;
}

void pushOperand(FrontEndState* st, const char* text) {
  if (st->operandCount >= kOperandStackSize) syntaxError(st);
  st->operands[st->operandCount++] = text;
}

namespace {

// The prefix operator row on the operand at st->src.
void compilePrefix(const OperatorEntry* row, FrontEndState* st) {
  int before = st->operandCount;
  compileOperand(st);
  if (st->operandCount == before) syntaxError(st);  // the text ended after the operator
  if (foldUnary(row->text, st)) return;
  char buf[kConstTextSize];
  const char* x = normalizeConstant(topOperand(st), buf);
  int xl = operandLength(x);
  if (row->arity == 3) {
    // ++x and --x update x itself, which stays the value; a temporary is not updated, but the
    // one of an element is, and is stored back.
    const char* array = nullptr;
    int arrayLen = 0;
    bool element = elementOf(topOperand(st), &array, &arrayLen);
    if (!isTemporary(topOperand(st)) || element) appendIL(st, "=1 %s %.*s\n", row->text, xl, x);
    if (element) storeElement(st, topOperand(st), topOperand(st));
    return;
  }
  const char* t = newTemporary(st);
  appendIL(st, "=2 %s %s %.*s\n", row->text, t, xl, x);
  if (row->text[0] == '!') noteComplement(t, topOperand(st));
  topOperand(st) = t;
}

}  // namespace

void compileOperand(FrontEndState* st) {
  NestingLevel level(st);
  int len;
  const char* tok = nextToken(st->src, &len);
  st->src = const_cast<char*>(tok);
  if (len == 0) return;
  if (tokenIs(tok, len, "(")) {
    st->src = const_cast<char*>(tok + len);
    compileExpr(0, st);
    const char* close = nextToken(st->src, &len);
    if (!tokenIs(close, len, ")")) syntaxError(st);
    st->src = const_cast<char*>(close + len);
    return;
  }
  if (const BuiltinEntry* b = findBuiltin(tok, len); b && builtinCallAt(b, tok + len)) {
    norik_params(st, len, "(", ")", b->signature, b->entry, b->resultKind);
    return;
  }
  if (programHasFunctions() && compileFunctionCall(st, tok, len)) return;
  const OperatorEntry* row = findOperator(tok, len, OperatorUse::kPrefix);
  if (!row && tokenIs(tok, len, "int") && startsOperand(tok + len)) row = &kIntPrefix;
  if (row) {
    st->src = const_cast<char*>(tok + len);
    compilePrefix(row, st);
    return;
  }
  // Operators that only join two operands, and a ":" that no "?" opened.
  if (isLogicOperator(tok, len) || tokenIs(tok, len, ":")) syntaxError(st);
  // A name, a number, or any token no other rule takes (";", "}"): it is the operand. A name
  // of the temporaries' form would be taken for one of them, here and by the typing pass.
  if (isTemporary(tok)) syntaxError(st);
  // A declared array stands only as an element: "a" alone is refused where its "[" is missing.
  // An array parameter hides a declared array of its name.
  const DeclaredArray* param = programHasFunctions() ? findArrayParameter(tok, len) : nullptr;
  if (const DeclaredArray* a = param ? param : findDeclaredArray(tok, len)) {
    compileElement(st, tok, len, a);
    return;
  }
  if (skipScannedElement(st, tok, len)) return;
  pushOperand(st, tok);
  st->src = const_cast<char*>(tok + len);
}

void compileExpr(int minPrecedence, FrontEndState* st) {
  NestingLevel level(st);
  int before = st->operandCount;
  // Where the left operand's lines and updates start, for the operators lowered into jumps.
  char* first = st->out;
  int pendingFrom = st->pendingCount;
  if (st->nesting == 1) forgetOpenQuestions();  // a statement's own expression starts
  compileOperand(st);
  if (st->operandCount == before) return;  // the text ended: nothing to continue
  for (;;) {
    int len;
    const char* tok = nextToken(st->src, &len);
    st->src = const_cast<char*>(tok);
    JumpStep step = compileJumpOperator(tok, len, minPrecedence, st, first, pendingFrom);
    if (step == JumpStep::kEnds) return;
    if (step == JumpStep::kCompiled) continue;
    const OperatorEntry* row = findOperator(tok, len, OperatorUse::kBinaryOrPostfix);
    if (!row) return;
    if (row->arity == 3) {
      // Postfix updates wait for the end of the statement, whatever the precedence.
      st->src = const_cast<char*>(tok + len);
      const char* array = nullptr;
      int arrayLen = 0;
      if (!isTemporary(topOperand(st)) || elementOf(topOperand(st), &array, &arrayLen)) {
        if (st->pendingCount >= kPendingSize) syntaxError(st);
        st->pending[st->pendingCount++] = {row->text, topOperand(st)};
      }
      continue;
    }
    if (row->precedence < minPrecedence) return;
    st->src = const_cast<char*>(tok + len);
    compileExpr(row->precedence + row->leftAssoc, st);
    if (st->operandCount < before + 2) syntaxError(st);  // the text ended after the operator
    compileBinary(row, st);
  }
}
