// Internals of the optimizing tier shared by its passes: the plan (plan.cpp) that reads the
// whole op text once, and the generator state that the handlers (generate.cpp, intgen.cpp,
// fpgen.cpp) keep while they write asm text.
//
// Operands and where their values live under -O:
//   i000..i005, f000..f005    the register variables, as in the default tier (f: on the x87
//                             stack, below the intermediate values)
//   g<n>[:<version>]          data cell n; a cell the plan chose lives in a register (int) or
//                             an x87 register (double) for the whole run, loaded at entry
//   i<n>, f<n> with n >= 240  argument cells, always in memory
//   c...                      constants
// A token with a version (g001:000007) is an intermediate result of one statement: it may stay
// in EAX or on the x87 stack and reach its cell only when a later line needs it there.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <vector>

#include "opt/opt.h"
#include "text/arrays.h"
#include "text/state.h"
#include "text/text.h"
#include "text/x86.h"

namespace opt {

struct Gen;

// What an op line does, from its name (plan.cpp's table); kDeclined: the tier has no rule
// for the op, and declines a program that uses it.
enum class OpKind : uint8_t {
  kSysEnt, kSysRet, kCopyInt, kArithInt, kShift, kDivMod, kAlign, kLabel, kJumpInt, kJump,
  kCall, kSetInt, kConvert, kArithFp, kCopyFp, kJumpFp, kSetFp, kArrayDecl, kCheck, kLoadInt,
  kLoadFp, kStoreInt, kStoreFp, kFuncBegin, kFuncEnd, kReturn, kArg, kCallFn, kArrayArg, kCheckDim,
  kUnaryFp, kAtan2, kTruncate, kDeclined,
};

// One row of the tier's op table: the op's name, kind, word (as Line::word) and operand
// letters, and the limit of its condition code.
struct OpRow {
  const char* name;
  OpKind kind;
  char word;
  const char* operands;
  int condLimit;
};
// A row for every op of the op text (typing/ops.h), the declined ones of kind kDeclined.
constexpr int kOptOpCount = 54;
extern const OpRow kOptOpTable[kOptOpCount];

// One op line: its tokens (pointers into the op text), its kind and its loop depth.
struct Line {
  const char* tok[kMaxTokens];
  int count;
  OpKind kind;
  char word;      // ArithInt/ArithFp/Shift/DivMod: 'o'r 'x'or 'a'nd 'A'dd 's'ub 'm'ul, 'l'/'r'
                  // shift, 'd'iv 'M'od; UnaryFp: 'n'egate 'q' sqrt 's'in 'c'os f'a'bs 'f'loor
  const char* operands;   // the operand letters of its op (plan.cpp's table)
  int depth;      // number of loops around the line
  bool loopHead;  // a label that a later line jumps back to
  uint32_t params, slots;   // kFuncBegin: the function's parameters and frame slots
  int32_t frame;            // kFuncBegin: its entry in Plan::frames
};

// A function's frame as the plan read it, and the int slots it keeps in registers: their
// register variable's number (the slot's operands are that register variable's from then
// on), and the slot's memory operand, for a parameter's value at the entry.
struct Frame {
  size_t firstText;          // its slots' texts in Plan::slotTexts
  uint32_t params, slots;
  int regs = 0;
  int var[kRegVars];
  const char* home[kRegVars];   // the memory operand of a parameter, null for another slot
};

constexpr int kNoReg = -1;

// Last and first line index of every operand token, by its text.
struct TokenUses {
  std::vector<const char*> key;
  std::vector<int> first;
  std::vector<int> last;
  uint32_t mask = 0;
};

struct Plan {
  std::vector<Line> lines;
  TokenUses uses;
  int cells = 0;                  // data cells up to the highest the program names
  std::vector<int8_t> intReg;     // per cell: x86 register number, or kNoReg
  std::vector<int8_t> fpSlot;     // per cell: resident x87 slot, or -1
  std::vector<uint8_t> loadAtEntry;  // per cell: its value is read before the program sets it
  int fpResidents = 0;            // resident x87 values: slot 0 nearest the top
  int residentRegVar[8];          // per slot: f register variable number, or -1 for a cell
  int residentCell[8];            // per slot: cell number, or -1
  int regVarSlot[6];              // per f register variable: its slot, or -1
  bool usesIntRegVar[6];          // i000..i005 appear
  int spareReg = kNoReg;          // a register no value lives in, free for scratch use
  int baseReg = kNoReg;           // a register holding the data area's address + 8, so that
                                  // cell n is M[$reg+16n] (Q[...] for doubles), or kNoReg
  bool magicDivision = false;     // constant divisors may be multiplied (EDX free for it)
  bool functions = false;         // the program has functions: EBP is their frame register
  int stackFaultLabel = -1;       // the label of the functions' shared BOUND that stops a run
                                  // out of stack (one past the program's labels), or -1
  // The memory operands of the functions' frame slots, which stand in the lines' tokens in
  // place of the slot operands ("l0003" becomes "M[$EBP-16]"): text/x86.h.
  std::deque<std::array<char, kFrameOperandSize>> slotTexts;
  std::vector<Frame> frames;      // the functions, in order
  const char* declinedAt = nullptr;  // the line the plan declined the program at
};

// Reads the op text into plan; false when the tier declines the program (plan->declinedAt:
// the line it cannot take).
bool makePlan(const char* opText, const BackEndState* st, Plan* plan);

// Index of the token in uses, or -1.
int findUse(const TokenUses& uses, const char* tok);

// The cell a "g" token names (digits, optionally ":" and digits), or -1 for any other token.
int gCell(const char* tok);
// The cell of an "i"/"f" argument token (n >= 240, cell n - 224), or -1.
int argCell(const char* tok);
// True for a token with a version: an intermediate result.
bool isVersioned(const char* tok);
// True for a versioned token first met on the current line: its value may wait for its store.
bool definedHere(const Gen* g, const char* tok);

// One value on the x87 stack above the residents: the token it holds (null: dead).
struct FpTemp {
  const char* tok;
};

// The generator's state between two op lines.
struct Gen {
  Plan* plan;
  BackEndState* st;
  char* out;
  int line;                  // index of the line being translated
  bool failed;               // a handler declined
  // EAX: the token whose value it holds, and whether that value is in no other place yet.
  const char* eaxTok;
  bool eaxDirty;
  const Frame* frame;         // the function being written, or null
  // The spare register (plan->spareReg): the intermediate result it holds, or null.
  const char* spareTok;
  // x87 values above the residents, bottom first.
  FpTemp fp[8];
  int fpCount;
  // The name the default tier's last double store would leave in its cache: it decides
  // which way that tier orders a compare, which a NaN operand can tell apart.
  const char* fp0Shadow;
  bool skipNext;             // the next line (a jump) was folded into this one's
  // Texts of based memory operands (memText), used round robin: each lives until eight
  // more are made, longer than any handler keeps one.
  mutable char based[8][32];
  mutable int basedNext;
};

// The text of a memory operand for tok: a data cell through the base register where the plan
// has one ("M[$EBP+528]", or "Q[$EBP+528]" for an x87 instruction), any other token as it is.
const char* memText(const Gen* g, const char* tok, bool x87);

// The jump of a compare-and-jump line: "J" cond label, or, where the next line jumps away and
// the one after it is this jump's own target, the opposite condition to the far label (and the
// next line is skipped). inverse is the condition that holds exactly when cond does not.
void writeJump(Gen* g, const Line& l, const char* cond, const char* inverse);

// ---- shared helpers (generate.cpp) ----
void emit(Gen* g, const char* format, ...);
inline void decline(Gen* g) { g->failed = true; }
bool liveAfter(const Gen* g, const char* tok);    // used on a line after the current one
bool usedFrom(const Gen* g, const char* tok);     // used on the current line or a later one
bool isConst(const char* tok);
// Registers: the register an int token lives in (register variable or chosen cell), or kNoReg.
int intHome(const Gen* g, const char* tok);
// Cell of a memory token (g, i, f argument), or -1.
int memCell(const char* tok);
// Forgets EAX's token when it names the cell; called for every write into a cell that
// does not come from EAX.
void cellWritten(Gen* g, const char* tok);
// True when the spare register exists and holds nothing the current or a later line reads.
bool spareFree(const Gen* g);
// Stores EAX's value into the spare register or its cell if nothing else holds it and a later
// line reads it.
void saveEax(Gen* g, bool keepCurrentLine);
// Leaves nothing in EAX or on the x87 temporaries that a later line needs from its home:
// the state every label, jump and call needs.
void flushAll(Gen* g);

// ---- int handlers (intgen.cpp) ----
// Where to read an int token: "$EAX", a register name, a memory token or a constant token.
const char* intSource(const Gen* g, const char* tok);
// Where to read it other than EAX: a register, the spare register, its cell, a constant.
const char* homeSource(const Gen* g, const char* tok);
void genCopyInt(Gen* g, const Line& l);
void genArithInt(Gen* g, const Line& l);
void genShift(Gen* g, const Line& l);
void genDivMod(Gen* g, const Line& l);
void genJumpInt(Gen* g, const Line& l);
void genSetInt(Gen* g, const Line& l);
// The array lines (their forms in codegen/arrays.cpp): the declaration, the checked index, and
// the int element's load and store; a line naming no declared array of its type declines.
void genArrayDecl(Gen* g, const Line& l);
void genCheck(Gen* g, const Line& l);
void genLoadInt(Gen* g, const Line& l);
void genStoreInt(Gen* g, const Line& l);
// The array of the line's operand tok, of the element type the op names, or null (declined).
const ArrayInfo* lineArray(Gen* g, const Line& l, const char* tok);
// Brings the index token into EAX, checked against n elements (BOUND); what EAX held before
// is saved where the current line or a later one reads it.
void checkedIndexInEax(Gen* g, const char* index, int32_t n);
// The text of an element operand of array a, indexed by EAX, in buf.
const char* elementText(const ArrayInfo* a, char* buf);
// The int result in EAX becomes d's value (a register move, a store, or a dirty EAX).
void resultInEax(Gen* g, const char* d);
// The tail of a compare that sets an int: SETcc AL, then AL widened into d's home.
void writeSetResult(Gen* g, const char* d, const char* cond);

// ---- function handlers (functions.cpp) ----
// Entry, end and returns, arguments and calls, as the default tier writes them: the frame
// slots are memory operands, and a call leaves nothing in EAX or on the x87 temporaries.
void genFuncBegin(Gen* g, const Line& l);
void genFuncEnd(Gen* g, const Line& l);
void genReturn(Gen* g, const Line& l);
void genArg(Gen* g, const Line& l);
void genCallFn(Gen* g, const Line& l);
// An array argument (its descriptor, text/arrays.h), a check against a dimension of an array
// parameter, and the int elements of one (the load and store handlers hand those lines on;
// the double ones are in fpgen.cpp).
void genArrayArg(Gen* g, const Line& l);
void genCheckDim(Gen* g, const Line& l);
void genLoadThroughSlot(Gen* g, const Line& l);
void genStoreThroughSlot(Gen* g, const Line& l);
// Brings the index into EAX (what EAX held is saved where a line reads it), saves EDX and
// gives it the descriptor in slot, checks the index against the pair at place, and with
// offset makes EDX the array's offset: the default tier's sequence. POP $EDX ends it.
void indexInEax(Gen* g, const char* index);
void descriptorIndexInEax(Gen* g, const char* slot, const char* index, int place, bool offset);

// ---- double handlers (fpgen.cpp) ----
void genConvert(Gen* g, const Line& l);
void genArithFp(Gen* g, const Line& l);
void genCopyFp(Gen* g, const Line& l);
void genJumpFp(Gen* g, const Line& l);
void genSetFp(Gen* g, const Line& l);
void genLoadFp(Gen* g, const Line& l);
void genStoreFp(Gen* g, const Line& l);
// Negation and the math built-ins of one x87 instruction (floor under rounding down), atan2,
// and the conversion to int (rounding toward zero), as the default tier computes them.
void genUnaryFp(Gen* g, const Line& l);
void genAtan2(Gen* g, const Line& l);
void genTruncate(Gen* g, const Line& l);
// Stores every x87 temporary a later line needs into its cell and pops the rest.
void flushFpTemps(Gen* g, bool keepCurrentLine);

}  // namespace opt
