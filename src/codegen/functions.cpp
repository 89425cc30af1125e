// Function handlers: a function's entry and end, its returns, the arguments and the call, and
// the frame slots ("l0003") that name its variables. A function's lines stand in place among
// the main program's, jumped around; EBP is its frame register (the frame's layout is in
// text/x86.h), and every slot operand becomes its memory operand before the line's handler
// sees it, so that the handlers treat a slot as they treat a cell.
//
//   n4func F0001 s20 2 5      label F0001 / PUSH $EBP / MOV $EBP $ESP / MOV $EAX $ESP /
//                             SUB $EAX c32 / BOUND $EAX M[<the run stack's bounds>] /
//                             XOR $EAX $EAX / PUSH $EAX (8 times: 3 slots and one for alignment)
//   s1ret_s20 l0003           MOV $EAX M[$EBP-8] / MOV $ESP $EBP / POP $EBP / RET
//   s1ret_f40 l0003           FLD M[$EBP-8] / FSTP f251 / MOV $ESP $EBP / POP $EBP / RET
//   n1fend F0001              XOR $EAX $EAX (FLDZ / FSTP f251 for doubles) / MOV $ESP $EBP / ...
//   s2arg_s20 1 g032          MOV $EAX g032 / PUSH $EAX / PUSH $EAX         (8 bytes a slot)
//   s2arg_f40 0 g040          FLD g040 / SUB $ESP c8 / FSTP Q[$ESP+0]
//   s3call_s20 g033 F0001 2   CALL F0001 / ADD $ESP c16 / MOV g033 $EAX
//   s3call_f40 g041 F0002 0   CALL F0002 / FLD f251 / FSTP g041
//
// What a call clobbers: EAX and the argument cell f251; the callee restores EBP and ESP. The
// other int register variables and the x87 stack (the double register variables) are shared
// by all code, so a callee may change them. A call and a function's entry, end and returns
// forget every cache: the callee may read or write any cell.
//
// The entry checks the room of the run stack with BOUND against the runtime context's pair of
// bounds, which the runtime tells apart from an index check: a frame that would pass the
// lowest address stops the run with a stack overflow at the entry, before it writes a byte.
#include <cstdlib>
#include <cstring>

#include "codegen/ph2.h"
#include "text/arrays.h"

namespace {
// The function being compiled, and the call whose arguments are being pushed.
struct FunctionState {
  bool open;              // between an n4func line and its n1fend
  char result;            // 'i' int, 'f' double, 'n' none
  const char* name;       // the F operand of the open function
  uint32_t params;        // its parameters, slots 0 .. params - 1
  uint32_t slots;         // its frame slots, the parameters included
  int32_t argCount;       // arguments of the pending call, 0 when none is pending
  int32_t nextArg;        // the argument the next s2arg line must push
};
}  // namespace

static FunctionState current;
// The memory operand of every slot of the open function, made at its entry: the caches keep
// pointers to them while the function is compiled. Taken from the heap as frames grow, so
// that a program without functions costs nothing.
using SlotOperand = char[kFrameOperandSize];
static SlotOperand* slotOperands = nullptr;
static uint32_t slotRoom = 0;

// Room for the operands of slots frame slots; false when the heap refuses.
static bool slotOperandRoom(uint32_t slots) {
  if (slots <= slotRoom) return true;
  void* p = realloc(slotOperands, static_cast<size_t>(slots) * sizeof(SlotOperand));
  if (!p) return false;
  slotOperands = static_cast<SlotOperand*>(p);
  slotRoom = slots;
  return true;
}

// The compilation that defined each function, by number: a serial a compilation, so that
// nothing needs clearing.
static uint32_t definedIn[kMaxFunctions + 1];
static uint32_t compilation = 0;

void resetFunctions() {
  current = FunctionState{};
  compilation++;
}

bool callPending() { return current.argCount > 0; }

bool functionOpen() { return current.open; }

// Fails the line with code and reason, the operand at fault in errorToken.
static char* failFunction_ph2(int code, Reason why, const char* tok, char* out, BackEndState* st) {
  st->errorCode = code;
  st->reason = why;
  st->errorToken = tok;
  return out;
}

static void forgetAll_ph2(BackEndState* st) {
  clearEax_ph2(st);
  clearFp0_ph2(st);
  clearStores_ph2(st);
}

int frameOperands_ph2(const char** tokens, int count, BackEndState* st) {
  for (int i = 1; i < count; i++) {
    uint32_t slot;
    if (tokens[i][0] != 'l' || !readFrameSlot(tokens[i], &slot)) continue;
    Reason why = !current.open ? Reason::kFrameSlotOutside : slot >= current.slots ? Reason::kFrameSlotRange : Reason::kNone;
    if (why != Reason::kNone) {
      failFunction_ph2(kErrOperand, why, tokens[i], nullptr, st);
      return kErrOperand;
    }
    tokens[i] = slotOperands[slot];
  }
  return 0;
}

// The result letter of an n4func line's type operand, or 0.
static char resultLetter(const char* tok) {
  if (tokenEquals(tok, "s20")) return 'i';
  if (tokenEquals(tok, "f40")) return 'f';
  if (tokenEquals(tok, "n00")) return 'n';
  return 0;
}

// A count operand: a number from 0 to most.
static bool readCount(const char* tok, int32_t most, uint32_t* n) {
  int32_t v;
  if (!parseNumber(tok, &v) || v < 0 || v > most) return false;
  *n = static_cast<uint32_t>(v);
  return true;
}

// n4func F type params slots: the entry (writeFunctionEntry, text/x86.h).
char* genFuncBegin_ph2(const char*, const char* const* tokens, char* out, BackEndState* st) {
  uint32_t fn, params, slots;
  char result = resultLetter(tokens[2]);
  if (!readFunction(tokens[1], &fn) || fn == 0 || fn > kMaxFunctions || result == 0 ||
      !readCount(tokens[3], kMaxParameters, &params) || !readCount(tokens[4], kMaxFrameSlots, &slots) || params > slots)
    return failFunction_ph2(kErrOperand, Reason::kFunctionForm, tokens[1], out, st);
  if (current.open) return failFunction_ph2(kErrForm, Reason::kFunctionPlace, tokens[1], out, st);
  if (definedIn[fn] == compilation) return failFunction_ph2(kErrForm, Reason::kFunctionTwice, tokens[1], out, st);
  definedIn[fn] = compilation;
  uint32_t locals = frameLocals(params, slots);
  if (st->asmEnd - out < functionEntryRoom(locals) || !slotOperandRoom(slots))
    return failFunction_ph2(kErrMargin, Reason::kNone, nullptr, out, st);
  current = {true, result, tokens[1], params, slots, 0, 0};
  for (uint32_t k = 0; k < slots; k++) writeFrameOperand(slotOperands[k], k, params);
  uint32_t bounds = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(st->runtime)) + kStackBoundsOffset;
  out = writeFunctionEntry(out, tokens[1], locals, bounds);
  forgetAll_ph2(st);
  return out;
}

// The epilogue, after the result is in place.
static char* leaveFunction_ph2(char* out, BackEndState* st) {
  out = formatLine(out, kFunctionExit);
  forgetAll_ph2(st);
  return out;
}

// n1fend F: a body that runs into its end returns 0 or 0.0.
char* genFuncEnd_ph2(const char*, const char* const* tokens, char* out, BackEndState* st) {
  if (!current.open || !tokenEquals(tokens[1], current.name))
    return failFunction_ph2(kErrForm, Reason::kFunctionPlace, tokens[1], out, st);
  if (current.result == 'i') out = formatLine(out, "XOR $EAX $EAX\n");
  if (current.result == 'f') out = formatLine(out, "FLDZ\nFSTP %s\n", kDoubleResultCell);
  out = leaveFunction_ph2(out, st);
  current.open = false;
  return out;
}

// s1ret_s20 a, s1ret_f40 a, n0ret: the result into EAX or the result cell, then the epilogue.
char* genReturn_ph2(const char*, const char* const* tokens, char* out, BackEndState* st) {
  char kind = tokens[0][0] == 'n' ? 'n' : tokens[0][6] == 's' ? 'i' : 'f';
  if (!current.open || kind != current.result)
    return failFunction_ph2(kErrForm, Reason::kFunctionPlace, tokens[0], out, st);
  if (kind == 'i') out = loadEax_ph2(tokens[1], out, st);
  if (kind == 'f') {
    out = loadFp0_ph2(tokens[1], out, st);
    out = formatLine(out, "FSTP %s\n", kDoubleResultCell);
  }
  return leaveFunction_ph2(out, st);
}

// s2arg_s20 k a, s2arg_f40 k a: pushes argument k, 8 bytes; the first of a call names the
// last argument, and the others follow down to 0.
// Takes argument number tok as the next of the pending call, or of a new one; false with the
// line failed when it is not the one due.
static bool nextArgument_ph2(const char* tok, BackEndState* st) {
  uint32_t k;
  if (!readCount(tok, kMaxParameters - 1, &k)) {
    failFunction_ph2(kErrOperand, Reason::kCallArguments, tok, nullptr, st);
    return false;
  }
  if (current.argCount == 0) {
    current.argCount = static_cast<int32_t>(k) + 1;
    current.nextArg = static_cast<int32_t>(k);
  }
  if (static_cast<int32_t>(k) != current.nextArg) {
    failFunction_ph2(kErrForm, Reason::kCallArguments, tok, nullptr, st);
    return false;
  }
  current.nextArg--;
  return true;
}

char* genArg_ph2(const char*, const char* const* tokens, char* out, BackEndState* st) {
  if (!nextArgument_ph2(tokens[1], st)) return out;
  const char* a = tokens[2];
  if (tokens[0][6] == 'f') {
    out = loadFp0_ph2(a, out, st);
    clearFp0_ph2(st);
    return formatLine(out, "SUB $ESP c8\nFSTP Q[$ESP+0]\n");
  }
  const char* r = intRegName(a);
  if (r[0] == '$' || a[0] == 'c') {
    markRead_ph2(r, st);
    return formatLine(out, "PUSH %s\nPUSH %s\n", r, r);
  }
  out = loadEax_ph2(a, out, st);
  return formatLine(out, "PUSH $EAX\nPUSH $EAX\n");
}

// s3call_s20 d F n, s3call_f40 d F n, n2call F n: the call, its arguments dropped, and the
// result into d.
char* genCall_ph2(const char*, const char* const* tokens, char* out, BackEndState* st) {
  bool result = tokens[0][0] == 's';
  const char* fn = tokens[result ? 2 : 1];
  uint32_t f, n;
  if (!readFunction(fn, &f) || !readCount(tokens[result ? 3 : 2], kMaxParameters, &n))
    return failFunction_ph2(kErrOperand, Reason::kOperandsMalformed, fn, out, st);
  bool argsMatch = current.argCount == static_cast<int32_t>(n) && (n == 0 || current.nextArg == -1);
  current.argCount = 0;
  if (!argsMatch) return failFunction_ph2(kErrForm, Reason::kCallArguments, fn, out, st);
  out = formatLine(out, "CALL %s\n", fn);
  if (n > 0) {
    char drop[16];
    drop[0] = 'c';
    *writeDecimal(drop + 1, kFrameSlotSize * n, 1) = 0;
    out = formatLine(out, "ADD $ESP %s\n", drop);
  }
  forgetAll_ph2(st);
  if (!result) return out;
  if (tokens[0][7] == 's') return storeEax_ph2(tokens[1], out, st);
  out = formatLine(out, "FLD %s\n", kDoubleResultCell);
  return storeFp0_ph2(tokens[1], out, st);
}

// n2arg k aN: argument k is array N, its descriptor (arrays.cpp); an array parameter's slot
// is passed on as it is.
char* genArrayArg_ph2(const char*, const char* const* tokens, char* out, BackEndState* st) {
  if (hasPrefix(tokens[2], "M[$EBP")) {
    const char* again[3] = {"s2arg_s20", tokens[1], tokens[2]};
    return genArg_ph2(nullptr, again, out, st);
  }
  const ArrayInfo* a = st->arrays ? findArray(tokens[2], st->arrays) : nullptr;
  if (!a) return failFunction_ph2(kErrOperand, Reason::kArrayUndeclared, tokens[2], out, st);
  if (!nextArgument_ph2(tokens[1], st)) return out;
  // The descriptor's address is the low word of the slot: the one pushed last.
  char descriptor[kArrayDescriptorText];
  writeArrayDescriptor(descriptor, a);
  return formatLine(out, "PUSH c0\nPUSH %s\n", descriptor);
}
