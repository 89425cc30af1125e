// Declarations of scalars in the statement pass: "int n", "double x = 0.5", "int a = 1 , b".
//
// A statement that starts with "int" or "double" and a name is a declaration where the old
// reading of those words, the conversion operator applied to the name, gives no program: the
// name is assigned nowhere but in declarations, so it gets no type, or the program does not
// type when every such statement is read so (the front end's chain tries it, in
// driver/frontend.cpp). Elsewhere the words keep the old reading, so that every program that
// compiled before keeps its texts.
//
// A declaration writes "decl TYPE NAME" (front/il.h) and the name's first value: its
// initialiser, compiled as the assignment "NAME = e", or 0. The size of an array, a later
// "[ size ]" after the name, is read where readDeclarator reads the name.
#include <cstring>

#include "front/il.h"
#include "front/operators.h"
#include "runtime/runtime.h"
#include "text/text.h"

namespace {

// The names declared so far in this run of the statement pass, with their types.
struct Declared {
  const char* name;
  int len;
  bool isDouble;
};
Declared declared[kMaxDeclared];
int declaredCount = 0;
const char* passText = "";  // the statement pass's whole input, for the look at assignments

constexpr const char* kStatementWords[] = {"if", "while", "do", "for", "switch", "case", "default", "break",
                                           "continue", "goto", "else", "asm", "int", "double"};
constexpr const char* kAssignWords[] = {"=", "+=", "-=", "*=", "/=", "%=", "&=", "^=", "|=", "<<=", ">>="};

bool isWordOf(const char* tok, int len, const char* const* words, int count) {
  for (int i = 0; i < count; i++)
    if (tokenIs(tok, len, words[i])) return true;
  return false;
}

bool isTypeWord(const char* tok, int len) { return tokenIs(tok, len, "int") || tokenIs(tok, len, "double"); }

bool isAssignWord(const char* tok, int len) {
  return isWordOf(tok, len, kAssignWords, static_cast<int>(sizeof kAssignWords / sizeof kAssignWords[0]));
}

// A token that can name a variable: no number, punctuation, operator or quoted text, and none
// of the compiler's temporaries ("$" and a digit).
bool isNameToken(const char* tok, int len) {
  if (len == 0 || isPunctChar(*tok) || isOperatorChar(*tok) || *tok == '"') return false;
  if (*tok >= '0' && *tok <= '9') return false;
  return !(tok[0] == '$' && len > 1 && tok[1] >= '0' && tok[1] <= '9');
}

bool isReservedName(const char* tok, int len) {
  return isWordOf(tok, len, kStatementWords, static_cast<int>(sizeof kStatementWords / sizeof kStatementWords[0])) ||
         findBuiltin(tok, len);
}

// Whether the token at after ends a declarator: "=", "," or ";" (or the end of the text).
bool endsDeclarator(const char* after) {
  int len;
  const char* t = nextToken(after, &len);
  return len == 0 || tokenIs(t, len, "=") || tokenIs(t, len, ",") || tokenIs(t, len, ";");
}

bool isRegisterName(const char* tok, int len) {
  return len == 4 && tok[0] == '$' && (tok[1] == 'i' || tok[1] == 'f') && tok[2] == '0' && tok[3] >= '0' &&
         tok[3] <= '9';
}

// Whether the program assigns the name anywhere but right after "int" or "double": there the
// old reading gave it a type, and keeps it.
bool assignedElsewhere(const char* name, int len) {
  const char* before = "";
  int beforeLen = 0;
  int tlen;
  for (const char* t = nextToken(passText, &tlen); tlen > 0;) {
    int nlen;
    const char* n = nextToken(t + tlen, &nlen);
    if (tlen == len && memcmp(t, name, static_cast<size_t>(len)) == 0 && isAssignWord(n, nlen) &&
        !isTypeWord(before, beforeLen))
      return true;
    before = t;
    beforeLen = tlen;
    t = n;
    tlen = nlen;
  }
  return false;
}

const Declared* findDeclared(const char* name, int len) {
  for (int i = 0; i < declaredCount; i++)
    if (declared[i].len == len && memcmp(declared[i].name, name, static_cast<size_t>(len)) == 0) return &declared[i];
  return nullptr;
}

int refuse(FrontEndState* st, Reason why, const char* at) {
  st->errPos = const_cast<char*>(at);
  st->reason = why;
  return kErrForm;
}

// Reads one declarator at p: its name (a later array size goes here too), records it and
// writes its "decl" line; returns the token after the name, or null with the refusal recorded.
const char* readDeclarator(FrontEndState* st, const char* p, bool isDouble, int* code) {
  int len;
  const char* name = nextToken(p, &len);
  if (!isNameToken(name, len) || isRegisterName(name, len)) {
    *code = refuse(st, Reason::kDeclNoName, len ? name : p);
    return nullptr;
  }
  if (isReservedName(name, len)) {
    *code = refuse(st, Reason::kDeclReservedName, name);
    return nullptr;
  }
  const Declared* earlier = findDeclared(name, len);
  if (earlier && earlier->isDouble != isDouble) {
    *code = refuse(st, Reason::kDeclTwice, name);
    return nullptr;
  }
  if (!earlier) {
    if (declaredCount == kMaxDeclared) {
      *code = refuse(st, Reason::kDeclTooMany, name);
      return nullptr;
    }
    declared[declaredCount++] = {name, len, isDouble};
  }
  // An asm statement leaves its line open for the next statement; a "decl" line starts its own.
  if (st->out[-1] != '\n') appendIL(st, "\n");
  st->hasDeclarations = true;
  appendIL(st, "decl %s %.*s\n", isDouble ? "double" : "int", len, name);
  return name;
}

// The first value of the declarator whose name is at name: "NAME = e" compiled as the
// assignment it is, or 0. Leaves st->src after it; returns 0 or a refusal's code.
int compileFirstValue(FrontEndState* st, const char* name) {
  int len, eqLen, valueLen;
  const char* after = nextToken(name, &len) + len;
  const char* eq = nextToken(after, &eqLen);
  if (!tokenIs(eq, eqLen, "=")) {
    appendIL(st, "=2 = %.*s ##s20#00000000$\n", len, name);
    st->src = const_cast<char*>(after);
    return 0;
  }
  const char* value = nextToken(eq + eqLen, &valueLen);
  bool none = valueLen == 0 || tokenIs(value, valueLen, ";") || tokenIs(value, valueLen, ",") ||
              tokenIs(value, valueLen, ")") || tokenIs(value, valueLen, "}");
  if (none) return refuse(st, Reason::kDeclNoValue, eq);
  st->src = const_cast<char*>(name);
  // The temporaries of a conditional jump before it are dead: the value starts a count of its own.
  st->tempCounter &= kTempRunMask;
  st->operandCount = 0;
  st->nesting = 0;
  compileExpr(0, st);
  writePending(st);
  st->tempCounter &= kTempRunMask;
  return 0;
}

}  // namespace

void resetDeclarations(const char* text, FrontEndState* st) {
  st->hasDeclarations = false;
  declaredCount = 0;
  passText = text;
}

int compileDeclaration(FrontEndState* st) {
  int len, nameLen;
  const char* t = nextToken(st->src, &len);
  if (!isTypeWord(t, len)) return 0;
  const char* name = nextToken(t + len, &nameLen);
  // "int = 4", "int ( d )", "int 5" and "int $i00" read as before, and so does a name assigned
  // elsewhere while that reading may type (the front end's chain tries it first).
  if (st->declareNone || !isNameToken(name, nameLen) || isRegisterName(name, nameLen)) return 0;
  // A word of the language or a built-in is refused as a declared name only where a declarator
  // stands ("int printi ;"); "double goto )" keeps the refusal it had.
  if (isReservedName(name, nameLen) && !endsDeclarator(name + nameLen)) return 0;
  // An operator after the name continues the old reading's expression ("double y +=", "int x ++").
  int opLen;
  const char* op = nextToken(name + nameLen, &opLen);
  if (opLen > 0 && isOperatorChar(*op) && !tokenIs(op, opLen, "=")) return 0;
  if (!st->declareAll && assignedElsewhere(name, nameLen)) {
    st->declarationsDoubtful = true;
    return 0;
  }
  bool isDouble = tokenIs(t, len, "double");
  const char* p = t + len;
  for (;;) {
    int code = 0;
    const char* at = readDeclarator(st, p, isDouble, &code);
    if (!at) return code;
    code = compileFirstValue(st, at);
    if (code < 0) return code;
    int commaLen;
    const char* comma = nextToken(st->src, &commaLen);
    if (!tokenIs(comma, commaLen, ",")) return 1;
    p = comma + commaLen;
  }
}
