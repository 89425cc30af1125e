// Elements of declared arrays in expressions: "a [ i ]", "m [ i ] [ j ]".
//
// An element read is "load t a k" (front/il.h), t a fresh temporary; one of two dimensions
// checks each index first ("chk") and indexes by the flat i * columns + j. An element that a
// plain "=" follows is only stored ("store a k v"); a compound assignment, "++" and "--" load
// it, update the temporary and store it back. The temporaries that stand for elements are
// remembered for the statement, so that the assignment and the updates find the element.
#include <cstring>

#include "front/il.h"
#include "front/operators.h"
#include "text/text.h"

namespace {

constexpr int kMaxElements = 64;  // element operands of one statement

constexpr int kHeldNameSize = 11;  // a hidden variable "$C%08x" of the "&&", "||" and "?:" lowering

struct Element {
  char temp[kHeldNameSize];  // the temporary, or the hidden variable that holds it past labels
  const char* array = nullptr;
  int arrayLen = 0;
  bool loaded = false;       // the temporary holds the element's value, not only stands for it
  char index[kConstTextSize > kHeldNameSize ? kConstTextSize : kHeldNameSize];
};
Element elements[kMaxElements];
int elementCount = 0;

[[noreturn]] void refuseElement(FrontEndState* st, const char* at) {
  st->errPos = const_cast<char*>(at);
  recordRefusal(st);
  st->reason = Reason::kArrayIndexMalformed;
  st->errPos = const_cast<char*>(at);
  fatalf("norik: syntax error : %.30s\n", nextToken(at, nullptr));
}

// The text of the index operand on top of the stack, constants in their canonical form.
void takeIndex(FrontEndState* st, char* out) {
  char buf[kConstTextSize];
  const char* x = normalizeConstant(topOperand(st), buf);
  int n = operandLength(x);
  if (n >= static_cast<int>(sizeof elements[0].index)) n = static_cast<int>(sizeof elements[0].index) - 1;
  memcpy(out, x, static_cast<size_t>(n));
  out[n] = 0;
  st->operandCount--;
}

// Compiles the "[ index ]" at open into the index text; returns the token after its "]".
const char* readIndex(FrontEndState* st, const char* open, char* index) {
  int len;
  const char* t = nextToken(open, &len);
  if (!tokenIs(t, len, "[")) refuseElement(st, len ? t : open);
  st->src = const_cast<char*>(t + len);
  int before = st->operandCount;
  compileExpr(0, st);
  const char* close = nextToken(st->src, &len);
  if (st->operandCount != before + 1 || !tokenIs(close, len, "]")) refuseElement(st, len ? close : st->src);
  takeIndex(st, index);
  return close + len;
}

const char* scanText = nullptr;  // while a body's end is sought: the text whose arrays count

// Whether the text has "int NAME [", "double NAME [" or ", NAME [" for the name at tok.
bool textDeclaresArray(const char* text, const char* tok, int len) {
  int l1, l2, l3;
  const char* t1 = nextToken(text, &l1);
  if (l1 == 0) return false;
  const char* t2 = nextToken(t1 + l1, &l2);
  while (l2 > 0) {
    const char* t3 = nextToken(t2 + l2, &l3);
    bool type = tokenIs(t1, l1, "int") || tokenIs(t1, l1, "double") || tokenIs(t1, l1, ",");
    if (type && l2 == len && memcmp(t2, tok, static_cast<size_t>(len)) == 0 && tokenIs(t3, l3, "[")) return true;
    t1 = t2, l1 = l2, t2 = t3, l2 = l3;
  }
  return false;
}

}  // namespace

void beginBodyScan(const char* text) { scanText = text; }
void endBodyScan() { scanText = nullptr; }

bool skipScannedElement(FrontEndState* st, const char* tok, int len) {
  int nextLen;
  const char* next = nextToken(tok + len, &nextLen);
  if (!scanText || !tokenIs(next, nextLen, "[") || !textDeclaresArray(scanText, tok, len)) return false;
  while (tokenIs(next, nextLen, "[")) {
    const char* close = findClosing(next, "[", "]", 0);
    if (!close) break;
    next = nextToken(close + 1, &nextLen);
  }
  pushOperand(st, tok);
  st->src = const_cast<char*>(next);
  return true;
}

void resetElements() { elementCount = 0; }

// The element the operand stands for, or null.
Element* findElement(const char* operand) {
  for (int i = elementCount - 1; i >= 0; i--)
    if (tokenEquals(operand, elements[i].temp)) return &elements[i];
  return nullptr;
}

const char* elementOf(const char* operand, const char** array, int* arrayLen) {
  const Element* e = findElement(operand);
  if (!e) return nullptr;
  *array = e->array;
  *arrayLen = e->arrayLen;
  return e->index;
}

// Copies the name h into a field of n bytes.
void copyName(char* field, int n, const char* h) {
  int len = operandLength(h);
  if (len >= n) len = n - 1;
  memcpy(field, h, static_cast<size_t>(len));
  field[len] = 0;
}

const char* holdElement(FrontEndState* st, const char* operand, const char* (*hold)(FrontEndState*, const char*)) {
  Element* e = findElement(operand);
  if (isTemporary(e->index)) copyName(e->index, static_cast<int>(sizeof e->index), hold(st, e->index));
  if (!e->loaded) return operand;  // a plain "=" stores into it: it has no value to keep
  copyName(e->temp, static_cast<int>(sizeof e->temp), hold(st, operand));
  return e->temp;
}

void compileElement(FrontEndState* st, const char* name, int len, const DeclaredArray* a) {
  if (elementCount == kMaxElements) refuseElement(st, name);
  Element& e = elements[elementCount];
  const char* after = readIndex(st, name + len, e.index);
  if (a->dims == 2) {
    char column[sizeof e.index];
    after = readIndex(st, after, column);
    const char* row = newTemporary(st);
    appendIL(st, "chk %s %s %d\n", row, e.index, a->size[0]);
    const char* col = newTemporary(st);
    appendIL(st, "chk %s %s %d\n", col, column, a->size[1]);
    const char* scaled = newTemporary(st);
    appendIL(st, "=3 * %s %s ##s20#%08X$\n", scaled, row, static_cast<uint32_t>(a->size[1]));
    const char* flat = newTemporary(st);
    appendIL(st, "=3 + %s %s %s\n", flat, scaled, col);
    memcpy(e.index, flat, kTempNameLength);
    e.index[kTempNameLength] = 0;
  }
  int nextLen;
  const char* next = nextToken(after, &nextLen);
  if (tokenIs(next, nextLen, "[")) refuseElement(st, next);
  const char* t = newTemporary(st);
  memcpy(e.temp, t, kTempNameLength);
  e.temp[kTempNameLength] = 0;
  e.array = name;
  e.arrayLen = len;
  elementCount++;
  // An element that "=" assigns is not read.
  e.loaded = !tokenIs(next, nextLen, "=");
  if (e.loaded) appendIL(st, "load %s %.*s %s\n", t, len, name, e.index);
  pushOperand(st, t);
  st->src = const_cast<char*>(after);
}

void storeElement(FrontEndState* st, const char* operand, const char* value) {
  const char* array = nullptr;
  int arrayLen = 0;
  const char* index = elementOf(operand, &array, &arrayLen);
  char buf[kConstTextSize];
  const char* v = normalizeConstant(value, buf);
  appendIL(st, "store %.*s %s %.*s\n", arrayLen, array, index, operandLength(v), v);
}
