// What the diagnostics share: the program, its token lists with source positions (kept from
// the compile, or from the front end's passes run again), and the printing of one located
// message.
#pragma once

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
enum DiagPass { kPassMacro, kPassWhile, kPassDo, kPassIf, kPassStatement, kPassTyping, kPassFold, kPassCount };

struct DiagRun {
  char* text[kPassCount];  // output of each pass that ran
  int failedPass;          // first pass that failed, kPassCount when none did
  int code;                // its code
  const char* errPos;      // its error position, in one of text[] or the source
  Reason reason;           // the reason it gave
  bool unavailable;        // the buffers could not be had: nothing ran
};

struct DiagProgram {
  const char* path;
  const char* source;
  int length;                // bytes of source
  FrontEndState* fe;
  BackEndState* be;
  bool warnings;             // warnings are wanted
  bool cut;                  // the file is longer than the source
  bool sourceWarned;         // the warnings of the source tokens are out
  int runnable;              // passes that may be run again: those that did not end fatally
  bool quiet;                // messages go to sink instead of standard error
  FILE* sink;
  int printed;
};

extern DiagProgram diagProgram;

// The tokens of the source as written (comments skipped), with their own offsets.
DiagTokens sourceTokens();
// The tokens of macroPass's output with the source offsets they come from; empty when the
// macro pass cannot run. The run's text[kPassMacro] is their text.
DiagTokens expandedTokens();
// Forgets the previous program's runs and token lists, and sets macroHooks so that the
// compile's macro pass keeps its token lists when warnings are wanted.
void diagResetRun();
// After a front end that succeeded: the compile's token lists become those of sourceTokens
// and expandedTokens, when they are whole; else these tokenize and run the macro pass again.
void diagUseCompileMap();
// Runs the passes up to and including pass last (or until one fails); the texts stay until
// the next call. A pass that ended with a fatal message in the real run must not be run again.
const DiagRun* runPasses(int last);

// The label numbers the run again has taken so far (the do pass takes 3 a loop).
int runLabelsTaken();
// Source offset of a position inside the macro pass's output text, or -1.
int sourceOffsetOfExpanded(const char* p);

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
// Bytes that the tokens [from, to] take in a pass's text, each after a blank.
int diagTextBytes(const DiagTokens& list, int from, int to);
// Line number of a source offset.
int diagLineOf(int offset);

// Source offset of the expanded token at index i (0 for none).
int diagExpOffset(int i);
// Whether the "do" or "while" at index k starts a loop (a "while" after a do block ends one).
bool diagIsLoopStart(const DiagTokens& e, int k);

// Types (types.cpp), from inference over the IL of the passes run again: whether they are
// known, the name table's entries, IL operand classes, the expanded index that stands for an
// IL line's operator and operands (the ordinal-th of equally good places), the built-in that
// the first call line at or after p calls, and the located error of a type error's IL line.
void diagResetTypes();
bool diagTypesReady();
int diagNameCount();
const char* diagName(int i);
int diagNameType(int i);
bool diagIsNamed(const char* tok);
bool diagIsRegister(const char* tok);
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

// Shows a token as `text`, cut to 40 bytes, in buf.
const char* diagShow(const char* p, int len, char* buf, int size);

// A token as messages show it, in a buffer of kShowSize bytes.
constexpr int kShowSize = 64;
using Show = char[kShowSize];
inline const char* show(const DiagToken& t, char* buf) { return diagShow(t.p, t.len, buf, kShowSize); }
inline const char* showTok(const char* p, char* buf) { return diagShow(p, tokenLength(p), buf, kShowSize); }

// Operand forms as the messages read them, over the operand module. The type and back-end
// messages tell a constant by its tag alone: the prefix but its closing '#' ("##s20").
inline bool diagHasConstantTag(const char* tok, const char* prefix) { return strncmp(tok, prefix, kConstPrefixLength - 1) == 0; }
// True when tok is the letter and a decimal digit: the start of a cell "g032", an argument or
// register slot "i240", a label "L000000007".
inline bool diagIsLetterAndDigit(const char* tok, char letter) {
  return tok[0] == letter && readDigits(tok + 1, {10, false, false, 1}).digits == 1;
}
