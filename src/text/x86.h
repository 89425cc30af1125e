// The x86 facts that both code generators (codegen/, the default tier, and opt/, the
// optimizing one) write their asm text by: register numbers and names, the registers of the
// register variables, the condition codes' suffixes and swaps, the exchange rule of two
// sources, and the fpSave slots of the RuntimeContext (runtime/runtime.h checks their layout).
#pragma once

#include "text/operand.h"
#include "text/text.h"

// ---- registers ----

// The general registers by their x86 number, as the asm text names them.
constexpr int kX86Registers = 8;
constexpr int kRegEax = 0, kRegEcx = 1, kRegEdx = 2, kRegEbx = 3, kRegEsp = 4, kRegEbp = 5,
              kRegEsi = 6, kRegEdi = 7;
constexpr const char* kX86RegNames[kX86Registers] = {"$EAX", "$ECX", "$EDX", "$EBX",
                                                     "$ESP", "$EBP", "$ESI", "$EDI"};

// The register variables i000..i005 and f000..f005. Each int one lives in its own general
// register; EAX is the accumulator and holds no variable, ESP is never named.
constexpr int kRegVars = 6;
constexpr int kRegVarX86[kRegVars] = {kRegEbx, kRegEsi, kRegEdi, kRegEbp, kRegEcx, kRegEdx};
constexpr const char* kRegNames[kRegVars] = {
    kX86RegNames[kRegVarX86[0]], kX86RegNames[kRegVarX86[1]], kX86RegNames[kRegVarX86[2]],
    kX86RegNames[kRegVarX86[3]], kX86RegNames[kRegVarX86[4]], kX86RegNames[kRegVarX86[5]]};

// The number after the letter of an "i"/"f" operand when it names a register variable
// (0..5), else -1. Only the number counts: i5 is i005.
inline int regVarNumber(const char* operand, char letter) {
  if (operand[0] != letter) return -1;
  const char* p = operand + 1;
  bool negative = *p == '-';
  if (negative) p++;
  // Leading zeros are allowed, and whatever follows the digits.
  DigitRun run = readDigits(p, kDecimalRules);
  if (run.digits == 0 || (negative && run.value != 0)) return -1;
  return run.value < kRegVars ? static_cast<int>(run.value) : -1;
}
inline bool isIntRegVar(const char* operand) { return regVarNumber(operand, 'i') >= 0; }
inline bool isFpRegVar(const char* operand) { return regVarNumber(operand, 'f') >= 0; }

// ---- the fpSave slots ----

// A built-in call parks the x87 values in the RuntimeContext's fpSave, which comes first in
// the record: slot k, of f00k's value, at the context's address + k * kFpSaveStride.
// keep in step with RuntimeContext::fpSave in runtime/runtime.h (checked there)
constexpr int kFpSaveSlots = kRegVars;
constexpr int kFpSaveStride = 8;   // a double

// ---- operand order ----

// The exchange rule of the ops whose two sources may trade places (flag "s") and of the
// compares: a constant goes second, where the instruction takes it as it is; the value the
// cache already holds (held: eaxName or fp0Name) goes first, where it needs no load; with
// intRegs, a register goes first when the first is none, since it is used in place. Exchanges
// *a and *b and returns true when that moves them; a compare then takes kCondSwap of its
// condition. The optimizing tier orders its double compares by the same rule, so that a NaN
// operand gives the same outcome in both tiers.
inline bool exchangeSources(const char** a, const char** b, const char* held, bool intRegs) {
  const char* x = *a;
  const char* y = *b;
  bool swap = (x[0] == 'c' && y[0] != 'c') || (y[0] != 'c' && held && tokenEquals(held, y)) ||
              (intRegs && x[0] != 'i' && x[0] != '$' && (y[0] == 'i' || y[0] == '$'));
  if (!swap) return false;
  *a = y;
  *b = x;
  return true;
}

// ---- condition codes ----

// The codes 0..7 of the compare ops: == != < >= <= > bit-clear bit-set (typing/ops.h); the
// set ops and the double compares take 0..5 only. The suffix of Jcc and SETcc after CMP or
// TEST, and after FCOMP, FNSTSW and SAHF (or FCOMIP), which leave the flags of an unsigned
// compare. The codes come in pairs: code k ^ 1 holds exactly when code k does not.
// keep in step with the condition codes in typing/ops.h
constexpr int kIntJumpConds = 8;   // codes 6 and 7 test bits, in int jumps only
constexpr int kSetConds = 6;
constexpr int kCondSwap[kIntJumpConds] = {0, 1, 5, 4, 3, 2, 6, 7};   // holds between b and a
constexpr char kIntCondSuffix[kIntJumpConds][3] = {"E", "NE", "L", "GE", "LE", "G", "E", "NE"};
constexpr char kFpCondSuffix[kSetConds][3] = {"E", "NE", "B", "AE", "BE", "A"};

// ---- functions ----

// A function's frame, EBP its frame register: the call pushes the arguments, the last first,
// 8 bytes each, and the return address; the entry pushes the caller's EBP and the frame's
// other slots. So parameter k (slot k, k < the parameter count p) is at EBP + 8 + 8k and slot
// k >= p at EBP - 8 (k - p + 1). An int takes the low 4 bytes of its slot.
// Writes the memory operand of frame slot k ("M[$EBP+8]", "M[$EBP-16]") and a NUL; returns
// the end (before the NUL). Both code generators name a slot so, for ints and doubles alike.
inline char* writeFrameOperand(char* out, uint32_t slot, uint32_t params) {
  memcpy(out, "M[$EBP", 6);
  out += 6;
  bool param = slot < params;
  *out++ = param ? '+' : '-';
  uint32_t disp = param ? 8 + 8 * slot : 8 * (slot - params + 1);
  out = writeDecimal(out, disp, 1);
  *out++ = ']';
  *out = 0;
  return out;
}
constexpr int kFrameOperandSize = 24;   // "M[$EBP-524288]" and its NUL, with room

// A function's double result travels in this argument cell, which no built-in reaches; an int
// result in EAX.
constexpr const char* kDoubleResultCell = "f251";

// The run stack's bounds, two ints that the entry of every function checks its frame against
// with BOUND (the lowest address its frame may reach, the stack's top), at this offset in the
// RuntimeContext.
// keep in step with RuntimeContext::stackBounds in runtime/runtime.h (checked there)
constexpr int kStackBoundsOffset = kFpSaveSlots * kFpSaveStride + 8;

// The padded count of a frame's slots below its parameters: one more where that keeps ESP a
// multiple of 16 away from the caller's (a frame takes the arguments, the return address and
// EBP besides them), so that built-ins called inside a function see the stack aligned as in
// the main program.
inline uint32_t frameLocals(uint32_t params, uint32_t slots) {
  uint32_t locals = slots - params;
  return (params + locals + 1) % 2 != 0 ? locals + 1 : locals;
}

// The bytes a function's entry writes at most for its frame's slots below the parameters.
inline long functionEntryRoom(uint32_t locals) { return 256 + 20L * static_cast<long>(locals); }

// A function's entry, for both code generators: its label, EBP saved and set, the frame's room
// checked against the run stack's bounds at boundsAddress (BOUND), and the slots below the
// parameters pushed as zeros. Returns the end of the text written.
inline char* writeFunctionEntry(char* out, const char* fn, uint32_t locals, uint32_t boundsAddress) {
  char bounds[16];
  *writeDecimal(bounds, boundsAddress, 1) = 0;
  char frame[16];
  frame[0] = 'c';
  *writeDecimal(frame + 1, 8 * locals, 1) = 0;
  out = formatLine(out, "label %s\nPUSH $EBP\nMOV $EBP $ESP\nMOV $EAX $ESP\n", fn);
  if (locals > 0) out = formatLine(out, "SUB $EAX %s\n", frame);
  out = formatLine(out, "BOUND $EAX M[%s]\n", bounds);
  if (locals > 0) out = formatLine(out, "XOR $EAX $EAX\n");
  for (uint32_t k = 0; k < 2 * locals; k++) out = formatLine(out, "PUSH $EAX\n");
  return out;
}

// A function's way back, its result in place: the frame dropped, EBP restored, RET.
constexpr const char* kFunctionExit = "MOV $ESP $EBP\nPOP $EBP\nRET\n";
