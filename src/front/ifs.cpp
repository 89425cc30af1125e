// Conditional block lowering: ifPass, the fourth pass of the front end.
//
//   if ( c ) { S }      ->  if !( c ) goto $L<L>  S  $L<L>::
//   if ! ( c ) { S }    ->  if   ( c ) goto $L<L>  S  $L<L>::
//
// The statement pass then sees only conditional jumps and labels. An "if" that is not followed
// by a block (the conditional jump "if ( c ) goto X") is left as it stands. The pass copies its
// input into the output and edits it there; each block takes one label number L = nextLabel, and
// blocks inside a block, met later in the text, take higher numbers.
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "front/front.h"
#include "text/text.h"

namespace {

constexpr int kJumpWidth = 16;   // "goto $L%08x " in place of "{"
constexpr int kLabelWidth = 14;  // " $L%08x:: " in place of "}"

char* next(char* p, int* len) { return const_cast<char*>(nextToken(p, len)); }
char* closing(char* p, const char* opener, const char* closer, int depth) {
  return const_cast<char*>(findClosing(p, opener, closer, depth));
}

// Opens n bytes at p of the text that ends at *end; false when it would pass limit.
bool widen(char** end, char* limit, char* p, int n) {
  if (limit - *end <= n) return false;
  shiftText(p, n);
  *end += n;
  return true;
}

}  // namespace

// Rewrites every if block into a negated conditional jump over its statements and a label after
// them; nextLabel grows by one a block. Returns the output length; kErrForm for an "if" without
// a balanced condition or a block without its "}", kErrMargin when the text would outgrow the
// output; errPos right before the "if".
int ifPass(const char* in, char* out, char* outEnd, FrontEndState* st) {
  st->errPos = const_cast<char*>(in);
  size_t n = strlen(in);
  if (static_cast<ptrdiff_t>(n) >= outEnd - out) return kErrMargin;
  memcpy(out, in, n + 1);
  char* end = out + n;
  char text[kJumpWidth + 1];
  char* p = out;
  for (;;) {
    st->errPos = p;
    int len;
    char* tok = next(p, &len);
    if (len == 0) return static_cast<int>(end - out);
    if (!tokenIs(tok, len, "if")) {
      p = tok + len;
      continue;
    }
    char* a = tok + len;
    char* condEnd = closing(a, "(", ")", 0);
    if (!condEnd) return kErrForm;
    char* brace = next(condEnd + 1, &len);
    if (!tokenIs(brace, len, "{")) {
      p = a;
      continue;
    }
    // The block is checked before the text changes, so errPos shows it as written.
    char* close = closing(brace + 1, "{", "}", 1);
    if (!close) return kErrForm;
    char* f = next(a, &len);
    if (tokenIs(f, len, "!")) {
      *f = ' ';  // the condition was negated already
    } else {
      if (!widen(&end, outEnd, f, 1)) return kErrMargin;
      *f = '!';
      brace++;
      close++;
    }
    uint32_t l = static_cast<uint32_t>(st->nextLabel);
    if (!widen(&end, outEnd, brace + 1, kJumpWidth - 1)) return kErrMargin;
    snprintf(text, sizeof text, "goto $L%08x ", l);
    memcpy(brace, text, kJumpWidth);
    close += kJumpWidth - 1;
    if (!widen(&end, outEnd, close + 1, kLabelWidth - 1)) return kErrMargin;
    snprintf(text, sizeof text, " $L%08x:: ", l);
    memcpy(close, text, kLabelWidth);
    st->nextLabel = static_cast<int32_t>(l + 1);
    p = f;
  }
}
