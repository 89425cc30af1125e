// The array lines of the IL in the typing pass: "array", "chk", "load" and "store" (front/il.h)
// into the array op lines of typing/ops.h, written directly rather than by kPh0Patterns rows.
//
//   array int a 100          n3array a0000 s20 100        arrays numbered in the order declared,
//                                                         past the numbers of asm statements'
//   array double m 8 8       n4array a0001 f40 8 8
//   chk $t i 8               s3chk_s20 <t> <i> c##s20#00000008$
//   load $t a k              s3ld_s20 <t> a0000 <k>       (s3ld_f40 for a double array)
//   store a k v              s3st_s20 a0000 <k> <v>       v converted first when its type is
//                                                         the other: through i252 or f252
//
// A load's temporary has the element's type for good, as a declared variable has; so has the
// int result of a check.
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "text/operand.h"
#include "text/text.h"
#include "typing/ops.h"
#include "typing/typing.h"

namespace {

struct TypedArray {
  const char* name;  // the source name, a token of the IL
  bool isDouble;
  int number;        // its "a" operand
};
TypedArray arrays[kMaxArrays];
int arrayCount = 0;
// The numbers that asm statements declare arrays under, which the source's arrays pass over.
bool asmNumber[kMaxArrays];
int nextNumber = 0;

void noteAsmArrays(const char* il) {
  for (const char* word : {"asm \"n3array a", "asm \"n4array a"}) {
    size_t n = strlen(word);
    for (const char* p = strstr(il, word); p; p = strstr(p + n, word)) {
      long k = strtol(p + n, nullptr, 10);
      if (k >= 0 && k < kMaxArrays) asmNumber[k] = true;
    }
  }
}

void addArray(const char* name, bool isDouble) {
  while (nextNumber < kMaxArrays && asmNumber[nextNumber]) nextNumber++;
  if (arrayCount < kMaxArrays) arrays[arrayCount++] = {name, isDouble, nextNumber++};
}

int findTypedArray(const char* tok) {
  for (int i = 0; i < arrayCount; i++)
    if (tokenEquals(arrays[i].name, tok)) return i;
  return -1;
}

// Gives the name at tok the type for good; returns whether it changed.
bool fixType(const char* tok, int32_t type, NameTable* t) {
  int i = findOrAddName_ph0(tok, t);
  if (i < 0 || t->declared[i]) return false;
  t->types[i] = type;
  t->declared[i] = true;
  return true;
}

char* refuseLine(int* failCode, Reason* why, Reason reason) {
  *failCode = kErrForm;
  *why = reason;
  return nullptr;
}

// Writes "<index> " for the int index at tok, or refuses a double one.
char* emitIndex(const char* tok, char* out, NameTable* names, int* failCode, Reason* why) {
  if (!intTest_ph0(tok, names)) return refuseLine(failCode, why, Reason::kArrayIndexDouble);
  return emitOperand_ph0(tok, out, names, failCode);
}

char* copyToken(const char* tok, char* out) {
  int n = tokenLength(tok);
  memcpy(out, tok, static_cast<size_t>(n));
  out[n] = 0;
  return out + n;
}

char* emitArrayDecl(const char* p, char* out) {
  const char* type = skipToken(p);
  const char* name = skipToken(type);
  const char* first = skipToken(name);
  const char* second = skipToken(first);
  bool two = static_cast<unsigned char>(*second) > ' ';
  out = formatLine(out, "%s ", two ? "n4array" : "n3array");
  out = writeArray(out, static_cast<uint32_t>(arrays[findTypedArray(name)].number));
  out = formatLine(out, " %s ", tokenEquals(type, "double") ? "f40" : "s20");
  out = copyToken(first, out);
  if (two) out = copyToken(second, formatLine(out, " "));
  return formatLine(out, "\n");
}

// Writes the value v of a store into an array of the type: as it is, an int constant as the
// double of its value, or anything of the other type as the cell 252 that the line written
// first (at *before) converted it into.
char* emitStoreValue(const char* v, bool isDouble, char** before, char* out, NameTable* names, int* failCode) {
  int32_t c;
  if (isDouble && readFoldedIntConstant(v, &c)) {
    double d = c;
    uint64_t bits;
    memcpy(&bits, &d, sizeof bits);
    *out++ = 'c';
    out = writeDoubleConstant(out, bits);
    *out++ = ' ';
    return out;
  }
  bool same = isDouble ? doubleTest_ph0(v, names) : intTest_ph0(v, names);
  if (same) return emitOperand_ph0(v, out, names, failCode);
  // The conversion goes before the store line: the store written so far moves after it.
  char line[kLineMargin];
  size_t n = static_cast<size_t>(out - *before);
  memcpy(line, *before, n);
  out = formatLine(*before, isDouble ? "s2cnv_f40_s20 f252 " : "s2cnv_s20_f40 i252 ");
  out = emitOperand_ph0(v, out, names, failCode);
  if (!out) return nullptr;
  out[-1] = '\n';
  memcpy(out, line, n);
  return formatLine(out + n, "%s ", isDouble ? "f252" : "i252");
}

char* emitAccess(const char* p, char* out, NameTable* names, int* failCode, Reason* why) {
  bool load = hasPrefix(p, "load ");
  const char* a = skipToken(p);
  const char* dest = a;
  if (load) a = skipToken(a);
  const char* index = skipToken(a);
  // An array parameter hides a declared array of its name; its slot stands where aN does.
  bool isDouble = false;
  bool parameter = frameArray_ph0(a, &isDouble);
  int n = parameter ? -1 : findTypedArray(a);
  if (n < 0 && !parameter) return refuseLine(failCode, why, Reason::kArrayIndexMalformed);
  if (!parameter) isDouble = arrays[n].isDouble;
  char* start = out;
  out = formatLine(out, "%s_%s ", load ? "s3ld" : "s3st", isDouble ? "f40" : "s20");
  if (load) {
    out = emitOperand_ph0(dest, out, names, failCode);
    if (!out) return nullptr;
  }
  if (parameter) {
    out = emitOperand_ph0(a, out, names, failCode);
    if (!out) return nullptr;
  } else {
    out = writeArray(out, static_cast<uint32_t>(arrays[n].number));
    *out++ = ' ';
  }
  out = emitIndex(index, out, names, failCode, why);
  if (!out) return nullptr;
  if (!load) out = emitStoreValue(skipToken(index), isDouble, &start, out, names, failCode);
  if (!out) return nullptr;
  out[-1] = '\n';
  *out = 0;
  return out;
}

char* emitCheck(const char* p, char* out, NameTable* names, int* failCode, Reason* why) {
  const char* dest = skipToken(p);
  const char* index = skipToken(dest);
  const char* bound = skipToken(index);
  out = formatLine(out, "s3chk_s20 ");
  out = emitOperand_ph0(dest, out, names, failCode);
  if (!out) return nullptr;
  out = emitIndex(index, out, names, failCode, why);
  if (!out) return nullptr;
  *out++ = 'c';
  out = writeIntConstant(out, static_cast<int32_t>(strtol(bound, nullptr, 10)));
  return formatLine(out, "\n");
}

}  // namespace

int typedArrayNumber_ph0(const char* tok) {
  int i = findTypedArray(tok);
  return i < 0 ? -1 : arrays[i].number;
}

void resetArrays_ph0(const char* il) {
  arrayCount = 0;
  nextNumber = 0;
  memset(asmNumber, 0, sizeof asmNumber);
  noteAsmArrays(il);
}

bool isElementLine_ph0(const char* p) {
  return hasPrefix(p, "array ") || hasPrefix(p, "chk ") || hasPrefix(p, "load ") || hasPrefix(p, "store ");
}

bool sweepElementLine_ph0(const char* p, NameTable* t) {
  if (hasPrefix(p, "chk ")) return fixType(skipToken(p), kTypeS20, t);
  if (hasPrefix(p, "array ")) {
    const char* name = skipToken(skipToken(p));
    if (findTypedArray(name) < 0) addArray(name, tokenEquals(skipToken(p), "double"));
    return false;
  }
  if (!hasPrefix(p, "load ")) return false;
  const char* dest = skipToken(p);
  bool isDouble = false;
  if (frameArray_ph0(skipToken(dest), &isDouble)) return fixType(dest, isDouble ? kTypeF40 : kTypeS20, t);
  int n = findTypedArray(skipToken(dest));
  return n >= 0 && fixType(dest, arrays[n].isDouble ? kTypeF40 : kTypeS20, t);
}

char* emitElementLine_ph0(const char* p, char* out, NameTable* names, int* failCode, Reason* why) {
  if (hasPrefix(p, "array ")) return emitArrayDecl(p, out);
  if (hasPrefix(p, "chk ")) return emitCheck(p, out, names, failCode, why);
  return emitAccess(p, out, names, failCode, why);
}
