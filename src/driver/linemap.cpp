// The line map of the explorer's texts (driver/explore.h): every IL, op and asm line tied to
// the source line it came from.
//
// The statement pass tells where each statement of its input starts (statementHook); its
// input is the token line of the structural passes, which keep every token of the macro
// pass's output in its order but for three moves: a for loop's update goes behind its body, a
// loop's condition is repeated at its end, and a switch becomes a hidden value "$S..." and
// jumps. Each statement's tokens, without the words the passes write themselves ("$L..."
// labels and their gotos, "if" and the "!" that negates a condition), with or without a
// condition's parentheses, are found in the macro pass's
// output, whose tokens diag maps to the source: at the place reached so far when only structure
// lies between (keywords, braces, case labels, a for loop's update); else at the nearest place
// before it (a moved update, a repeated condition); else anywhere after it. A statement of
// generated words alone is a break or continue when one comes next; a label of the passes
// belongs to the statement after it (the loop or case it starts); anything else of theirs, and
// a statement found nowhere, to the statement before it (the jump past an else, a switch's
// comparisons), and before the first to none. Op lines follow the IL lines one to one after "n0sysEnt" (a declaration has none,
// a conversion through cell 252 goes with its line), and the hooks of diag tell which asm lines
// and addresses each op line took.
#include <algorithm>
#include <cstring>
#include <string>

#include "diag/map.h"
#include "driver/explore.h"
#include "front/front.h"
#include "text/text.h"

namespace {

// A statement as the hook told it: its start in the copy of the pass's input, its IL's start.
struct StatementRecord {
  size_t in;
  const char* out;
};

struct HookState {
  const char* ilStart = nullptr;
  const char* ilEnd = nullptr;
  const char* inBase = nullptr;  // the input text of the run recorded
  std::string input;             // its copy: the typing pass writes over it
  std::vector<StatementRecord> records;
};

}  // namespace

static HookState hookState;

// A statement of the recorded run, or the first of a run again (the chain runs again for the
// reading of declarations; a statement compiled again takes its record's place).
static void noteStatement(const char* in, const char* out) {
  HookState& h = hookState;
  if (out < h.ilStart || out >= h.ilEnd) return;
  if (h.records.empty() || in < h.inBase || in <= h.inBase + h.records.front().in) {
    h.records.clear();
    h.inBase = in;
    h.input.assign(in);
  }
  size_t at = static_cast<size_t>(in - h.inBase);
  while (!h.records.empty() && h.records.back().in >= at) h.records.pop_back();
  h.records.push_back({at, out});
}

void startLineMap(const char* ilStart, const char* ilEnd) {
  hookState.ilStart = ilStart;
  hookState.ilEnd = ilEnd;
  hookState.records.clear();
  hookState.input.clear();
  hookState.inBase = nullptr;
  statementHook = noteStatement;
}

void stopLineMap() { statementHook = nullptr; }

namespace {

struct Token {
  const char* p;
  int len;
};

bool is(const Token& t, const char* word) { return tokenIs(t.p, t.len, word); }
bool same(const Token& a, const DiagToken& b) { return a.len == b.len && memcmp(a.p, b.p, a.len) == 0; }
bool generatedLabel(const Token& t) { return t.len > 2 && t.p[0] == '$' && t.p[1] == 'L'; }
bool switchValue(const Token& t) { return t.len > 2 && t.p[0] == '$' && t.p[1] == 'S'; }

// The words that only give a statement its shape: the source has them where the passes'
// output has other words or none.
bool structuralWord(const DiagToken& t) {
  static const char* const kWords[] = {"if", "else", "while", "do", "for", "switch", "{", "}", "(", ")", ";"};
  for (const char* w : kWords)
    if (diagTokIs(t, w)) return true;
  return false;
}

// The tokens of the macro pass's output that may lie between two statements in order: the
// structural words, every case or default label, and a for loop's update (it comes back
// behind the body).
std::vector<bool> skippableTokens(const DiagTokens& e) {
  std::vector<bool> skip(static_cast<size_t>(e.count), false);
  for (int i = 0; i < e.count; i++) {
    if (structuralWord(e.at[i])) skip[i] = true;
    if (diagTokIs(e.at[i], "case") || diagTokIs(e.at[i], "default")) {
      int colon = diagFind(e, i, ":");
      for (int k = i; colon >= 0 && k <= colon; k++) skip[k] = true;
    }
    if (diagTokIs(e.at[i], "for") && i + 1 < e.count && diagTokIs(e.at[i + 1], "(")) {
      int close = diagClosing(e, i + 1, "(", ")");
      int second = diagFind(e, diagFind(e, i + 2, ";") + 1, ";");
      for (int k = second; second >= 0 && close >= 0 && k < close; k++) skip[k] = true;
    }
  }
  return skip;
}

// The tokens of one statement that stand for tokens of the source.
std::vector<Token> sourceWords(const char* from, const char* to) {
  std::vector<Token> all;
  int len;
  for (const char* t = nextToken(from, &len); len > 0 && t < to; t = nextToken(t + len, &len)) all.push_back({t, len});
  std::vector<Token> kept;
  for (size_t i = 0; i < all.size(); i++) {
    const Token& t = all[i];
    bool labelNext = i + 1 < all.size() && generatedLabel(all[i + 1]);
    bool labelBefore = i > 0 && generatedLabel(all[i - 1]);
    if (generatedLabel(t) || switchValue(t) || is(t, "if") || (is(t, "goto") && labelNext) || (is(t, "::") && labelBefore))
      continue;
    if (is(t, "=") && i > 0 && switchValue(all[i - 1])) continue;
    // The if pass negates a condition with a "!" of its own, written against its "(": the
    // macro pass puts a blank before every token of the source.
    if (is(t, "!") && t.p[1] == '(' && i > 0 && is(all[i - 1], "if")) continue;
    kept.push_back(t);
  }
  return kept;
}

// The same words without a condition's own parentheses, as a for loop's condition stands in
// the source; empty when they start with none.
std::vector<Token> withoutParentheses(const std::vector<Token>& words) {
  if (words.empty() || !is(words[0], "(")) return {};
  int depth = 0;
  for (size_t i = 0; i < words.size(); i++) {
    depth += is(words[i], "(");
    depth -= is(words[i], ")");
    if (depth != 0) continue;
    std::vector<Token> inner(words.begin() + 1, words.begin() + static_cast<long>(i));
    inner.insert(inner.end(), words.begin() + static_cast<long>(i) + 1, words.end());
    return inner;
  }
  return {};
}

bool matchesAt(const DiagTokens& e, int at, const std::vector<Token>& words) {
  if (at < 0 || at + static_cast<int>(words.size()) > e.count) return false;
  for (size_t k = 0; k < words.size(); k++)
    if (!same(words[k], e.at[at + static_cast<int>(k)])) return false;
  return true;
}

// The first place from cursor on where one of the alternatives matches, only structure
// skipped on the way; -1 when none does.
int placeInOrder(const DiagTokens& e, const std::vector<bool>& skip, const std::vector<std::vector<Token>>& alternatives,
                 int cursor, bool skipAnything, int* length) {
  for (int p = cursor; p < e.count; p++) {
    for (const std::vector<Token>& words : alternatives) {
      if (!words.empty() && matchesAt(e, p, words)) return *length = static_cast<int>(words.size()), p;
    }
    if (!skip[p] && !skipAnything) break;
  }
  return -1;
}

// The place of a statement's words in the macro pass's output (the expanded index), the
// cursor moved past it when found in order; -1 when the words are found nowhere.
int placeWords(const DiagTokens& e, const std::vector<bool>& skip, const std::vector<Token>& words, int* cursor) {
  std::vector<std::vector<Token>> alternatives{words, withoutParentheses(words)};
  int length = 0;
  int at = placeInOrder(e, skip, alternatives, *cursor, false, &length);
  if (at >= 0) return *cursor = at + length, at;
  for (int p = std::min(*cursor, e.count) - 1; p >= 0; p--) {
    for (const std::vector<Token>& w : alternatives)
      if (!w.empty() && matchesAt(e, p, w)) return p;
  }
  at = placeInOrder(e, skip, alternatives, *cursor, true, &length);
  if (at >= 0) *cursor = at + length;
  return at;
}

// A break or continue that comes next in order, for a statement of generated words alone.
int placeJump(const DiagTokens& e, const std::vector<bool>& skip, int* cursor) {
  for (int p = *cursor; p < e.count; p++) {
    if (diagTokIs(e.at[p], "break") || diagTokIs(e.at[p], "continue")) return *cursor = p + 1, p;
    if (!skip[p]) break;
  }
  return -1;
}

// Whether the statement at from is a label the passes wrote ("$L00000003 ::").
bool isOwnLabel(const char* from) {
  int len;
  const char* t = nextToken(from, &len);
  return generatedLabel(Token{t, len});
}

// The source line of each recorded statement (0 for none).
std::vector<int> statementLines() {
  const HookState& h = hookState;
  DiagTokens e = expandedTokens();
  std::vector<bool> skip = skippableTokens(e);
  std::vector<int> lines(h.records.size(), 0);
  std::vector<size_t> labels;  // the passes' own labels waiting for the statement after them
  int cursor = 0;
  int last = 0;
  for (size_t k = 0; k < h.records.size(); k++) {
    const char* from = h.input.c_str() + h.records[k].in;
    const char* to = k + 1 < h.records.size() ? h.input.c_str() + h.records[k + 1].in : h.input.c_str() + h.input.size();
    std::vector<Token> words = sourceWords(from, to);
    if (words.size() == 1 && is(words[0], ";")) continue;
    if (words.empty() && isOwnLabel(from)) {
      labels.push_back(k);
      continue;
    }
    int at = words.empty() ? placeJump(e, skip, &cursor) : placeWords(e, skip, words, &cursor);
    // What else the passes wrote of their own (the jump past an else, a switch's comparisons)
    // belongs to the statement before it.
    lines[k] = at >= 0 ? diagLineOf(diagExpOffset(at)) : last;
    last = lines[k];
    for (size_t label : labels) lines[label] = last;
    labels.clear();
  }
  for (size_t label : labels) lines[label] = last;
  return lines;
}

// The source line of the IL written at p: that of the last statement whose IL starts at or
// before it.
int lineOfIl(const std::vector<int>& lines, const char* p) {
  const std::vector<StatementRecord>& r = hookState.records;
  auto it = std::upper_bound(r.begin(), r.end(), p, [](const char* q, const StatementRecord& s) { return q < s.out; });
  if (it == r.begin()) return 0;
  return lines[static_cast<size_t>(it - r.begin() - 1)];
}

// The IL lines as the typing pass reads them (an asm statement's line ends at its closing
// quote, the next one following on the same text line), with their source lines; declarations
// and parameters left out, since they write no op line.
std::vector<int> ilStatementLines(const char* il, const std::vector<int>& lines) {
  std::vector<int> out;
  const char* p = il;
  for (;;) {
    while (*p && static_cast<unsigned char>(*p) <= 0x20) p++;
    if (!*p) break;
    if (ilLineWritesOps(p)) out.push_back(lineOfIl(lines, p));
    p = ilLineEnd(p);
  }
  return out;
}

// A conversion through cell 252 that the typing pass writes before an IL line's op line (1),
// after it (-1, an int result into a double), or none (0).
int conversionSide(const char* p) {
  if (hasPrefix(p, "s2cnv_f40_s20 f252 ") || hasPrefix(p, "s2cnv_s20_f40 i252 ")) return 1;
  if (!hasPrefix(p, "s2cnv_")) return 0;
  const char* last = skipToken(skipToken(p));
  return hasPrefix(last, "i252") || hasPrefix(last, "f252") ? -1 : 0;
}

// The op lines' source lines: n0sysEnt first (none), then one line an IL line.
void mapOpLines(std::vector<MappedLine>* op, const std::vector<int>& ilLines) {
  size_t next = 0;
  int last = 0;
  for (size_t i = 0; i < op->size(); i++) {
    MappedLine& line = (*op)[i];
    if (line.length == 0 || hasPrefix(line.start, "n0sysEnt")) continue;
    int side = conversionSide(line.start);
    if (side < 0) {
      line.source = last;
    } else if (side > 0) {
      line.source = next < ilLines.size() ? ilLines[next] : 0;
    } else {
      last = line.source = next < ilLines.size() ? ilLines[next] : 0;
      next++;
    }
  }
}

// The op line whose text starts at p, as an index of op (-1 when none).
long opIndexAt(const std::vector<MappedLine>& op, const char* p) {
  auto it = std::upper_bound(op.begin(), op.end(), p, [](const char* q, const MappedLine& l) { return q < l.start; });
  return it == op.begin() ? -1 : static_cast<long>(it - op.begin() - 1);
}

// Each asm line's source line through the op line that wrote it, and where the assembler put
// it.
void mapAsmLines(LineMap* map, const char* asmText, bool assembled) {
  const DiagProgram& d = diagProgram;
  size_t rec = 0;
  size_t placedRec = 0;
  map->placed.assign(map->asmText.size(), PlacedLine{false, 0, 0});
  for (size_t i = 0; i < map->asmText.size(); i++) {
    long offset = map->asmText[i].start - asmText;
    while (rec + 1 < static_cast<size_t>(d.opCount) && d.opRecords[rec + 1].asmOffset <= offset) rec++;
    if (d.opCount > 0 && d.opRecords[rec].asmOffset <= offset) {
      long k = opIndexAt(map->op, d.opRecords[rec].line);
      if (k >= 0) map->asmText[i].source = map->op[static_cast<size_t>(k)].source;
    }
    if (!assembled) continue;
    while (placedRec < static_cast<size_t>(d.asmCount) && d.asmRecords[placedRec].textOffset < offset) placedRec++;
    if (placedRec < static_cast<size_t>(d.asmCount) && d.asmRecords[placedRec].textOffset == offset) {
      uint32_t at = static_cast<uint32_t>(d.asmRecords[placedRec].address);
      uint32_t end = placedRec + 1 < static_cast<size_t>(d.asmCount) ? static_cast<uint32_t>(d.asmRecords[placedRec + 1].address)
                                                                     : map->codeEnd;
      map->placed[i] = PlacedLine{true, at, static_cast<int>(end - at)};
    }
  }
}

}  // namespace

std::vector<MappedLine> splitLines(const char* text) {
  std::vector<MappedLine> out;
  if (!text) return out;
  const char* p = text;
  // Every text starts with the "\n" of an empty first line, which no reader counts.
  if (*p == '\n') p++;
  while (*p) {
    const char* end = strchr(p, '\n');
    if (!end) end = p + strlen(p);
    out.push_back({p, static_cast<int>(end - p), 0});
    p = *end ? end + 1 : end;
  }
  return out;
}

LineMap buildLineMap(const char* il, const char* opText, const char* asmText, bool assembled, uint32_t codeEnd,
                     uint32_t poolEnd) {
  LineMap map;
  map.codeEnd = codeEnd;
  map.poolEnd = poolEnd;
  if (!il) return map;
  std::vector<int> lines = statementLines();
  map.il = splitLines(il);
  for (MappedLine& line : map.il) line.source = lineOfIl(lines, line.start);
  if (!opText) return map;
  map.op = splitLines(opText);
  mapOpLines(&map.op, ilStatementLines(il, lines));
  if (!asmText) return map;
  map.asmText = splitLines(asmText);
  mapAsmLines(&map, asmText, assembled);
  return map;
}
