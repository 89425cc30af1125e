// Token normalisation and macro expansion: macroPass, the first pass of the front end.
//
// The source is written again as one line of tokens, each preceded by exactly one blank:
// comments, line breaks and runs of blanks disappear.
//
//   NAME :== body        (no output; later NAME tokens expand)
//   NAME                 ->  ( body )     when the body has more than one token
//   NAME                 ->   body        (with a blank on either side) for a one-token body
//   prints ( "a\n" )      ->  prints ( ##str#610A$ )   the quoted text as one literal of its bytes
//   printf ( "%s\n" , "b" )  ->  printf ( ##str#25730A$ , ##str#62$ )   a format, and every quoted
//                                                  text up to the ")" that closes its call
//
// A body is measured by compiling it with the expression compiler: it ends where the
// expression ends (often at ";", which stays in the text). Names and bodies stay in the source,
// which the pass never changes. An expansion is walked again, so macros inside a body expand;
// a macro met again inside its own expansion would expand for ever and ends the pass instead.
#include <cstring>

#include "front/front.h"
#include "text/operand.h"
#include "text/text.h"

namespace {

constexpr int kMeasureRoom = 3;  // bytes after the output's NUL that measuring a body needs

struct Macro {
  const char* name;  // in the source
  int nameLen;
  const char* body;  // in the source, first token to last token
  int bodyLen;
};

struct MacroTable {
  Macro entries[kMaxMacros];  // in definition order; the first of equal names wins
  int count;
};

// An expansion that the walk is still inside: a nested expansion of the same macro is endless.
struct Expansion {
  int macro;  // index in the table
  char* end;  // first byte after the inserted text
};

// What macroHooks are told, when set (front.h).
void tellSegment(long outOffset, const char* sourceToken, int len) {
  if (macroHooks && macroHooks->segment) macroHooks->segment(outOffset, sourceToken, len);
}
void tellToken(const char* outToken, int len) {
  if (macroHooks && macroHooks->token) macroHooks->token(outToken, len);
}
void tellSkipped(const char* from, const char* to) {
  if (macroHooks && macroHooks->skipped) macroHooks->skipped(from, to);
}
// The output's length, once the hooks have it.
int tellDone(const char* out, const char* end) {
  int length = static_cast<int>(end - out);
  if (macroHooks && macroHooks->done) macroHooks->done(out, length);
  return length;
}

int findMacro(const MacroTable& table, const char* tok, int len) {
  for (int i = 0; i < table.count; i++) {
    const Macro& m = table.entries[i];
    if (m.nameLen == len && memcmp(m.name, tok, len) == 0) return i;
  }
  return -1;
}

// Runs the expression compiler over the body at st->src, with the lines it writes going to the
// free part of the output after the NUL at end; leaves st->src where the expression stopped.
// The compiler bounds its own writes by outEnd, and where it stops reading does not depend on
// its room, so three bytes ("\n", NUL, the lines' NUL) are all a body needs.
bool measureBody(char* end, char* outEnd, FrontEndState* st) {
  if (outEnd - end < kMeasureRoom) return false;
  end[1] = '\n';  // the compiled lines look back to a line start
  end[2] = 0;
  st->out = end + 2;
  st->outEnd = outEnd;
  st->operandCount = 0;
  st->nesting = 0;
  st->tempCounter = 0;
  st->pendingCount = 0;
  st->scratchCursor = st->scratch;
  st->statementPos = st->src;  // a refusal is this body's
  compileExpr(0, st);
  st->pendingCount = 0;  // the lines are thrown away, so the updates need not be written
  return true;
}

// End of the last token of the body that starts before stop: blanks and any comment between
// the body and the token that ended it stay out (a line comment would swallow the line).
const char* bodyEnd(const char* body, const char* stop) {
  const char* end = body;
  int len;
  for (const char* p = nextToken(body, &len); len > 0 && p < stop; p = nextToken(p + len, &len)) {
    end = p + len;
  }
  return end;
}

// The byte a C escape stands for ("n" "t" "\\" "\""), or -1 for any other.
int escapeByte(char c) {
  switch (c) {
    case 'n': return '\n';
    case 't': return '\t';
    case '\\': return '\\';
    case '"': return '"';
    default: return -1;
  }
}

// Writes the quoted text at q (its opening quote) as the literal " ##str#" hex-bytes "$" at w,
// the escapes resolved; *stop gets the position after the closing quote. Returns the end of
// what was written (a NUL there), or null with *code set: kErrForm for a text without its
// closing quote (*stop at the NUL) or with another escape (*stop at its "\\"), kErrMargin
// when it does not fit before outEnd.
char* writeQuotedText(const char* q, char* w, char* outEnd, const char** stop, int* code) {
  constexpr int kFrame = sizeof " ##str#$";  // its NUL included
  const char* p = q + 1;
  if (outEnd - w < kFrame) return *code = kErrMargin, nullptr;
  *w = ' ';
  memcpy(w + 1, kStringConstPrefix, kConstPrefixLength);
  char* o = w + 1 + kConstPrefixLength;
  for (; *p != '"'; p++) {
    int b = static_cast<unsigned char>(*p);
    if (b == 0) return *stop = p, *code = kErrForm, nullptr;
    if (b == '\\') {
      b = escapeByte(*++p);
      if (b < 0) return *stop = p - 1, *code = kErrForm, nullptr;
    }
    if (outEnd - o < 2 + 2) return *code = kErrMargin, nullptr;
    o = writeHex(o, static_cast<uint32_t>(b), 2, kUpperHexDigits);
  }
  *o++ = '$';
  *o = 0;
  *stop = p + 1;
  return o;
}

// Puts the body of mac in place of the token of length tl at k, as "( body )" when it has more
// than one token and " body " otherwise, moving the text up to *end along. Returns the width of
// the inserted text, or -1 when it would reach outEnd (nothing is changed then).
int insertBody(const Macro& mac, char* k, int tl, char** end, char* outEnd) {
  int firstLen;
  nextToken(mac.body, &firstLen);
  bool group = mac.bodyLen > firstLen;
  int width = mac.bodyLen + (group ? 4 : 2);
  int grow = width - tl;
  if (grow > 0 && outEnd - *end <= grow) return -1;
  shiftText(k + tl, grow, *end);
  *end += grow;
  if (group) {
    memcpy(k, "( ", 2);
    memcpy(k + 2, mac.body, mac.bodyLen);
    memcpy(k + 2 + mac.bodyLen, " )", 2);
  } else {
    k[0] = ' ';
    memcpy(k + 1, mac.body, mac.bodyLen);
    k[1 + mac.bodyLen] = ' ';
  }
  return width;
}

// The expansion walk over the text from w to the output's NUL at *end: each macro name is
// replaced in place by its body, and the walk goes on inside the body, so that macros there
// expand too. *end follows the text; *last becomes the end of the last token that stays, where
// the next source token is written. Returns 0; kErrForm for a macro met again inside its own
// expansion, kErrMargin when the text would reach outEnd.
int expandWritten(char* w, char** end, char* outEnd, const MacroTable& table, char** last) {
  Expansion inside[kMaxMacros];  // the open expansions, outermost first, each of another macro
  int depth = 0;
  *last = w;
  char* q = w;
  for (;;) {
    int tl;
    char* k = const_cast<char*>(nextToken(q, &tl));
    if (tl == 0) return 0;
    while (depth > 0 && inside[depth - 1].end <= k) depth--;
    int m = findMacro(table, k, tl);
    if (m < 0) {
      tellToken(k, tl);
      q = k + tl;
      *last = q;
      continue;
    }
    for (int i = 0; i < depth; i++) {
      if (inside[i].macro == m) return kErrForm;
    }
    int width = insertBody(table.entries[m], k, tl, end, outEnd);
    if (width < 0) return kErrMargin;
    for (int i = 0; i < depth; i++) inside[i].end += width - tl;
    inside[depth++] = {m, k + width};
    q = k;
  }
}

// The two source tokens written last: a quoted text right after "prints (" is one literal.
struct RecentTokens {
  const char* tok[2];
  int len[2];
};

constexpr RecentTokens kNoRecentTokens = {{"", ""}, {0, 0}};

// True when the two tokens written last are "prints" and "(", or "printf" and "(".
bool followsPrintsOpen(const RecentTokens& r) {
  return (tokenIs(r.tok[0], r.len[0], "prints") || tokenIs(r.tok[0], r.len[0], "printf")) && tokenIs(r.tok[1], r.len[1], "(");
}

// Whether a quoted text after the tokens written last is one literal: after "prints (" or
// "printf (", and anywhere inside a printf call whose format it made so (*formatDepth, which
// the format's text sets to 1).
bool takesQuotedText(const RecentTokens& r, int* formatDepth) {
  if (*formatDepth > 0) return true;
  if (!followsPrintsOpen(r)) return false;
  if (tokenIs(r.tok[0], r.len[0], "printf")) *formatDepth = 1;
  return true;
}

// The parentheses open in a printf call whose format was written as a literal, as the token
// (len bytes) written changes them: 0 once the call is closed, and outside every such call.
int formatCallDepth(int depth, const char* t, int len) {
  if (depth == 0) return 0;
  return depth + tokenIs(t, len, "(") - tokenIs(t, len, ")");
}

// Takes the token t (len bytes) as the one written last.
void remember(RecentTokens* r, const char* t, int len) {
  r->tok[0] = r->tok[1];
  r->len[0] = r->len[1];
  r->tok[1] = t;
  r->len[1] = len;
}

// Writes the quoted text at t as one literal at *w, which macroHooks learn came from t;
// *w and *end move to the literal's end and *p past the closing quote. Returns 0, or
// writeQuotedText's code with *fault at the unknown escape's "\\", or at t for a text
// without its closing quote.
int copyQuotedText(const char* t, char* out, char** w, char** end, char* outEnd, const char** p,
                   const char** fault) {
  int code = 0;
  const char* stop = t;
  tellSegment(*w - out, t, 0);
  char* e = writeQuotedText(t, *w, outEnd, &stop, &code);
  if (!e) {
    *fault = *stop == '\\' ? stop : t;
    return code;
  }
  tellSkipped(t, stop);
  tellToken(*w + 1, static_cast<int>(e - (*w + 1)));
  *w = *end = e;
  *p = stop;
  return 0;
}

// Adds the definition of the macro name (nameLen bytes) whose ":==" is the token at after to
// table, its body measured in the free output after end; *stop gets the end of the body.
// Returns 0; kErrForm for a 257th macro, kErrMargin when the output has no room to measure.
int defineMacro(MacroTable* table, const char* name, int nameLen, const char* after, char* end,
                char* outEnd, FrontEndState* st, const char** stop) {
  if (table->count == kMaxMacros) return kErrForm;
  const char* body = nextToken(after + 3, nullptr);
  st->src = const_cast<char*>(body);
  if (!measureBody(end, outEnd, st)) return kErrMargin;
  *stop = st->src;
  tellSkipped(name, *stop);
  table->entries[table->count++] = {name, nameLen, body, static_cast<int>(bodyEnd(body, *stop) - body)};
  return 0;
}

// Writes the source token t (len bytes, which fit) at w as " t" and its NUL, and tells
// macroHooks; returns the end of what was written.
char* writeToken(char* out, char* w, const char* t, int len) {
  tellSegment(w - out, t, len);
  w[0] = ' ';
  memcpy(w + 1, t, len);
  w[len + 1] = 0;
  return w + len + 1;
}

// The code of a refusal, with the state's reason set: form for kErrForm, kMacroMargin for a
// text past its buffer.
int refuse(FrontEndState* st, int code, Reason form) {
  st->reason = code == kErrForm ? form : Reason::kMacroMargin;
  return code;
}

}  // namespace

const MacroHooks* macroHooks = nullptr;

// Writes the source as one line of blank-led tokens with every macro defined before it
// expanded. Returns the output length; kErrForm for a 257th macro, an endless expansion or a
// malformed quoted text, kErrMargin when the output would outgrow its buffer; errPos right
// before the source token (at the quote or the escape of a quoted text) and the reason beside
// it.
int macroPass(const char* in, char* out, char* outEnd, FrontEndState* st) {
  MacroTable table;
  table.count = 0;
  st->errPos = const_cast<char*>(in);
  if (outEnd - out < 1) return refuse(st, kErrMargin, Reason::kNone);
  *out = 0;
  char* end = out;  // the NUL of the output
  char* w = out;    // where the next token is written
  const char* p = in;
  int len;
  const char* t = nextToken(p, &len);  // the token at p; each step looks one token ahead
  RecentTokens recent = kNoRecentTokens;
  int formatDepth = 0;  // formatCallDepth's
  for (;;) {
    st->errPos = const_cast<char*>(p);
    if (len == 0) return tellDone(out, end);
    if (*t == '"' && takesQuotedText(recent, &formatDepth)) {
      const char* fault = t;
      int err = copyQuotedText(t, out, &w, &end, outEnd, &p, &fault);
      if (err < 0) {
        st->errPos = const_cast<char*>(fault);  // the opening quote, or the unknown escape
        return refuse(st, err, *fault == '\\' ? Reason::kMacroEscape : Reason::kMacroQuotedText);
      }
      recent = kNoRecentTokens;
      t = nextToken(p, &len);
      continue;
    }
    int nextLen;
    const char* after = nextToken(t + len, &nextLen);
    if (tokenIs(after, nextLen, ":==")) {
      int err = defineMacro(&table, t, len, after, end, outEnd, st, &p);
      if (err < 0) return refuse(st, err, Reason::kMacroTooMany);
      t = nextToken(p, &len);
      continue;
    }

    if (outEnd - w <= len + 1) return refuse(st, kErrMargin, Reason::kNone);
    remember(&recent, t, len);
    formatDepth = formatCallDepth(formatDepth, t, len);
    end = writeToken(out, w, t, len);
    p = t + len;
    t = after;
    len = nextLen;
    if (table.count == 0) {
      tellToken(w + 1, static_cast<int>(end - (w + 1)));
      w = end;  // nothing to expand: the walk would end right after the token
      continue;
    }

    int err = expandWritten(w, &end, outEnd, table, &w);
    if (err < 0) return refuse(st, err, Reason::kMacroEndless);
  }
}
