// The function lines of the IL in the typing pass (front/il.h has them) into the op lines of
// the back end:
//
//   func gcd int 2          n4func F0001 s20 2 5      result s20 | f40 | n00, parameters, frame
//   param int a                                       (read by the function's inference only)
//   ret int l               s1ret_s20 l0002           (s1ret_f40; "ret void": n0ret)
//   fend gcd                n1fend F0001
//   arg double 1 $t         s2arg_f40 1 l0004         an int constant becomes the double of it
//   call int gcd 2 $t       s3call_s20 l0005 F0001 2  (s3call_f40; "$nul": n2call F0001 2)
//
// Typing is per function: the main program's lines first, each definition's lines blanked out
// of its copy, then each function when its "func" line is reached, with a name table of its
// own whose first entries are its parameters and then every name the main program declares.
// A name of the function's own (a temporary too) becomes the frame slot of its entry (the
// declared names of main skipped in the count); a declared name of main stays main's cell.
#include <cstdlib>
#include <cstring>

#include "text/operand.h"
#include "text/text.h"
#include "typing/ops.h"
#include "typing/typing.h"

namespace {

struct FunctionRow {
  const char* name;  // its token on the "func" line
  char result;       // 'i', 'd' or 'v'
};
FunctionRow functions[kMaxFunctions];
int functionRows = 0;

// The frame of the function being written: its table's parameters and shared names, and the
// main program's table the shared names take their cells from.
struct Frame {
  const NameTable* main;
  int params;
  int shared;
  const char* arrays[kMaxFunctionParams];  // the array parameters' names, and their element types
  bool arrayDouble[kMaxFunctionParams];
  int arrayCount;
};
Frame frame = {nullptr, 0, 0, {}, {}, 0};

// Whether a parameter's type word is an array's: "int[]" or "double[]".
bool isArrayWord(const char* word) { return word[tokenLength(word) - 1] == ']'; }

char typeLetter(const char* word) { return word[0] == 'i' ? 'i' : word[0] == 'd' ? 'd' : 'v'; }

}  // namespace

char* writeFunctionNumber(char* out, int number) { return writeFunction(out, static_cast<uint32_t>(number)); }

// The entry of the name token in t, or -1; nothing is added.
static int findName_ph0(const char* tok, const NameTable* t) {
  int chain = tokenChain(tok, t->chainMask);
  for (int i = t->chainStart[chain]; i >= 0; i = t->chainNext[i])
    if (tokenEquals(t->names[i], tok)) return i;
  return -1;
}

static int functionNumber(const char* name) {
  for (int i = 0; i < functionRows; i++)
    if (tokenEquals(functions[i].name, name)) return i + 1;
  return 0;
}

void resetFunctions_ph0(const char* il, bool any) {
  functionRows = 0;
  frame = {nullptr, 0, 0, {}, {}, 0};
  if (!any) return;
  for (const char* p = strstr(il, "\nfunc "); p && functionRows < kMaxFunctions; p = strstr(p + 1, "\nfunc ")) {
    const char* name = skipToken(p + 1);
    functions[functionRows++] = {name, typeLetter(skipToken(name))};
  }
}

bool hasFunctions_ph0() { return functionRows > 0; }


// A temporary of the front end: "$" and a digit.
static bool isTemporaryToken(const char* tok) { return tok[0] == '$' && tok[1] >= '0' && tok[1] <= '9'; }

bool sweepFunctionLine_ph0(const char* p, NameTable* t) {
  const char* type = skipToken(p);
  if (isArrayWord(type)) return false;
  if (hasPrefix(p, "call ")) {
    const char* dest = skipToken(skipToken(skipToken(type)));
    char r = typeLetter(type);
    return r != 'v' && setType_ph0(dest, r == 'i' ? kTypeS20 : kTypeF40, t);
  }
  // An argument of a double parameter and a double result are temporaries of their own, which
  // take the conversion of an int.
  const char* v = hasPrefix(p, "arg ") ? skipToken(skipToken(type)) : skipToken(type);
  if (typeLetter(type) != 'd' || !isTemporaryToken(v)) return false;
  return setType_ph0(v, kTypeF40, t);
}

// Writes the operand v for a value of the type ('i' or 'd'): a double constant for an int
// constant of a double; false for a double where an int is wanted.
static char* emitValue_ph0(const char* v, char type, char* out, NameTable* names, int* failCode, bool* mismatch) {
  int32_t c;
  if (type == 'd' && readFoldedIntConstant(v, &c)) {
    double d = c;
    uint64_t bits;
    memcpy(&bits, &d, sizeof bits);
    *out++ = 'c';
    out = writeDoubleConstant(out, bits);
    *out++ = ' ';
    return out;
  }
  bool fits = type == 'd' ? doubleTest_ph0(v, names) : intTest_ph0(v, names);
  if (!fits && (type == 'd' || doubleTest_ph0(v, names))) {
    *mismatch = true;
    *failCode = kErrForm;
    return nullptr;
  }
  return emitOperand_ph0(v, out, names, failCode);
}

// Ends the line written from out on (its last blank made the "\n").
static char* endLine(char* out) {
  out[-1] = '\n';
  *out = 0;
  return out;
}

char* emitFunctionLine_ph0(const char* p, char* out, NameTable* names, int* failCode, Reason* why) {
  const char* type = skipToken(p);
  char t = typeLetter(type);
  const char* suffix = t == 'd' ? "f40" : "s20";
  bool mismatch = false;
  if (hasPrefix(p, "ret ")) {
    if (t == 'v') return formatLine(out, "n0ret\n");
    out = emitValue_ph0(skipToken(type), t, formatLine(out, "s1ret_%s ", suffix), names, failCode, &mismatch);
    if (mismatch) *why = Reason::kFuncReturnDouble;
    return out ? endLine(out) : nullptr;
  }
  if (hasPrefix(p, "arg ") && isArrayWord(type)) {
    // The array itself: its number, or the slot of the array parameter that holds it.
    const char* index = skipToken(type);
    const char* array = skipToken(index);
    out = formatLine(out, "n2arg %s ", index);
    bool isDouble = false;
    int number = frameArray_ph0(array, &isDouble) ? -1 : typedArrayNumber_ph0(array);
    if (number >= 0) return formatLine(writeArray(out, static_cast<uint32_t>(number)), "\n");
    out = emitOperand_ph0(array, out, names, failCode);
    return out ? endLine(out) : nullptr;
  }
  if (hasPrefix(p, "arg ")) {
    const char* index = skipToken(type);
    out = formatLine(out, "s2arg_%s %s ", suffix, index);
    out = emitValue_ph0(skipToken(index), t, out, names, failCode, &mismatch);
    if (mismatch) *why = Reason::kFuncArgDouble;
    return out ? endLine(out) : nullptr;
  }
  const char* name = skipToken(type);
  const char* count = skipToken(name);
  const char* dest = skipToken(count);
  int number = functionNumber(name);
  if (t == 'v' || tokenEquals(dest, "$nul"))
    return formatLine(writeFunctionNumber(formatLine(out, "n2call "), number), " %s\n", count);
  out = emitOperand_ph0(dest, formatLine(out, "s3call_%s ", suffix), names, failCode);
  if (!out) return nullptr;
  return formatLine(writeFunctionNumber(out, number), " %s\n", count);
}

int inferFrameTypes_ph0(const char* il, NameTable* t, const NameTable* main, const char** failLine) {
  resetNameTable_ph0(il, t);
  // The parameters first, on the "param" lines right after the "func" line.
  const char* p = strchr(il, '\n');
  int params = 0;
  int arrays = 0;
  const char* arrayNames[kMaxFunctionParams];
  bool arrayDouble[kMaxFunctionParams];
  for (p = p ? p + 1 : il; hasPrefix(p, "param "); p = strchr(p, '\n') + 1) {
    const char* type = skipToken(p);
    const char* name = skipToken(type);
    int i = findOrAddName_ph0(name, t);
    if (i < 0) return kErrRange;
    // An array parameter's slot holds the array's place: no value of the source's types.
    t->types[i] = tokenEquals(type, "double") ? kTypeF40 : kTypeS20;
    t->declared[i] = true;
    if (isArrayWord(type) && arrays < kMaxFunctionParams) {
      arrayNames[arrays] = name;
      arrayDouble[arrays++] = type[0] == 'd';
    }
    params++;
  }
  int before = t->count;
  for (int i = 0; i < main->count; i++) {
    if (!main->declared[i]) continue;
    int j = findOrAddName_ph0(main->names[i], t);
    if (j < before) continue;  // a parameter of that name hides it
    t->types[j] = main->types[i];
    t->declared[j] = true;
  }
  frame = {main, params, t->count - before, {}, {}, arrays};
  for (int i = 0; i < arrays; i++) frame.arrays[i] = arrayNames[i], frame.arrayDouble[i] = arrayDouble[i];
  return declareAndSweep_ph0(il, t, failLine);
}

namespace {

// The operands of an IL line that are read, by the line's first word: tokens first..last.
struct ReadOperands {
  const char* word;
  int first;
  int last;
};
constexpr ReadOperands kReadOperands[] = {
    {"ifgoto", 1, 2}, {"arg", 3, 3}, {"ret", 2, 2}, {"chk", 2, 2}, {"load", 3, 3}, {"store", 2, 3},
};

// The tokens of the line at tok[0] (n of them) that it reads: *first and *last, or false.
bool readRange(const char* const* tok, int n, int* first, int* last) {
  if (tok[0][0] == '=') {
    *first = 2;
    *last = n - 1;
    return true;
  }
  for (const ReadOperands& r : kReadOperands)
    if (tokenEquals(tok[0], r.word)) {
      *first = r.first;
      *last = r.last < n ? r.last : n - 1;
      return true;
    }
  return false;
}

// Whether the operand is a name of the source: no constant, slot or compiler name.
bool isSourceName(const char* tok) {
  unsigned char c = static_cast<unsigned char>(tok[0]);
  return c > ' ' && tok[0] != '$' && tok[0] != '#' && !(c >= '0' && c <= '9') && tok[0] != '.';
}

}  // namespace

const char* mainVariableAt_ph0(const char* il, const NameTable& t, const NameTable& main) {
  for (const char* line = il; *line;) {
    line = skipBlanks(line);
    const char* tok[kMaxTokens];
    const char* end;
    int n = splitLine(line, tok, &end);
    int first = 0, last = -1;
    if (n > 0 && readRange(tok, n, &first, &last)) {
      for (int k = first; k <= last; k++) {
        if (!isSourceName(tok[k])) continue;
        int own = findName_ph0(tok[k], &t);
        if (own >= 0 && t.types[own] != kTypeNone) continue;
        int m = findName_ph0(tok[k], &main);
        if (m >= 0 && main.types[m] != kTypeNone) return tok[k];
      }
    }
    line = *end ? end + 1 : end;
  }
  return nullptr;
}

bool frameArray_ph0(const char* tok, bool* isDouble) {
  for (int i = 0; i < frame.arrayCount; i++)
    if (tokenEquals(frame.arrays[i], tok)) return *isDouble = frame.arrayDouble[i], true;
  return false;
}

void endFrame_ph0() { frame = {nullptr, 0, 0, {}, {}, 0}; }

void reportFrameNames_ph0(const NameTable& t, int number) {
  for (int n = 0; n < t.count; n++) {
    if (n >= frame.params && n < frame.params + frame.shared) continue;  // main's cells
    typedNameHook({number, t.names[n], t.types[n], n < frame.params ? n : n - frame.shared});
  }
}

int frameSlots_ph0(const NameTable& t) { return t.count - frame.shared; }

char* emitFrameOperand_ph0(const char* token, char* out, NameTable* names, int* failCode, bool* done) {
  *done = false;
  if (!frame.main) return out;
  bool slot = token[0] == '$' && (token[1] == 'i' || token[1] == 'f');
  if ((token[0] == '#' && token[1] == '#') || slot) return out;
  *done = true;
  int n = findOrAddName_ph0(token, names);
  if (n < 0) {
    *failCode = kErrRange;
    return nullptr;
  }
  if (n >= frame.params && n < frame.params + frame.shared) {
    int m = findName_ph0(token, frame.main);
    return formatLine(writeSlot(out, 'g', static_cast<uint32_t>(kNamedCellFirst + (m < 0 ? 0 : m))), " ");
  }
  int l = n < frame.params ? n : n - frame.shared;
  return formatLine(writeFrameSlot(out, static_cast<uint32_t>(l)), " ");
}

const char* resultSuffix_ph0(const char* funcLine) {
  char r = typeLetter(skipToken(skipToken(funcLine)));
  return r == 'i' ? "s20" : r == 'd' ? "f40" : "n00";
}

int functionNumber_ph0(const char* funcLine) { return functionNumber(skipToken(funcLine)); }
