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
  DeclaredArray array;  // dims 0 for a scalar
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
  const BuiltinEntry* b = findBuiltin(tok, len);
  return isWordOf(tok, len, kStatementWords, static_cast<int>(sizeof kStatementWords / sizeof kStatementWords[0])) ||
         (b && !builtinNameDeclarable(b));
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

Declared* findDeclared(const char* name, int len) {
  for (int i = 0; i < declaredCount; i++)
    if (declared[i].len == len && memcmp(declared[i].name, name, static_cast<size_t>(len)) == 0) return &declared[i];
  return nullptr;
}

int refuse(FrontEndState* st, Reason why, const char* at) {
  st->errPos = const_cast<char*>(at);
  st->reason = why;
  return kErrForm;
}

// One "[ size ]" at open: the size folded to an int constant of at least 1 into *size, and
// the token after its "]"; null with the refusal's code in *code otherwise.
const char* readSize(FrontEndState* st, const char* open, int32_t* size, int* code) {
  char* outBefore = st->out;
  st->src = const_cast<char*>(open + 1);
  st->operandCount = 0;
  st->nesting = 0;
  compileExpr(0, st);
  int closeLen;
  const char* close = nextToken(st->src, &closeLen);
  char buf[kConstTextSize];
  bool folded = st->operandCount == 1 && st->out == outBefore && tokenIs(close, closeLen, "]") &&
                readFoldedIntConstant(normalizeConstant(topOperand(st), buf), size);
  st->operandCount = 0;
  if (!folded) {
    st->out = outBefore;
    *outBefore = 0;
    *code = refuse(st, Reason::kArraySizeNotConstant, open);
    return nullptr;
  }
  if (*size < 1) {
    *code = refuse(st, Reason::kArraySizeNotPositive, open);
    return nullptr;
  }
  return close + closeLen;
}

// The sizes of an array after its name (up to the token at after): none for a scalar, one or
// two "[ size ]"; false with the refusal's code in *code.
bool readSizes(FrontEndState* st, const char* after, DeclaredArray* a, int* code) {
  a->dims = 0;
  for (;;) {
    int len;
    const char* open = nextToken(after, &len);
    if (!tokenIs(open, len, "[")) return true;
    if (a->dims == 2) {
      *code = refuse(st, Reason::kArrayTooManyDims, open);
      return false;
    }
    after = readSize(st, open, &a->size[a->dims], code);
    if (!after) return false;
    a->dims++;
    a->end = after;
  }
}

// Reads one declarator at p: its name and its sizes, records it and writes its "decl" or
// "array" line; returns the token after the name, or null with the refusal recorded.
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
  DeclaredArray array{};
  if (!readSizes(st, name + len, &array, code)) return nullptr;
  Declared* earlier = findDeclared(name, len);
  if (earlier && (earlier->isDouble != isDouble || earlier->array.dims > 0 || array.dims > 0)) {
    *code = refuse(st, Reason::kDeclTwice, name);
    return nullptr;
  }
  if (!earlier) {
    if (declaredCount == kMaxDeclared) {
      *code = refuse(st, Reason::kDeclTooMany, name);
      return nullptr;
    }
    declared[declaredCount++] = {name, len, isDouble, array};
  }
  // An asm statement leaves its line open for the next statement; a "decl" line starts its own.
  if (st->out[-1] != '\n') appendIL(st, "\n");
  st->hasDeclarations = true;
  const char* type = isDouble ? "double" : "int";
  if (array.dims == 1) appendIL(st, "array %s %.*s %d\n", type, len, name, array.size[0]);
  if (array.dims == 2) appendIL(st, "array %s %.*s %d %d\n", type, len, name, array.size[0], array.size[1]);
  if (array.dims == 0) appendIL(st, "decl %s %.*s\n", type, len, name);
  return name;
}

// The initial values of the array declared at name: "= { v , ... }", each stored at the next
// element, row by row (inner braces are read through); nothing without "=". Leaves st->src
// after them; returns 0 or a refusal's code.
int compileArrayValues(FrontEndState* st, const char* name, const DeclaredArray& a) {
  int len, nameLen;
  nextToken(name, &nameLen);
  const char* eq = nextToken(a.end, &len);
  st->src = const_cast<char*>(a.end);
  if (!tokenIs(eq, len, "=")) return 0;
  const char* t = nextToken(eq + len, &len);
  if (!tokenIs(t, len, "{")) return refuse(st, Reason::kArrayBadInit, t);
  int64_t count = a.dims == 2 ? int64_t{a.size[0]} * a.size[1] : a.size[0];
  int depth = 1;
  int32_t next = 0;
  const char* p = t + len;
  while (depth > 0) {
    t = nextToken(p, &len);
    if (len == 0 || tokenIs(t, len, ";")) return refuse(st, Reason::kArrayBadInit, len ? t : eq);
    p = t + len;
    if (tokenIs(t, len, "{") || tokenIs(t, len, "}") || tokenIs(t, len, ",")) {
      depth += tokenIs(t, len, "{") - tokenIs(t, len, "}");
      continue;
    }
    if (next >= count) return refuse(st, Reason::kArrayTooManyValues, t);
    st->src = const_cast<char*>(t);
    st->tempCounter &= kTempRunMask;
    st->operandCount = 0;
    st->nesting = 0;
    compileExpr(0, st);
    if (st->operandCount != 1) return refuse(st, Reason::kArrayBadInit, st->src);
    char buf[kConstTextSize];
    const char* v = normalizeConstant(topOperand(st), buf);
    appendIL(st, "store %.*s ##s20#%08X$ %.*s\n", nameLen, name, static_cast<uint32_t>(next), operandLength(v), v);
    writePending(st);
    next++;
    p = st->src;
  }
  st->tempCounter &= kTempRunMask;
  st->src = const_cast<char*>(p);
  return 0;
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

const DeclaredArray* findDeclaredArray(const char* name, int len) {
  const Declared* d = findDeclared(name, len);
  return d && d->array.dims ? &d->array : nullptr;
}

bool declaredDouble(const char* name, int len) {
  const Declared* d = findDeclared(name, len);
  return d && d->isDouble;
}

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
  if (!isNameToken(name, nameLen) || isRegisterName(name, nameLen)) return 0;
  // "int a [" had no reading worth keeping (the brackets were statements of their own): it
  // declares an array whatever the reading of "int x" that the chain settles on.
  int openLen;
  const char* open = nextToken(name + nameLen, &openLen);
  bool isArray = tokenIs(open, openLen, "[");
  if (st->declareNone && !isArray) return 0;
  // A word of the language or a built-in is refused as a declared name only where a declarator
  // stands ("int printi ;"); "double goto )" keeps the refusal it had.
  if (isReservedName(name, nameLen) && !endsDeclarator(name + nameLen)) return 0;
  // An operator after the name continues the old reading's expression ("double y +=", "int x ++").
  int opLen;
  const char* op = nextToken(name + nameLen, &opLen);
  if (opLen > 0 && isOperatorChar(*op) && !tokenIs(op, opLen, "=")) return 0;
  if (!st->declareAll && !isArray && assignedElsewhere(name, nameLen)) {
    st->declarationsDoubtful = true;
    return 0;
  }
  bool isDouble = tokenIs(t, len, "double");
  const char* p = t + len;
  for (;;) {
    int code = 0;
    const char* at = readDeclarator(st, p, isDouble, &code);
    if (!at) return code;
    const Declared* d = findDeclared(at, operandLength(at));
    code = d->array.dims ? compileArrayValues(st, at, d->array) : compileFirstValue(st, at);
    if (code < 0) return code;
    int commaLen;
    const char* comma = nextToken(st->src, &commaLen);
    if (!tokenIs(comma, commaLen, ",")) return 1;
    p = comma + commaLen;
  }
}
