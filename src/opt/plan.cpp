// The plan of the optimizing tier: one read of the whole op text before any asm is written.
// It checks every line against the forms the tier knows (declining the program otherwise),
// records where each token is used first and last, finds the loops (a jump back to a label
// above it), and chooses the cells that live in registers: the most used, a use inside a loop
// weighing 8 times one outside it.
#include <algorithm>
#include <cstring>

#include "opt/optgen.h"
#include "text/layout.h"
#include "text/operand.h"

namespace opt {

// A row for each op of the op text (typing/ops.h lists them, in this order). Operand letters:
// i int source, I int destination, f double source, F double destination, k condition code
// (below the row's limit), L label, n anything, a call address. A row of kind kDeclined would
// have no rule here (none has): a program that used one would go to the default tier.
// keep in step with kOpNames in typing/ops.h
// clang-format off
constexpr OpRow kOptOpTable[kOptOpCount] = {
  { "n0sysEnt",       OpKind::kSysEnt,   0,   "",     0 },
  { "n0sysRet",       OpKind::kSysRet,   0,   "",     0 },
  { "s2cp_s20",       OpKind::kCopyInt,  0,   "Ii",   0 },
  { "s3or_s20",       OpKind::kArithInt, 'o', "Iii",  0 },
  { "s3xor_s20",      OpKind::kArithInt, 'x', "Iii",  0 },
  { "s3and_s20",      OpKind::kArithInt, 'a', "Iii",  0 },
  { "s3add_s20",      OpKind::kArithInt, 'A', "Iii",  0 },
  { "s3sub_s20",      OpKind::kArithInt, 's', "Iii",  0 },
  { "s3mul_s20",      OpKind::kArithInt, 'm', "Iii",  0 },
  { "s3shl_s20",      OpKind::kShift,    'l', "Iii",  0 },
  { "s3shr_s20",      OpKind::kShift,    'r', "Iii",  0 },
  { "s3div_s20",      OpKind::kDivMod,   'd', "Iii",  0 },
  { "s3mod_s20",      OpKind::kDivMod,   'M', "Iii",  0 },
  { "n1align",        OpKind::kAlign,    0,   "n",    0 },
  { "n1label",        OpKind::kLabel,    0,   "L",    0 },
  { "s4cjmp_s20",     OpKind::kJumpInt,  0,   "iikL", 8 },
  { "n1jmp",          OpKind::kJump,     0,   "L",    0 },
  { "n1call_ext",     OpKind::kCall,     0,   "a",    0 },
  { "s4cset_s20_s20", OpKind::kSetInt,   0,   "Iiik", 6 },
  { "s2cnv_f40_s20",  OpKind::kConvert,  0,   "Fi",   0 },
  { "s3add_f40",      OpKind::kArithFp,  'A', "Fff",  0 },
  { "s3sub_f40",      OpKind::kArithFp,  's', "Fff",  0 },
  { "s3mul_f40",      OpKind::kArithFp,  'm', "Fff",  0 },
  { "s3div_f40",      OpKind::kArithFp,  'd', "Fff",  0 },
  { "s2cp_f40",       OpKind::kCopyFp,   0,   "Ff",   0 },
  { "s4cjmp_f40",     OpKind::kJumpFp,   0,   "ffkL", 6 },
  { "s4cset_s20_f40", OpKind::kSetFp,    0,   "Iffk", 6 },
  // negation, the math built-ins and the conversion to int
  { "s2neg_f40",      OpKind::kUnaryFp,  'n', "Ff",   0 },
  { "s2sqrt_f40",     OpKind::kUnaryFp,  'q', "Ff",   0 },
  { "s2sin_f40",      OpKind::kUnaryFp,  's', "Ff",   0 },
  { "s2cos_f40",      OpKind::kUnaryFp,  'c', "Ff",   0 },
  { "s2fabs_f40",     OpKind::kUnaryFp,  'a', "Ff",   0 },
  { "s2floor_f40",    OpKind::kUnaryFp,  'f', "Ff",   0 },
  { "s3atan2_f40",    OpKind::kAtan2,    0,   "Fff",  0 },
  { "s2cnv_s20_f40",  OpKind::kTruncate, 0,   "If",   0 },
  // arrays
  { "n3array",        OpKind::kArrayDecl, 0,  "nnn",  0 },
  { "n4array",        OpKind::kArrayDecl, 0,  "nnnn", 0 },
  { "s3chk_s20",      OpKind::kCheck,    0,   "Iii",  0 },
  { "s3ld_s20",       OpKind::kLoadInt,  0,   "Ini",  0 },
  { "s3ld_f40",       OpKind::kLoadFp,   0,   "Fni",  0 },
  { "s3st_s20",       OpKind::kStoreInt, 0,   "nii",  0 },
  { "s3st_f40",       OpKind::kStoreFp,  0,   "nif",  0 },
  // functions
  { "n4func",         OpKind::kFuncBegin, 0,  "nnnn", 0 },
  { "n1fend",         OpKind::kFuncEnd,  0,   "n",    0 },
  { "s1ret_s20",      OpKind::kReturn,   'i', "i",    0 },
  { "s1ret_f40",      OpKind::kReturn,   'f', "f",    0 },
  { "n0ret",          OpKind::kReturn,   'n', "",     0 },
  { "s2arg_s20",      OpKind::kArg,      'i', "ni",   0 },
  { "s2arg_f40",      OpKind::kArg,      'f', "nf",   0 },
  { "s3call_s20",     OpKind::kCallFn,   'i', "Inn",  0 },
  { "s3call_f40",     OpKind::kCallFn,   'f', "Fnn",  0 },
  { "n2call",         OpKind::kCallFn,   'n', "nn",   0 },
  { "n2arg",          OpKind::kArrayArg, 0,   "nn",   0 },
  { "s4chk_s20",      OpKind::kCheckDim, 0,   "Iinn", 0 },
};
// clang-format on

namespace {

constexpr bool everyRowNamed() {
  for (const OpRow& row : kOptOpTable)
    if (!row.name) return false;
  return true;
}
static_assert(everyRowNamed(), "kOptOpTable: kOptOpCount rows");

constexpr int kOpIndexSize = 128;
static_assert(kOpIndexSize > 2 * kOptOpCount);

// The row whose name is exactly the token at tok, or null; every line looks its op up.
const OpRow* findOp(const char* tok) {
  static const RowIndex<kOpIndexSize> kIndex = buildRowIndex<kOpIndexSize>(kOptOpTable, kOptOpCount);
  return findRow(kIndex, kOptOpTable, tok);
}

// The int register variables' tokens, which a slot kept in a register becomes.
constexpr const char* kRegVarTokens[kRegVars] = {"i000", "i001", "i002", "i003", "i004", "i005"};

constexpr int kMaxFpResidents = 6;  // two x87 registers stay for intermediate values
constexpr int kLoopWeightShift = 3; // a loop multiplies a use's weight by 8
constexpr int kMaxWeightDepth = 4;

// Reads the decimal digits at p into *n (saturating); returns the position after them.
const char* readDecimalDigits(const char* p, int64_t* n) {
  DigitRun run = readDigits(p, kDecimalRules);
  *n = static_cast<int64_t>(run.value);
  return run.end;
}

// "c##f40#" with sixteen hexadecimal digits and "$": the one double constant form of the op text.
bool isDoubleConst(const char* tok) {
  if (tok[0] != 'c' || !hasPrefix(tok + 1, kDoubleConstPrefix)) return false;
  DigitRun run = readDigits(tok + 1 + kConstPrefixLength, {16, false, false, kDoubleConstDigits});
  return run.digits == kDoubleConstDigits && *run.end == '$' && isTokenEnd(run.end[1]);
}

// An int constant: "c" and a literal parseNumber reads.
bool isIntConst(const char* tok) { return tok[0] == 'c' && parseNumber(tok + 1, nullptr); }

// A text constant, which a copy passes on as its address (prints takes it in i240).
bool isTextConst(const char* tok) { return tok[0] == 'c' && hasPrefix(tok + 1, kStringConstPrefix); }

// Where the search for tok in the uses table starts.
uint32_t tokenSlot(const TokenUses& u, const char* tok) { return tokenHash(tok) & u.mask; }

// Records a use of tok on line: its first use once, its last use every time.
void addUse(TokenUses* u, const char* tok, int line) {
  uint32_t s = tokenSlot(*u, tok);
  while (u->key[s] && !tokenEquals(u->key[s], tok)) s = (s + 1) & u->mask;
  if (!u->key[s]) {
    u->key[s] = tok;
    u->first[s] = line;
  }
  u->last[s] = line;
}

// The label number of an "L" token, or -1.
int labelOf(const char* tok) {
  int32_t n;
  if (tok[0] != 'L' || !parseNumber(tok + 1, &n) || n < 0) return -1;
  return n;
}

}  // namespace

int gCell(const char* tok) {
  if (tok[0] != 'g' || tok[1] < '0' || tok[1] > '9') return -1;
  int64_t n;
  const char* p = readDecimalDigits(tok + 1, &n);
  if (*p == ':') {
    int64_t version;
    const char* q = readDecimalDigits(p + 1, &version);
    if (q == p + 1) return -1;
    p = q;
  }
  if (!isTokenEnd(*p) || n > (int64_t{1} << 30)) return -1;
  return static_cast<int>(n);
}

int argCell(const char* tok) {
  if ((tok[0] != 'i' && tok[0] != 'f') || tok[1] < '0' || tok[1] > '9') return -1;
  int64_t n;
  const char* p = readDecimalDigits(tok + 1, &n);
  if (!isTokenEnd(*p) || n < kArgSlotFirst || n > (int64_t{1} << 30)) return -1;
  return static_cast<int>(n - kArgSlotCellBias);
}

bool isVersioned(const char* tok) {
  if (tok[0] != 'g') return false;
  for (const char* p = tok; !isTokenEnd(*p); p++)
    if (*p == ':') return true;
  return false;
}

int findUse(const TokenUses& u, const char* tok) {
  if (u.key.empty()) return -1;
  for (uint32_t s = tokenSlot(u, tok); u.key[s]; s = (s + 1) & u.mask)
    if (tokenEquals(u.key[s], tok)) return static_cast<int>(s);
  return -1;
}

namespace {

// True when token t fits operand letter want of row (a constant, a register variable or a
// cell of the area, as the letter allows; a frame slot, slot, for an int or a double); *cell
// is the cell it names, or -1.
bool operandFits(const OpRow& row, char want, const char* t, bool slot, int* cell) {
  *cell = -1;
  switch (want) {
    case 'i':
    case 'I':
      return slot || (want == 'i' && isIntConst(t)) || (row.kind == OpKind::kCopyInt && isTextConst(t)) ||
             isIntRegVar(t) || (*cell = gCell(t)) >= 0 || (*cell = argCell(t)) >= 0;
    case 'f':
    case 'F':
      return slot || (want == 'f' && isDoubleConst(t)) || isFpRegVar(t) || (*cell = gCell(t)) >= 0 ||
             (t[0] == 'f' && (*cell = argCell(t)) >= 0);
    case 'k': {
      int32_t k;
      return parseNumber(t, &k) && k >= 0 && k < row.condLimit;
    }
    case 'L':
      return labelOf(t) >= 0;
    case 'a':
      return isIntConst(t);
    default:
      return true;
  }
}

// Fills l's kind from its op's row; false when the op or one of its operands is outside the
// forms the tier takes, a cell past the area's cells among them. *used grows to one past the
// highest cell the line names. The operands in slots (a bit each, from bit 1) are frame slots.
bool checkLine(Line* l, int cells, int* used, uint32_t slots) {
  const OpRow* row = findOp(l->tok[0]);
  if (!row || row->kind == OpKind::kDeclined || static_cast<int>(strlen(row->operands)) != l->count - 1)
    return false;
  l->kind = row->kind;
  l->word = row->word;
  l->operands = row->operands;
  for (int i = 1; i < l->count; i++) {
    const char* t = l->tok[i];
    int cell;
    // a text constant of any length: the generator makes room for it (lineRoom)
    if (!operandFits(*row, row->operands[i - 1], t, (slots >> i) & 1, &cell) || cell >= cells ||
        (tokenLength(t) > kMaxOperand && !isTextConst(t))) {
      return false;
    }
    *used = std::max(*used, cell + 1);
  }
  return true;
}

// The function being read and the call whose arguments are: the default tier's rules, which
// a program that breaks them meets there (the tier declines it).
struct FunctionRead {
  bool open = false;
  uint32_t params = 0, slots = 0;
  size_t firstText = 0;      // its slots' texts in the plan
  int32_t argCount = 0;      // arguments of the pending call
  int32_t nextArg = 0;
};

// A count operand from 0 to most.
bool countOf(const char* tok, int32_t most, uint32_t* n) {
  int32_t v;
  if (!parseNumber(tok, &v) || v < 0 || v > most) return false;
  *n = static_cast<uint32_t>(v);
  return true;
}

// Puts the memory operands of the open function's slots in place of the line's slot operands;
// the bits of *slots mark them. False for a slot outside a function or past its frame.
bool placeSlots(Line* l, const FunctionRead& f, Plan* plan, uint32_t* slots) {
  *slots = 0;
  for (int i = 1; i < l->count; i++) {
    uint32_t n;
    if (l->tok[i][0] != 'l' || !readFrameSlot(l->tok[i], &n)) continue;
    if (!f.open || n >= f.slots) return false;
    l->tok[i] = plan->slotTexts[f.firstText + n].data();
    *slots |= 1u << i;
  }
  return true;
}

// Follows the functions and calls over line l (checked): false where the default tier refuses.
bool followFunctions(Line* l, FunctionRead* f, Plan* plan) {
  bool call = l->kind == OpKind::kArg || l->kind == OpKind::kArrayArg || l->kind == OpKind::kCallFn;
  if (f->argCount > 0 && !call) return false;
  switch (l->kind) {
    case OpKind::kFuncBegin: {
      if (f->open || !countOf(l->tok[3], kMaxParameters, &f->params) || !countOf(l->tok[4], kMaxFrameSlots, &f->slots) ||
          f->params > f->slots)
        return false;
      f->open = true;
      f->firstText = plan->slotTexts.size();
      for (uint32_t k = 0; k < f->slots; k++) {
        plan->slotTexts.emplace_back();
        writeFrameOperand(plan->slotTexts.back().data(), k, f->params);
      }
      l->params = f->params;
      l->slots = f->slots;
      l->frame = static_cast<int32_t>(plan->frames.size());
      plan->frames.push_back({f->firstText, f->params, f->slots, 0, {}, {}});
      plan->functions = true;
      return true;
    }
    case OpKind::kFuncEnd: f->open = false; return true;
    case OpKind::kReturn: return f->open;
    case OpKind::kArg:
    case OpKind::kArrayArg: {
      uint32_t k;
      if (!countOf(l->tok[1], kMaxParameters - 1, &k)) return false;
      if (f->argCount == 0) f->argCount = static_cast<int32_t>(k) + 1, f->nextArg = static_cast<int32_t>(k);
      return static_cast<int32_t>(k) == f->nextArg--;
    }
    case OpKind::kCallFn: {
      uint32_t n;
      bool ok = countOf(l->tok[l->count - 1], kMaxParameters, &n) && f->argCount == static_cast<int32_t>(n) &&
                (n == 0 || f->nextArg == -1);
      f->argCount = 0;
      return ok;
    }
    default: return true;
  }
}

// Reads every op line (comments aside) into lines; false when one is declined. *operands
// counts their operand tokens, *used the cells up to the highest one they name.
bool readLines(const char* opText, int cells, Plan* plan, int* operands, int* used) {
  std::vector<Line>* lines = &plan->lines;
  lines->clear();
  lines->reserve(4096);
  plan->slotTexts.clear();
  plan->frames.clear();
  plan->functions = false;
  plan->stackFaultLabel = -1;
  FunctionRead f;
  *operands = 0;
  *used = 0;
  for (const char* p = opText; *p;) {
    Line l{};
    const char* end;
    plan->declinedAt = p;
    l.count = splitLine(p, l.tok, &end);
    if (l.count < 0) return false;
    if (l.count > 0 && l.tok[0][0] != '/') {
      uint32_t slots;
      if (!placeSlots(&l, f, plan, &slots) || !checkLine(&l, cells, used, slots) || !followFunctions(&l, &f, plan)) return false;
      *operands += l.count - 1;
      lines->push_back(l);
    }
    if (*end == 0) break;
    p = end + 1;
  }
  return !f.open && f.argCount == 0;
}

// One entry first, one return last, as the front end writes them; *at is the first line
// out of place.
bool framedByEntryAndReturn(const std::vector<Line>& lines, const char** at) {
  if (lines.size() < 2 || lines.front().kind != OpKind::kSysEnt || lines.back().kind != OpKind::kSysRet)
    return false;
  for (size_t i = 1; i + 1 < lines.size(); i++) {
    if (lines[i].kind == OpKind::kSysEnt || lines[i].kind == OpKind::kSysRet) {
      *at = lines[i].tok[0];
      return false;
    }
  }
  return true;
}

// Records the first and last line of every operand token; the table has room for twice
// the operand count.
void countUses(const std::vector<Line>& lines, int operands, TokenUses* u) {
  uint32_t size = 16;
  while (size < 2u * static_cast<uint32_t>(operands) + 16) size *= 2;
  u->key.assign(size, nullptr);
  u->first.assign(size, 0);
  u->last.assign(size, 0);
  u->mask = size - 1;
  int n = static_cast<int>(lines.size());
  for (int i = 0; i < n; i++)
    for (int k = 1; k < lines[i].count; k++) addUse(u, lines[i].tok[k], i);
}

// True for the lines that jump: to a label, or on a compare.
bool isJump(OpKind k) { return k == OpKind::kJump || k == OpKind::kJumpInt || k == OpKind::kJumpFp; }

// Loops: every line from a label to a later jump back to it is one loop deeper, and the
// label is a loop head.
void markLoops(std::vector<Line>* lines) {
  std::vector<Line>& ls = *lines;
  int n = static_cast<int>(ls.size());
  std::vector<std::pair<int, int>> labelLines;   // label number, line
  for (int i = 0; i < n; i++)
    if (ls[i].kind == OpKind::kLabel) labelLines.push_back({labelOf(ls[i].tok[1]), i});
  for (int j = 0; j < n; j++) {
    if (!isJump(ls[j].kind)) continue;
    int target = labelOf(ls[j].tok[ls[j].count - 1]);
    for (auto& [label, at] : labelLines) {
      if (label != target || at >= j) continue;
      for (int x = at; x <= j; x++) ls[x].depth++;
      ls[at].loopHead = true;
      break;
    }
  }
}

// What the program uses, found in one sweep: the weight of every cell as an int and as a
// double, and what takes registers away from the cells.
struct Weights {
  std::vector<int64_t> intScore, fpScore;
  std::vector<uint8_t> intUse, fpUse;
  std::vector<uint8_t> named;        // the cell is also used without a version
  std::vector<uint8_t> loopWritten;  // a line inside a loop writes it
  bool intTemps = false;             // an intermediate int result is written
  bool usesFpRegVar[kRegVars] = {};
  bool varShift = false;             // a shift by a variable count (CL)
  bool divMod = false;               // a division or remainder (EDX)
};

// True for the operand letters of an int, of a double, and of a destination.
bool isIntOperand(char want) { return want == 'i' || want == 'I'; }
bool isFpOperand(char want) { return want == 'f' || want == 'F'; }
bool isDestination(char want) { return want == 'I' || want == 'F'; }

// Marks the register variable that operand t (of letter want) names as used.
void noteRegVar(char want, const char* t, Plan* plan, Weights* w) {
  if (isIntOperand(want) && isIntRegVar(t)) plan->usesIntRegVar[regVarNumber(t, 'i')] = true;
  if (isFpOperand(want) && isFpRegVar(t)) w->usesFpRegVar[regVarNumber(t, 'f')] = true;
}

// Adds one use of cell by operand t (of letter want) on a line of weight unit, depth loops
// deep: a write weighs twice a read.
void weighCell(char want, const char* t, int cell, int64_t unit, int depth, Weights* w) {
  int64_t weight = isDestination(want) ? 2 * unit : unit;
  // An intermediate result mostly passes straight to the next line through EAX.
  if (isVersioned(t)) weight = std::max<int64_t>(1, weight / 2);
  else w->named[cell] = 1;
  if (isIntOperand(want)) w->intUse[cell] = 1, w->intScore[cell] += weight;
  if (want == 'I' && isVersioned(t)) w->intTemps = true;
  if (isDestination(want) && depth > 0) w->loopWritten[cell] = 1;
  if (isFpOperand(want)) w->fpUse[cell] = 1, w->fpScore[cell] += weight;
}

// Adds the uses of line l's operands to w and the register variables it names to plan.
void weighLine(const Line& l, Plan* plan, Weights* w) {
  int64_t unit = int64_t{1} << (kLoopWeightShift * std::min(l.depth, kMaxWeightDepth));
  for (int i = 1; i < l.count; i++) {
    const char* t = l.tok[i];
    noteRegVar(l.operands[i - 1], t, plan, w);
    int cell = gCell(t);
    if (cell >= 0) weighCell(l.operands[i - 1], t, cell, unit, l.depth, w);
  }
  if (l.kind == OpKind::kShift && !isConst(l.tok[3])) w->varShift = true;
  if (l.kind == OpKind::kDivMod) w->divMod = true;
}

// The weights of every cell over all lines.
void weighCells(Plan* plan, Weights* w) {
  int cells = plan->cells;
  w->intScore.assign(cells, 0);
  w->fpScore.assign(cells, 0);
  w->intUse.assign(cells, 0);
  w->fpUse.assign(cells, 0);
  w->named.assign(cells, 0);
  w->loopWritten.assign(cells, 0);
  for (bool& b : plan->usesIntRegVar) b = false;
  for (const Line& l : plan->lines) weighLine(l, plan, w);
}

// A cell whose first mention, before any label, is the destination of a plain line needs no
// load at entry: nothing can read its old value.
void findEntryLoads(Plan* plan) {
  plan->loadAtEntry.assign(plan->cells, 1);
  std::vector<uint8_t> seen(plan->cells, 0);
  for (const Line& l : plan->lines) {
    if (l.kind == OpKind::kLabel || isJump(l.kind) || l.kind == OpKind::kCall || l.kind == OpKind::kFuncBegin ||
        l.kind == OpKind::kCallFn || l.kind == OpKind::kArg || l.kind == OpKind::kArrayArg)
      break;
    bool dest = l.kind != OpKind::kSysEnt && l.kind != OpKind::kAlign && l.count > 1;
    for (int i = 1; i < l.count; i++) {
      int cell = gCell(l.tok[i]);
      if (cell < 0 || seen[cell]) continue;
      bool readHere = false;
      for (int k = 2; k < l.count; k++) readHere |= gCell(l.tok[k]) == cell;
      if (dest && i == 1 && !readHere) plan->loadAtEntry[cell] = 0;
      seen[cell] = 1;
    }
  }
}

// Int registers for cells: those of the register variables the program leaves unused (in
// their order EBX ESI EDI EBP ECX EDX), but ECX not where a shift needs CL, EDX not where a
// division needs it.
std::vector<int> freeRegisters(const Plan& plan, const Weights& w) {
  std::vector<int> regs;
  for (int v = 0; v < kRegVars; v++) {
    int r = kRegVarX86[v];
    if (plan.usesIntRegVar[v]) continue;
    if (r == kRegEbp && plan.functions) continue;
    if (r == kRegEcx && w.varShift) continue;
    if (r == kRegEdx && w.divMod) continue;
    regs.push_back(r);
  }
  return regs;
}

// The cells used as one type only (use, not other), outside the argument cells, scoring at
// least minimum: the busiest first, ties in cell order.
std::vector<int> busiestCells(const std::vector<int64_t>& score, const std::vector<uint8_t>& use,
                              const std::vector<uint8_t>& other, int64_t minimum) {
  std::vector<int> cells;
  for (int c = 0; c < static_cast<int>(score.size()); c++) {
    if (!use[c] || other[c] || (c >= kArgCellFirst && c < kArgCellFirst + kArgCellCount)) continue;
    if (score[c] >= minimum) cells.push_back(c);
  }
  std::stable_sort(cells.begin(), cells.end(), [&](int a, int b) { return score[a] > score[b]; });
  return cells;
}

// More cells written in loops than registers (or x87 places) for them: one register holds
// the data area's address, so that the cells left in memory are reached through it (a
// store through an absolute address is not forwarded to the next load on some processors).
void chooseBaseReg(const std::vector<int>& intCells, const std::vector<int>& fpCells,
                   const Weights& w, std::vector<int>* freeRegs, Plan* plan) {
  int hotInt = 0, hotFp = 0, fpRoom = kMaxFpResidents;
  for (int c : intCells) hotInt += w.loopWritten[c];
  for (int c : fpCells) hotFp += w.loopWritten[c];
  for (int v = 0; v < kRegVars; v++) fpRoom -= w.usesFpRegVar[v];
  plan->baseReg = kNoReg;
  if ((hotInt > static_cast<int>(freeRegs->size()) || hotFp > fpRoom) && !freeRegs->empty()) {
    plan->baseReg = freeRegs->back();
    freeRegs->pop_back();
  }
}

// Gives the free registers to the busiest int cells. The last one goes to a cell that loops
// only read (which costs little in memory) only where no intermediate result could use it as
// the spare register instead.
void giveIntRegisters(const std::vector<int>& intCells, const std::vector<int>& freeRegs,
                      const Weights& w, Plan* plan) {
  size_t given = 0;
  for (int c : intCells) {
    if (given == freeRegs.size()) break;
    if (given + 1 == freeRegs.size() && w.intTemps && !w.loopWritten[c]) continue;
    plan->intReg[c] = static_cast<int8_t>(freeRegs[given++]);
  }
  plan->spareReg = given < freeRegs.size() ? freeRegs[given] : kNoReg;
}

// x87 residents: the register variables in use, then the busiest double cells of loops.
void placeFpResidents(const std::vector<int>& fpCells, const Weights& w, Plan* plan) {
  plan->fpResidents = 0;
  for (int v = 0; v < kRegVars; v++) {
    plan->regVarSlot[v] = -1;
    if (!w.usesFpRegVar[v]) continue;
    plan->regVarSlot[v] = plan->fpResidents;
    plan->residentRegVar[plan->fpResidents] = v;
    plan->residentCell[plan->fpResidents] = -1;
    plan->fpResidents++;
  }
  for (size_t i = 0; i < fpCells.size() && plan->fpResidents < kMaxFpResidents; i++) {
    int c = fpCells[i];
    plan->fpSlot[c] = static_cast<int8_t>(plan->fpResidents);
    plan->residentRegVar[plan->fpResidents] = -1;
    plan->residentCell[plan->fpResidents] = c;
    plan->fpResidents++;
  }
}

// Chooses the cells that live in registers and on the x87 stack, and the base and spare
// registers, from the weights.
void chooseHomes(Weights* w, Plan* plan) {
  plan->intReg.assign(plan->cells, kNoReg);
  plan->fpSlot.assign(plan->cells, -1);
  std::vector<int> freeRegs = freeRegisters(*plan, *w);
  plan->magicDivision = w->divMod && !plan->usesIntRegVar[5];
  // Intermediate results are best left in EAX, the spare register and on the x87 stack above
  // the residents: the cells only they use get no register of their own.
  for (int c = 0; c < plan->cells; c++)
    if (!w->named[c]) w->intScore[c] = w->fpScore[c] = 0;
  std::vector<int> intCells = busiestCells(w->intScore, w->intUse, w->fpUse, 1);
  std::vector<int> fpCells =
      busiestCells(w->fpScore, w->fpUse, w->intUse, int64_t{1} << kLoopWeightShift);
  chooseBaseReg(intCells, fpCells, *w, &freeRegs, plan);
  giveIntRegisters(intCells, freeRegs, *w, plan);
  placeFpResidents(fpCells, *w, plan);
}

// The register variables whose registers no value of the program takes (as freeRegisters
// finds them, the chosen cells', the spare and the base register left out too), for the
// functions' int slots.
std::vector<int> slotRegisters(const Plan& plan, const Weights& w) {
  std::vector<int> vars;
  for (int v = 0; v < kRegVars; v++) {
    int r = kRegVarX86[v];
    bool taken = r == kRegEbp || plan.usesIntRegVar[v] || r == plan.spareReg || r == plan.baseReg ||
                 (r == kRegEcx && w.varShift) || (r == kRegEdx && w.divMod);
    for (int c = 0; c < plan.cells && !taken; c++) taken = plan.intReg[c] == r;
    if (!taken) vars.push_back(v);
  }
  return vars;
}

// The uses of one slot in its function: their weight, and whether each is an int operand.
struct SlotUse {
  const char* tok;
  int64_t weight = 0;
  bool intOnly = true;
};

// The slot operands of lines [from, to), by their texts (one a slot in a function).
std::vector<SlotUse> slotUses(const std::vector<Line>& lines, size_t from, size_t to, const Plan& plan, const Frame& f) {
  std::vector<SlotUse> uses(f.slots);
  for (uint32_t k = 0; k < f.slots; k++) uses[k].tok = plan.slotTexts[f.firstText + k].data();
  for (size_t i = from; i < to; i++) {
    const Line& l = lines[i];
    int64_t unit = int64_t{1} << (kLoopWeightShift * std::min(l.depth, kMaxWeightDepth));
    for (int k = 1; k < l.count; k++) {
      for (SlotUse& u : uses) {
        if (l.tok[k] != u.tok) continue;
        u.weight += unit;
        u.intOnly = u.intOnly && isIntOperand(l.operands[k - 1]);
      }
    }
  }
  return uses;
}

// The operands of lines (from, to) that are the slot tok become the register variable v's.
void renameSlot(std::vector<Line>* lines, size_t from, size_t to, const char* tok, int v) {
  for (size_t i = from + 1; i < to; i++)
    for (int t = 1; t < (*lines)[i].count; t++)
      if ((*lines)[i].tok[t] == tok) (*lines)[i].tok[t] = kRegVarTokens[v];
}

// Gives the busiest int slots of the function whose entry is line b and end line e the
// registers of vars, recorded in its frame.
void homeFunctionSlots(Plan* plan, size_t b, size_t e, const std::vector<int>& vars) {
  Frame& f = plan->frames[plan->lines[b].frame];
  std::vector<SlotUse> uses = slotUses(plan->lines, b + 1, e, *plan, f);
  std::vector<int> order;
  for (uint32_t k = 0; k < f.slots; k++)
    if (uses[k].intOnly && uses[k].weight > 1) order.push_back(static_cast<int>(k));
  std::stable_sort(order.begin(), order.end(), [&](int x, int y) { return uses[x].weight > uses[y].weight; });
  for (int k : order) {
    if (f.regs == static_cast<int>(vars.size())) break;
    int v = vars[f.regs];
    f.var[f.regs] = v;
    f.home[f.regs] = static_cast<uint32_t>(k) < f.params ? uses[k].tok : nullptr;
    f.regs++;
    renameSlot(&plan->lines, b, e, uses[k].tok, v);
  }
}

// Gives each function's busiest int slots the free registers: their operands become the
// register variables of those registers, which the function saves at its entry and restores
// at every return.
void homeSlots(Plan* plan, const Weights& w) {
  std::vector<int> vars = slotRegisters(*plan, w);
  const std::vector<Line>& lines = plan->lines;
  for (size_t b = 0; b < lines.size() && !vars.empty(); b++) {
    if (lines[b].kind != OpKind::kFuncBegin) continue;
    size_t e = b;
    while (e < lines.size() && lines[e].kind != OpKind::kFuncEnd) e++;
    homeFunctionSlots(plan, b, e, vars);
  }
}

// A label number past every label the lines name, or -1 when none is left.
int unusedLabel(const std::vector<Line>& lines) {
  int top = -1;
  for (const Line& l : lines)
    for (int k = 1; k < l.count; k++)
      if (l.operands[k - 1] == 'L') top = std::max(top, labelOf(l.tok[k]));
  return top + 1 < kLabelCount ? top + 1 : -1;
}

}  // namespace

bool makePlan(const char* opText, const BackEndState* st, Plan* plan) {
  // Every table by cell covers the cells the program names, not the whole area: a small
  // program plans in time and memory of its own size.
  int operands;
  if (!readLines(opText, st->dataAreaSize / kCellSize, plan, &operands, &plan->cells)) return false;
  plan->declinedAt = opText;
  if (!framedByEntryAndReturn(plan->lines, &plan->declinedAt)) return false;
  countUses(plan->lines, operands, &plan->uses);
  markLoops(&plan->lines);
  Weights w;
  weighCells(plan, &w);
  findEntryLoads(plan);
  chooseHomes(&w, plan);
  if (plan->functions) {
    homeSlots(plan, w);
    countUses(plan->lines, operands, &plan->uses);
    plan->stackFaultLabel = unusedLabel(plan->lines);
  }
  return true;
}

}  // namespace opt
