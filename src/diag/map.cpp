// The map back to the source: the token lists of the compile's own macro pass, kept through
// macroHooks; for a failure whose position the compile's lists cannot place, the front end's
// passes run again over the program with the hooks set, so that every token of the macro
// pass's output knows the source token it came from; the reset of diagProgram for a new
// program; and the printing of one located message.
#include <fcntl.h>
#include <unistd.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "diag/map.h"
#include "front/il.h"
#include "front/operators.h"
#include "runtime/runtime.h"
#include "text/text.h"
#include "typing/typing.h"

DiagProgram diagProgram;

namespace {

constexpr int kShowMax = 40;    // bytes of a token shown in a message
constexpr int kLineShown = 120; // bytes of a long source line shown around the column

void noteSegment(long outOffset, const char* sourceToken, int) {
  DiagSegments& g = diagProgram.segments;
  if (g.count < g.capacity) {
    g.outOffset[g.count] = outOffset;
    g.source[g.count] = sourceToken;
    g.count++;
  }
}

constexpr MacroHooks kRunHooks = {noteSegment, nullptr, nullptr, nullptr};

int ownOffset(const char* p) { return static_cast<int>(p - diagProgram.source); }


constexpr int kMapExpandedTokens = kMapTextSize / 2;  // a byte and its blank at least

void addSourceToken(const char* p, int len) {
  DiagCompileMap& m = diagProgram.compiled;
  if (m.sourceCount == kMapSourceTokens) {
    m.sourceWhole = false;
    return;
  }
  m.source[m.sourceCount++] = {p, len, ownOffset(p)};
  m.chainEnd = p + len;
  m.expecting = false;
}

// A source token written: the next of the walk over the source or, after a skipped stretch,
// the token the walk found after it. One that lies inside a token listed already is passed
// over: the walk took `"a"b` whole, where the macro pass wrote a quoted text and then `b`.
void mapSegment(long, const char* token, int len) {
  DiagCompileMap& m = diagProgram.compiled;
  m.from = ownOffset(token);
  if (len == 0 || token + len <= m.chainEnd) return;
  if (token < m.chainEnd || (m.expecting && token != m.expect)) {
    m.sourceWhole = false;
    return;
  }
  addSourceToken(token, len);
}

// The source tokens of a stretch the macro pass skipped, walked from the last one listed.
void mapSkipped(const char* from, const char* to) {
  DiagCompileMap& m = diagProgram.compiled;
  int len;
  const char* p = nextToken(m.chainEnd, &len);
  if (p != from || (m.expecting && from != m.expect)) {
    m.sourceWhole = false;
    return;
  }
  for (; len > 0 && p < to; p = nextToken(p + len, &len)) addSourceToken(p, len);
  m.expect = p;
  m.expecting = true;
}

void mapToken(const char* p, int len) {
  DiagCompileMap& m = diagProgram.compiled;
  if (m.expandedCount == kMapExpandedTokens) {
    m.outputWhole = false;
    return;
  }
  m.expanded[m.expandedCount++] = {p, len, m.from};
}

// The output is copied before the next pass writes over it (its tokens move to the copy when
// the lists are taken), and the hooks are done: no later macro pass adds to the map.
void mapDone(const char* out, int length) {
  DiagCompileMap& m = diagProgram.compiled;
  macroHooks = nullptr;
  m.finished = true;
  if (length >= kMapTextSize) {
    m.outputWhole = false;
    return;
  }
  memcpy(m.text, out, length + 1);
  m.out = out;
}

constexpr MacroHooks kCompileHooks = {mapSegment, mapToken, mapSkipped, mapDone};

// Makes the map empty for the compile of the program, and sets the hooks that fill it when
// the warnings want it and its buffers can be had.
void startCompileMap() {
  DiagCompileMap& m = diagProgram.compiled;
  macroHooks = nullptr;
  m.sourceWhole = m.outputWhole = m.finished = false;
  if (!diagProgram.warnings || !diagProgram.source) return;
  if (!m.source) m.source = static_cast<DiagToken*>(calloc(kMapSourceTokens + 1, sizeof(DiagToken)));
  if (!m.expanded) m.expanded = static_cast<DiagToken*>(calloc(kMapExpandedTokens + 1, sizeof(DiagToken)));
  if (!m.text) m.text = static_cast<char*>(calloc(1, kMapTextSize));
  if (!m.source || !m.expanded || !m.text) return;
  m.sourceCount = m.expandedCount = 0;
  m.out = nullptr;
  m.from = 0;
  m.chainEnd = diagProgram.source;
  m.expect = nullptr;
  m.expecting = false;
  m.sourceWhole = m.outputWhole = true;
  macroHooks = &kCompileHooks;
}


// Fills a token list from text; src of each entry from offsetOf.
DiagTokens tokenize(const char* text, int (*offsetOf)(const char*)) {
  int n = 0;
  int len;
  for (const char* p = nextToken(text, &len); len > 0; p = nextToken(p + len, &len)) n++;
  DiagTokens list = {static_cast<DiagToken*>(calloc(n + 1, sizeof(DiagToken))), 0};
  if (!list.at) return list;
  for (const char* p = nextToken(text, &len); len > 0; p = nextToken(p + len, &len)) {
    list.at[list.count++] = {p, len, offsetOf(p)};
  }
  return list;
}

// A fatal message inside a pass run again ends that pass, not the process: its hook jumps
// back, and standard output is /dev/null meanwhile, so the message is not printed twice.
void rerunFatal() { longjmp(diagProgram.rerunEscape, 1); }

struct Silenced {
  int savedOut;
  FatalHook savedHook;
};

Silenced silence() {
  fflush(stdout);
  Silenced s = {dup(1), setFatalHook(rerunFatal)};
  int null = open("/dev/null", O_WRONLY);
  if (null >= 0) {
    dup2(null, 1);
    close(null);
  }
  return s;
}

void restore(const Silenced& s) {
  fflush(stdout);
  if (s.savedOut >= 0) {
    dup2(s.savedOut, 1);
    close(s.savedOut);
  }
  setFatalHook(s.savedHook);
}

// One pass of the front end over the texts of the run; a negative code when it fails.
int runPass(int pass, char* out, char* outEnd, FrontEndState* st) {
  switch (pass) {
    case kPassMacro: return macroPass(diagProgram.source, out, outEnd, st);
    case kPassFor: return forPass(diagProgram.run.text[kPassMacro], out, outEnd, st);
    case kPassSwitch: return switchPass(diagProgram.run.text[kPassFor], out, outEnd, st);
    case kPassWhile: return whilePass(diagProgram.run.text[kPassSwitch], out, outEnd, st);
    case kPassDo: return doPass(diagProgram.run.text[kPassWhile], out, outEnd, st);
    case kPassIf: return ifPass(diagProgram.run.text[kPassDo], out, outEnd, st);
    case kPassStatement: return statementPass(diagProgram.run.text[kPassIf], out, outEnd, st);
    case kPassTyping: return norik_ph0(diagProgram.run.text[kPassStatement], out, outEnd, st);
    case kPassFold: {  // as in frontEnd, which gives the final pass's reason
      int r = foldConstJumps(diagProgram.run.text[kPassTyping], out, outEnd);
      if (r < 0) st->reason = Reason::kFoldMargin;
      return r;
    }
  }
  return kErrForm;
}

// One pass to run again, as callWithStack hands it over.
struct PassCall {
  int pass;
  char* out;
  char* outEnd;
  FrontEndState* st;
  int result;
};

// runPass over a PassCall, with a fatal message turned into a failure. The jump back is taken
// on the stack the pass runs on, the only one it can return to.
void runPassCall(void* call) {
  PassCall* c = static_cast<PassCall*>(call);
  if (setjmp(diagProgram.rerunEscape) != 0) {
    c->result = kErrForm;
    return;
  }
  c->result = runPass(c->pass, c->out, c->outEnd, c->st);
}

// runPass on a stack as large as frontEnd gives the passes, whatever stack the process was
// given (ulimit -s): a pass run again needs what it needed in the compile.
int guardedPass(int pass, char* out, char* outEnd, FrontEndState* st) {
  PassCall call{pass, out, outEnd, st, kErrForm};
  callWithStack(kFrontEndStack, runPassCall, &call);
  return call.result;
}

// The source line that holds an offset: its number, and where it starts and ends (before the
// "\r" or "\n" that ends it).
struct SourceLine {
  int number;
  int start;
  int end;
};

// The line of the source that holds the offset. A line ends at "\n", "\r\n" or a lone "\r",
// as a "//" comment does, so that a source with any of them is placed line by line.
SourceLine sourceLineAt(int offset) {
  const DiagProgram& d = diagProgram;
  SourceLine line = {1, 0, 0};
  for (int i = 0; i < offset; i++) {
    if (d.source[i] == '\n' || (d.source[i] == '\r' && d.source[i + 1] != '\n')) {
      line.number++;
      line.start = i + 1;
    }
  }
  line.end = line.start;
  while (line.end < d.length && d.source[line.end] != '\n' && d.source[line.end] != '\r') line.end++;
  return line;
}

// Prints the source line and a caret under the offset; a long line as a window of it around
// the column.
void printSourceLine(FILE* to, const SourceLine& at, int offset) {
  const char* source = diagProgram.source;
  int from = at.start, until = at.end;
  const char* before = "";
  if (at.end - at.start > kLineShown) {
    from = offset - kLineShown / 2 > at.start ? offset - kLineShown / 2 : at.start;
    until = from + kLineShown < at.end ? from + kLineShown : at.end;
    if (from > at.start) before = "...";
  }
  fprintf(to, "\n%s%.*s%s\n", before, until - from, source + from, until < at.end ? "..." : "");
  // The caret keeps the line's tabs, so it stands under the column in any tab width.
  fputs(before[0] ? "   " : "", to);
  for (int i = from; i < offset; i++) fputc(source[i] == '\t' ? '\t' : ' ', to);
  fputs("^\n", to);
}

// A place inside a macro's expansion is shown at the macro's use: the note that follows
// shows the macro's body.
void noteMacroUse(int offset) {
  DiagTokens list = sourceTokens();
  int i = diagIndexAt(list, diagProgram.source + offset);
  if (i < 0 || list.at[i].src != offset || (i + 1 < list.count && diagTokIs(list.at[i + 1], ":=="))) return;
  for (int j = 0; j + 2 < i; j++) {
    if (diagSame(list.at[j], list.at[i]) && diagTokIs(list.at[j + 1], ":==")) {
      char name[64];
      diagReport("note", list.at[j + 2].src, "`%s` is a macro: its body is this", diagShow(list.at[i].p, list.at[i].len, name, sizeof name));
      return;
    }
  }
}

// Tokens of the passes' own making, which no source holds.
bool generated(const char* p, int len) {
  return (len >= 2 && p[0] == '$' && (p[1] == 'L' || (p[1] >= '0' && p[1] <= '9'))) ||
         tokenIs(p, len, "$whil") || tokenIs(p, len, "$cont");
}

// Takes the run's buffers at the first run of the process and keeps them: the passes' texts
// and the run state's own buffers, and the segments' table for the longest source, one entry a
// byte. False when one of them cannot be had.
bool takeRunBuffers(size_t size) {
  DiagProgram& d = diagProgram;
  FrontEndState& st = d.runState;
  if (!d.runBuffers) d.runBuffers = static_cast<char*>(calloc(kPassCount, size));
  if (!st.tempNames) st.tempNames = static_cast<char*>(calloc(1, kTempNamesSize));
  if (!st.scratch) st.scratch = static_cast<char*>(calloc(1, kScratchSize));
  st.scratchEnd = st.scratch ? st.scratch + kScratchSize : nullptr;
  DiagSegments& g = d.segments;
  if (!g.outOffset || !g.source) {
    int capacity = (d.length > kSourceBufferSize ? d.length : kSourceBufferSize) + 1;
    free(g.outOffset);
    free(g.source);
    g.outOffset = static_cast<long*>(calloc(capacity, sizeof(long)));
    g.source = static_cast<const char**>(calloc(capacity, sizeof(const char*)));
    g.capacity = capacity;
  }
  return d.runBuffers && st.tempNames && st.scratch && g.outOffset && g.source;
}

// Runs the passes after the last one run up to pass last, silenced, until one fails; the
// run records the failure.
void runPassesTo(int last, size_t size) {
  DiagProgram& d = diagProgram;
  FrontEndState* st = &d.runState;
  Silenced saved = silence();
  // Sizes as in frontEnd: the work buffers are kWorkFactor times the op text's buffer, and the
  // last pass writes into a buffer of the op text's size, so every margin fails where it did.
  for (int pass = d.runUpTo + 1; pass <= last; pass++) {
    char* out = d.run.text[pass];
    char* outEnd = out + (pass == kPassFold ? kOpTextSize : size);
    if (pass == kPassMacro) {
      d.segments.count = 0;
      macroHooks = &kRunHooks;
    }
    st->declareAll = d.fe && d.fe->declareAll;  // the reading of "int x" the compile settled on
    st->sourceFromStdin = d.fe && d.fe->sourceFromStdin;
    st->declareNone = d.fe && d.fe->declareNone;
    int r = guardedPass(pass, out, outEnd, st);
    macroHooks = nullptr;
    d.runUpTo = pass;
    // The do pass numbers its loops from here, three labels a loop: the switches' come first.
    if (pass == kPassSwitch) d.runFirstLabel = st->nextLabel;
    if (r < 0) {
      d.run.failedPass = pass;
      d.run.errPos = st->errPos;
      d.run.reason = st->reason;
      break;
    }
  }
  restore(saved);
}

// Frees the token lists tokenized for the previous program and forgets them all.
void resetTokenLists() {
  DiagProgram& d = diagProgram;
  if (d.expandedOwned) free(d.expanded.at);
  if (d.sourceOwned) free(d.sourceList.at);
  d.expandedOwned = d.sourceOwned = true;
  d.expanded = {nullptr, 0};
  d.sourceList = {nullptr, 0};
  d.expandedDone = false;
  d.sourceDone = false;
}

// Source offset of a position inside the macro pass's output text, or -1.
int sourceOffsetOfExpanded(const char* p) {
  const char* text = diagProgram.run.text[kPassMacro];
  const DiagSegments& g = diagProgram.segments;
  if (!text || g.count == 0 || p < text) return -1;
  long off = p - text;
  int lo = 0, hi = g.count - 1;
  if (off < g.outOffset[0]) return ownOffset(g.source[0]);
  while (lo < hi) {  // the last segment starting at or before off
    int mid = (lo + hi + 1) / 2;
    if (g.outOffset[mid] <= off) lo = mid;
    else hi = mid - 1;
  }
  return ownOffset(g.source[lo]);
}

}  // namespace

const DiagRun* runPasses(int last) {
  DiagProgram& d = diagProgram;
  if (last >= d.runnable) last = d.runnable - 1;
  if (last < 0) return &d.run;
  if (d.runUpTo >= last || (d.runUpTo >= 0 && d.run.failedPass < kPassCount)) return &d.run;
  size_t size = static_cast<size_t>(kOpTextSize) * kWorkFactor;
  if (!takeRunBuffers(size)) {
    d.run.failedPass = kPassMacro;
    d.run.errPos = d.source;
    d.run.unavailable = true;
    d.runUpTo = kPassCount;
    return &d.run;
  }
  for (int i = 0; i < kPassCount; i++) d.run.text[i] = d.runBuffers + i * size;
  if (d.runUpTo < 0) {
    d.run.unavailable = false;
    d.run.failedPass = kPassCount;
    d.runState.reason = Reason::kNone;
    d.runFirstLabel = d.runState.nextLabel = scanLabels(d.source);
  }
  runPassesTo(last, size);
  return &d.run;
}

void diagReset(const char* path, const char* source, FrontEndState* fe, BackEndState* be, bool warnings, bool cut) {
  DiagProgram& d = diagProgram;
  resetTokenLists();
  d.path = path;
  d.source = source;
  d.length = static_cast<int>(strlen(source));
  d.fe = fe;
  d.be = be;
  d.warnings = warnings;
  d.cut = cut;
  d.sourceWarned = d.fatalSeen = false;
  d.runnable = kPassCount;
  // The run again starts afresh on the kept buffers; the passes set the rest of its state.
  d.run = {};
  d.runUpTo = -1;
  char* tempNames = d.runState.tempNames;
  char* scratch = d.runState.scratch;
  d.runState = {};
  d.runState.tempNames = tempNames;
  d.runState.scratch = scratch;
  d.runFirstLabel = 0;
  // The segments hold one entry a source byte at most: a longer source needs a larger table.
  if (d.segments.capacity < d.length + 1) {
    free(d.segments.outOffset);
    free(d.segments.source);
    d.segments = {nullptr, nullptr, 0, 0};
  }
  d.segments.count = 0;
  d.namesReady = false;
  d.ilText = nullptr;
  d.opCount = d.asmCount = 0;
  startCompileMap();
}

void diagUseCompileMap() {
  DiagCompileMap& m = diagProgram.compiled;
  macroHooks = nullptr;
  bool ended = !m.expecting || *m.expect == 0;  // no source token after the last skipped stretch
  // Each list as a tokenized one: ending in an empty entry.
  if (m.finished && m.sourceWhole && ended && !diagProgram.sourceDone) {
    m.source[m.sourceCount] = {};
    diagProgram.sourceList = {m.source, m.sourceCount};
    diagProgram.sourceOwned = false;
    diagProgram.sourceDone = true;
  }
  if (m.finished && m.outputWhole && m.out && !diagProgram.expandedDone) {
    for (int i = 0; i < m.expandedCount; i++) m.expanded[i].p = m.text + (m.expanded[i].p - m.out);
    m.expanded[m.expandedCount] = {};
    diagProgram.expanded = {m.expanded, m.expandedCount};
    diagProgram.expandedOwned = false;
    diagProgram.expandedDone = true;
  }
}

int diagExpOffset(int i) {
  DiagTokens e = expandedTokens();
  return i >= 0 && i < e.count ? e.at[i].src : 0;
}

int runLabelsTaken() { return diagProgram.runState.nextLabel - diagProgram.runFirstLabel; }

DiagTokens sourceTokens() {
  if (!diagProgram.sourceDone) {
    diagProgram.sourceDone = true;
    diagProgram.sourceList = tokenize(diagProgram.source, ownOffset);
  }
  return diagProgram.sourceList;
}

DiagTokens expandedTokens() {
  if (!diagProgram.expandedDone) {
    diagProgram.expandedDone = true;
    const DiagRun* r = runPasses(kPassMacro);
    if (diagProgram.runUpTo < kPassMacro || r->failedPass == kPassMacro) return diagProgram.expanded;
    diagProgram.expanded = tokenize(r->text[kPassMacro], sourceOffsetOfExpanded);
  }
  return diagProgram.expanded;
}

void diagReport(const char* kind, int offset, const char* format, ...) {
  DiagProgram& d = diagProgram;
  if (offset < 0) offset = 0;
  if (offset > d.length) offset = d.length;
  SourceLine at = sourceLineAt(offset);
  if (offset > at.end) offset = at.end;
  FILE* to = d.quiet ? d.sink : stderr;
  if (!to) return;
  fflush(stdout);
  fprintf(to, "%s:%d:%d: %s: ", d.path, at.number, offset - at.start + 1, kind);
  va_list args;
  va_start(args, format);
  vfprintf(to, format, args);
  va_end(args);
  printSourceLine(to, at, offset);
  if (kind[0] != 'n') noteMacroUse(offset);
}

bool diagSame(const DiagToken& a, const DiagToken& b) { return a.len == b.len && memcmp(a.p, b.p, a.len) == 0; }

int diagFind(const DiagTokens& list, int from, const char* word) {
  for (int i = from < 0 ? 0 : from; i < list.count; i++)
    if (diagTokIs(list.at[i], word)) return i;
  return -1;
}

int diagClosing(const DiagTokens& list, int from, const char* opener, const char* closer, int depth) {
  for (int i = from; i >= 0 && i < list.count; i++) {
    if (diagTokIs(list.at[i], opener)) {
      depth++;
    } else if (diagTokIs(list.at[i], closer)) {
      if (--depth < 0) return -1;
      if (depth == 0) return i;
    }
  }
  return -1;
}

int diagIndexAt(const DiagTokens& list, const char* p) {
  int lo = 0, hi = list.count;
  while (lo < hi) {
    int mid = (lo + hi) / 2;
    if (list.at[mid].p < p) lo = mid + 1;
    else hi = mid;
  }
  return lo < list.count ? lo : -1;
}

int diagFindExcerpt(const DiagTokens& list, const char* text) {
  constexpr int kWant = 6;
  const char* want[kWant];
  int wantLen[kWant];
  int n = 0;
  int len;
  for (const char* p = nextToken(text, &len); len > 0 && n < kWant; p = nextToken(p + len, &len)) {
    if (generated(p, len)) {
      if (n > 0) break;
      continue;
    }
    want[n] = p;
    wantLen[n++] = len;
  }
  // The longest run of the excerpt's tokens, from any of its first three, in the list; the
  // first such place wins.
  int best = -1, bestRun = 0;
  for (int skip = 0; skip < 3 && skip < n; skip++) {
    for (int i = 0; i < list.count; i++) {
      int k = 0;
      while (skip + k < n && i + k < list.count && list.at[i + k].len == wantLen[skip + k] &&
             memcmp(list.at[i + k].p, want[skip + k], wantLen[skip + k]) == 0)
        k++;
      if (k > bestRun) {
        bestRun = k;
        best = i;
      }
    }
    if (bestRun == n - skip) break;
  }
  return best;
}

const char* diagBuiltinName(const DiagToken& t) {
  const BuiltinEntry* b = findBuiltin(t.p, t.len);
  return b ? b->name : nullptr;
}

bool diagIsKeyword(const DiagToken& t) {
  static const char* const kWords[] = {"while", "do", "if", "goto", "break", "asm", "double", nullptr};
  for (const char* const* w = kWords; *w; w++)
    if (diagTokIs(t, *w)) return true;
  if (diagBuiltinName(t)) return true;
  return t.len == 4 && t.p[0] == '$' && (t.p[1] == 'i' || t.p[1] == 'f') && t.p[2] == '0' && t.p[3] >= '0' &&
         t.p[3] <= '5';
}

namespace {

// A quoted text's literal ("##str#" and its bytes in hex) as the source writes it, cut to size.
const char* showQuotedText(const char* p, char* buf, int size) {
  const char* hex = p + kConstPrefixLength;
  int n = stringConstantLength(hex);
  int w = 0;
  buf[w++] = '"';
  for (int i = 0; i < n && w < size - 4; i++) {
    char c = static_cast<char>(stringConstantByte(hex, i));
    const char* e = c == '\n' ? "\\n" : c == '\t' ? "\\t" : c == '"' ? "\\\"" : c == '\\' ? "\\\\" : nullptr;
    if (e && w < size - 5) {
      buf[w++] = e[0];
      buf[w++] = e[1];
    } else if (!e) {
      buf[w++] = static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '?' : c;
    }
  }
  buf[w++] = '"';
  buf[w] = 0;
  return buf;
}

}  // namespace

const char* diagShow(const char* p, int len, char* buf, int size) {
  if (len > kConstPrefixLength && hasPrefix(p, kStringConstPrefix) && size > 8) return showQuotedText(p, buf, size);
  int n = len < kShowMax ? len : kShowMax;
  if (n > size - 1) n = size - 1;
  int w = 0;
  for (int i = 0; i < n; i++) {
    unsigned char c = static_cast<unsigned char>(p[i]);
    buf[w++] = c < 0x20 || c == 0x7F ? '?' : static_cast<char>(c);
  }
  buf[w] = 0;
  return buf;
}

bool diagIsUpdate(const DiagToken& t) { return isUpdateOperator(t.p, t.len); }

bool diagIsAssignment(const DiagToken& t) {
  return diagIsOperator(t) && t.p[t.len - 1] == '=' && !isCompareOperator(t.p, t.len);
}

bool diagIsDoubleOperand(const DiagToken& t) {
  return (t.p[0] >= '0' && t.p[0] <= '9' && memchr(t.p, '.', t.len)) || (t.len == 4 && t.p[0] == '$' && t.p[1] == 'f');
}

const char* diagStatementWord(const char* p, int len) {
  static const char* const kStatementWords[] = {"goto", "while", "do", "if", "break", "asm", nullptr};
  for (const char* const* w = kStatementWords; *w; w++)
    if (tokenIs(p, len, *w)) return *w;
  return nullptr;
}

int diagConditionOpen(const DiagTokens& list, int k) {
  return k + 1 < list.count && diagTokIs(list.at[k + 1], "!") ? k + 2 : k + 1;
}

int diagLineOf(int offset) { return sourceLineAt(offset < diagProgram.length ? offset : diagProgram.length).number; }
