// The map back to the source: the token lists of the compile's own macro pass, kept through
// macroHooks for the warnings; for a failure, the front end's passes run again over the program
// with the hooks set, so that every token of the macro pass's output knows the source token it
// came from; and the printing of one located message.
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

// The segments of the macro pass's output: segment i starts at outOffset[i] and came from the
// source token at source[i]. There is at most one a source token, and a source token takes at
// least one byte.
struct Segments {
  long* outOffset;
  const char** source;
  int count;
  int capacity;
};
Segments segments;

void noteSegment(long outOffset, const char* sourceToken, int) {
  if (segments.count < segments.capacity) {
    segments.outOffset[segments.count] = outOffset;
    segments.source[segments.count] = sourceToken;
    segments.count++;
  }
}

constexpr MacroHooks kRunHooks = {noteSegment, nullptr, nullptr, nullptr};

int ownOffset(const char* p) { return static_cast<int>(p - diagProgram.source); }

// The token lists that the compile's macro pass told through macroHooks: the source's tokens
// (the stretches it skipped tokenized here), and its output's tokens with the source offset of
// the token each came from, in the output until it is done and then in text, a copy of it.
// Whole when every list fit, the source's tokens are those that a walk over the whole source
// finds, and the pass finished.
struct CompileMap {
  DiagToken* source;
  int sourceCount;
  DiagToken* expanded;
  int expandedCount;
  char* text;
  const char* out;       // the output the expanded tokens lie in, until it is copied
  int from;              // source offset of the token the output comes from now
  const char* chainEnd;  // end of the last source token listed
  const char* expect;    // after a skipped stretch: the source token that comes next
  bool expecting;
  bool sourceWhole;
  bool outputWhole;
  bool finished;         // the macro pass ran to its end
};
CompileMap compiled;

constexpr int kMapExpandedTokens = kMapTextSize / 2;  // a byte and its blank at least

void addSourceToken(const char* p, int len) {
  CompileMap& m = compiled;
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
  CompileMap& m = compiled;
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
  CompileMap& m = compiled;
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
  CompileMap& m = compiled;
  if (m.expandedCount == kMapExpandedTokens) {
    m.outputWhole = false;
    return;
  }
  m.expanded[m.expandedCount++] = {p, len, m.from};
}

// The output is copied before the next pass writes over it (its tokens move to the copy when
// the lists are taken), and the hooks are done: no later macro pass adds to the map.
void mapDone(const char* out, int length) {
  CompileMap& m = compiled;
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
  CompileMap& m = compiled;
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

DiagRun run;
int runUpTo = -1;  // last pass run, -1 before the first run
FrontEndState runState;
int runFirstLabel;  // runState's label number before the first pass
char* runBuffers = nullptr;

DiagTokens expanded = {nullptr, 0};
bool expandedDone = false;
DiagTokens sourceList = {nullptr, 0};
bool sourceDone = false;

bool sourceOwned = false;    // sourceList was tokenized here, not kept from the compile
bool expandedOwned = false;  // expanded, likewise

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
jmp_buf rerunEscape;
void rerunFatal() { longjmp(rerunEscape, 1); }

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
    case kPassWhile: return whilePass(run.text[kPassMacro], out, outEnd, st);
    case kPassDo: return doPass(run.text[kPassWhile], out, outEnd, st);
    case kPassIf: return ifPass(run.text[kPassDo], out, outEnd, st);
    case kPassStatement: return statementPass(run.text[kPassIf], out, outEnd, st);
    case kPassTyping: return norik_ph0(run.text[kPassStatement], out, outEnd, st);
    case kPassFold: {  // as in frontEnd, which gives the final pass's reason
      int r = foldConstJumps(run.text[kPassTyping], out, outEnd);
      if (r < 0) st->reason = Reason::kFoldMargin;
      return r;
    }
  }
  return kErrForm;
}

// runPass, with a fatal message turned into a failure.
int guardedPass(int pass, char* out, char* outEnd, FrontEndState* st) {
  if (setjmp(rerunEscape) != 0) return kErrForm;
  return runPass(pass, out, outEnd, st);
}

// The source line that holds an offset: its number, and where it starts and ends (before a
// "\r" that ends it).
struct SourceLine {
  int number;
  int start;
  int end;
};

// The line of the source that holds the offset.
SourceLine sourceLineAt(int offset) {
  const DiagProgram& d = diagProgram;
  SourceLine line = {1, 0, 0};
  for (int i = 0; i < offset; i++) {
    if (d.source[i] == '\n') {
      line.number++;
      line.start = i + 1;
    }
  }
  line.end = line.start;
  while (line.end < d.length && d.source[line.end] != '\n') line.end++;
  if (line.end > line.start && d.source[line.end - 1] == '\r') line.end--;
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
         tokenIs(p, len, "$whil");
}

}  // namespace

const DiagRun* runPasses(int last) {
  if (last >= diagProgram.runnable) last = diagProgram.runnable - 1;
  if (last < 0) return &run;
  if (runUpTo >= last || (runUpTo >= 0 && run.failedPass < kPassCount)) return &run;
  size_t size = static_cast<size_t>(kOpTextSize) * kWorkFactor;
  // Taken once and kept: the segments' table for the longest source, one entry a byte.
  if (!runBuffers) runBuffers = static_cast<char*>(calloc(kPassCount, size));
  if (!runState.tempNames) runState.tempNames = static_cast<char*>(calloc(1, kTempNamesSize));
  if (!runState.scratch) runState.scratch = static_cast<char*>(calloc(1, kScratchSize));
  runState.scratchEnd = runState.scratch ? runState.scratch + kScratchSize : nullptr;
  if (!segments.outOffset || !segments.source) {
    int capacity = (diagProgram.length > kSourceBufferSize ? diagProgram.length : kSourceBufferSize) + 1;
    free(segments.outOffset);
    free(segments.source);
    segments.outOffset = static_cast<long*>(calloc(capacity, sizeof(long)));
    segments.source = static_cast<const char**>(calloc(capacity, sizeof(const char*)));
    segments.capacity = capacity;
  }
  if (!runBuffers || !runState.tempNames || !runState.scratch || !segments.outOffset || !segments.source) {
    run.failedPass = kPassMacro;
    run.code = kErrMargin;
    run.errPos = diagProgram.source;
    run.unavailable = true;
    runUpTo = kPassCount;
    return &run;
  }
  for (int i = 0; i < kPassCount; i++) run.text[i] = runBuffers + i * size;
  if (runUpTo < 0) {
    run.unavailable = false;
    run.failedPass = kPassCount;
    runState.reason = Reason::kNone;
    runFirstLabel = runState.nextLabel = scanLabels(diagProgram.source);
  }
  FrontEndState* st = &runState;
  Silenced saved = silence();
  // Sizes as in frontEnd: the work buffers are kWorkFactor times the op text's buffer, and the
  // last pass writes into a buffer of the op text's size, so every margin fails where it did.
  for (int pass = runUpTo + 1; pass <= last; pass++) {
    char* out = run.text[pass];
    char* outEnd = out + (pass == kPassFold ? kOpTextSize : size);
    if (pass == kPassMacro) {
      segments.count = 0;
      macroHooks = &kRunHooks;
    }
    int r = guardedPass(pass, out, outEnd, st);
    macroHooks = nullptr;
    runUpTo = pass;
    if (r < 0) {
      run.failedPass = pass;
      run.code = r;
      run.errPos = st->errPos;
      run.reason = st->reason;
      break;
    }
  }
  restore(saved);
  return &run;
}

void diagResetRun() {
  runUpTo = -1;
  if (expandedOwned) free(expanded.at);
  if (sourceOwned) free(sourceList.at);
  expandedOwned = sourceOwned = true;
  expanded = {nullptr, 0};
  sourceList = {nullptr, 0};
  expandedDone = false;
  sourceDone = false;
  // The segments hold one entry a source byte at most: a longer source needs a larger table.
  if (segments.capacity < diagProgram.length + 1) {
    free(segments.outOffset);
    free(segments.source);
    segments = {nullptr, nullptr, 0, 0};
  }
  startCompileMap();
}

void diagUseCompileMap() {
  CompileMap& m = compiled;
  macroHooks = nullptr;
  bool ended = !m.expecting || *m.expect == 0;  // no source token after the last skipped stretch
  // Each list as a tokenized one: ending in an empty entry.
  if (m.finished && m.sourceWhole && ended && !sourceDone) {
    m.source[m.sourceCount] = {};
    sourceList = {m.source, m.sourceCount};
    sourceOwned = false;
    sourceDone = true;
  }
  if (m.finished && m.outputWhole && m.out && !expandedDone) {
    for (int i = 0; i < m.expandedCount; i++) m.expanded[i].p = m.text + (m.expanded[i].p - m.out);
    m.expanded[m.expandedCount] = {};
    expanded = {m.expanded, m.expandedCount};
    expandedOwned = false;
    expandedDone = true;
  }
}

int diagExpOffset(int i) {
  DiagTokens e = expandedTokens();
  return i >= 0 && i < e.count ? e.at[i].src : 0;
}

int runLabelsTaken() { return runState.nextLabel - runFirstLabel; }

DiagTokens sourceTokens() {
  if (!sourceDone) {
    sourceDone = true;
    sourceList = tokenize(diagProgram.source, ownOffset);
  }
  return sourceList;
}

int sourceOffsetOfExpanded(const char* p) {
  const char* text = run.text[kPassMacro];
  if (!text || segments.count == 0 || p < text) return -1;
  long off = p - text;
  int lo = 0, hi = segments.count - 1;
  if (off < segments.outOffset[0]) return ownOffset(segments.source[0]);
  while (lo < hi) {  // the last segment starting at or before off
    int mid = (lo + hi + 1) / 2;
    if (segments.outOffset[mid] <= off) lo = mid;
    else hi = mid - 1;
  }
  return ownOffset(segments.source[lo]);
}

DiagTokens expandedTokens() {
  if (!expandedDone) {
    expandedDone = true;
    const DiagRun* r = runPasses(kPassMacro);
    if (runUpTo < kPassMacro || r->failedPass == kPassMacro) return expanded;
    expanded = tokenize(r->text[kPassMacro], sourceOffsetOfExpanded);
  }
  return expanded;
}

void diagReport(const char* kind, int offset, const char* format, ...) {
  DiagProgram& d = diagProgram;
  diagProgram.printed++;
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

const char* diagShow(const char* p, int len, char* buf, int size) {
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

int diagTextBytes(const DiagTokens& list, int from, int to) {
  int bytes = 0;
  for (int i = from; i <= to; i++) bytes += list.at[i].len + 1;
  return bytes;
}

int diagLineOf(int offset) { return sourceLineAt(offset < diagProgram.length ? offset : diagProgram.length).number; }
