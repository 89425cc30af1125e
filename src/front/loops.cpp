// Loop lowering: whilePass and doPass, the second and third passes of the front end.
//
//   whilePass   while ( c ) { S }       ->  if    ( c ) { do { S } $whil  ( c )  }
//               do { S } while ( c )    ->  do { S } $whil ( c )
//   doPass      do { S } $whil ( c )    ->   $L<N>::  S   if    ( c ) goto $L<N> $L<N+2>::
//               break (of this loop)    ->  goto $L<N+2>
//               $cont (of this loop)    ->  goto $L<N+1>, and " $L<N+1>::" before the "if" of
//                                           the end test, only in a loop that has one
//
// Both passes copy their input into the output and edit it there with shiftText, so the text
// keeps its single line of blank-separated tokens. "$whil" has the length of "while", so
// marking the end of a do loop moves nothing, and no later scan takes it for a while loop.
// One do loop takes the label numbers N, N+1 (its continue's, written only when used) and N+2,
// with N = nextLabel. "$cont" is what forPass makes of a continue of a while or do loop.
#include <cstddef>
#include <cstring>

#include "front/front.h"
#include "text/text.h"

namespace {

// The token routines work on const text; these passes edit their own output buffer.
char* next(char* p, int* len) { return const_cast<char*>(nextToken(p, len)); }
char* closing(char* p, const char* opener, const char* closer, int depth) {
  return const_cast<char*>(findClosing(p, opener, closer, depth));
}

// The text being edited: [start, end) with the NUL at end, room up to limit.
struct Text {
  char* start;
  char* end;
  char* limit;
};

// Copies in to out; false when it does not fit.
bool copyIn(const char* in, char* out, char* outEnd, Text* t) {
  size_t n = strlen(in);
  if (static_cast<ptrdiff_t>(n) >= outEnd - out) return false;
  memcpy(out, in, n + 1);
  *t = {out, out + n, outEnd};
  return true;
}

// Opens n bytes at p (n may be negative: deletes before p); false when the text would not fit.
bool shift(Text* t, char* p, int n) {
  if (n > 0 && t->limit - t->end <= n) return false;
  shiftText(p, n, t->end);
  t->end += n;
  return true;
}

// Writes text of exactly n bytes at p, keeping the byte after it (no NUL is left behind).
void put(char* p, const char* text, int n) { memcpy(p, text, n); }

uint32_t label(int32_t base, int add) { return static_cast<uint32_t>(base) + static_cast<uint32_t>(add); }

// True when the condition after a loop's "while" (or "$whil") at p is written "(" or "! (".
// Anything else would let the loop take the next parentheses of the program for its condition.
bool conditionOpens(const char* p) {
  int len;
  const char* tok = nextToken(p, &len);
  if (tokenIs(tok, len, "!")) tok = nextToken(tok + len, &len);
  return tokenIs(tok, len, "(");
}

// Why the do loop whose "while" after the block ends at p was refused: that while's "("
// missing or never closed; kLoopMalformed when both are there.
Reason doWhileFault(const char* p) {
  int len;
  const char* open = nextToken(p, &len);
  if (!tokenIs(open, len, "(")) return Reason::kDoWhileNoParen;
  return findClosing(open, "(", ")", 0) ? Reason::kLoopMalformed : Reason::kDoCondNoClose;
}

// Why the do loop whose block's "}" is at close was refused, after its block: the while
// missing (written word: "while", or "$whil" once the while pass has marked it), or
// doWhileFault's.
Reason doEndFault(const char* close, const char* word) {
  int len;
  const char* w = nextToken(close + 1, &len);
  if (!tokenIs(w, len, word)) return Reason::kDoNoWhile;
  return doWhileFault(w + len);
}

// Why the do loop whose "do" ends at p was refused: the first of its parts, in the order they
// come, that is missing ("{", its "}", then doEndFault's).
Reason doFault(const char* p) {
  int len;
  const char* brace = nextToken(p, &len);
  if (!tokenIs(brace, len, "{")) return Reason::kDoNoBlock;
  const char* close = findClosing(brace, "{", "}", 0);
  return close ? doEndFault(close, "while") : Reason::kDoNoClose;
}

// The parts of a while loop: its condition's ")", the "{" after it, the block's "}", and the
// bytes from the end of "while" to the "{".
struct WhileParts {
  const char* close;
  const char* brace;
  const char* end;
  int condLen;
};

// Finds the parts of the while loop whose "while" ends at condStart, in the order they come;
// the reason for the first one missing, or kNone.
Reason findWhileParts(const char* condStart, WhileParts* w) {
  int len;
  if (!conditionOpens(condStart)) return Reason::kWhileNoParen;
  w->close = findClosing(condStart, "(", ")", 0);
  if (!w->close) return Reason::kWhileCondNoClose;
  w->brace = nextToken(w->close + 1, &len);
  if (!tokenIs(w->brace, len, "{")) return Reason::kWhileNoBlock;
  w->condLen = static_cast<int>(w->brace - condStart);
  if (w->condLen >= kCondBufferSize) return Reason::kWhileCondTooLong;
  w->end = findClosing(w->brace, "{", "}", 0);
  return w->end ? Reason::kNone : Reason::kWhileNoClose;
}

// Why the while loop whose "while" ends at condStart is refused, or kNone: a condition written
// "! ( c )" lowers, but a loop that lacks another part is refused for lacking its "(", the
// form the words show.
Reason whileFault(const char* condStart, WhileParts* w) {
  Reason why = findWhileParts(condStart, w);
  if (why == Reason::kNone) return why;
  int len;
  const char* open = nextToken(condStart, &len);
  return tokenIs(open, len, "(") ? why : Reason::kWhileNoParen;
}

// Marks the "while" that ends the do loop whose "do" ends at p as "$whil"; false for a loop
// without its block or its "while (" after it.
bool markDoWhile(char* p) {
  int len;
  char* close = closing(p, "{", "}", 0);
  if (!close) return false;
  char* w = next(close + 1, &len);
  if (!tokenIs(w, len, "while") || !conditionOpens(w + len)) return false;
  put(w, "$whil", 5);
  return true;
}

// Rewrites the while loop whose "while" token is at tok into an if block around a do loop;
// kErrForm for a malformed loop (with nothing changed), kErrMargin when the text would outgrow
// its buffer, each with *why set; 0 when done.
int lowerWhile(Text* t, char* tok, char* cond, Reason* why) {
  // Everything is checked before the text changes, so errPos shows the loop as written.
  int len;
  char* condStart = tok + 5;
  WhileParts parts;
  *why = whileFault(condStart, &parts);
  if (*why != Reason::kNone) return kErrForm;
  char* brace = const_cast<char*>(parts.brace);
  char* end = const_cast<char*>(parts.end);
  int condLen = parts.condLen;
  memcpy(cond, condStart, condLen);
  put(tok, "if   ", 5);
  *why = Reason::kLoopMargin;
  if (!shift(t, brace, 5)) return kErrMargin;
  put(brace, "{ do ", 5);
  end += 5;
  // " while " cond " } ": the while is marked "$whil" when the scan meets the new "do".
  int width = condLen + 10;
  if (!shift(t, end + 1, width)) return kErrMargin;
  put(end + 1, " while ", 7);
  put(end + 8, cond, condLen);
  // An "else" after the loop stays the name it always was, not the else of this if.
  char* after = next(end + 1 + width, &len);
  put(end + 8 + condLen, tokenIs(after, len, "else") ? " };" : " } ", 3);
  *why = Reason::kNone;
  return 0;
}

// Puts "goto $L<target>" in place of the len bytes at b; false when the text would outgrow its
// buffer.
bool jumpFor(Text* t, char* b, int len, uint32_t target) {
  if (!shift(t, b + len, kGotoTextWidth - len)) return false;
  writeGotoText(b, target);
  return true;
}

// Finds the "}" that closes the body of the do loop labelled n, from q on, and turns every
// "break" of the body's own (not a nested loop's) into "goto $L<n+2>" and every "$cont" into
// "goto $L<n+1>" (*continued set); the "}" is blanked. Returns the "}" with *code 0, or with
// kErrForm for a body with an unclosed inner loop; null with *code set: kErrForm for a body
// without its "}", kErrMargin when the text would outgrow its buffer.
char* lowerBody(Text* t, char* q, int32_t n, int* code, bool* continued) {
  int depth = 1;
  int nest = 0;
  char* close = nullptr;
  *code = kErrForm;
  while (!close) {
    int len;
    char* b = next(q, &len);
    if (len == 0) return nullptr;
    q = b + len;
    if (tokenIs(b, len, "{")) {
      depth++;
    } else if (tokenIs(b, len, "}")) {
      if (--depth == 0) close = b;
    } else if (tokenIs(b, len, "do")) {
      nest++;
    } else if (tokenIs(b, len, "$whil")) {
      nest--;
    } else if (nest == 0 && (tokenIs(b, len, "break") || tokenIs(b, len, "$cont"))) {
      bool isBreak = len == 5 && b[0] == 'b';
      *continued = *continued || !isBreak;
      if (!jumpFor(t, b, len, label(n, isBreak ? 2 : 1))) return *code = kErrMargin, nullptr;
      q = b + kGotoTextWidth;
    }
  }
  *close = ' ';
  *code = nest > 0 ? kErrForm : 0;
  return close;
}

// Rewrites the do loop whose "do" token is at tok into its label n, its body and the jump
// back on its condition; kErrForm for a malformed loop, kErrMargin when the text would outgrow
// its buffer, each with *why set; 0 when done.
int lowerDo(Text* t, char* tok, int32_t n, Reason* why) {
  int len;
  char* brace = next(tok + 2, &len);
  if (!tokenIs(brace, len, "{")) return *why = Reason::kDoNoBlock, kErrForm;
  // "do" through "{" give way to the loop's label.
  int removed = static_cast<int>(brace + 1 - tok);
  *why = Reason::kLoopMargin;
  if (!shift(t, brace + 1, kLabelTextWidth - removed)) return kErrMargin;
  writeLabelText(tok, label(n, 0));
  int code;
  bool continued = false;
  char* close = lowerBody(t, tok + kLabelTextWidth, n, &code, &continued);
  if (code == kErrMargin) return code;
  if (code < 0) return *why = close ? doEndFault(close, "$whil") : Reason::kDoNoClose, code;
  // A continue jumps to the end test: its label takes the place of the blanked "}".
  if (continued) {
    if (!shift(t, close + 1, kLabelTextWidth - 1)) return kErrMargin;
    writeLabelText(close, label(n, 1));
    close += kLabelTextWidth - 2;
  }
  char* w = next(close + 1, &len);
  if (!tokenIs(w, len, "$whil") || !conditionOpens(w + len)) return *why = doEndFault(close, "$whil"), kErrForm;
  put(w, "if   ", 5);
  char* condEnd = closing(w, "(", ")", 0);
  if (!condEnd) return *why = doWhileFault(w + len), kErrForm;
  if (!shift(t, condEnd + 1, kGotoLabelTextWidth)) return kErrMargin;
  writeGotoLabelText(condEnd + 1, label(n, 0), label(n, 2));
  *why = Reason::kNone;
  return 0;
}

}  // namespace

Reason loopFault(const char* keyword) {
  int len;
  nextToken(keyword, &len);
  if (tokenIs(keyword, len, "do")) return doFault(keyword + len);
  // The words ask for "(" right after "while": a loop written "while ! ( c )" is refused for
  // that, even when it lowers.
  const char* condStart = keyword + len;
  const char* open = nextToken(condStart, &len);
  if (!tokenIs(open, len, "(")) return Reason::kWhileNoParen;
  WhileParts parts;
  Reason why = findWhileParts(condStart, &parts);
  if (why == Reason::kWhileCondTooLong) {
    // The words measure the condition by its tokens, each after one blank, as the while pass
    // writes it once more: a macro body copied with more blanks is measured without them.
    int bytes = 1;
    for (const char* p = nextToken(condStart, &len); p <= parts.close; p = nextToken(p + len, &len)) bytes += len + 1;
    if (bytes >= kCondBufferSize) return why;
    parts.end = findClosing(parts.brace, "{", "}", 0);
    why = parts.end ? Reason::kNone : Reason::kWhileNoClose;
  }
  return why == Reason::kNone ? Reason::kLoopMalformed : why;
}

// Rewrites every while loop into an if block around a do loop and marks the "while" that ends
// each do loop as "$whil". Returns the output length; kErrForm for a malformed loop and
// kErrMargin when the text would outgrow the output, errPos right before the loop's keyword
// and the reason beside it.
int whilePass(const char* in, char* out, char* outEnd, FrontEndState* st) {
  Text t;
  st->errPos = const_cast<char*>(in);
  if (!copyIn(in, out, outEnd, &t)) return st->reason = Reason::kLoopMargin, kErrMargin;
  char cond[kCondBufferSize];
  char* p = t.start;
  for (;;) {
    st->errPos = p;
    int len;
    char* tok = next(p, &len);
    if (len == 0) return static_cast<int>(t.end - t.start);
    if (tokenIs(tok, len, "do")) {
      p = tok + len;
      if (!markDoWhile(p)) return st->reason = doFault(p), kErrForm;
    } else if (tokenIs(tok, len, "while")) {
      int r = lowerWhile(&t, tok, cond, &st->reason);
      if (r < 0) return r;
      p = tok + len;
    } else {
      p = tok + len;
    }
  }
}

// Rewrites every do loop (marked by whilePass) into its label, its body and a jump back, and
// every "break" of the loop's own body into a jump to its exit label; nextLabel grows by 3 a
// loop. Returns the output length; kErrForm for a malformed loop and kErrMargin when the text
// would outgrow the output, errPos right before the "do" and the reason beside it.
int doPass(const char* in, char* out, char* outEnd, FrontEndState* st) {
  Text t;
  st->errPos = const_cast<char*>(in);
  if (!copyIn(in, out, outEnd, &t)) return st->reason = Reason::kLoopMargin, kErrMargin;
  char* p = t.start;
  for (;;) {
    st->errPos = p;
    int len;
    char* tok = next(p, &len);
    if (len == 0) return static_cast<int>(t.end - t.start);
    if (!tokenIs(tok, len, "do")) {
      p = tok + len;
      continue;
    }
    int r = lowerDo(&t, tok, st->nextLabel, &st->reason);
    if (r < 0) return r;
    st->nextLabel = static_cast<int32_t>(label(st->nextLabel, 3));
    p = tok;
  }
}
