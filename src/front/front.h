// The front end: source text to op text by a chain of text-to-text passes. The chain, which
// runs the typing passes too, is frontEnd in driver/frontend.cpp.
//
//   macroPass      source -> A   one line of normalised tokens, macros expanded
//   forPass        A -> B        for loops become while loops, bodies get their braces
//   switchPass     B -> A        switches become a hidden value, conditional jumps and labels
//   whilePass      A -> B        while loops become an if block around a do loop
//   doPass         B -> A        do loops become a label, the body and a jump back
//   ifPass         A -> B        if blocks become a negated conditional jump and a label
//   statementPass  B -> A        statements become IL lines (grammar in front/il.h)
//   norik_ph0      A -> B        IL lines become typed op lines (typing/typing.h)
//   foldConstJumps B -> output   conditional jumps on known constants are settled
#pragma once

#include <cstdint>
#include <cstring>

#include "text/layout.h"
#include "text/operand.h"
#include "text/state.h"

// The texts the if and loop passes put in place of "{", "}", "break" and a loop's end, each as
// wide as its constant says; each writer puts its text at out (no NUL) and returns the end.
constexpr int kGotoTextWidth = 16;       // "goto $L<t> "
constexpr int kLabelTextWidth = 14;      // " $L<l>:: "
constexpr int kGotoLabelTextWidth = 30;  // " goto $L<t> $L<l>:: "

inline char* writeGotoText(char* out, uint32_t target) {
  memcpy(out, "goto ", 5);
  out = writeSourceLabel(out + 5, target);
  *out = ' ';
  return out + 1;
}

inline char* writeLabelText(char* out, uint32_t label) {
  *out = ' ';
  out = writeSourceLabel(out + 1, label);
  memcpy(out, ":: ", 3);
  return out + 3;
}

inline char* writeGotoLabelText(char* out, uint32_t target, uint32_t label) {
  *out = ' ';
  out = writeSourceLabel(writeGotoText(out + 1, target), label);
  memcpy(out, ":: ", 3);
  return out + 3;
}

// The label number frontEnd starts from: one above every "$L<hex> ::" label of the source.
int32_t scanLabels(const char* source);

// Tokenizer: pointer to the next token, its length in *len (0 at the end of the text).
const char* nextToken(const char* text, int* len);
// Exact comparison: "do" is not «done», "(" is not "((". Inline, since the structural passes
// test every token against their keywords; with a literal word it folds to a few compares.
inline bool tokenIs(const char* tok, int len, const char* word) {
  int i = 0;
  for (; word[i] != 0; i++)
    if (i == len || word[i] != tok[i]) return false;
  return i == len;
}
// Closing token of opener/closer nesting starting at depth, or nullptr.
const char* findClosing(const char* text, const char* opener, const char* closer, int depth);
// Moves the text from p (to its NUL) n bytes up (n > 0) or down (n < 0, deleting before p).
// A caller that knows where the NUL is passes it as end, which spares a strlen per edit.
void shiftText(char* p, int n, const char* end = nullptr);

// What macroPass tells, when set, so that the diagnostics can map its output back to the
// source: from the compile itself for the warnings, from a run again for a failure. Any of the
// four may be null.
//   segment  each source token written (len bytes; the opening quote of a quoted text written
//            as one literal, len 0), with the offset of its leading blank in the output:
//            everything up to the next call's offset came from that token or its expansion;
//   token    each token of the finished output, in order, where it lies in the output (its
//            bytes do not change after the call);
//   skipped  each stretch of source read without being written token by token: a macro's
//            definition from its name to the end of its body, a quoted text to past its quote;
//   done     the finished output, when the pass succeeds (the tokens told lie in it).
struct MacroHooks {
  void (*segment)(long outOffset, const char* sourceToken, int len);
  void (*token)(const char* outToken, int len);
  void (*skipped)(const char* from, const char* to);
  void (*done)(const char* out, int length);
};
extern const MacroHooks* macroHooks;

// What statementPass tells, when set, before each statement it compiles: where the statement
// starts in its input and where its IL lines will start in its output. The explorer's modes
// map IL lines back to the source with it; unset it costs one test a statement.
using StatementHook = void (*)(const char* in, const char* out);
inline StatementHook statementHook = nullptr;

// The chain's passes: (input text, output start, output end, state) -> length or code.
int macroPass(const char* in, char* out, char* outEnd, FrontEndState* st);
int forPass(const char* in, char* out, char* outEnd, FrontEndState* st);
int switchPass(const char* in, char* out, char* outEnd, FrontEndState* st);
int whilePass(const char* in, char* out, char* outEnd, FrontEndState* st);
int doPass(const char* in, char* out, char* outEnd, FrontEndState* st);
int ifPass(const char* in, char* out, char* outEnd, FrontEndState* st);
int statementPass(const char* in, char* out, char* outEnd, FrontEndState* st);

// Why the while and do passes refuse the loop whose keyword ("while" or "do") is at keyword,
// in a text as macroPass writes it, in the words of the located error: the first of its parts,
// in the order they come, that is missing ("(" right after "while" among them, the condition
// measured by its tokens); kLoopMalformed when they are all there.
Reason loopFault(const char* keyword);
// Why the switch pass refuses a text as macroPass writes it: the first fault it finds, with *at
// the token at fault, *first the earlier case or default that a repeated one repeats (else
// null) and *value a repeated case's value; kNone when it lowers the text.
Reason switchFault(const char* text, const char** at, const char** first, int32_t* value);
// The "switch" token of text (as macroPass writes it) whose hidden value the switch pass names
// name, or null.
const char* switchOfName(const char* text, const char* name);
// The ":" that ends the case or default label whose keyword is at keyword (in any text the
// tokenizer reads), or null when that word is no label: a name.
const char* caseLabelColon(const char* keyword);
// Why the if pass refuses the if whose "if" token is at keyword, in a text as the passes before
// it write it; kNone when it lowers it or leaves it as a conditional jump.
Reason ifFault(const char* keyword);

// Expression compiler (used by the statement pass and, to measure macro bodies, by macroPass).
void compileExpr(int minPrecedence, FrontEndState* st);
void compileOperand(FrontEndState* st);
bool parseIntLiteral(const char* text, int32_t* value);
bool parseDoubleLiteral(const char* text, double* value);
