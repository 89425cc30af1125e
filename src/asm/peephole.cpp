// The peephole pass: asm text of the code generator into asm text for the assembler.
//
// Reads the code generator's asm text and writes a copy of it, then rewrites that copy in
// place. Every rewrite keeps each line at its position and length, so the output has exactly
// the input's length and the line layout of the "na" dump matches the code generator's:
//
//   MOV g040:000007 $EAX         ->  /OV g040:000007 $EAX      version 7 is never read
//   FST  g041:000003             ->  /ST  g041:000003          version 3 is never read
//   MOV $EBX c##s20#00000000$    ->  XOR $EBX $EBX             flags dead after the line
//   ADD $EBX c##s20#00000001$    ->  INC $EBX $EBX             flags dead after the line
//   SUB $EBX c##s20#00000001$    ->  DEC $EBX $EBX
//   ADD $EBX c##s20#FFFFFFFF$    ->  DEC $EBX $EBX
//   SUB $EBX c##s20#FFFFFFFF$    ->  INC $EBX $EBX
//
// The rewritten lines are padded with spaces up to their "\n"; the assembler ignores the
// repeated register. Only the exact texts the code generator writes are recognised: versioned
// temporaries ("g" three digits ":" digits) and the op-line literal form of constants.
#include <cstdint>
#include <cstring>

#include "asm/asm.h"
#include "asm/format.h"
#include "text/operand.h"
#include "text/state.h"
#include "text/text.h"

static constexpr int kMarksPerByte = 8;        // the marks are bits: 128 KiB to clear, not 1 MiB
static constexpr int kUseMarkCount = kUseMarkBytes * kMarksPerByte;  // a mark per version 0 .. 2^20 - 1
static constexpr int kSlotDigits = 3;          // "g" and three digits before the ":" of a version

namespace {

// How the first token of a later line bears on flags that an earlier line would write.
enum FlagEffect : uint8_t {
  kFlagsRead,     // the flags may be read (or partly kept, as INC and DEC keep CF)
  kFlagsWritten,  // every flag is overwritten: what came before is dead
};

enum MatchKind : uint8_t { kExact, kPrefix };

struct FlagRule {
  const char* name;
  MatchKind match;
  FlagEffect effect;
};

struct RegisterRewrite {
  const char* mnemonic;
  const char* constant;
  const char* format;
};

}  // namespace

// Rows in the order they are tried: {mnemonic or prefix, how it matches, effect}.
// A mnemonic matching no row neither reads nor writes the flags (MOV, PUSH, CALL, x87, ...).
static constexpr FlagRule kFlagRules[] = {
    // readers: conditional and plain jumps, SETcc, and the partial writers
    {"J",    kPrefix, kFlagsRead},
    {"SET",  kPrefix, kFlagsRead},
    {"INC",  kExact,  kFlagsRead},
    {"DEC",  kExact,  kFlagsRead},
    // the flag writers
    {"CMP",  kExact,  kFlagsWritten},
    {"ADD",  kExact,  kFlagsWritten},
    {"OR",   kExact,  kFlagsWritten},
    {"AND",  kExact,  kFlagsWritten},
    {"SUB",  kExact,  kFlagsWritten},
    {"XOR",  kExact,  kFlagsWritten},
    {"TEST", kExact,  kFlagsWritten},
    {"IDIV", kExact,  kFlagsWritten},
    {"IMUL", kExact,  kFlagsWritten},
    {"SHL",  kExact,  kFlagsWritten},
    {"SAR",  kExact,  kFlagsWritten},
    {"SAHF", kExact,  kFlagsWritten},
    {"",     kExact,  kFlagsRead},
};

// The in-place rewrites of a register with a constant: {mnemonic, constant, format written}.
static constexpr RegisterRewrite kRegisterRewrites[] = {
    {"MOV", "c##s20#00000000$", "XOR %s %s"},
    {"ADD", "c##s20#00000001$", "INC %s %s"},
    {"SUB", "c##s20#00000001$", "DEC %s %s"},
    {"ADD", "c##s20#FFFFFFFF$", "DEC %s %s"},
    {"SUB", "c##s20#FFFFFFFF$", "INC %s %s"},
    {"",    "",                 ""},
};

// The "\n" or NUL that ends the line containing p.
template <typename Char>
static Char* lineEnd(Char* p) {
  while (*p != 0 && *p != '\n') p++;
  return p;
}

// True for the two stores, MOV and FST, whose first operand is written rather than read.
static bool isStore(const char* token) { return tokenEquals(token, "MOV") || tokenEquals(token, "FST"); }

// Version of a versioned slot token ("g" three digits ":" decimal digits), or -1 for any other
// token. A version too large for the use marks comes back as kUseMarkCount.
static int slotVersion(const char* token) {
  // Most operands are registers and constants: the "g" test spares them the digit reading.
  if (token[0] != 'g') return -1;
  DigitRun cell = readDigits(token + 1, {10, false, false, kSlotDigits});
  if (cell.digits != kSlotDigits || *cell.end != ':') return -1;
  DigitRun version = readDigits(cell.end + 1, kDecimalRules);
  if (version.digits == 0 || !isTokenEnd(*version.end)) return -1;
  return version.value > kUseMarkCount ? kUseMarkCount : static_cast<int>(version.value);
}

// The outcome of the last flag scan: the lines between its start and the line that decided it
// bear on no flag, so a later start before that line comes to the same answer. The lines after
// the current one are not rewritten yet, so they stand as the scan saw them.
namespace {
struct FlagScan {
  const char* decidedAt;  // start of the deciding line, or the text's NUL; null before any scan
  bool dead;              // the scan's answer
};
}  // namespace

// True when the flags a rewrite at the line starting at line would write are overwritten
// before any later line, scanned in text order as the lines stand now, could read them.
static bool flagsDeadAfter(const char* line, FlagScan* last) {
  if (last->decidedAt && line < last->decidedAt) return last->dead;
  const char* p = lineEnd(line);
  while (*p == '\n') {
    const char* t = skipBlanks(p + 1);
    p = lineEnd(t);
    if (t == p) continue;
    const FlagRule* rule = kFlagRules;
    while (rule->name[0] != 0 &&
           !(rule->match == kPrefix ? hasPrefix(t, rule->name) : tokenEquals(t, rule->name)))
      rule++;
    if (rule->name[0] == 0) continue;
    // A shift by $CL leaves every flag as it was when CL is 0, so it overwrites nothing for sure.
    bool isShift = tokenEquals(t, "SHL") || tokenEquals(t, "SAR");
    if (rule->effect == kFlagsWritten && isShift && tokenEquals(skipToken(skipToken(t)), "$CL"))
      continue;
    *last = {t, rule->effect == kFlagsWritten};
    return last->dead;
  }
  *last = {p, true};
  return true;
}

// The use mark of version v (0 <= v < kUseMarkCount): set it (*marked grows past its byte),
// read it.
static void setMark(uint8_t* marks, int v, int* marked) {
  marks[v / kMarksPerByte] = static_cast<uint8_t>(marks[v / kMarksPerByte] | 1 << (v % kMarksPerByte));
  if (v / kMarksPerByte >= *marked) *marked = v / kMarksPerByte + 1;
}
static bool hasMark(const uint8_t* marks, int v) {
  return ((marks[v / kMarksPerByte] >> (v % kMarksPerByte)) & 1) != 0;
}

// The code of a refused line, its reason recorded.
static int refuse(int code, BackEndState* st) {
  refuseAsmLine(code, false, st);
  return code;
}

// Phase 1: sets the use mark of each version v read anywhere in the text (every operand but the
// destination of MOV and FST; dead lines read nothing), *marked growing past the byte of each
// mark set. Also tests that the whole text fits [out, outEnd). Returns the text's length,
// or kErrTokens or kErrMargin with errorPos at the line concerned.
static int markReads(const char* in, const char* out, const char* outEnd, BackEndState* st,
                     uint8_t* useMarks, int* marked) {
  const long room = outEnd - out;
  const char* line = in;
  for (;;) {
    st->errorPos = line;
    const char* tok[kMaxTokens];
    const char* end;
    int n = splitLine(line, tok, &end);
    if (n == kErrTokens) return refuse(kErrTokens, st);
    if ((end - in) + 1 > room) return refuse(kErrMargin, st);  // the copy through this line's "\n" or NUL
    if (n > 0 && tok[0][0] != '/') {
      for (int i = isStore(tok[0]) ? 2 : 1; i < n; i++) {
        int v = slotVersion(tok[i]);
        if (v >= 0 && v < kUseMarkCount) setMark(useMarks, v, marked);
      }
    }
    if (*end == 0) return static_cast<int>(end - in);
    line = end + 1;
  }
}

// Writes format with the register token a for both conversions at p, within the line ending at
// end, and blanks the rest of the line. Leaves the line alone when the text would not fit it
// (only a register name longer than sixteen bytes could make it longer than the old line).
static void rewriteInPlace(char* p, char* end, const char* format, const char* a) {
  long need = 2 * tokenLength(a);
  for (const char* f = format; *f != 0; f++)
    if (*f != '%') need++;
    else f++;
  if (need > end - p) return;
  char kept = *end;  // formatLine's NUL may land on the line's "\n"
  char* q = formatLine(p, format, a, a);
  while (q < end) *q++ = ' ';
  *end = kept;
}

// Phase 2 on one line of the copy: removes a dead store, or rewrites a register with a constant
// when no later line reads the flags. Returns the "\n" or NUL that ends the line.
static char* rewriteLine(char* line, const uint8_t* useMarks, FlagScan* lastScan) {
  char* p = line + (skipBlanks(line) - line);
  char* end = lineEnd(p);
  if (p == end || *p == '/') return end;
  const char* a = skipToken(p);
  if (isStore(p)) {
    int v = slotVersion(a);
    if (v >= 0 && v < kUseMarkCount && !hasMark(useMarks, v)) {
      *p = '/';
      return end;
    }
  }
  if (*a != '$') return end;
  const char* b = skipToken(a);
  for (const RegisterRewrite* row = kRegisterRewrites; row->mnemonic[0] != 0; row++) {
    if (tokenEquals(p, row->mnemonic) && tokenEquals(b, row->constant)) {
      if (flagsDeadAfter(p, lastScan)) rewriteInPlace(p, end, row->format, a);
      return end;
    }
  }
  return end;
}

int peepholePass(const char* in, char* out, char* outEnd, BackEndState* st) {
  // The marks are taken once with the back-end buffers and are all clear between calls: this
  // call clears the bytes it set before it returns. A state without them fails as a refused
  // allocation would.
  uint8_t* useMarks = st->useMarks;
  if (!useMarks) {
    st->errorPos = in;
    return refuse(kErrMargin, st);
  }
  int marked = 0;
  int length = markReads(in, out, outEnd, st, useMarks, &marked);
  if (length >= 0) {
    memcpy(out, in, length + 1);
    char* line = out;
    FlagScan lastScan = {nullptr, false};
    for (;;) {
      char* end = rewriteLine(line, useMarks, &lastScan);
      if (*end == 0) break;
      line = end + 1;
    }
  }
  memset(useMarks, 0, marked);
  return length;
}
