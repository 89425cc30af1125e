// Conditional block lowering: ifPass, the fourth pass of the front end.
//
//   if ( c ) { S }      ->  if !( c ) goto $L<L>  S  $L<L>::
//   if ! ( c ) { S }    ->  if   ( c ) goto $L<L>  S  $L<L>::
//   if ( c ) { S } else { T }
//                       ->  if !( c ) goto $L<L>  S  goto $L<L+1> $L<L>::  T  $L<L+1>::
//   if ( c ) { S } else if ( d ) { T } ...
//                       ->  if !( c ) goto $L<L>  S  goto $L<L+1> $L<L>::  if ( d ) { T } ...
//                           $L<L+1>::          (the inner if is lowered when the scan meets it)
//
// The statement pass then sees only conditional jumps and labels. An "if" that is not followed
// by a block (the conditional jump "if ( c ) goto X") is left as it stands. "else" counts only
// right after an if block's "}" and before a block or an "if ( c ) {": anywhere else it stays
// the name it always was. The pass copies its
// input into the output and edits it there; each block takes one label number L = nextLabel, and
// blocks inside a block, met later in the text, take higher numbers.
#include <cstddef>
#include <cstring>

#include "front/front.h"
#include "text/text.h"

namespace {

char* next(char* p, int* len) { return const_cast<char*>(nextToken(p, len)); }
char* closing(char* p, const char* opener, const char* closer, int depth) {
  return const_cast<char*>(findClosing(p, opener, closer, depth));
}

// Opens n bytes at p of the text that ends at *end; false when it would pass limit.
bool widen(char** end, char* limit, char* p, int n) {
  if (limit - *end <= n) return false;
  shiftText(p, n, *end);
  *end += n;
  return true;
}

// The "}" of the if block starting at the "if" token's end p (condition and block), or null.
char* blockClose(char* p) {
  int len;
  char* condEnd = closing(p, "(", ")", 0);
  if (!condEnd) return nullptr;
  char* brace = next(condEnd + 1, &len);
  if (!tokenIs(brace, len, "{")) return nullptr;
  return closing(brace + 1, "{", "}", 1);
}

// The last "}" of the else part that starts after the if block's "}" at close: the else block,
// or the last block of an "else if" chain; null when no "else" with a block follows.
char* elseEnd(char* close) {
  char* last = nullptr;
  for (;;) {
    int len;
    char* e = next(close + 1, &len);
    if (!tokenIs(e, len, "else")) return last;
    char* t = next(e + len, &len);
    if (tokenIs(t, len, "{")) {
      char* c = closing(t + 1, "{", "}", 1);
      return c ? c : last;
    }
    if (!tokenIs(t, len, "if")) return last;
    char* c = blockClose(t + len);
    if (!c) return last;
    last = close = c;
  }
}

// The output as the pass edits it: where its text ends now, and where its buffer ends.
struct EditedText {
  char* end;
  char* limit;
};

// Ends the else part that follows the if block's "}" at close and ends at last with the label
// l + 1, and blanks the "else"; false when the text would outgrow the buffer.
bool lowerElse(EditedText* t, char* close, char* last, uint32_t l) {
  int len;
  char* e = next(close + 1, &len);
  char* after = next(e + len, &len);
  if (tokenIs(after, len, "{")) {
    if (!widen(&t->end, t->limit, last + 1, kLabelTextWidth - 1)) return false;
    writeLabelText(last, l + 1);
    *after = ' ';
  } else {
    if (!widen(&t->end, t->limit, last + 1, kLabelTextWidth)) return false;
    writeLabelText(last + 1, l + 1);
  }
  memset(e, ' ', 4);
  return true;
}

// Lowers the if block whose condition starts at the token f, whose "{" is at brace and whose
// "}" is at close, to a jump on the negated condition and the label l (with an else part, ending
// at last or null, a jump over it and the label l + 1). False when the text would outgrow the
// buffer.
bool lowerIfBlock(EditedText* t, char* f, char* brace, char* close, char* last, uint32_t l) {
  // The else part is edited first: it lies behind everything else this block changes.
  if (last && !lowerElse(t, close, last, l)) return false;
  int len;
  next(f, &len);
  if (tokenIs(f, len, "!")) {
    *f = ' ';  // the condition was negated already
  } else {
    if (!widen(&t->end, t->limit, f, 1)) return false;
    *f = '!';
    brace++;
    close++;
  }
  if (!widen(&t->end, t->limit, brace + 1, kGotoTextWidth - 1)) return false;
  writeGotoText(brace, l);
  close += kGotoTextWidth - 1;
  if (last) {
    if (!widen(&t->end, t->limit, close + 1, kGotoLabelTextWidth - 1)) return false;
    writeGotoLabelText(close, l + 1, l);
  } else {
    if (!widen(&t->end, t->limit, close + 1, kLabelTextWidth - 1)) return false;
    writeLabelText(close, l);
  }
  return true;
}

// The parts of an if: the ")" of its condition, the "{" after it and the block's "}" (both
// null for an if without a block, the conditional jump "if ( c ) goto X").
struct IfParts {
  const char* condEnd;
  const char* brace;
  const char* close;
};

// Finds the parts of the if whose "if" token ends at a; the reason the if pass refuses it (its
// condition's "(", after a "!", missing or never closed; its block without "}"), or kNone.
Reason findIfParts(const char* a, IfParts* parts) {
  int len;
  *parts = {findClosing(a, "(", ")", 0), nullptr, nullptr};
  if (!parts->condEnd) {
    const char* open = nextToken(a, &len);
    if (tokenIs(open, len, "!")) open = nextToken(open + len, &len);
    return tokenIs(open, len, "(") ? Reason::kIfCondNoClose : Reason::kIfNoParen;
  }
  const char* brace = nextToken(parts->condEnd + 1, &len);
  if (!tokenIs(brace, len, "{")) return Reason::kNone;
  parts->brace = brace;
  parts->close = findClosing(brace + 1, "{", "}", 1);
  return parts->close ? Reason::kNone : Reason::kIfNoClose;
}

}  // namespace

Reason ifFault(const char* keyword) {
  IfParts parts;
  return findIfParts(keyword + 2, &parts);
}

// Rewrites every if block into a negated conditional jump over its statements and a label after
// them, and an else part into a jump over it and one more label; nextLabel grows by one a block
// and one more for an else. Returns the output length; kErrForm for an "if" without
// a balanced condition or a block without its "}", kErrMargin when the text would outgrow the
// output; errPos right before the "if" and the reason beside it.
int ifPass(const char* in, char* out, char* outEnd, FrontEndState* st) {
  st->errPos = const_cast<char*>(in);
  size_t n = strlen(in);
  if (static_cast<ptrdiff_t>(n) >= outEnd - out) return st->reason = Reason::kIfMargin, kErrMargin;
  memcpy(out, in, n + 1);
  EditedText text = {out + n, outEnd};
  char* p = out;
  for (;;) {
    st->errPos = p;
    int len;
    char* tok = next(p, &len);
    if (len == 0) return static_cast<int>(text.end - out);
    if (!tokenIs(tok, len, "if")) {
      p = tok + len;
      continue;
    }
    char* a = tok + len;
    // The block is checked before the text changes, so errPos shows it as written.
    IfParts parts;
    st->reason = findIfParts(a, &parts);
    if (st->reason != Reason::kNone) return kErrForm;
    if (!parts.brace) {
      p = a;
      continue;
    }
    char* brace = const_cast<char*>(parts.brace);
    char* close = const_cast<char*>(parts.close);
    uint32_t l = static_cast<uint32_t>(st->nextLabel);
    char* last = elseEnd(close);
    char* f = next(a, &len);
    if (!lowerIfBlock(&text, f, brace, close, last, l)) return st->reason = Reason::kIfMargin, kErrMargin;
    st->nextLabel = static_cast<int32_t>(l + (last ? 2 : 1));
    p = f;
  }
}
