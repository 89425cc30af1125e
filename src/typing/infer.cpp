// Type inference: every variable and temporary of the IL text becomes an int or a double.
//
// Reads the IL text (it stays unchanged); fills the NameTable, whose entry numbers become the
// slots of named variables, so the order in which names are first looked up is part of the
// output: sweep by sweep, line by line, rule by rule, source before destination.
#include <cstring>
#include <initializer_list>

#include "text/operand.h"
#include "text/text.h"
#include "typing/ops.h"
#include "typing/typing.h"

// Operators whose result is an int whatever the sources; compared with the text right after
// the leading "=", each ending in a space so that "3 < " does not match "3 << ".
// keep in step with the int-only rows of kPh0Patterns in patterns.cpp
static constexpr const char* kPh0IntResultOps[] = {
    "2 ~ ",  "2 ! ",  "2 %= ", "2 <<= ", "2 >>= ", "2 |= ", "2 ^= ", "2 &= ",
    "3 == ", "3 != ", "3 < ",  "3 >= ",  "3 <= ",  "3 > ",  "3 % ",  "3 << ",
    "3 >> ", "3 | ",  "3 ^ ",  "3 & ",   "2 int ", "",
};
// Operators whose result is a double whatever the sources: the conversion and the math
// built-ins computed inline, compared with the text right after the leading "=".
static constexpr const char* kPh0DoubleResultOps[] = {
    "2 double ", "2 sqrt ", "2 sin ", "2 cos ", "2 fabs ", "2 floor ", "3 atan2 ", "",
};
// Operators of "=2 " lines whose destination takes the source's type.
static constexpr const char* kPh0CopyOps[] = {"=", "+=", "-=", "*=", "/=", "+", "-", ""};
// Operators of "=3 " lines whose destination takes the sources' common type.
static constexpr const char* kPh0ArithOps[] = {"+", "-", "*", "/", ""};

static_assert(sizeof(kPh0IntResultOps) / sizeof(kPh0IntResultOps[0]) == 22);

// sweepLine_ph0 tries the int-result list only on "=2 " and "=3 " lines.
constexpr bool intResultOpsAreTwoOrThree() {
  for (const char* const* e = kPh0IntResultOps; e[0][0]; e++)
    if (!((e[0][0] == '2' || e[0][0] == '3') && e[0][1] == ' ')) return false;
  return true;
}
static_assert(intResultOpsAreTwoOrThree());
static_assert(sizeof(kPh0CopyOps) / sizeof(kPh0CopyOps[0]) == 8);
static_assert(sizeof(kPh0ArithOps) / sizeof(kPh0ArithOps[0]) == 5);

// The operand count ("2" or "3") and first operator byte of every int-result list entry: a
// line whose pair is not here ("=2 = ", "=3 + ", ...) need not try the list.
namespace {
struct OpStartTable {
  bool of[2][256];  // [count - 2][first byte of the operator]
};
}  // namespace

static constexpr OpStartTable makeIntResultStarts() {
  OpStartTable t{};
  for (const char* const* e = kPh0IntResultOps; e[0][0]; e++)
    t.of[e[0][0] - '2'][static_cast<unsigned char>(e[0][2])] = true;
  return t;
}

static constexpr OpStartTable kIntResultStarts = makeIntResultStarts();

// Operand classes, by the first characters of the token.
enum OperandClass { kIntSlot, kDoubleSlot, kIntConst, kDoubleConst, kOtherConst, kName };

static OperandClass classify(const char* tok) {
  if (tok[0] == '$' && tok[1] == 'i') return kIntSlot;
  if (tok[0] == '$' && tok[1] == 'f') return kDoubleSlot;
  if (hasPrefix(tok, kIntConstPrefix)) return kIntConst;
  if (hasPrefix(tok, kDoubleConstPrefix)) return kDoubleConst;
  if (tok[0] == '#') return kOtherConst;
  return kName;
}

// True when the token at tok equals one of the words of an end-row-terminated list.
static bool tokenInList(const char* tok, const char* const* list) {
  for (; list[0][0]; list++)
    if (tokenEquals(tok, list[0])) return true;
  return false;
}

int tokenChain(const char* tok, uint32_t mask) { return static_cast<int>(tokenHash(tok) & mask); }

uint32_t chainCountFor(size_t length, int most) {
  uint32_t n = kHashMin;
  while (n < static_cast<uint32_t>(most) && n * 16 < length) n *= 2;
  return n;
}

int findOrAddName_ph0(const char* tok, NameTable* t) {
  int chain = tokenChain(tok, t->chainMask);
  for (int i = t->chainStart[chain]; i >= 0; i = t->chainNext[i])
    if (tokenEquals(t->names[i], tok)) return i;
  int i = t->count;
  if (i >= kMaxNames) {
    t->full = true;
    return -1;
  }
  t->names[i] = tok;
  t->names[i + 1] = nullptr;   // the first empty entry ends the used part
  t->types[i] = t->newType;
  t->declared[i] = false;
  t->chainNext[i] = t->chainStart[chain];
  t->chainStart[chain] = i;
  t->count = i + 1;
  return i;
}

// Shared body of the two tests: the class decides, or the name's recorded type does.
static bool typeTest_ph0(const char* tok, NameTable* t, OperandClass slotClass,
                         OperandClass constClass, int32_t nameType) {
  if (static_cast<unsigned char>(tok[0]) <= 0x20) return false;  // no token: the line ended
  OperandClass c = classify(tok);
  if (c == slotClass || c == constClass) return true;
  if (c != kName) return false;
  int i = findOrAddName_ph0(tok, t);
  return i >= 0 && t->types[i] == nameType;
}

bool intTest_ph0(const char* tok, NameTable* t) {
  return typeTest_ph0(tok, t, kIntSlot, kIntConst, kTypeS20);
}

bool doubleTest_ph0(const char* tok, NameTable* t) {
  return typeTest_ph0(tok, t, kDoubleSlot, kDoubleConst, kTypeF40);
}

int32_t operandType_ph0(const char* tok, NameTable* t) {
  OperandClass c = classify(tok);
  if (c == kIntSlot || c == kIntConst) return kTypeS20;
  if (c == kDoubleSlot || c == kDoubleConst) return kTypeF40;
  if (c != kName) return kTypeNone;
  int i = findOrAddName_ph0(tok, t);
  return i < 0 ? kTypeNone : t->types[i];
}

// A variable assigned a double anywhere is a double, and the ints assigned to it are converted
// (the typing rows write the conversion): a name moves at most twice, unseen to int to double,
// so the sweeps end.
bool setType_ph0(const char* tok, int32_t type, NameTable* t) {
  if (static_cast<unsigned char>(tok[0]) <= 0x20) return false;  // no token: the line ended
  if (tok[0] == '$' && static_cast<unsigned char>(tok[1]) > '`') return false;  // $if0, $nul
  int i = findOrAddName_ph0(tok, t);
  if (i < 0) return false;
  int32_t& code = t->types[i];
  if (t->declared[i] || code == type || code == kTypeF40) return false;
  code = type;
  return true;
}

// Position after the IL line at p: past its "\n", or at the NUL; an asm line's ends after its
// closing quote (ilLineEnd).
static const char* endOfLine(const char* p) {
  const char* e = ilLineEnd(p);
  return *e == '\n' ? e + 1 : e;
}

// True when text begins with one of the words of an end-row-terminated list.
static bool startsWithOneOf(const char* text, const char* const* list) {
  for (; list[0][0]; list++)
    if (hasPrefix(text, list[0])) return true;
  return false;
}

// The rule of an arithmetic line "=3 op dest a b"; returns whether a type changed.
static bool sweepArith_ph0(const char* dest, const char* a, const char* b, NameTable* t) {
  bool changed = false;
  // The tests run in this order and short-circuit, since the first lookup of a name gives its
  // number, and so its cell. The mixed cases test b only where b was looked up already.
  bool intA = intTest_ph0(a, t);
  bool intB = intA && intTest_ph0(b, t);
  if (intB) changed |= setType_ph0(dest, kTypeS20, t);
  bool doubleA = doubleTest_ph0(a, t);
  bool doubleB = doubleA && doubleTest_ph0(b, t);
  if (doubleB) changed |= setType_ph0(dest, kTypeF40, t);
  // An int meeting a double is converted, as in C: the result is a double.
  bool mixed = (intA && !intB && doubleTest_ph0(b, t)) || (doubleA && !doubleB && intTest_ph0(b, t));
  if (mixed) changed |= setType_ph0(dest, kTypeF40, t);
  return changed;
}

// Applies the inference rules to the IL line at p; returns whether a type changed.
static bool sweepLine_ph0(const char* p, NameTable* t) {
  bool changed = false;
  if (p[0] != '=') {
    if (isElementLine_ph0(p)) return sweepElementLine_ph0(p, t);
    return isFunctionLine_ph0(p) && sweepFunctionLine_ph0(p, t);
  }
  const char* op = skipToken(p);
  const char* dest = skipToken(op);
  const char* a = skipToken(dest);
  const char* b = skipToken(a);
  // Every int-result operator is of a "=2 " or "=3 " line: others need not try the list.
  bool twoOrThree = (p[1] == '2' || p[1] == '3') && p[2] == ' ';
  bool mayBeIntResult =
      twoOrThree && kIntResultStarts.of[p[1] - '2'][static_cast<unsigned char>(p[3])];
  if (mayBeIntResult && startsWithOneOf(p + 1, kPh0IntResultOps)) changed |= setType_ph0(dest, kTypeS20, t);
  if (hasPrefix(p, "=2 ") && tokenInList(op, kPh0CopyOps)) {
    if (intTest_ph0(a, t)) changed |= setType_ph0(dest, kTypeS20, t);
    if (doubleTest_ph0(a, t)) changed |= setType_ph0(dest, kTypeF40, t);
  }
  if (startsWithOneOf(p + 1, kPh0DoubleResultOps)) changed |= setType_ph0(dest, kTypeF40, t);
  if (hasPrefix(p, "=3 ") && tokenInList(op, kPh0ArithOps)) changed |= sweepArith_ph0(dest, a, b, t);
  return changed;
}

// Gives every name of a "decl TYPE NAME" line of the IL (with params, of every "param TYPE
// NAME" line too) its type for good, before the sweeps:
// an assignment converts into a declared variable and never changes its type. Returns false
// when a name found the table full, with *failLine at its line.
static bool declareNames_ph0(const char* il, NameTable* t, const char** failLine, bool params) {
  for (const char* word : {"\ndecl ", params ? "\nparam " : nullptr}) {
    if (!word) continue;
    for (const char* p = strstr(il, word); p; p = strstr(p + 1, word)) {
      const char* type = skipToken(p + 1);
      int i = findOrAddName_ph0(skipToken(type), t);
      if (i < 0) {
        if (failLine) *failLine = p + 1;
        return false;
      }
      t->types[i] = tokenEquals(type, "double") ? kTypeF40 : kTypeS20;
      t->declared[i] = true;
    }
  }
  return true;
}

void resetNameTable_ph0(const char* il, NameTable* t) {
  t->chainMask = chainCountFor(strlen(il), kNameHashMax) - 1;
  for (uint32_t i = 0; i <= t->chainMask; i++) t->chainStart[i] = -1;
  t->names[0] = nullptr;
  t->count = 0;
  t->full = false;
  t->newType = kTypeUnseen;
}

int inferTypes_ph0(const char* il, NameTable* t, const char** failLine) {
  resetNameTable_ph0(il, t);
  return declareAndSweep_ph0(il, t, failLine);
}

// The sweeps to the fixed point after the declarations.
static int sweep_ph0(const char* il, NameTable* t, const char** failLine);

int declareAndSweep_ph0(const char* il, NameTable* t, const char** failLine) {
  if (!declareNames_ph0(il, t, failLine, false)) return kErrRange;
  return sweep_ph0(il, t, failLine);
}

int inferWholeTypes_ph0(const char* il, NameTable* t, const char** failLine) {
  resetNameTable_ph0(il, t);
  if (!declareNames_ph0(il, t, failLine, true)) return kErrRange;
  return sweep_ph0(il, t, failLine);
}

static int sweep_ph0(const char* il, NameTable* t, const char** failLine) {
  bool changed = true;
  while (changed) {
    changed = false;
    const char* p = il;
    for (;;) {
      while (*p && static_cast<unsigned char>(*p) <= 0x20) p++;
      if (!*p) break;
      changed |= sweepLine_ph0(p, t);
      if (t->full) {
        if (failLine) *failLine = p;
        return kErrRange;
      }
      p = endOfLine(p);
    }
  }
  for (int i = 0; i < t->count; i++)
    if (t->types[i] == kTypeUnseen) t->types[i] = kTypeNone;
  t->newType = kTypeNone;
  return 0;
}
