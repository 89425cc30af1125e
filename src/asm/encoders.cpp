// Instruction encoders: one per family of kAsmOpTable rows, the operand encoder that writes
// ModRM bytes, displacements and pool constants, and the register-name readers.
//
// Every encoder reads the tokens of one asm line and writes the instruction at out, with no
// bounds test of its own: the assembler checked before the call that at least kLineMargin
// bytes are free, and no instruction (NOP padding of align included) is longer. A bad line sets
// errorCode and leaves out where it was. Immediates, displacements and pool constants are
// little-endian 32-bit values; addresses are absolute, since the code runs where it is built.
//
// Encoding strings: "XX" is a byte in hexadecimal, "X" a single digit (a condition code or a
// ModRM extension), fields are separated by one space.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "asm/format.h"
#include "text/layout.h"
#include "text/operand.h"
#include "text/state.h"
#include "text/text.h"


static constexpr int kMaxAlign = kLineMargin;  // padding must fit the margin of one line

// ModRM bytes: mod 11 (register), mod 00 with rm 101 (absolute address), mod 10 (reg + disp32).
static constexpr int kModReg = 0xC0;
static constexpr int kModAbs = 0x05;
static constexpr int kModDisp32 = 0x80;
static constexpr int kRegEax = 0;
static constexpr int kRegEsp = 4;
static constexpr int kRegEbp = 5;

// Opcode bytes that the encoders combine with register numbers or choose between forms.
static constexpr uint8_t kOpMovLoad = 0x8B, kOpMovStore = 0x89, kOpMovImm = 0xB8;
static constexpr uint8_t kOpMovEaxLoad = 0xA1, kOpMovEaxStore = 0xA3;
static constexpr uint8_t kOpAluImm8 = 0x83, kOpAluImm32 = 0x81;
static constexpr uint8_t kOpGroupF7 = 0xF7, kOpTwoByte = 0x0F;
static constexpr uint8_t kOpImulImm32 = 0x69, kOpImulRm = 0xAF, kOpLea = 0x8D;
static constexpr uint8_t kOpPushReg = 0x50, kOpPushImm = 0x68, kOpCall = 0xE8;
static constexpr uint8_t kOpJmpShort = 0xEB, kOpJmpNear = 0xE9, kOpJccShort = 0x70, kOpJccNear = 0x80;
static constexpr uint8_t kOpSetcc = 0x90, kOpMovzxByte = 0xB6;
static constexpr uint8_t kOpTestEaxImm = 0xA9, kOpTestRm = 0x85;
static constexpr uint8_t kOpShiftCl = 0xD3, kOpShiftOne = 0xD1, kOpShiftImm8 = 0xC1;
static constexpr uint8_t kOpFnstswAx1 = 0xDF, kOpFnstswAx2 = 0xE0;
static constexpr uint8_t kOpNop = 0x90;
static constexpr uint8_t kOpBound = 0x62;
static constexpr uint8_t kOpX87Double = 0xDD, kOpX87Int = 0xDB, kOpX87Control = 0xD9;
static constexpr int kExtFst = 2, kExtFstp = 3, kExtFnstcw = 7;
static constexpr int kExtIdiv = 7, kExtTestImm = 0;

static uint32_t addressOf(const void* p) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
}
static char* pointerAt(uint32_t address) {
  return reinterpret_cast<char*>(static_cast<uintptr_t>(address));
}

static char* put8(char* out, int b) {
  *out = static_cast<char>(b);
  return out + 1;
}
static char* put32(char* out, uint32_t v) {
  for (int i = 0; i < 4; i++) out[i] = static_cast<char>(v >> (8 * i));
  return out + 4;
}

// Sets the line's error code and hands back the position the encoder was given.
static char* fail(BackEndState* st, int code, char* out) {
  st->errorCode = code;
  return out;
}

// True when the line has at least n operands; otherwise the line fails -999, so that no
// encoder reads a token that is not there.
static bool hasOperands(BackEndState* st, int n) {
  if (st->tokenCount > n) return true;
  st->errorCode = kErrForm;
  return false;
}

// The byte written as two hexadecimal digits at enc + i.
static int encByte(const char* enc, int i) { return hexDigitValue(enc[i]) * 16 + hexDigitValue(enc[i + 1]); }

static bool isRegister(const char* t) { return t[0] == '$'; }
static bool isGeneralRegister(const char* t) { return t[0] == '$' && t[1] == 'E'; }
static bool isConstant(const char* t) { return t[0] == 'c'; }
// "M[$reg+disp]": a 32-bit memory operand through a base register (the optimizing tier's).
static bool isBased(const char* t) { return t[0] == 'M' && t[1] == '['; }
static bool isSlot(const char* t) { return t[0] == 'g' || t[0] == 'i' || t[0] == 'f' || isBased(t); }

// Reads a plain signed decimal number at p (at least one digit), saturating far beyond any
// cell or address so that no number wraps into range.
static bool readDecimal(const char* p, int64_t* value, const char** end) {
  bool negative = *p == '-';
  if (negative) p++;
  DigitRun run = readDigits(p, kDecimalRules);
  if (run.digits == 0) return false;
  int64_t v = static_cast<int64_t>(run.value);
  *value = negative ? -v : v;
  if (end) *end = run.end;
  return true;
}

// Absolute memory operand for data cell n: ModRM 00 reg 101 and the value's address.
static char* cellOperand(int modrm, int64_t n, char* out, BackEndState* st) {
  if (n * kCellSize + kCellSize > st->dataAreaSize) return fail(st, kErrRange, out);
  out = put8(out, modrm | kModAbs);
  return put32(out, addressOf(st->dataArea) + static_cast<uint32_t>(n * kCellSize + kCellValueOffset));
}

// Places a new pool entry of size bytes (4 or 8) at poolPtr, aligned to its size, and returns
// its address. Only the second pass stores the padding and the value (low byte first); the
// first pass counts its addresses from 0.
static uint32_t newPoolEntry(BackEndState* st, int size, uint64_t value) {
  while (st->poolPtr % size != 0) {
    if (st->pass == 1) *pointerAt(st->poolPtr) = 0;
    st->poolPtr++;
  }
  uint32_t at = st->poolPtr;
  if (st->pass == 1) {
    char* p = put32(pointerAt(at), static_cast<uint32_t>(value));
    if (size == kPoolDoubleSize) put32(p, static_cast<uint32_t>(value >> 32));
  }
  st->poolPtr += size;
  return at;
}

// A quoted text's constant "c##str#" (pairs of hexadecimal digits, then "$"), whose value is
// the address of a pool entry holding its bytes and a NUL. The entry is aligned to 8 and
// padded to a multiple of 8, like a double: both passes then lay the pool out alike. False
// with errorCode -4 for a malformed text.
static bool stringConstant(const char* hex, int32_t* k, BackEndState* st) {
  int n = stringConstantLength(hex);
  if (n < 0) {
    st->errorCode = kErrOperand;
    return false;
  }
  while (st->poolPtr % kPoolDoubleSize != 0) {
    if (st->pass == 1) *pointerAt(st->poolPtr) = 0;
    st->poolPtr++;
  }
  uint32_t at = st->poolPtr;
  int size = (n + kPoolDoubleSize) / kPoolDoubleSize * kPoolDoubleSize;   // the NUL and padding
  if (st->pass == 1) {
    char* p = pointerAt(at);
    for (int i = 0; i < n; i++) p[i] = static_cast<char>(stringConstantByte(hex, i));
    memset(p + n, 0, size - n);
  }
  st->poolPtr += size;
  *k = static_cast<int32_t>(at);
  return true;
}

// The IEEE bits of a double constant spelled after the "c": "##f40#" with sixteen hexadecimal
// digits (high word first, an optional "$" after them), or a decimal floating-point text.
static bool readDouble(const char* text, uint64_t* bits) {
  if (hasPrefix(text, kDoubleConstPrefix)) return readDoubleConstantDigits(text + kConstPrefixLength, bits);
  int len = tokenLength(text);
  char buf[kDoubleTextMax];
  if (len == 0 || len >= kDoubleTextMax) return false;
  memcpy(buf, text, len);
  buf[len] = 0;
  char* end;
  double d = strtod(buf, &end);
  if (end != buf + len) return false;
  memcpy(bits, &d, sizeof d);
  return true;
}

// The displacement of a memory operand from p to its "]" at end: a decimal number, or "A"
// and a decimal offset in the array area, which becomes its address; false when malformed.
static bool readDisplacement(const char* p, const char* end, uint32_t* v, BackEndState* st) {
  const char* after;
  uint64_t offset;
  if (readArrayOffset(p, &offset, &after)) {
    if (after + 1 != end || *after != ']' || offset >= static_cast<uint64_t>(kArrayAreaSize) || !st->arrayArea) return false;
    *v = addressOf(st->arrayArea) + static_cast<uint32_t>(offset);
    return true;
  }
  int64_t n;
  if (!readDecimal(p, &n, &after) || after + 1 != end || *after != ']') return false;
  *v = static_cast<uint32_t>(n);
  return true;
}

// The scale digit of "*s" at p as the two bits of a SIB byte, or -1 for no scale 1 2 4 8.
static int scaleBits(char c) {
  switch (c) {
    case '1': return 0;
    case '2': return 1;
    case '4': return 2;
    case '8': return 3;
  }
  return -1;
}

static constexpr int kModRmSib = 0x04;   // rm 100: a SIB byte follows
static constexpr int kSibEspBase = 0x24; // no index, base ESP

// "$Ixx*s+disp]" at p (index times scale plus 32-bit displacement, no base) or, with base,
// "$Bxx+$Ixx*s+disp]": ModRM and SIB for reg; the index is never ESP.
static char* indexedOperand(int reg, int base, const char* p, const char* end, char* out, BackEndState* st) {
  if (end - p < 8 || p[0] != '$' || p[4] != '*' || p[6] != '+') return fail(st, kErrQ, out);
  int index = x86_regNum0(p, st);
  int scale = scaleBits(p[5]);
  uint32_t disp;
  if (index == kRegEsp || scale < 0 || !readDisplacement(p + 7, end, &disp, st)) return fail(st, kErrQ, out);
  // Without a base, mod 00 and base 101 mean a 32-bit displacement alone.
  out = put8(out, (base < 0 ? 0 : kModDisp32) | reg << 3 | kModRmSib);
  out = put8(out, scale << 6 | index << 3 | (base < 0 ? kModAbs : base));
  return put32(out, disp);
}

// The "Q[" operands of the x87 instructions and the "M[" ones of the others: "Q[" disp "]"
// (absolute), "Q[" register "+" disp "]" (register plus 32-bit displacement), and the indexed
// forms "Q[" index "*" scale "+" disp "]" and "Q[" register "+" index "*" scale "+" disp "]".
static char* qOperand(int reg, const char* op, char* out, BackEndState* st) {
  int len = tokenLength(op);
  const char* end = op + len;
  uint32_t v;
  if (op[2] != '$') {
    if (!readDisplacement(op + 2, end, &v, st)) return fail(st, kErrQ, out);
    out = put8(out, reg << 3 | kModAbs);
    return put32(out, v);
  }
  if (len >= 8 && op[6] == '*') return indexedOperand(reg, -1, op + 2, end, out, st);
  // Byte 6 must be the "+" (or "-") behind a four-byte register name, and the displacement a
  // number.
  if (len < 8 || (op[6] != '+' && op[6] != '-')) return fail(st, kErrQ, out);
  int base = x86_regNum0(op + 2, st);
  // rm 100 would announce a SIB byte instead of naming ESP; with a SIB byte, base 100 names
  // ESP, and base 101 with mod 10 EBP and its displacement, as wanted.
  if (op[7] == '$' && op[6] == '+') return indexedOperand(reg, base, op + 7, end, out, st);
  if (!readDisplacement(op + 7, end, &v, st) || op[7] == 'A' || op[7] == '-') return fail(st, kErrQ, out);
  if (op[6] == '-') v = 0u - v;
  if (base == kRegEsp) {
    // ESP as a base needs the SIB byte: scale 0, no index (100), base ESP.
    out = put8(out, kModDisp32 | reg << 3 | kModRmSib);
    out = put8(out, kSibEspBase);
    return put32(out, v);
  }
  out = put8(out, kModDisp32 | reg << 3 | base);
  return put32(out, v);
}

// The condition or extension digit at enc[i].
static int encDigit(const char* enc, int i) { return hexDigitValue(enc[i]); }

// Reads the constant after the "c" of token t; false when it is no number.
static bool constantValue(const char* t, int32_t* k) { return parseNumber(t + 1, k); }

// Reads the int constant of token t for an instruction's immediate; false with the line's code
// set when there is none: -999 for a double constant, a form the integer instruction does not
// take, and -4 for a text that is no number.
static bool immediateValue(const char* t, int32_t* k, BackEndState* st) {
  if (constantValue(t, k)) return true;
  if (hasPrefix(t + 1, kStringConstPrefix)) return stringConstant(t + 7, k, st);
  st->errorCode = hasPrefix(t + 1, kDoubleConstPrefix) ? kErrForm : kErrOperand;
  return false;
}

// The code for a cell or label number that parseNumber refused: plain decimal digits too many
// for 32 bits name a number far out of range (-5); anything else is malformed (-4).
static int refusedNumberCode(const char* digits) {
  int64_t v;
  const char* end;
  bool decimal = readDecimal(digits, &v, &end) && v >= 0 && static_cast<unsigned char>(*end) <= 0x20;
  return decimal ? kErrRange : kErrOperand;
}

// Reads the "L" operand of a jump or label line into *n; false with errorCode set when it is
// malformed (-4) or beyond the label table (-5).
static bool labelNumber(const char* t, BackEndState* st, int32_t* n) {
  if (t[0] != 'L' || !parseNumber(t + 1, n) || *n < 0) {
    st->errorCode = t[0] == 'L' ? refusedNumberCode(t + 1) : kErrOperand;
    return false;
  }
  if (*n >= st->labelCount) {
    st->errorCode = kErrRange;
    return false;
  }
  return true;
}


int x86_regNum0(const char* token, BackEndState* st) {
  static constexpr const char* kNames[] = {"$EAX", "$ECX", "$EDX", "$EBX",
                                           "$ESP", "$EBP", "$ESI", "$EDI"};
  // Byte by byte, stopping at the first difference: a short token at the end of the text meets
  // its NUL, which differs, and is never overread.
  for (int r = 0; r < static_cast<int>(std::size(kNames)); r++) {
    int i = 0;
    while (i < 4 && token[i] == kNames[r][i]) i++;
    if (i == 4) return r;
  }
  refuseAsmLine(kErrForm, true, st);
  fatalf("x86_regNum0: error: %.*s\n", tokenLength(token), token);
}

int x86_regNum(const char* token, BackEndState* st) {
  if (tokenLength(token) != 4) {
    refuseAsmLine(kErrForm, true, st);
    fatalf("x86_regNum: error: %.*s\n", tokenLength(token), token);
  }
  return x86_regNum0(token, st);
}

// Operand      ModRM               displacement
// g n          00 reg 101          dataArea + 16n + 8           n >= 0 (-4), cell in the area (-5)
// i n, f n     00 reg 101          dataArea + 16(n - 224) + 8   n >= 240 (-4)
// c k          00 reg 101          new 4-byte pool entry        k a number (-4)
// c double     00 reg 101          new 8-byte pool entry        x87 only
// Q[addr]      00 reg 101          addr                         x87 only
// Q[$r+disp]   10 reg r            disp                         x87 only, r not ESP (-888)
// M[$r+disp]   10 reg r            disp                         as Q[$r+disp], 32-bit operands
// Q[$i*s+d]    00 reg 100, SIB s i 101, d    index times 1 2 4 8, i not ESP (-888); also M[
// Q[$b+$i*s+d] 10 reg 100, SIB s i b, d      base plus index times scale; also M[
//              d a decimal, or "A" and an offset in the array area (its address + offset)
// M[addr]      00 reg 101          addr
// $Exx         11 reg r            none                         r by its first four bytes
char* encodeOperand(int reg, const char* op, char* out, BackEndState* st, bool x87) {
  if (st->errorCode < 0) return out;
  int modrm = reg << 3;
  switch (op[0]) {
    case 'g': {
      int32_t n;
      if (!parseNumber(op + 1, &n)) return fail(st, refusedNumberCode(op + 1), out);
      if (n < 0) return fail(st, kErrOperand, out);
      return cellOperand(modrm, n, out, st);
    }
    case 'i':
    case 'f': {
      int64_t n;
      if (!readDecimal(op + 1, &n, nullptr) || n < kArgSlotFirst) return fail(st, kErrOperand, out);
      return cellOperand(modrm, n - kArgSlotCellBias, out, st);
    }
    case 'c': {
      uint32_t at;
      if (x87) {
        uint64_t bits;
        if (!readDouble(op + 1, &bits)) return fail(st, kErrOperand, out);
        at = newPoolEntry(st, kPoolDoubleSize, bits);
      } else {
        // A pool integer is a signed 32-bit value: "IDIV c-2" divides by -2.
        int32_t k;
        if (!constantValue(op, &k)) return fail(st, kErrOperand, out);
        at = newPoolEntry(st, kPoolIntSize, static_cast<uint32_t>(k));
      }
      out = put8(out, modrm | kModAbs);
      return put32(out, at);
    }
    case 'Q':
      if (!x87 || op[1] != '[') return fail(st, kErrOperand, out);
      return qOperand(reg, op, out, st);
    case 'M':
      // the same forms as "Q[", for the 32-bit instructions
      if (op[1] != '[') return fail(st, kErrOperand, out);
      return qOperand(reg, op, out, st);
    case '$':
      if (op[1] != 'E') return fail(st, kErrOperand, out);
      return put8(out, kModReg | modrm | x86_regNum0(op, st));
    default:
      return fail(st, kErrOperand, out);
  }
}

// PUSHAD, POPAD, FLDZ, FLD1, CDQ, RET, SAHF: the bytes of the encoding string; operands ignored.
char* encBytes(const char* enc, const char* const[], char* out, BackEndState*) {
  for (int i = 0; enc[i] != 0; i += 3) {
    out = put8(out, encByte(enc, i));
    if (enc[i + 2] == 0) break;
  }
  return out;
}

// "8B 05 addr" / "89 05 addr" written at out..end have the one-byte forms "A1 addr" /
// "A3 addr" when the register is EAX; returns the new end.
static char* eaxShortForm(char* out, char* end, int opcode) {
  out[0] = static_cast<char>(opcode);
  memmove(out + 1, out + 2, 4);
  return end - 1;
}

// The register that the first operand of an "op r src" line names; -1 with the line failed
// -999 when an operand is missing or the first one is no register.
static int targetRegister(const char* const tokens[], BackEndState* st) {
  if (!hasOperands(st, 2)) return -1;
  if (!isRegister(tokens[1])) {
    st->errorCode = kErrForm;
    return -1;
  }
  return x86_regNum(tokens[1], st);
}

// True when src may be the ModRM source of an "op r src" form: a general register or a slot;
// otherwise the line fails -999.
static bool isSourceOperand(const char* src, BackEndState* st) {
  if (isSlot(src) || isGeneralRegister(src)) return true;
  st->errorCode = kErrForm;
  return false;
}

// Encodes op as the ModRM operand (reg field reg) at modrm, behind opcode bytes written from
// out; returns the instruction's end, or out when the operand failed.
static char* finishOperand(int reg, const char* op, char* out, char* modrm, BackEndState* st) {
  char* end = encodeOperand(reg, op, modrm, st, false);
  return st->errorCode < 0 ? out : end;
}

// MOV r1 r2      8B, C0 + 8 r1 + r2
// MOV r k        B8 + r, k
// MOV r slot     8B /r, or A1 addr for EAX
// MOV slot r     89 /r, or A3 addr for EAX
char* encMov(const char*, const char* const tokens[], char* out, BackEndState* st) {
  if (!hasOperands(st, 2)) return out;
  const char* dst = tokens[1];
  const char* src = tokens[2];
  if (isRegister(dst)) {
    int r = x86_regNum(dst, st);
    if (isRegister(src)) {
      out = put8(out, kOpMovLoad);
      return put8(out, kModReg | r << 3 | x86_regNum(src, st));
    }
    if (isConstant(src)) {
      int32_t k;
      if (!immediateValue(src, &k, st)) return out;
      out = put8(out, kOpMovImm + r);
      return put32(out, static_cast<uint32_t>(k));
    }
    if (!isSlot(src)) return fail(st, kErrForm, out);
    char* end = encodeOperand(r, src, put8(out, kOpMovLoad), st, false);
    if (st->errorCode < 0) return out;
    return r == kRegEax && !isBased(src) ? eaxShortForm(out, end, kOpMovEaxLoad) : end;
  }
  if (isSlot(dst) && isRegister(src)) {
    int r = x86_regNum(src, st);
    char* end = encodeOperand(r, dst, put8(out, kOpMovStore), st, false);
    if (st->errorCode < 0) return out;
    return r == kRegEax && !isBased(dst) ? eaxShortForm(out, end, kOpMovEaxStore) : end;
  }
  return fail(st, kErrForm, out);
}

// BOUND r cN   62 /r with a new 8-byte pool entry holding the pair 0, N - 1: a run fault
// (#BR) unless 0 <= r < N, signed, which for N > 0 is the unsigned r < N.
// BOUND r M[..] 62 /r with the pair in memory: at an absolute address (a function's stack
// check), or through a register (an array passed to a function, its descriptor).
char* encBound(const char*, const char* const tokens[], char* out, BackEndState* st) {
  int r = targetRegister(tokens, st);
  if (r < 0) return out;
  const char* c = tokens[2];
  int32_t n;
  if (c[0] == 'M' && c[1] == '[') return finishOperand(r, c, out, put8(out, kOpBound), st);
  if (!isConstant(c)) return fail(st, kErrForm, out);
  if (!constantValue(c, &n) || n <= 0) return fail(st, kErrOperand, out);
  uint32_t at = newPoolEntry(st, kPoolDoubleSize, static_cast<uint64_t>(static_cast<uint32_t>(n - 1)) << 32);
  out = put8(out, kOpBound);
  out = put8(out, r << 3 | kModAbs);
  return put32(out, at);
}

// JMP ("-") and Jcc (cc digit) L: short form EB / 70+cc with an 8-bit displacement when the
// label is already known and behind the jump within reach, else E9 / 0F 80+cc with 32 bits.
// A label not yet seen in the first pass gets the near form with a provisional displacement,
// so both passes make the same choice.
char* encJump(const char* enc, const char* const tokens[], char* out, BackEndState* st) {
  if (!hasOperands(st, 1)) return out;
  int32_t n;
  if (!labelNumber(tokens[1], st, &n)) return out;
  uint32_t target = st->labels[n];
  if (st->pass == 1 && target == 0) return fail(st, kErrUndefined, out);
  uint32_t p = addressOf(out);
  bool jmp = enc[0] == '-';
  int32_t e = static_cast<int32_t>(target - (p + 2));
  if (target != 0 && e >= -128 && e <= -1) {
    out = put8(out, jmp ? kOpJmpShort : kOpJccShort + encDigit(enc, 0));
    return put8(out, e);
  }
  if (jmp) {
    out = put8(out, kOpJmpNear);
    return put32(out, target - (p + 5));
  }
  out = put8(out, kOpTwoByte);
  out = put8(out, kOpJccNear + encDigit(enc, 0));
  return put32(out, target - (p + 6));
}

// The entry address of every function ("label F0001"), 0 when undefined; recorded in the
// first pass as the labels are.
static uint32_t functionEntries[kMaxFunctions + 1];

void clearFunctionEntries() { memset(functionEntries, 0, sizeof functionEntries); }

// Reads the "F" operand of a call or label line into *n; false with errorCode -4 when it is
// malformed or past the functions a program may have.
static bool functionNumber(const char* t, BackEndState* st, uint32_t* n) {
  if (readFunction(t, n) && *n >= 1 && *n <= static_cast<uint32_t>(kMaxFunctions)) return true;
  st->errorCode = kErrOperand;
  return false;
}

// label L: records the current position in the first pass; writes no bytes.
// label F: the same for a function's entry.
char* encLabel(const char*, const char* const tokens[], char* out, BackEndState* st) {
  if (st->pass == 1) return out;
  if (!hasOperands(st, 1)) return out;
  if (tokens[1][0] == 'F') {
    uint32_t f;
    if (!functionNumber(tokens[1], st, &f)) return out;
    if (functionEntries[f] != 0) return fail(st, kErrTwice, out);
    functionEntries[f] = addressOf(out);
    return out;
  }
  int32_t n;
  if (!labelNumber(tokens[1], st, &n)) return out;
  if (st->labels[n] != 0) return fail(st, kErrTwice, out);
  st->labels[n] = addressOf(out);
  if (n >= st->labelsSet) st->labelsSet = n + 1;
  return out;
}

// IDIV r        F7, C0 + 8*7 + r
// IDIV slot|c   F7 /7 (a constant goes into the pool)
char* encIdiv(const char*, const char* const tokens[], char* out, BackEndState* st) {
  if (!hasOperands(st, 1)) return out;
  const char* src = tokens[1];
  if (isRegister(src)) {
    out = put8(out, kOpGroupF7);
    return put8(out, kModReg | kExtIdiv << 3 | x86_regNum(src, st));
  }
  if (!isSlot(src) && !isConstant(src)) return fail(st, kErrForm, out);
  return finishOperand(kExtIdiv, src, out, put8(out, kOpGroupF7), st);
}

// Row byte op: 00 ADD, 08 OR, 20 AND, 28 SUB, 30 XOR, 38 CMP (also the extension << 3).
// r k8          83, C0 + op + r, k            k in -128..127
// $EAX k        op + 5, k
// r k           81, C0 + op + r, k
// r src         op + 3 /r                     src a register or a slot
char* encAlu(const char* enc, const char* const tokens[], char* out, BackEndState* st) {
  int r = targetRegister(tokens, st);
  if (r < 0) return out;
  const char* src = tokens[2];
  int op = encByte(enc, 0);
  if (isConstant(src)) {
    int32_t k;
    if (!immediateValue(src, &k, st)) return out;
    if (k >= -128 && k <= 127) {
      out = put8(out, kOpAluImm8);
      out = put8(out, kModReg + op + r);
      return put8(out, k);
    }
    if (r == kRegEax) {
      out = put8(out, op + 5);
    } else {
      out = put8(out, kOpAluImm32);
      out = put8(out, kModReg + op + r);
    }
    return put32(out, static_cast<uint32_t>(k));
  }
  if (!isSourceOperand(src, st)) return out;
  return finishOperand(r, src, out, put8(out, op + 3), st);
}

// INC, DEC, PUSH, POP r: op + r. PUSH k: 68, k.
char* encRegOpcode(const char* enc, const char* const tokens[], char* out, BackEndState* st) {
  if (!hasOperands(st, 1)) return out;
  const char* t = tokens[1];
  int op = encByte(enc, 0);
  if (isRegister(t)) return put8(out, op + x86_regNum(t, st));
  if (op == kOpPushReg && isConstant(t)) {
    int32_t k;
    if (!immediateValue(t, &k, st)) return out;
    out = put8(out, kOpPushImm);
    return put32(out, static_cast<uint32_t>(k));
  }
  return fail(st, kErrForm, out);
}

// CALL k: E8 and k relative to the end of the instruction; k an absolute address.
// CALL F: the same to a function's entry ("label F"), which may come later in the text.
char* encCall(const char*, const char* const tokens[], char* out, BackEndState* st) {
  if (!hasOperands(st, 1)) return out;
  const char* t = tokens[1];
  int32_t k;
  if (t[0] == 'F') {
    uint32_t f;
    if (!functionNumber(t, st, &f)) return out;
    if (st->pass == 1 && functionEntries[f] == 0) return fail(st, kErrUndefined, out);
    k = static_cast<int32_t>(functionEntries[f]);
  } else if (!isConstant(t)) {
    return fail(st, kErrForm, out);
  } else if (!constantValue(t, &k) || k < 0) {
    return fail(st, kErrOperand, out);
  }
  uint32_t p = addressOf(out);
  out = put8(out, kOpCall);
  return put32(out, static_cast<uint32_t>(k) - (p + 5));
}

// IMUL r k      69, C0 + 9 r, k               k any 32-bit value
// IMUL r src    0F AF /r                      src a register or a slot
// IMUL src      F7 /5                         one operand: EDX:EAX = EAX * src
char* encImul(const char*, const char* const tokens[], char* out, BackEndState* st) {
  if (st->tokenCount == 2) return encGroupF7("F7 5", tokens, out, st);
  int r = targetRegister(tokens, st);
  if (r < 0) return out;
  const char* src = tokens[2];
  if (isConstant(src)) {
    int32_t k;
    if (!constantValue(src, &k)) return fail(st, kErrOperand, out);
    out = put8(out, kOpImulImm32);
    out = put8(out, kModReg | r << 3 | r);
    return put32(out, static_cast<uint32_t>(k));
  }
  if (!isSourceOperand(src, st)) return out;
  return finishOperand(r, src, out, put8(put8(out, kOpTwoByte), kOpImulRm), st);
}

// NOT ("F7 2"), NEG ("F7 3"): F7 /d on a register or any memory operand.
char* encGroupF7(const char* enc, const char* const tokens[], char* out, BackEndState* st) {
  if (!hasOperands(st, 1)) return out;
  const char* t = tokens[1];
  int d = encDigit(enc, 3);
  if (isRegister(t)) {
    out = put8(out, kOpGroupF7);
    return put8(out, kModReg | d << 3 | x86_regNum(t, st));
  }
  return finishOperand(d, t, out, put8(out, kOpGroupF7), st);
}

// SETcc $AL: 0F, 90 + cc, C0.
char* encSetcc(const char* enc, const char* const tokens[], char* out, BackEndState* st) {
  if (!hasOperands(st, 1)) return out;
  if (!tokenEquals(tokens[1], "$AL")) return fail(st, kErrForm, out);
  out = put8(out, kOpTwoByte);
  out = put8(out, kOpSetcc + encDigit(enc, 0));
  return put8(out, kModReg);
}

// TEST $EAX k   A9, k
// TEST r k      F7, C0 + r, k
// TEST r src    85 /r                         src a register or a slot
char* encTest(const char*, const char* const tokens[], char* out, BackEndState* st) {
  int r = targetRegister(tokens, st);
  if (r < 0) return out;
  const char* src = tokens[2];
  if (isConstant(src)) {
    int32_t k;
    if (!immediateValue(src, &k, st)) return out;
    if (r == kRegEax) {
      out = put8(out, kOpTestEaxImm);
    } else {
      out = put8(out, kOpGroupF7);
      out = put8(out, kModReg | kExtTestImm << 3 | r);
    }
    return put32(out, static_cast<uint32_t>(k));
  }
  if (!isSourceOperand(src, st)) return out;
  return finishOperand(r, src, out, put8(out, kOpTestRm), st);
}

// MOVZX r $AL: 0F B6, C0 + 8 r.
char* encMovzx(const char*, const char* const tokens[], char* out, BackEndState* st) {
  if (!hasOperands(st, 2)) return out;
  if (!isRegister(tokens[1]) || !tokenEquals(tokens[2], "$AL")) return fail(st, kErrForm, out);
  int r = x86_regNum(tokens[1], st);
  out = put8(out, kOpTwoByte);
  out = put8(out, kOpMovzxByte);
  return put8(out, kModReg | r << 3);
}

// SHL ("4"), SAR ("7"):  r $CL  D3 /d;  r 1  D1 /d;  r k  C1 /d, low byte of k.
char* encShift(const char* enc, const char* const tokens[], char* out, BackEndState* st) {
  int r = targetRegister(tokens, st);
  if (r < 0) return out;
  const char* src = tokens[2];
  int modrm = kModReg | encDigit(enc, 0) << 3 | r;
  if (tokenEquals(src, "$CL")) {
    out = put8(out, kOpShiftCl);
    return put8(out, modrm);
  }
  int32_t k;
  if (!isConstant(src)) return fail(st, kErrForm, out);
  if (!immediateValue(src, &k, st)) return out;
  if (k == 1) {
    out = put8(out, kOpShiftOne);
    return put8(out, modrm);
  }
  out = put8(out, kOpShiftImm8);
  out = put8(out, modrm);
  return put8(out, k);
}

// Encoding "A B C D": register form A, B + i for "$STi" (A 00: none); memory form C /D.
// FILD (the row without a register form) reads a 32-bit integer, so its constant is an int
// pool entry; the other rows read a double.
char* encX87(const char* enc, const char* const tokens[], char* out, BackEndState* st) {
  if (!hasOperands(st, 1)) return out;
  const char* t = tokens[1];
  int a = encByte(enc, 0);
  if (strncmp(t, "$ST", 3) == 0) {
    if (a == 0) return fail(st, kErrForm, out);
    if (tokenLength(t) != 4 || t[3] < '0' || t[3] > '7') return fail(st, kErrOperand, out);
    out = put8(out, a);
    return put8(out, encByte(enc, 3) + (t[3] - '0'));
  }
  // An integer register as an x87 operand would encode a different instruction.
  if (isRegister(t)) return fail(st, kErrForm, out);
  // A store into the constant pool would write to the sealed code block; MOV refuses its
  // constant destination the same way.
  int ext = encDigit(enc, 9);
  int op = encByte(enc, 6);
  bool store = (op == kOpX87Double && (ext == kExtFst || ext == kExtFstp)) ||
               (op == kOpX87Int && ext == kExtFstp) || (op == kOpX87Control && ext == kExtFnstcw);
  if (store && isConstant(t)) return fail(st, kErrForm, out);
  bool x87 = !(a == 0 && isConstant(t));
  char* end = encodeOperand(ext, t, put8(out, encByte(enc, 6)), st, x87);
  return st->errorCode < 0 ? out : end;
}

// Encoding "A B": the register-only x87 forms, A and B + i for "$STi"; anything else fails.
char* encX87Reg(const char* enc, const char* const tokens[], char* out, BackEndState* st) {
  if (!hasOperands(st, 1)) return out;
  const char* t = tokens[1];
  if (strncmp(t, "$ST", 3) != 0) return fail(st, kErrForm, out);
  if (tokenLength(t) != 4 || t[3] < '0' || t[3] > '7') return fail(st, kErrOperand, out);
  out = put8(out, encByte(enc, 0));
  return put8(out, encByte(enc, 3) + (t[3] - '0'));
}

// LEA r M[$Bxx+$Ixx*s]   8D, ModRM 00 r 100, SIB s i b: base plus scaled index and no
// displacement, which a processor adds in one cycle (a displacement would make it three
// parts, slower on some); EBP cannot be the base of that form, ESP never the index.
char* encLea(const char*, const char* const tokens[], char* out, BackEndState* st) {
  int r = targetRegister(tokens, st);
  if (r < 0) return out;
  const char* m = tokens[2];
  if (tokenLength(m) != 14 || m[0] != 'M' || m[1] != '[' || m[2] != '$' || m[6] != '+' || m[7] != '$' ||
      m[11] != '*' || m[13] != ']')
    return fail(st, kErrForm, out);
  int base = x86_regNum0(m + 2, st);
  int index = x86_regNum0(m + 7, st);
  int scale = scaleBits(m[12]);
  if (st->errorCode < 0) return out;
  if (base == kRegEbp || index == kRegEsp || scale < 0) return fail(st, kErrForm, out);
  out = put8(out, kOpLea);
  out = put8(out, r << 3 | kModRmSib);
  return put8(out, scale << 6 | index << 3 | base);
}

// FNSTSW $AX: DF E0.
char* encFnstsw(const char*, const char* const tokens[], char* out, BackEndState* st) {
  if (!hasOperands(st, 1)) return out;
  if (!tokenEquals(tokens[1], "$AX")) return fail(st, kErrForm, out);
  out = put8(out, kOpFnstswAx1);
  return put8(out, kOpFnstswAx2);
}

// align n: NOPs up to the next absolute address that is a multiple of n. A bare number that
// does not parse, is negative or is 0 means 1; more than the line margin cannot be padded
// safely and fails -4.
char* encAlign(const char*, const char* const tokens[], char* out, BackEndState* st) {
  if (!hasOperands(st, 1)) return out;
  int32_t n;
  if (!parseNumber(tokens[1], &n) || n <= 0) n = 1;
  if (n > kMaxAlign) return fail(st, kErrOperand, out);
  while (addressOf(out) % static_cast<uint32_t>(n) != 0) out = put8(out, kOpNop);
  return out;
}
