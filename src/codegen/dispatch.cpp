// genCode_ph2: op text (typed three-address lines) into x86 asm text.
//
// One forward sweep: each op line is split into tokens, looked up in kPh2OpTable and handed to
// its handler, which writes its instructions straight into the output. The only change to text
// already written is the in-place killing of unread stores (cache.cpp). The output starts with
// an empty line and is NUL-terminated after every line.
#include <cstring>

#include "codegen/ph2.h"
#include "text/arrays.h"

// Row language: op name (its digit is the operand count), handler, flag ("s": the two sources
// may be exchanged). Searched by exact name (through the index below); the empty name ends
// the table.
// keep in step with kOpNames in typing/ops.h
// clang-format off
constexpr Ph2Op kPh2OpTable[kPh2OpCount + 1] = {
  // framing
  { "n0sysEnt",       genSysEnt_ph2,     ""  },
  { "n0sysRet",       genSysRet_ph2,     ""  },
  // integer operations through EAX
  { "s2cp_s20",       genCopyInt_ph2,    ""  },
  { "s3or_s20",       genArithInt_ph2,   "s" },
  { "s3xor_s20",      genArithInt_ph2,   "s" },
  { "s3and_s20",      genArithInt_ph2,   "s" },
  { "s3add_s20",      genArithInt_ph2,   "s" },
  { "s3sub_s20",      genArithInt_ph2,   ""  },
  { "s3mul_s20",      genArithInt_ph2,   "s" },
  { "s3shl_s20",      genShift_ph2,      ""  },
  { "s3shr_s20",      genShift_ph2,      ""  },
  { "s3div_s20",      genDivMod_ph2,     ""  },
  { "s3mod_s20",      genDivMod_ph2,     ""  },
  // alignment, labels, jumps, calls, int compares
  { "n1align",        genAlign_ph2,      ""  },
  { "n1label",        genLabel_ph2,      ""  },
  { "s4cjmp_s20",     genCmpJumpInt_ph2, ""  },
  { "n1jmp",          genJump_ph2,       ""  },
  { "n1call_ext",     genCallExt_ph2,    ""  },
  { "s4cset_s20_s20", genCmpSetInt_ph2,  ""  },
  // double operations on the x87 stack
  { "s2cnv_f40_s20",  genConvert_ph2,    ""  },
  { "s3add_f40",      genArithFp_ph2,    "s" },
  { "s3sub_f40",      genArithFp_ph2,    ""  },
  { "s3mul_f40",      genArithFp_ph2,    "s" },
  { "s3div_f40",      genArithFp_ph2,    ""  },
  { "s2cp_f40",       genCopyFp_ph2,     ""  },
  { "s4cjmp_f40",     genCmpJumpFp_ph2,  ""  },
  { "s4cset_s20_f40", genCmpSetFp_ph2,   ""  },
  // negation, math built-ins and the conversion to int (fpmath.cpp)
  { "s2neg_f40",      genUnaryFp_ph2,    "FCHS"  },
  { "s2sqrt_f40",     genUnaryFp_ph2,    "FSQRT" },
  { "s2sin_f40",      genUnaryFp_ph2,    "FSIN"  },
  { "s2cos_f40",      genUnaryFp_ph2,    "FCOS"  },
  { "s2fabs_f40",     genUnaryFp_ph2,    "FABS"  },
  { "s2floor_f40",    genFloor_ph2,      ""  },
  { "s3atan2_f40",    genAtan2_ph2,      ""  },
  { "s2cnv_s20_f40",  genTruncate_ph2,   ""  },
  // arrays (arrays.cpp)
  { "n3array",        genArrayDecl_ph2,  ""  },
  { "n4array",        genArrayDecl_ph2,  ""  },
  { "s3chk_s20",      genCheck_ph2,      ""  },
  { "s3ld_s20",       genLoad_ph2,       ""  },
  { "s3ld_f40",       genLoad_ph2,       ""  },
  { "s3st_s20",       genStore_ph2,      ""  },
  { "s3st_f40",       genStore_ph2,      ""  },
  // functions (functions.cpp)
  { "n4func",         genFuncBegin_ph2,  ""  },
  { "n1fend",         genFuncEnd_ph2,    ""  },
  { "s1ret_s20",      genReturn_ph2,     ""  },
  { "s1ret_f40",      genReturn_ph2,     ""  },
  { "n0ret",          genReturn_ph2,     ""  },
  { "s2arg_s20",      genArg_ph2,        ""  },
  { "s2arg_f40",      genArg_ph2,        ""  },
  { "s3call_s20",     genCall_ph2,       ""  },
  { "s3call_f40",     genCall_ph2,       ""  },
  { "n2call",         genCall_ph2,       ""  },
  { "n2arg",          genArrayArg_ph2,   ""  },
  { "s4chk_s20",      genCheckDim_ph2,   ""  },
  { "",               nullptr,           ""  },
};
// clang-format on

static constexpr int countOps() {
  int n = 0;
  while (kPh2OpTable[n].name[0]) n++;
  return n;
}
static_assert(countOps() == kPh2OpCount, "kPh2OpTable: every row before the end row");

// Every op line looks its name up, so the rows are also reached through a name index
// (RowIndex, text/text.h) built on first use.
constexpr int kOpIndexSize = 128;
static_assert(kOpIndexSize > 2 * kPh2OpCount);

// The row whose name equals the NUL-terminated name, or the end row.
static const Ph2Op* findOp(const char* name) {
  static const RowIndex<kOpIndexSize> kIndex =
      buildRowIndex<kOpIndexSize>(kPh2OpTable, kPh2OpCount);
  const Ph2Op* row = findRow(kIndex, kPh2OpTable, name);
  return row ? row : &kPh2OpTable[kPh2OpCount];
}

constexpr int kShortOperand = 24;   // the longest operand the front end writes: a double constant

// The room an op line needs on top of the line margin, which covers the operands the front end
// writes: the length of each longer operand (a verbatim line can carry them), since a handler
// writes each operand at most once.
static long longOperandRoom(const char* const* tokens, int count) {
  long room = 0;
  for (int i = 1; i < count; i++) {
    int len = tokenLength(tokens[i]);
    if (len > kShortOperand) room += len;
  }
  return room;
}

const char* intRegName(const char* operand) {
  int n = regVarNumber(operand, 'i');
  return n >= 0 ? kRegNames[n] : operand;
}

// The operand of the op line (tokens 1 to n-1) whose form shows that it cannot stand there: a
// register variable past the six first, then a constant of the other type; kNone when none.
static Reason misplacedOperand(const char* const* tok, int n, bool formOrOperand, const char** at) {
  for (int i = 1; i < n; i++) {
    if (!isPastRegisterVariables(tok[i])) continue;
    *at = tok[i];
    return Reason::kNoSuchRegister;
  }
  if (!formOrOperand || n < 2) return Reason::kNone;
  const char* op = tok[0];
  for (int i = 1; i < n; i++) {
    const char* t = tok[i];
    if (t[0] != 'c') continue;
    Reason r = Reason::kNone;
    // The tag alone tells the constant's type: the prefix but its closing '#'.
    if (strstr(op, "_s20") && strncmp(t + 1, kDoubleConstPrefix, kConstPrefixLength - 1) == 0) r = Reason::kDoubleInIntOp;
    else if (strstr(op, "_f40") && !strstr(op, "_s20") && strncmp(t + 1, kIntConstPrefix, kConstPrefixLength - 1) == 0)
      r = Reason::kIntInDoubleOp;
    if (r == Reason::kNone) continue;
    *at = t;
    return r;
  }
  return Reason::kNone;
}

// The reason of a refused op line that its code alone gives.
static Reason codeReason(int code, const char* const* tok, int n, const char** at) {
  switch (code) {
    case kErrMargin: return Reason::kBackTooLarge;
    case kErrTokens: return Reason::kBackLineTooLong;
    case kErrUnknown: *at = n > 0 ? tok[0] : nullptr; return Reason::kUnknownOperation;
    case kErrOperand: return Reason::kOperandsMalformed;
  }
  if (n >= 2 && tok[1][0] == 'c' && tok[0][0] == 's') {
    *at = tok[1];
    return Reason::kConstantDestination;
  }
  return Reason::kOperandForm;
}

// True for a division or remainder line (of either type) whose divisor is spelled "i005".
static bool dividesByI005(const char* const* tok, int n) {
  return n >= 4 && (strncmp(tok[0], "s3div", 5) == 0 || strncmp(tok[0], "s3mod", 5) == 0) && tokenEquals(tok[3], "i005");
}

void refuseLine_ph2(int code, bool fatal, BackEndState* st) {
  const char* line = st->errorPos ? st->errorPos : "";
  const char* tok[kMaxTokens];
  int n = splitLine(line, tok);
  if (n < 0) n = kMaxTokens;
  const char* at = nullptr;
  Reason r = Reason::kNone;
  // Every division overwrites EDX: a division line dividing by $i05 is told as that before
  // anything else it holds, whichever of its operands was refused.
  if (code == kErrForm && dividesByI005(tok, n)) r = Reason::kDivisionByEdx;
  if (r == Reason::kNone) r = misplacedOperand(tok, n, !fatal && (code == kErrOperand || code == kErrForm), &at);
  // The code generator's one fatal refusal: an x87 load of an operand that is no double.
  if (r == Reason::kNone) r = fatal ? Reason::kNotADouble : codeReason(code, tok, n, &at);
  st->reason = r;
  st->errorToken = at;
}

// The code of a refused op line, its reason recorded, unless its handler gave its own.
static int refuse_ph2(int code, BackEndState* st) {
  if (st->reason == Reason::kNone) refuseLine_ph2(code, false, st);
  return code;
}

// Whether the op named name may stand between a call's arguments and the call.
static bool isCallLine(const char* name) {
  return hasPrefix(name, "s2arg_") || hasPrefix(name, "s3call_") || tokenEquals(name, "n2call") || tokenEquals(name, "n2arg");
}

// A line between a call's arguments and the call.
static int refuseCallArguments_ph2(BackEndState* st) {
  st->reason = Reason::kCallArguments;
  return kErrForm;
}

// The end of the op text with a function still open, or a call's arguments without it.
static int refuseOpenEnd_ph2(BackEndState* st) {
  st->reason = callPending() ? Reason::kCallArguments : Reason::kFunctionPlace;
  return kErrForm;
}

// Translates the op line at p (its count tokens, an operation) at *pos, out the start of the
// asm text; returns 0, or the negative code of its refusal with the reason recorded.
static int translateLine_ph2(const char* p, const char** tokens, int count, char** pos, char* out, char* outEnd,
                             BackEndState* st) {
  char name[kOpNameSize];
  copyToken(tokens[0], name, kOpNameSize);
  // Every handler's lines for one op line fit in kLineMargin bytes plus the room of its
  // long operands (the built-in call and a function's entry excepted, which test their own
  // room), so one test here replaces all bounds tests.
  if (outEnd - *pos <= kLineMargin + longOperandRoom(tokens, count)) return refuse_ph2(kErrMargin, st);
  const Ph2Op* op = findOp(name);
  if (!op->name[0]) return refuse_ph2(kErrUnknown, st);
  if (op->name[1] - '0' != count - 1) return refuse_ph2(kErrOperand, st);
  st->tokenCount = count;
  st->errorCode = 0;
  if (callPending() && !isCallLine(name)) return refuseCallArguments_ph2(st);
  if (frameOperands_ph2(tokens, count, st) < 0) return kErrOperand;
  noteLineHook(p, *pos - out);
  *pos = op->handler(op->flag, tokens, *pos, st);
  if (st->errorCode < 0) return refuse_ph2(st->errorCode, st);
  return 0;
}

int genCode_ph2(const char* opText, char* out, char* outEnd, BackEndState* st) {
  st->errorPos = opText;
  st->reason = Reason::kNone;
  st->errorToken = nullptr;
  // The call handler can outgrow the line margin and tests its own room against asmEnd.
  st->asmBuf = out;
  st->asmEnd = outEnd;
  if (outEnd - out < 2) return refuse_ph2(kErrMargin, st);
  beginLineHooks();
  clearArrays(st->arrays);
  clearStores_ph2(st);
  clearEax_ph2(st);
  clearFp0_ph2(st);
  resetFunctions();
  char* pos = out;
  *pos++ = '\n';
  *pos = 0;

  const char* p = opText;
  while (*p) {
    st->errorPos = p;
    const char* tokens[kMaxTokens];
    const char* end;
    int count = splitLine(p, tokens, &end);
    if (count < 0) return refuse_ph2(count, st);
    if (count > 0 && tokens[0][0] != '/') {
      int code = translateLine_ph2(p, tokens, count, &pos, out, outEnd, st);
      if (code < 0) return code;
    }
    if (*end == 0) break;
    p = end + 1;
  }
  if (functionOpen() || callPending()) return refuseOpenEnd_ph2(st);
  return static_cast<int>(pos - out);
}
