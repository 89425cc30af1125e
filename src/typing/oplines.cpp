// The typing pass norik_ph0: IL lines into typed op lines.
//
// Reads the IL text of the statement pass; runs the type inference over all of it first, then
// turns each IL line into one op line by the first row of kPh0Patterns whose operand checks
// pass, and frames the result with "n0sysEnt" and "n0sysRet". IL asm lines are copied through
// verbatim. Labels are numbered here, by first occurrence.
#include <cstdlib>
#include <cstring>

#include "front/il.h"
#include "text/operand.h"
#include "text/state.h"
#include "text/text.h"
#include "typing/ops.h"
#include "typing/typing.h"

static constexpr size_t kFrameLineSize = sizeof "n0sysEnt\n";  // either framing line and a NUL

// True when p holds exactly n hexadecimal digits up to the end of its token; *value gets them.
static bool readHex(const char* p, int n, uint32_t* value) {
  DigitRun run = readDigits(p, {16, false, false, n});
  if (run.digits != n || !isTokenEnd(*run.end)) return false;
  *value = static_cast<uint32_t>(run.value);
  return true;
}

// Whether a function's lines are being written, whose operands emitFrameOperand_ph0 writes.
static bool framing = false;

char* emitOperand_ph0(const char* token, char* out, NameTable* names, int* failCode) {
  uint32_t v = 0;
  if (framing) {
    bool framed = false;
    char* slot = emitFrameOperand_ph0(token, out, names, failCode, &framed);
    if (framed) return slot;
  }
  if (token[0] == '#' && token[1] == '#') return formatLine(out, "c%s ", token);
  // A temporary: "$" and 8 hexadecimal digits, its slot within the statement in the low 12
  // bits, its running number in the program above them. The first 16 of a statement have
  // cells 0..15; a later one takes the cell of its own name number, which no variable has.
  if (token[0] == '$' && static_cast<unsigned char>(token[1]) <= '9' && readHex(token + 1, 8, &v)) {
    uint32_t cell = v % kTempSlots;
    if (cell >= static_cast<uint32_t>(kTempCellCount)) {
      int n = findOrAddName_ph0(token, names);
      if (n < 0) {
        *failCode = kErrRange;
        return nullptr;
      }
      cell = static_cast<uint32_t>(kNamedCellFirst + n);
    }
    out = writeTemporaryCell(out, cell, v / kTempSlots);
    *out++ = ' ';
    *out = 0;
    return out;
  }
  if (token[0] == '$' && (token[1] == 'f' || token[1] == 'i')) {
    if (!readHex(token + 2, 2, &v)) {
      *failCode = kErrOperand;
      return nullptr;
    }
    out = writeSlot(out, token[1], v);
    *out++ = ' ';
    *out = 0;
    return out;
  }
  int n = findOrAddName_ph0(token, names);
  if (n < 0) {
    *failCode = kErrRange;
    return nullptr;
  }
  out = writeSlot(out, 'g', static_cast<uint32_t>(kNamedCellFirst + n));
  *out++ = ' ';
  *out = 0;
  return out;
}

void resetLabelTable_ph0(LabelTable* t, size_t length) {
  t->chainMask = chainCountFor(length, kLabelHashMax) - 1;
  for (uint32_t i = 0; i <= t->chainMask; i++) t->chainStart[i] = -1;
  t->count = 0;
}

int findOrAddLabel_ph0(const char* tok, LabelTable* t) {
  int chain = tokenChain(tok, t->chainMask);
  for (int i = t->chainStart[chain]; i >= 0; i = t->chainNext[i])
    if (tokenEquals(t->labels[i], tok)) return i;
  int i = t->count;
  if (i >= kMaxLabels) return -1;
  t->labels[i] = tok;
  t->chainNext[i] = t->chainStart[chain];
  t->chainStart[chain] = i;
  t->count = i + 1;
  return i;
}

// True for a double variable that an int may be assigned to, converted: a name typed double
// (the compiler's own "$" names among them) or a register variable "$f00".."$f05"; a built-in's
// argument slot takes its own type only.
static bool isDoubleVariable_ph0(const char* tok, NameTable* names) {
  if (tok[0] == '$' && tok[1] == 'f') return tok[2] == '0' && tok[3] >= '0' && tok[3] <= '5' && isTokenEnd(tok[4]);
  return doubleTest_ph0(tok, names);
}

// True for a name whose type was declared int, or an int array's element that a compound
// assignment updates (its temporary takes the element's type for good: typing/elements.cpp).
static bool isDeclaredInt_ph0(const char* tok, NameTable* names) {
  bool slotOrConstant = tok[0] == '#' || (tok[0] == '$' && (tok[1] == 'i' || tok[1] == 'f'));
  if (slotOrConstant || static_cast<unsigned char>(tok[0]) <= 0x20) return false;
  int i = findOrAddName_ph0(tok, names);
  return i >= 0 && names->declared[i] && names->types[i] == kTypeS20;
}

// True when the operand at cur passes the row's check item (one of "ifjkvnsc"; others pass).
static bool itemFits(char item, const char* cur, const Ph0Pattern& row, NameTable* names) {
  if (item == 'i' || item == 'j') return intTest_ph0(cur, names);
  if (item == 'n') return isDeclaredInt_ph0(cur, names);
  if (item == 'f') return doubleTest_ph0(cur, names);
  if (item == 'v') return isDoubleVariable_ph0(cur, names);
  if (item == 'k') return hasPrefix(cur, kIntConstPrefix);
  if (item == 's') return hasPrefix(cur, kStringConstPrefix);
  // A double jump compares: the bit tests 6 and 7 of a truth test ("if ( d )") are no
  // condition for a double, and an int constant beside one must not make them one.
  if (item == 'c') return !(cur[0] >= '6' && strcmp(row.opName, "s4cjmp_f40") == 0);
  return true;
}

// True when the row's pattern begins the IL line at line and every checked operand passes.
// An operand missing from the line fails its item, so no row can write a token that is absent.
// With dest, the line's first operand is read as dest (see destinationFor).
static bool rowFits_ph0(const char* line, const Ph0Pattern& row, NameTable* names, const char* dest = nullptr) {
  if (!hasPrefix(line, row.pattern)) return false;
  const char* cur = skipToken(line);
  if (line[0] == '=' && line[1] >= '1' && line[1] <= '3') cur = skipToken(cur);
  const char* first = cur;
  for (const char* s = row.signature; *s; s++) {
    if (s[0] != '@' || s[1] == 0) continue;
    char item = *++s;
    if (static_cast<unsigned char>(cur[0]) <= 0x20) return false;  // no token: the line ended
    if (!itemFits(item, dest && cur == first ? dest : cur, row, names)) return false;
    if (item != 'I' && item != 'F') cur = skipToken(cur);
  }
  return true;
}

// The cell that holds an int operand converted for a double operation (an "@j" item): an
// argument cell no built-in reaches, read by the op line right after the conversion.
static constexpr const char* kConvertedCell = "f252";

// The operand of the row's "@j" item, or null when it has none.
static const char* convertedOperand(const char* r, const Ph0Pattern& row) {
  for (const char* s = row.signature; *s; s++) {
    if (s[0] != '@' || s[1] == 0) continue;
    char item = *++s;
    if (item == 'j') return r;
    if (item != 'I' && item != 'F') r = skipToken(r);
  }
  return nullptr;
}

// Writes the "@j" operand at r: an int constant as the double constant of its value, anything
// else as the cell the conversion line before the op line filled.
static char* emitConverted(const char* r, char* out) {
  int32_t v;
  if (readFoldedIntConstant(r, &v)) {
    double d = v;
    uint64_t bits;
    memcpy(&bits, &d, sizeof bits);
    *out++ = 'c';
    out = writeDoubleConstant(out, bits);
    return formatLine(out, " ");
  }
  return formatLine(out, "%s ", kConvertedCell);
}

// Writes the operand r for the signature's item (one of "iIfFvsjklc") and the space after it;
// returns the end written, or nullptr with *failCode set.
static char* emitItem_ph0(char item, const char* r, char* out, NameTable* names, LabelTable* labels, int* failCode) {
  if (item == 'i' || item == 'I' || item == 'f' || item == 'F' || item == 'v' || item == 'n' || item == 's')
    return emitOperand_ph0(r, out, names, failCode);
  if (item == 'j' || item == 'k') return emitConverted(r, out);
  if (item == 'l') {
    int n = findOrAddLabel_ph0(r, labels);
    if (n < 0) {
      *failCode = kErrRange;
      return nullptr;
    }
    out = writeLabel(out, static_cast<uint32_t>(n));
    *out++ = ' ';
    *out = 0;
    return out;
  }
  if (item == 'c') {
    *out++ = *r;
    *out++ = ' ';
    return out;
  }
  fatalf("norik_ph0: err: c == '%c'\n", item);
}

// Writes the op line of the IL line at line by row; returns the end of the line written (a NUL
// there), or nullptr with *failCode set. With dest, the line's first operand is written as dest.
static char* emitLine_ph0(const char* line, const Ph0Pattern& row, char* out, NameTable* names,
                          LabelTable* labels, int* failCode, const char* dest = nullptr) {
  const char* r = skipBlanks(line + strlen(row.pattern));
  const char* first = r;
  const char* converted = convertedOperand(r, row);
  if (converted && !hasPrefix(converted, kIntConstPrefix)) {
    out = formatLine(out, "s2cnv_f40_s20 %s ", kConvertedCell);
    out = emitOperand_ph0(converted, out, names, failCode);
    if (!out) return nullptr;
    out[-1] = '\n';
  }
  out = formatLine(out, "%s ", row.opName);
  for (const char* s = row.signature; *s; s++) {
    if (*s != '@') {
      *out++ = *s;
      continue;
    }
    char item = *++s;
    out = emitItem_ph0(item, dest && r == first ? dest : r, out, names, labels, failCode);
    if (!out) return nullptr;
    if (item != 'I' && item != 'F') r = skipToken(r);
  }
  if (out[-1] == ' ')
    out[-1] = '\n';
  else
    *out++ = '\n';
  *out = 0;
  return out;
}

// Bytes of the IL line at p, up to its "\n" or NUL.
static size_t lineLength(const char* p) {
  const char* e = p;
  while (*e && *e != '\n') e++;
  return static_cast<size_t>(e - p);
}

static bool hasRoom(const char* out, const char* outEnd, size_t need) {
  return outEnd - out >= 0 && static_cast<size_t>(outEnd - out) >= need;
}

const char* shownName(const char* line) {
  const char* tok[kMaxTokens];
  int n = splitLine(line, tok);
  const char* last = nullptr;
  for (int i = 1; i < n; i++) {
    unsigned char c = static_cast<unsigned char>(tok[i][0]);
    bool named = c > 0x20 && tok[i][0] != '$' && !(tok[i][0] == '#' && tok[i][1] == '#');
    if (named && !(tokenEquals(tok[0], "ifgoto") && i == 3)) last = tok[i];
  }
  return last;
}

const char* shownRegister(const char* line) {
  const char* tok[kMaxTokens];
  int n = splitLine(line, tok);
  for (int i = 1; i < n; i++)
    if (tok[i][0] == '$' && (tok[i][1] == 'i' || tok[i][1] == 'f')) return tok[i];
  return nullptr;
}

// Why the typing pass refused the IL line at p of the text il with the code: the words show a
// token of the line, so a line they cannot show (one that shares its text line with an asm
// statement, or that has no register operand to name) gets the general words.
static Reason refusalReason(const char* il, const char* p, int code) {
  if (code == kErrRange) return p > il && p[-1] == '\n' ? Reason::kTypingTableFull : Reason::kTypingUnplaced;
  if (code == kErrOperand) return shownRegister(p) ? Reason::kTypingRegister : Reason::kTypingUnplaced;
  if (code == kErrForm) return Reason::kTypingConstantAssigned;
  return Reason::kTypingMargin;
}

// The code of a refusal of the IL line at p, with the state's errPos and reason set.
static int fail_ph0(FrontEndState* st, const char* il, const char* at, int code) {
  if (st) {
    st->errPos = const_cast<char*>(at);
    st->reason = refusalReason(il, at, code);
  }
  return code;
}

// The code of a refusal of an array line at p: its own reason, where it has one.
static int failElement_ph0(FrontEndState* st, const char* il, const char* at, int code, Reason why) {
  fail_ph0(st, il, at, code);
  if (st && why != Reason::kNone) st->reason = why;
  return code;
}

// Copies the text between the quotes of the IL asm line at p into the op text as one line.
// Returns the output end (a NUL there) and sets *next after the closing quote, or nullptr with
// *failCode set.
static char* copyAsmLine(const char* p, char* out, char* outEnd, const char** next, int* failCode) {
  const char* q = skipBlanks(p + 3);
  const char* close = *q == '"' ? strchr(q + 1, '"') : nullptr;
  if (!close) {
    *failCode = kErrOperand;
    return nullptr;
  }
  size_t n = static_cast<size_t>(close - (q + 1));
  if (!hasRoom(out, outEnd, n + 2)) {
    *failCode = kErrMargin;
    return nullptr;
  }
  memcpy(out, q + 1, n);
  out[n] = '\n';
  out[n + 1] = 0;
  *next = close + 1;
  return out + n + 1;
}

static bool isAsmLine(const char* p) {
  return p[0] == 'a' && p[1] == 's' && p[2] == 'm' && static_cast<unsigned char>(p[3]) <= 0x20;
}

// Both tables, taken from the heap at the first call and kept: too large for the stack, and
// only the part a program uses is ever touched. The typing pass, like the front end around it,
// runs one call at a time.
namespace {
struct TypingTables {
  NameTable names;
  LabelTable labels;
  NameTable* frame;  // the names of the function being written, taken at the first function
};
}  // namespace

// True when the IL line at p assigns to a constant: its destination is a literal (a constant
// the statement pass folded, or a number as written: "12abc" is a name), which no cell holds.
static bool assignsConstant(const char* p) {
  if (p[0] != '=' || p[1] < '1' || p[1] > '3') return false;
  const char* dest = skipToken(skipToken(p));
  if (dest[0] == '#' && dest[1] == '#') return true;
  if (static_cast<unsigned char>(dest[0] - '0') > 9 && dest[0] != '.') return false;  // no literal starts so
  char buf[kConstTextSize];
  return normalizeConstant(dest, buf) != dest;
}

// The IL slot of the cell an int result passes through on its way into a double variable: the
// conversion cell kConvertedCell read as an int, free again once the conversion has read it.
static constexpr const char* kIntResultSlot = "$ifc";

// The first pattern row that fits the IL line at p (its first operand read as dest, when
// given), or null when none does or a name of the line found the name table full.
static const Ph0Pattern* findRow_ph0(const char* p, NameTable* names, const char* dest = nullptr) {
  for (const Ph0Pattern* row = kPh0Patterns; row->pattern[0]; row++) {
    bool fits = rowFits_ph0(p, *row, names, dest);
    if (names->full) return nullptr;
    if (fits) return row;
  }
  return nullptr;
}

// True for a compound assignment's operator word ("+=", "<<=", ...): every one ends in "=",
// and no prefix operator does.
static bool isCompoundWord(const char* op) {
  int n = tokenLength(op);
  return n >= 2 && op[n - 1] == '=';
}

// A binary line "=3 op d a b" or a prefix line "=2 op d a" whose int result goes into a double
// variable d: the row that computes it into kIntResultSlot, or null when the line is no such
// line (or no row takes it). A compound assignment reads its destination, so it has none.
static const Ph0Pattern* intResultRow_ph0(const char* p, NameTable* names) {
  bool prefixLine = hasPrefix(p, "=2 ") && !isCompoundWord(skipToken(p)) && !tokenEquals(skipToken(p), "=");
  if (!hasPrefix(p, "=3 ") && !prefixLine) return nullptr;
  if (!isDoubleVariable_ph0(skipToken(skipToken(p)), names)) return nullptr;
  const Ph0Pattern* row = findRow_ph0(p, names, kIntResultSlot);
  return row && hasPrefix(row->signature, "@i") ? row : nullptr;
}

// Writes the op lines of the IL line at p, which intResultRow_ph0 gave row: the int result into
// kIntResultSlot, then its conversion into the destination. Returns as emitLine_ph0.
static char* emitIntResult_ph0(const char* p, const Ph0Pattern& row, char* out, NameTable* names,
                               LabelTable* labels, int* failCode) {
  out = emitLine_ph0(p, row, out, names, labels, failCode, kIntResultSlot);
  if (!out) return nullptr;
  out = formatLine(out, "s2cnv_f40_s20 ");
  out = emitOperand_ph0(skipToken(skipToken(p)), out, names, failCode);
  if (!out) return nullptr;
  out = emitOperand_ph0(kIntResultSlot, out, names, failCode);
  out[-1] = '\n';
  return out;
}

// The IL slot of the cell a double result passes through on its way into a variable declared
// int: the conversion cell kConvertedCell, read by the truncation right after it.
static constexpr const char* kDoubleResultSlot = "$ffc";

// A line whose double result goes into a variable declared int: "=3 op d a b", a prefix line
// "=2 op d a", or a compound assignment "=2 op= d a" (which reads d, converted first). The row
// that computes it into kDoubleResultSlot, or null when the line is no such line.
static const Ph0Pattern* doubleResultRow_ph0(const char* p, NameTable* names) {
  if (!hasPrefix(p, "=3 ") && !(hasPrefix(p, "=2 ") && !tokenEquals(skipToken(p), "="))) return nullptr;
  if (!isDeclaredInt_ph0(skipToken(skipToken(p)), names)) return nullptr;
  const Ph0Pattern* row = findRow_ph0(p, names, kDoubleResultSlot);
  bool intoDouble = row && (hasPrefix(row->signature, "@f") || hasPrefix(row->signature, "@F"));
  return intoDouble ? row : nullptr;
}

// Writes the op lines of the IL line at p, which doubleResultRow_ph0 gave row: a compound
// assignment's destination converted into the cell, the double result into it, then its
// truncation into the destination. Returns as emitLine_ph0.
static char* emitDoubleResult_ph0(const char* p, const Ph0Pattern& row, char* out, NameTable* names,
                                  LabelTable* labels, int* failCode) {
  const char* dest = skipToken(skipToken(p));
  if (isCompoundWord(skipToken(p))) {
    out = formatLine(out, "s2cnv_f40_s20 %s ", kConvertedCell);
    out = emitOperand_ph0(dest, out, names, failCode);
    if (!out) return nullptr;
    out[-1] = '\n';
  }
  out = emitLine_ph0(p, row, out, names, labels, failCode, kDoubleResultSlot);
  if (!out) return nullptr;
  out = formatLine(out, "s2cnv_s20_f40 ");
  out = emitOperand_ph0(dest, out, names, failCode);
  if (!out) return nullptr;
  out = formatLine(out, "%s\n", kConvertedCell);
  return out;
}

// The op lines of the IL line at p by the first row that fits, or, for an int result assigned
// to a double variable, by the row of the int operation and a conversion. Returns as
// emitLine_ph0, with *failCode kErrRange when a name found the table full.
// The int-result path is tried only when no row takes the line, so that the lines every row
// takes look their names up as they always have (the order gives the cells). A line that
// neither takes is fatal.
static bool probing = false;  // FrontEndState::typingProbe of the run

TypedNameHook typedNameHook = nullptr;

static char* emitTyped_ph0(const char* p, char* out, NameTable* names, LabelTable* labels, int* failCode) {
  const Ph0Pattern* row = findRow_ph0(p, names);
  if (row) return emitLine_ph0(p, *row, out, names, labels, failCode);
  if (!names->full) row = intResultRow_ph0(p, names);
  if (row) return emitIntResult_ph0(p, *row, out, names, labels, failCode);
  if (!names->full) row = doubleResultRow_ph0(p, names);
  if (row) return emitDoubleResult_ph0(p, *row, out, names, labels, failCode);
  if (names->full || probing) {
    *failCode = names->full ? kErrRange : kErrForm;
    return nullptr;
  }
  fatalf("norik_ph0: error: %.40s\n", p);
}

// The IL line that first names a switch's hidden value (one of the "$S" names the switch pass
// gave, st's range) when inference made that value a double, or null: a switch takes an int.
static const char* doubleSwitchLine_ph0(const char* il, const NameTable& names, const FrontEndState* st) {
  if (!st || st->switchNameCount == 0) return nullptr;
  for (int i = 0; i < names.count; i++) {
    const char* name = names.names[i];
    if (name[0] != '$' || name[1] != 'S' || names.types[i] != kTypeF40 || tokenLength(name) != 10) continue;
    uint32_t n = static_cast<uint32_t>(strtoul(name + 2, nullptr, 16));
    if (n - st->switchNameFirst >= st->switchNameCount) continue;
    while (name > il && name[-1] != '\n') name--;
    return name;
  }
  return nullptr;
}

// Types the names of the IL and refuses a switch on a double. Returns 0, or a negative code
// with st's errPos and reason set.
static int typeNames_ph0(const char* il, NameTable* names, FrontEndState* st) {
  const char* failLine = il;
  int r = inferTypes_ph0(il, names, &failLine);
  if (r < 0) return fail_ph0(st, il, failLine, r);
  const char* line = doubleSwitchLine_ph0(il, *names, st);
  if (!line) return 0;
  st->errPos = const_cast<char*>(line);
  st->reason = Reason::kSwitchOnDouble;
  return kErrForm;
}

// The next IL line from p on that has an op line: blanks, "decl" and "param" lines, which the
// inference alone reads, passed over.
static const char* nextOpLine(const char* p) {
  for (;;) {
    while (*p && static_cast<unsigned char>(*p) <= 0x20) p++;
    if (!hasPrefix(p, "decl ") && !hasPrefix(p, "param ")) return p;
    p += lineLength(p);
  }
}

// The op lines of the IL line at p (no asm line) at out; their end, or null with *code the
// refusal's code and st's errPos and reason set.
static char* emitILLine_ph0(FrontEndState* st, const char* il, const char* p, char* out, NameTable* names,
                            LabelTable* labels, int* code) {
  if (isElementLine_ph0(p) || isFunctionLine_ph0(p)) {
    Reason why = Reason::kNone;
    out = isFunctionLine_ph0(p) ? emitFunctionLine_ph0(p, out, names, code, &why)
                                : emitElementLine_ph0(p, out, names, code, &why);
    if (!out) *code = failElement_ph0(st, il, p, *code, why);
    return out;
  }
  if (assignsConstant(p)) {  // before a row, which may take it
    *code = fail_ph0(st, il, p, kErrForm);
    return nullptr;
  }
  out = emitTyped_ph0(p, out, names, labels, code);
  if (!out) *code = fail_ph0(st, il, p, *code);
  return out;
}

// The op lines of the IL line at *p (an asm line too) at *out, both moved past; 0, or the
// refusal's code with st's errPos and reason set.
static int emitNextLine_ph0(FrontEndState* st, const char* il, const char** p, char** out, char* outEnd,
                            NameTable* names, LabelTable* labels) {
  int code = 0;
  const char* line = *p;
  if (st) st->errPos = const_cast<char*>(line);
  if (isAsmLine(line)) {
    *out = copyAsmLine(line, *out, outEnd, p, &code);
    return *out ? 0 : fail_ph0(st, il, line, code);
  }
  // An op line holds at most the IL line's tokens; the op name, the signature's literal text
  // and the operand prefixes and numbers add far less than the margin.
  size_t length = lineLength(line);
  if (!hasRoom(*out, outEnd, kLineMargin + length)) return fail_ph0(st, il, line, kErrMargin);
  *out = emitILLine_ph0(st, il, line, *out, names, labels, &code);
  if (!*out) return code;
  *p = line + length;
  return 0;
}

// The main program's lines of il for its inference: a copy with every function's lines, from
// its "func" line to its "fend" line, made blanks. Kept until the next call.
static const char* mainLines(const char* il) {
  static char* copy = nullptr;
  static size_t room = 0;
  size_t n = strlen(il) + 1;
  if (n > room) {
    char* grown = static_cast<char*>(realloc(copy, n));
    if (!grown) return nullptr;
    copy = grown;
    room = n;
  }
  memcpy(copy, il, n);
  for (char* p = strstr(copy, "\nfunc "); p; p = strstr(p, "\nfunc ")) {
    char* end = strstr(p + 1, "\nfend ");
    end = end ? end + 1 + lineLength(end + 1) : copy + n - 1;
    for (char* q = p + 1; q < end; q++)
      if (*q != '\n') *q = ' ';
    p = end;
  }
  return copy;
}

// The position in il of a position in its copy, or the position itself.
static char* inOriginal(char* at, const char* il, const char* copy) {
  size_t n = strlen(il);
  if (copy == il || !at || at < copy || at > copy + n) return at;
  return const_cast<char*>(il) + (at - copy);
}

// Past the "fend" line of the function whose "func" line is at p.
static const char* functionEnd(const char* p) {
  const char* fend = strstr(p, "\nfend ");
  if (!fend) return p + strlen(p);
  const char* end = fend + 1 + lineLength(fend + 1);
  return *end == '\n' ? end + 1 : end;
}

// Types the function whose "func" line is at p by a table of its own and the main program's
// names, with its NUL for a while at its end.
static int typeFunction_ph0(FrontEndState* st, const char* il, const char* p, const char* end, TypingTables* tables) {
  char* cut = const_cast<char*>(end);
  char kept = *cut;
  *cut = 0;
  const char* failLine = p;
  int r = inferFrameTypes_ph0(p, tables->frame, &tables->names, &failLine);
  const char* mainName = r < 0 ? nullptr : mainVariableAt_ph0(p, *tables->frame, tables->names);
  *cut = kept;
  if (r < 0) return fail_ph0(st, il, failLine, r);
  if (!mainName) return 0;
  if (st) {
    st->errPos = const_cast<char*>(mainName);
    st->reason = Reason::kFuncMainVariable;
  }
  return kErrForm;
}

// The op lines of the function whose "func" line is at *p: "n4func", its body in its frame,
// "n1fend"; *p and *out moved past. 0, or the refusal's code with st's errPos and reason set.
static int emitFunction_ph0(FrontEndState* st, const char* il, const char** p, char** out, char* outEnd,
                            TypingTables* tables) {
  const char* func = *p;
  const char* end = functionEnd(func);
  // Taken only here, so that a program without functions leaves memory as it was laid out.
  if (!tables->frame) tables->frame = static_cast<NameTable*>(calloc(1, sizeof(NameTable)));
  if (!tables->frame) return fail_ph0(st, il, func, kErrMargin);
  int r = typeFunction_ph0(st, il, func, end, tables);
  if (r < 0) return endFrame_ph0(), r;
  if (typedNameHook && !probing) reportFrameNames_ph0(*tables->frame, functionNumber_ph0(func));
  char* body = *out;
  const char* q = func + lineLength(func);
  framing = true;
  for (;;) {
    q = nextOpLine(q);
    if (!*q || hasPrefix(q, "fend ")) break;
    r = emitNextLine_ph0(st, il, &q, out, outEnd, tables->frame, &tables->labels);
    if (r < 0) break;
  }
  framing = false;
  if (r < 0) return endFrame_ph0(), r;
  char head[kLineMargin];
  const char* params = skipToken(skipToken(skipToken(func)));
  int number = functionNumber_ph0(func);
  char* headEnd = writeFunctionNumber(formatLine(head, "n4func "), number);
  headEnd = formatLine(headEnd, " %s %s ", resultSuffix_ph0(func), params);
  headEnd = formatLine(writeDecimal(headEnd, static_cast<uint32_t>(frameSlots_ph0(*tables->frame)), 1), "\n");
  endFrame_ph0();
  size_t n = static_cast<size_t>(headEnd - head);
  if (!hasRoom(*out, outEnd, n + kLineMargin)) return fail_ph0(st, il, func, kErrMargin);
  memmove(body + n, body, static_cast<size_t>(*out - body) + 1);
  memcpy(body, head, n);
  *out = formatLine(writeFunctionNumber(formatLine(*out + n, "n1fend "), number), "\n");
  *p = end;
  return 0;
}

int norik_ph0(const char* il, char* out, char* outEnd, FrontEndState* st) {
  static TypingTables* tables = static_cast<TypingTables*>(calloc(1, sizeof(TypingTables)));
  if (!tables) return fail_ph0(st, il, il, kErrMargin);  // refused like a work buffer of the front end
  NameTable& names = tables->names;
  LabelTable& labels = tables->labels;
  probing = st && st->typingProbe;
  resetLabelTable_ph0(&labels, strlen(il));
  resetArrays_ph0(il);
  // Without the statement pass's word (a test's IL) the text itself is searched.
  resetFunctions_ph0(il, st ? st->hasFunctions : strstr(il, "\nfunc ") != nullptr);
  const char* typed = hasFunctions_ph0() ? mainLines(il) : il;
  if (!typed) return fail_ph0(st, il, il, kErrMargin);
  int r = typeNames_ph0(typed, &names, st);
  if (r < 0) {
    if (st) st->errPos = inOriginal(st->errPos, il, typed);
    return r;
  }
  if (typedNameHook && !probing)
    for (int k = 0; k < names.count; k++) typedNameHook({0, names.names[k], names.types[k], k});

  char* start = out;
  const char* p = il;
  if (!hasRoom(out, outEnd, kFrameLineSize)) return fail_ph0(st, il, p, kErrMargin);
  out = formatLine(out, "n0sysEnt\n");
  for (;;) {
    p = nextOpLine(p);
    if (!*p) break;
    r = hasFunctions_ph0() && hasPrefix(p, "func ") ? emitFunction_ph0(st, il, &p, &out, outEnd, tables)
                                                    : emitNextLine_ph0(st, il, &p, &out, outEnd, &names, &labels);
    if (r < 0) return r;
  }
  if (!hasRoom(out, outEnd, kFrameLineSize)) return fail_ph0(st, il, p, kErrMargin);
  out = formatLine(out, "n0sysRet\n");
  return static_cast<int>(out - start);
}
