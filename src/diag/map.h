// What the diagnostics share: the record of one program's diagnostics (DiagProgram, reset by
// diagReset), its token lists with source positions (kept from the compile, or from the front
// end's passes run again), and the printing of one located message.
#pragma once

#include <csetjmp>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "front/front.h"
#include "front/operators.h"
#include "text/operand.h"
#include "text/reason.h"
#include "text/state.h"
#include "text/text.h"

// One token of a token list: where it is, how long, and the source offset of the token it
// comes from (a token of a macro's expansion has the offset of the macro's use).
struct DiagToken {
  const char* p;
  int len;
  int src;
};

struct DiagTokens {
  DiagToken* at;
  int count;
};

// The front end's passes over the program again, in the diagnostics' own buffers.
enum DiagPass { kPassMacro, kPassFor, kPassSwitch, kPassWhile, kPassDo, kPassIf, kPassStatement, kPassTyping, kPassFold, kPassCount };

// The best-scoring of the places offered in text order; of equal scores the ordinal-th (the
// last one when there are fewer), as diag places the n-th of equal statements.
struct DiagBestPlace {
  int best = -1;
  int score = -1;
  int ties = 0;
  void offer(int at, int atScore, int ordinal) {
    if (atScore > score) {
      score = atScore;
      best = at;
      ties = 1;
    } else if (atScore == score && ties <= ordinal) {
      best = at;
      ties++;
    }
  }
};

struct DiagRun {
  char* text[kPassCount];  // output of each pass that ran
  int failedPass;          // first pass that failed, kPassCount when none did
  const char* errPos;      // its error position, in one of text[] or the source
  Reason reason;           // the reason it gave
  bool unavailable;        // the buffers could not be had: nothing ran
};

// The segments of the macro pass's output in the run again: segment i starts at outOffset[i]
// and came from the source token at source[i]. There is at most one a source token, and a
// source token takes at least one byte.
struct DiagSegments {
  long* outOffset;
  const char** source;
  int count;
  int capacity;
};

// The token lists that the compile's macro pass told through macroHooks: the source's tokens
// (the stretches it skipped tokenized here), and its output's tokens with the source offset of
// the token each came from, in the output until it is done and then in text, a copy of it.
// Whole when every list fit, the source's tokens are those that a walk over the whole source
// finds, and the pass finished.
struct DiagCompileMap {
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

// What the code generator's and the assembler's line hooks told (runfault.cpp): where each
// op line's asm lines start, and where each asm line's code starts.
struct DiagOpRecord {
  const char* line;  // in the op text
  long asmOffset;    // where its asm lines start
};
struct DiagAsmRecord {
  long textOffset;        // of the asm line in the asm text
  unsigned long address;  // of its code
};

struct NameTable;

// Everything the diagnostics know of one program, set by diagReset. The buffers are taken at
// their first use and kept for the process, since every program needs the same sizes (the
// segments' table grows with a longer source): the pointers runBuffers, runState's tempNames
// and scratch, segments' arrays, compiled's source, expanded and text, names, opRecords and
// asmRecords survive the reset, and so do quiet and sink, the harness's choice.
struct DiagProgram {
  const char* path;
  const char* source;
  int length;                // bytes of source
  FrontEndState* fe;
  BackEndState* be;
  bool warnings;             // warnings are wanted
  bool cut;                  // the file is longer than the source
  bool sourceWarned;         // the warnings of the source tokens are out
  bool fatalSeen;            // diagFatal ran
  int runnable;              // passes that may be run again: those that did not end fatally

  // The front end's passes run again (map.cpp).
  DiagRun run;
  int runUpTo;               // last pass run, -1 before the first run
  FrontEndState runState;
  int runFirstLabel;         // runState's label number before the first loop pass
  char* runBuffers;          // the texts of the passes, kPassCount of them
  jmp_buf rerunEscape;       // where a fatal message inside a pass run again returns to
  DiagSegments segments;

  // The token lists, made at their first use: kept from the compile, or tokenized here
  // (owned, freed at the next reset).
  DiagTokens sourceList;
  bool sourceDone;
  bool sourceOwned;
  DiagTokens expanded;
  bool expandedDone;
  bool expandedOwned;
  DiagCompileMap compiled;

  // Types from inference over the IL of the run again (types.cpp).
  NameTable* names;
  bool namesReady;
  const char* ilText;

  // Run faults (runfault.cpp).
  DiagOpRecord* opRecords;
  int opCount;
  DiagAsmRecord* asmRecords;
  int asmCount;

  bool quiet;                // messages go to sink instead of standard error
  FILE* sink;
};

extern DiagProgram diagProgram;

// The tokens of the source as written (comments skipped), with their own offsets.
DiagTokens sourceTokens();
// The tokens of macroPass's output with the source offsets they come from; empty when the
// macro pass cannot run. The run's text[kPassMacro] is their text.
DiagTokens expandedTokens();
// Makes diagProgram that of a new program (its buffers kept), forgetting the previous one's
// runs, token lists, types and run-fault records, and sets macroHooks so that the compile's
// macro pass keeps its token lists when warnings are wanted.
void diagReset(const char* path, const char* source, FrontEndState* fe, BackEndState* be, bool warnings, bool cut);
// After a front end that succeeded: the compile's token lists become those of sourceTokens
// and expandedTokens, when they are whole; else these tokenize and run the macro pass again.
void diagUseCompileMap();
// Runs the passes up to and including pass last (or until one fails); the texts stay until
// the next call. A pass that ended with a fatal message in the real run must not be run again.
const DiagRun* runPasses(int last);

// The label numbers the run again has taken so far after the switch pass (the do pass takes 3
// a loop).
int runLabelsTaken();

// The warnings that need no pass (the source's tokens and size), once.
void diagSourceWarnings();

// The words of a reason, a printf format (diag/reasons.cpp), and the located error in them,
// its arguments those the row names.
const char* reasonWords(Reason r);
void diagReportReason(int offset, Reason r, ...);

// Prints "path:LINE:COL: kind: message", the source line and a caret at the source offset.
void diagReport(const char* kind, int offset, const char* format, ...) __attribute__((format(printf, 3, 4)));

// Token tests.
inline bool diagTokIs(const DiagToken& t, const char* word) { return tokenIs(t.p, t.len, word); }
bool diagSame(const DiagToken& a, const DiagToken& b);
// First index at or after from whose token is word, or -1.
int diagFind(const DiagTokens& list, int from, const char* word);
// Index of the closer that brings depth back to 0 walking from index from, as the passes'
// findClosing finds it (from the opener itself with depth 0); -1 when the depth goes below 0
// or the list ends first.
int diagClosing(const DiagTokens& list, int from, const char* opener, const char* closer, int depth = 0);
// Index of the token list's entry that starts at p (or the first one after it), or -1.
int diagIndexAt(const DiagTokens& list, const char* p);
// The first place in the list where the tokens of text (at most a few, generated labels and
// the structural passes' own words skipped) occur; -1 when none of them does.
int diagFindExcerpt(const DiagTokens& list, const char* text);
// True for the name of a built-in function, a statement keyword or a register variable.
bool diagIsKeyword(const DiagToken& t);
const char* diagBuiltinName(const DiagToken& t);

// Operator tokens (over front/operators.h): any that starts with an operator's character, of
// the language or not; "++" or "--"; an assignment: any of those that ends in "=" and is no
// comparison, so "===" counts as one.
inline bool diagIsOperator(const DiagToken& t) { return t.len > 0 && isOperatorChar(t.p[0]); }
bool diagIsUpdate(const DiagToken& t);
bool diagIsAssignment(const DiagToken& t);
// A double literal or a double register variable.
bool diagIsDoubleOperand(const DiagToken& t);
// The statement keyword that the token is (goto, while, do, if, break, asm), or null.
const char* diagStatementWord(const char* p, int len);
// Index of the "(" of the condition after the "if" or "while" at index k (past a "!").
int diagConditionOpen(const DiagTokens& list, int k);
// Line number of a source offset.
int diagLineOf(int offset);

// Source offset of the expanded token at index i (0 for none).
int diagExpOffset(int i);
// Whether the "do" or "while" at index k starts a loop (a "while" after a do block ends one).
bool diagIsLoopStart(const DiagTokens& e, int k);
// The source offset of the conversion that takes value (1 on) of the printf call whose name is
// at expanded index call, its format a quoted text, with the conversion as written in shown;
// -1 when there is none.
int diagFormatValue(int call, int value, char* shown, int room);

// Types (types.cpp), from inference over the IL of the passes run again: whether they are
// known, the name table's entries, IL operand classes, the expanded index that stands for an
// IL line's operator and operands (the ordinal-th of equally good places), whether an expanded
// token is an IL operand (the same name, or a literal of the same value), the built-in that
// the first call line at or after p calls, and the located error of a type error's IL line.
bool diagTypesReady();
// Warns at every assignment of a double to a variable declared int, which truncates it.
void diagWarnTruncations();
// The expanded index of the element of the source ("NAME" of "NAME [") that the array line
// ("chk", "load" or "store") at line of the IL stands for, or -1.
int diagLocateElement(const char* line);
// The same for a store line, and for the first values of a declaration the name in it.
int diagLocateStore(const char* line);
// Warns at every double stored into an element of an int array, which truncates it.
void diagWarnElementTruncations();
int diagNameCount();
const char* diagName(int i);
int diagNameType(int i);
bool diagIsNamed(const char* tok);
bool diagIsRegister(const char* tok);
bool diagMatches(const DiagToken& t, const char* tok);
int diagLocateOp(const char* const* ops, const char* const* operands, int n, int ordinal);
const struct BuiltinEntry* diagCalledBuiltin(const char* p);
void diagReportTypeLine(const char* line);
// The located error of a fatal message of the back end.
void diagBackFatal();

// Run faults: the back-end hooks that record where each op line's code lies, set while a
// program compiles; the located error of the IL line at fault (the ordinal-th of equal lines),
// false when it cannot be placed; and the error naming every statement that can fault.
void diagBackEndHooks();
bool diagReportFaultLine(const char* line, int ordinal, int sig);
void diagReportFaultSites(int sig);
// The expanded index of the statement of the IL line at line (the ordinal-th of equal lines)
// that raised the signal, or -1 when it cannot be placed; and, for a stack overflow (its
// statement a call), the error at the call.
int diagLocateFaultLine(const char* line, int ordinal, int sig);
void diagReportStackFault(int at);

// "Did you mean" (nearname.cpp): the edit distance of two words (an exchange of two neighbours
// counting 1), limit + 1 for any farther; and the nearest of candidates offered one by one to
// a misspelt word: diagNearPick gives it (its length in bestLen), or null when none is near
// enough for the word's length (nothing for a word or candidate of one or two letters) or two
// different candidates are equally near.
int diagEditDistance(const char* a, int an, const char* b, int bn, int limit);
struct DiagNearName {
  const char* word;  // the word read
  int len;
  const char* best;  // the nearest candidate so far, or null
  int bestLen;
  int distance;      // best's distance; past the limit while there is none
  bool tie;          // another candidate is as near as best
};
DiagNearName diagNearStart(const char* word, int len);
void diagNearOffer(DiagNearName* n, const char* candidate, int len);
const char* diagNearPick(const DiagNearName& n);

// Functions (functions.cpp): whether a reason is of the functions' section, and the located
// error of a run that failed for one.
bool isFunctionReason(Reason why);
void reportFunctionReason(const DiagRun* r);
// The expanded index of the call that the IL "call" line at line makes (of the run again's IL
// text): the same ordinal among the calls of its function in the source; -1 when none.
int diagLocateCall(const char* line);

// Shows a token as `text`, cut to 40 bytes, in buf.
const char* diagShow(const char* p, int len, char* buf, int size);

// A token as messages show it, in a buffer of kShowSize bytes.
constexpr int kShowSize = 64;
using Show = char[kShowSize];
inline const char* show(const DiagToken& t, char* buf) { return diagShow(t.p, t.len, buf, kShowSize); }
inline const char* showTok(const char* p, char* buf) { return diagShow(p, tokenLength(p), buf, kShowSize); }
