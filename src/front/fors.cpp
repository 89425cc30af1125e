// forPass, the front end's pass after macroPass: for loops, continue, and bodies without braces.
//
//   for ( I ; C ; S ) { B }   ->   I' ; while ( C ) { B [ $L<k>:: ] S' }
//   for ( I ; ; S ) { B }     ->   I' ; while ( 1 ) { B [ $L<k>:: ] S' }
//   continue (of that for)    ->   goto $L<k>
//   continue (of a while/do)  ->   $cont                 (doPass makes it a jump to the end test)
//   if ( c ) X                ->   if ( c ) { X }        and so for while ( c ), for ( ... ),
//   do X while ( c )          ->   do { X } while ( c )  and an else after an if's block or X
//
// I' and S' are the init and the step with each top-level "," made a ";", and the label $L<k>
// (k = nextLabel) is written only for a loop that has a continue. X is one statement: a block,
// an if (with its else), a loop, a switch, break, continue, goto L, a label and the statement it
// labels, an asm line, ";", or an expression statement, which ends where the expression
// compiler stops, with the ";" after any of the last six kept inside the braces. "if ( c ) goto
// L" stays the conditional jump it is. Everything else is copied byte for byte, so a program
// without these forms leaves the pass as it came. "continue" is this keyword where it stands
// as a statement (after a token that ends one or opens a block, before one that cannot
// continue an expression); anywhere else it is the name it always was, as is "for" when no
// "(" follows it.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "front/front.h"
#include "front/il.h"
#include "front/operators.h"
#include "text/text.h"

namespace {

// What an open block is, for the "continue" inside it and for what may follow its "}".
enum class Kind : uint8_t { kBlock, kIf, kLoop, kDo, kFor };

struct Frame {
  const char* end;      // where a body without braces ends in the input (its "}" is ours); null for "{"
  const char* step;     // a for loop's step: from here to stepEnd (its ")")
  const char* stepEnd;
  uint32_t label;       // a for loop's continue label, once a continue has taken it
  int loop;             // index of the innermost loop frame at or below this one, -1 for none
  Kind kind;
  bool continued;       // a continue has taken the label
};

// What the next "{" opens: a block of kind, with a for loop's step.
struct Pending {
  Kind kind;
  const char* step;
  const char* stepEnd;
};

// The output as the pass writes it: text from start to w, the open blocks' frames from the
// buffer's end down, frames[0] the outermost.
struct Out {
  const char* in;
  const char* unclosed;  // the first "{" of the input that no "}" closes, or null
  char* start;
  char* w;
  Frame* frames;  // one past the outermost frame; frame i is frames[-1 - i]
  int count;
  FrontEndState* st;
};

Frame& frameAt(Out* o, int i) { return o->frames[-1 - i]; }
char* textLimit(Out* o) { return reinterpret_cast<char*>(o->frames - o->count); }

// Appends n bytes; false when they would reach the frames.
bool put(Out* o, const char* text, size_t n) {
  if (static_cast<size_t>(textLimit(o) - o->w) <= n + 1) return false;
  memcpy(o->w, text, n);
  o->w += n;
  *o->w = 0;
  return true;
}
bool putWord(Out* o, const char* word) { return put(o, word, strlen(word)); }

// Copies the input from `from` to `to`, each top-level "," made a ";" when split is set.
bool copy(Out* o, const char* from, const char* to, bool split) {
  char* at = o->w;
  if (!put(o, from, static_cast<size_t>(to - from))) return false;
  if (!split) return true;
  int depth = 0;
  int len;
  for (const char* p = nextToken(at, &len); len > 0 && p < o->w; p = nextToken(p + len, &len)) {
    if (tokenIs(p, len, "(")) depth++;
    else if (tokenIs(p, len, ")")) depth--;
    else if (depth == 0 && tokenIs(p, len, ",")) *const_cast<char*>(p) = ';';
  }
  return true;
}

bool push(Out* o, Kind kind, const char* end) {
  if (textLimit(o) - o->w < static_cast<ptrdiff_t>(sizeof(Frame)) + kLineMargin) return false;
  int below = o->count > 0 ? frameAt(o, o->count - 1).loop : -1;
  bool loop = kind == Kind::kLoop || kind == Kind::kDo || kind == Kind::kFor;
  frameAt(o, o->count) = {end, nullptr, nullptr, 0, loop ? o->count : below, kind, false};
  o->count++;
  return true;
}

// The ")" of the condition after the keyword that ends at p, written "(" c ")" or "!" "(" c
// ")"; null when there is none.
const char* conditionClose(const char* p) {
  int len;
  const char* open = nextToken(p, &len);
  if (tokenIs(open, len, "!")) open = nextToken(open + len, &len);
  if (!tokenIs(open, len, "(")) return nullptr;
  return findClosing(open, "(", ")", 0);
}

// True when the "if" at tok starts a conditional jump, "if ( c ) goto L".
bool isConditionalGoto(const char* tok, int len) {
  const char* close = conditionClose(tok + len);
  if (!close) return false;
  int gotoLen;
  const char* g = nextToken(close + 1, &gotoLen);
  return tokenIs(g, gotoLen, "goto");
}

// The parts of a for loop's head: its "(" and ")" and the two ";" between them.
struct ForHead {
  const char* open;
  const char* close;
  const char* first;
  const char* second;
};

// Finds the head of the for whose "for" ends at p (p followed by "("); the reason it is
// malformed, or kNone.
Reason findForHead(const char* p, ForHead* h) {
  int len;
  h->open = nextToken(p, &len);
  h->close = findClosing(h->open, "(", ")", 0);
  if (!h->close) return Reason::kForNoParenClose;
  h->first = h->second = nullptr;
  int depth = 0;
  for (const char* q = nextToken(h->open + 1, &len); q < h->close; q = nextToken(q + len, &len)) {
    if (tokenIs(q, len, "(")) depth++;
    else if (tokenIs(q, len, ")")) depth--;
    if (depth != 0 || !tokenIs(q, len, ";")) continue;
    if (h->second) return Reason::kForSemicolons;
    (h->first ? h->second : h->first) = q;
  }
  return h->second ? Reason::kNone : Reason::kForSemicolons;
}

// True when "for" at tok is the loop's keyword: a "(" follows it.
bool forStarts(const char* tok, int len) {
  int nextLen;
  const char* n = nextToken(tok + len, &nextLen);
  return tokenIs(tok, len, "for") && tokenIs(n, nextLen, "(");
}

// True for a token after which a "continue" starts a statement: none, a token that ends an
// operand or a statement, opens a block or ends a label (a case label's ":" too); not an
// operator ("x = continue"), "(" or ",".
bool endsStatement(const char* prev, int len) {
  if (len == 0) return true;
  if (tokenIs(prev, len, "goto")) return false;  // "goto continue" jumps to a label of that name
  if (tokenIs(prev, len, "::") || tokenIs(prev, len, ":")) return true;
  if (isOperatorChar(*prev)) return false;
  return !isPunctChar(*prev) || tokenIs(prev, len, ";") || tokenIs(prev, len, "{") || tokenIs(prev, len, "}") ||
         tokenIs(prev, len, ")") || tokenIs(prev, len, "]");
}

// True when the "continue" at tok, after the token prev, is the keyword: it starts a statement
// and what follows cannot continue it as an operand ("continue = 1", "continue ++").
bool continueStatement(const char* prev, int prevLen, const char* tok, int len) {
  if (!tokenIs(tok, len, "continue") || !endsStatement(prev, prevLen)) return false;
  int nextLen;
  const char* n = nextToken(tok + len, &nextLen);
  if (nextLen == 0 || tokenIs(n, nextLen, ";") || tokenIs(n, nextLen, "}") || tokenIs(n, nextLen, "{")) return true;
  return !isOperatorChar(*n) && !isPunctChar(*n);
}

const char* statementEnd(const char* p, FrontEndState* st, int depth, const char** at, Reason* why);

// The end of an optional ";" after end.
const char* withSemicolon(const char* end) {
  int len;
  const char* n = nextToken(end, &len);
  return tokenIs(n, len, ";") ? n + len : end;
}

// The end of the expression statement at tok, where the expression compiler stops reading it;
// tok itself when it reads nothing. Its lines go to the scratch room after the output's text.
const char* passInput = "";  // the pass's whole input, where the arrays are declared

const char* expressionEnd(const char* tok, FrontEndState* st) {
  char* room = st->out;
  st->src = const_cast<char*>(tok);
  st->out = room + 1;
  room[0] = '\n';  // the compiled lines look back to a line start
  room[1] = 0;
  st->operandCount = 0;
  st->nesting = 0;
  st->tempCounter = 0;
  st->pendingCount = 0;
  st->scratchCursor = st->scratch;
  st->statementPos = st->src;
  beginBodyScan(passInput);
  compileExpr(0, st);
  endBodyScan();
  const char* end = st->src;
  st->out = room;
  st->pendingCount = 0;
  st->statementPos = nullptr;
  st->reason = Reason::kNone;
  // A refused expression may stop inside a token; the end is the token before it.
  int len;
  const char* last = tok;
  for (const char* q = nextToken(tok, &len); len > 0 && q + len <= end; q = nextToken(q + len, &len)) last = q + len;
  return last;
}

// The end of the body after a loop's or if's head that ends at p; null with *at and *why for
// none (the keyword at kw given as the place).
const char* bodyEnd(const char* p, const char* kw, FrontEndState* st, int depth, const char** at, Reason* why) {
  int len;
  const char* tok = nextToken(p, &len);
  if (len == 0 || tokenIs(tok, len, "}") || tokenIs(tok, len, "else")) {
    nextToken(kw, &len);
    return *at = kw, *why = tokenIs(kw, len, "while") ? Reason::kWhileNoBlock : Reason::kBodyMissing, nullptr;
  }
  return statementEnd(tok, st, depth + 1, at, why);
}

// The end of an if statement whose "if" is at tok, its else part included.
const char* ifEnd(const char* tok, FrontEndState* st, int depth, const char** at, Reason* why) {
  const char* close = conditionClose(tok + 2);
  if (!close) return *at = tok, *why = ifFault(tok), nullptr;
  int len;
  const char* g = nextToken(close + 1, &len);
  if (tokenIs(g, len, "goto")) {
    const char* target = nextToken(g + len, &len);
    return withSemicolon(target + len);
  }
  const char* end = bodyEnd(close + 1, tok, st, depth, at, why);
  if (!end) return nullptr;
  const char* e = nextToken(end, &len);
  if (!tokenIs(e, len, "else")) return end;
  return bodyEnd(e + len, e, st, depth, at, why);
}

// The end of a do loop whose "do" is at tok: its body, then "while ( c )" and an optional ";".
const char* doEnd(const char* tok, FrontEndState* st, int depth, const char** at, Reason* why) {
  const char* end = bodyEnd(tok + 2, tok, st, depth, at, why);
  if (!end) return nullptr;
  int len;
  const char* w = nextToken(end, &len);
  if (!tokenIs(w, len, "while")) return *at = tok, *why = Reason::kDoNoWhile, nullptr;
  const char* close = conditionClose(w + len);
  if (!close) {
    const char* open = nextToken(w + len, &len);
    if (tokenIs(open, len, "!")) open = nextToken(open + len, &len);
    return *at = tok, *why = tokenIs(open, len, "(") ? Reason::kDoCondNoClose : Reason::kDoWhileNoParen, nullptr;
  }
  return withSemicolon(close + 1);
}

// The end of a statement that starts with a keyword at tok (len bytes), or p itself when tok
// starts none of them.
const char* keywordEnd(const char* tok, int len, FrontEndState* st, int depth, const char** at, Reason* why) {
  if (tokenIs(tok, len, "if")) return ifEnd(tok, st, depth, at, why);
  if (tokenIs(tok, len, "do")) return doEnd(tok, st, depth, at, why);
  bool isWhile = tokenIs(tok, len, "while");
  if (isWhile || tokenIs(tok, len, "switch")) {
    const char* close = conditionClose(tok + len);
    if (close) return bodyEnd(close + 1, tok, st, depth, at, why);
    // A switch without its "(" is a name; a while without it is refused as the while pass does.
    if (isWhile) return *at = tok, *why = loopFault(tok), nullptr;
    return tok;
  }
  if (forStarts(tok, len)) {
    ForHead h;
    *why = findForHead(tok + len, &h);
    if (*why != Reason::kNone) return *at = tok, nullptr;
    return bodyEnd(h.close + 1, tok, st, depth, at, why);
  }
  return tok;
}

// The end of the one statement at tok; null with *at and *why when it is malformed or missing.
// Bodies without braces nest at most kMaxBodyNesting deep.
const char* statementEnd(const char* tok, FrontEndState* st, int depth, const char** at, Reason* why) {
  int len, nextLen;
  nextToken(tok, &len);
  if (depth > kMaxBodyNesting) return *at = tok, *why = Reason::kBodyNestedTooDeeply, nullptr;
  if (tokenIs(tok, len, "{")) {
    const char* close = findClosing(tok, "{", "}", 0);
    return close ? close + 1 : (*at = tok, *why = Reason::kBlockNoClose, nullptr);
  }
  if (tokenIs(tok, len, ";")) return tok + len;
  const char* end = keywordEnd(tok, len, st, depth, at, why);
  if (end != tok) return end;
  const char* n = nextToken(tok + len, &nextLen);
  if (tokenIs(n, nextLen, "::")) return bodyEnd(n + nextLen, tok, st, depth, at, why);
  if (tokenIs(tok, len, "break") || tokenIs(tok, len, "continue")) return withSemicolon(tok + len);
  if (tokenIs(tok, len, "return") && programHasFunctions()) {
    if (tokenIs(n, nextLen, ";") || tokenIs(n, nextLen, "}")) return withSemicolon(tok + len);
    end = expressionEnd(n, st);
    return end == n ? (*at = tok, *why = Reason::kBodyMissing, nullptr) : withSemicolon(end);
  }
  if (tokenIs(tok, len, "goto")) return withSemicolon(n + nextLen);
  if (tokenIs(tok, len, "asm") && *n == '"') {
    const char* quote = strchr(n + 1, '"');
    if (quote) return withSemicolon(quote + 1);
  }
  end = expressionEnd(tok, st);
  if (end == tok) return *at = tok, *why = Reason::kBodyMissing, nullptr;
  return withSemicolon(end);
}

// The pass's walk: the input read up to p, the token before it, and the word after a do
// block's "}" that is that loop's "while" and no loop of its own.
struct Walk {
  const char* p;
  const char* prev;
  int prevLen;
  bool doWhile;
  bool rest;  // a malformed head or a block never closed met: the rest is copied as it is
};

// The first "{" of the text that no "}" after it closes, or null: a scan from the end, each
// "{" and "}" a token of its own.
const char* firstUnclosed(const char* text) {
  const char* first = nullptr;
  int closes = 0;
  for (const char* p = text + strlen(text); p > text;) {
    char c = *--p;
    if (c == '}') closes++;
    else if (c == '{' && closes == 0) first = p;
    else if (c == '{') closes--;
  }
  return first;
}

// True when the "{" at brace has its "}": every one before the first unclosed has.
bool closes(const Out* o, const char* brace) {
  return !o->unclosed || brace < o->unclosed || (brace != o->unclosed && findClosing(brace, "{", "}", 0));
}

// Records the refusal of the token at at, with errPos right before it.
bool fail(Out* o, const char* at, Reason why) {
  o->st->errPos = const_cast<char*>(at > o->in ? at - 1 : at);
  o->st->reason = why;
  return false;
}

// Gives the expression compiler, which measures an expression statement, the room after the
// text for its lines; false when there is too little.
bool measureRoom(Out* o) {
  if (textLimit(o) - o->w < kLineMargin) return false;
  o->st->out = o->w + 1;
  o->st->outEnd = textLimit(o);
  return true;
}

// Writes " {" and opens a frame for the body without braces (of the keyword at kw) that ends
// at end.
bool openBody(Out* o, const char* kw, Kind kind, const char* end) {
  if (!putWord(o, " {") || !push(o, kind, end)) return fail(o, kw, Reason::kForMargin);
  return true;
}

// Measures the body after a head that ends at p (of the keyword at kw): a "{" opens a frame of
// kind when the walk meets it (*pending), anything else is braced here. False with the reason
// recorded when the body is missing or malformed.
bool openAfterHead(Out* o, const char* p, const char* kw, Kind kind, Pending* pending) {
  int len;
  const char* tok = nextToken(p, &len);
  if (tokenIs(tok, len, "{")) {
    pending->kind = kind;
    return true;
  }
  const char* at = kw;
  Reason why = Reason::kNone;
  if (!measureRoom(o)) return fail(o, kw, Reason::kForMargin);
  const char* end = bodyEnd(p, kw, o->st, 0, &at, &why);
  if (!end) return fail(o, at, why);
  return openBody(o, kw, kind, end);
}

// Writes the for loop whose "for" is at tok, up to its body, in its while form.
bool writeFor(Out* o, Walk* k, const char* tok, Pending* pending) {
  ForHead h;
  Reason why = findForHead(tok + 3, &h);
  if (why != Reason::kNone) return fail(o, tok, why);
  int len;
  const char* brace = nextToken(h.close + 1, &len);
  bool braced = tokenIs(brace, len, "{");
  if (braced && !closes(o, brace)) return fail(o, tok, Reason::kForNoClose);
  bool empty = nextToken(h.first + 1, &len) == h.second;
  bool fits = copy(o, k->p, tok, false) && copy(o, h.open + 1, h.first, true) && putWord(o, " ; while (") &&
              (empty ? putWord(o, " 1") : copy(o, h.first + 1, h.second, false)) && putWord(o, " )");
  if (!fits) return fail(o, tok, Reason::kForMargin);
  k->p = h.close + 1;
  *pending = {Kind::kBlock, h.second + 1, h.close};
  if (!openAfterHead(o, k->p, tok, Kind::kFor, pending)) return false;
  if (braced) return true;
  *pending = {Kind::kBlock, nullptr, nullptr};
  frameAt(o, o->count - 1).step = h.second + 1;
  frameAt(o, o->count - 1).stepEnd = h.close;
  return true;
}

// The continue at tok, of the innermost loop: a jump to a for loop's label, "$cont" for a while
// or do loop, a refusal outside every loop.
bool writeContinue(Out* o, Walk* k, const char* tok) {
  int loop = o->count > 0 ? frameAt(o, o->count - 1).loop : -1;
  if (loop < 0) return fail(o, tok, Reason::kContinueOutsideLoop);
  Frame& f = frameAt(o, loop);
  bool fits = copy(o, k->p, tok, false);
  if (f.kind == Kind::kFor) {
    if (!f.continued) f.label = static_cast<uint32_t>(o->st->nextLabel++), f.continued = true;
    char text[kGotoTextWidth];
    fits = fits && put(o, text, static_cast<size_t>(writeGotoText(text, f.label) - text - 1));
  } else {
    fits = fits && putWord(o, "$cont");
  }
  k->p = tok + 8;
  return fits || fail(o, tok, Reason::kForMargin);
}

// Closes the innermost frame: a for loop's label and step, then "}" (the block's own, at
// close, or ours); what follows an if's block, an "else" that is no block, is braced too.
bool closeFrame(Out* o, Walk* k, const char* close, Pending* pending) {
  Frame f = frameAt(o, o->count - 1);
  o->count--;
  char text[kLabelTextWidth];
  bool fits = !close || copy(o, k->p, close, false);
  if (f.kind == Kind::kFor && f.continued) fits = fits && put(o, text, static_cast<size_t>(writeLabelText(text, f.label) - text - 1));
  if (f.kind == Kind::kFor) fits = fits && copy(o, f.step, f.stepEnd, true);
  // After a for loop's step the "}" needs a blank before it.
  fits = fits && (close && f.kind != Kind::kFor ? copy(o, close, close + 1, false) : putWord(o, " }"));
  if (!fits) return fail(o, close ? close : k->p, Reason::kForMargin);
  if (close) k->p = close + 1;
  k->doWhile = f.kind == Kind::kDo;
  if (f.kind != Kind::kIf) return true;
  int len;
  const char* e = nextToken(k->p, &len);
  if (!tokenIs(e, len, "else")) return true;
  const char* t = nextToken(e + len, &len);
  if (tokenIs(t, len, "{")) return true;
  if (tokenIs(t, len, "if") && !isConditionalGoto(t, len)) return true;
  fits = copy(o, k->p, e + 4, false);
  k->p = e + 4;
  return (fits || fail(o, e, Reason::kForMargin)) && openAfterHead(o, k->p, e, Kind::kBlock, pending);
}

// Closes every body without braces that ends where the walk is.
bool closeEnded(Out* o, Walk* k, Pending* pending) {
  while (o->count > 0 && frameAt(o, o->count - 1).end == k->p)
    if (!closeFrame(o, k, nullptr, pending)) return false;
  return true;
}

// Copies the token at tok as it is.
bool pass(Out* o, Walk* k, const char* tok, int len) {
  if (!copy(o, k->p, tok + len, false)) return fail(o, tok, Reason::kForMargin);
  k->p = tok + len;
  return true;
}

// A loop's or if's keyword at tok (while, do, if; for is writeFor's): its body braced, or the
// kind of the "{" that opens it. Returns false with the reason recorded.
bool writeHead(Out* o, Walk* k, const char* tok, int len, Pending* pending) {
  if (tokenIs(tok, len, "do")) {
    if (!pass(o, k, tok, len)) return false;
    // A do without a body, or whose body "while ( c )" does not follow, is the while pass's to
    // refuse, at its "do" as it stands.
    const char* at = tok;
    Reason why = Reason::kNone;
    int nextLen;
    const char* body = nextToken(k->p, &nextLen);
    if (!measureRoom(o)) return fail(o, tok, Reason::kForMargin);
    k->rest = nextLen == 0 || (!tokenIs(body, nextLen, "{") && !doEnd(tok, o->st, 0, &at, &why));
    if (k->rest) return true;
    return openAfterHead(o, k->p, tok, Kind::kDo, pending);
  }
  const char* close = conditionClose(tok + len);
  bool isIf = tokenIs(tok, len, "if");
  // A head without its condition is the while or if pass's to refuse, and the rest of the text
  // is left as it is, so that no later body is measured first; "if ( c ) goto L" stays.
  k->rest = !close;
  if (!close || (isIf && isConditionalGoto(tok, len))) return pass(o, k, tok, len);
  if (!copy(o, k->p, close + 1, false)) return fail(o, tok, Reason::kForMargin);
  k->p = close + 1;
  return openAfterHead(o, k->p, tok, isIf ? Kind::kIf : Kind::kLoop, pending);
}

// One token of the walk at tok: what it starts or ends written, or copied as it is.
bool writeToken(Out* o, Walk* k, const char* tok, int len, Pending* pending) {
  bool doWhile = k->doWhile;
  k->doWhile = false;
  if (tokenIs(tok, len, "{")) {
    Pending opens = *pending;
    *pending = {Kind::kBlock, nullptr, nullptr};
    // A block never closed is the later passes' to refuse, at the construct they see first.
    k->rest = !closes(o, tok);
    if (k->rest) return true;
    if (!push(o, opens.kind, nullptr)) return fail(o, tok, Reason::kForMargin);
    frameAt(o, o->count - 1).step = opens.step;
    frameAt(o, o->count - 1).stepEnd = opens.stepEnd;
    return pass(o, k, tok, len);
  }
  if (tokenIs(tok, len, "}") && o->count > 0) return closeFrame(o, k, tok, pending);
  if (forStarts(tok, len)) return writeFor(o, k, tok, pending);
  if (continueStatement(k->prev, k->prevLen, tok, len)) return writeContinue(o, k, tok);
  if ((tokenIs(tok, len, "while") && !doWhile) || tokenIs(tok, len, "if") || tokenIs(tok, len, "do"))
    return writeHead(o, k, tok, len, pending);
  return pass(o, k, tok, len);
}

// Sets the walk's token before to the last input token between from and the walk's place.
void notePrevious(Walk* k, const char* from) {
  int len;
  for (const char* q = nextToken(from, &len); len > 0 && q < k->p; q = nextToken(q + len, &len)) k->prev = q, k->prevLen = len;
}

}  // namespace

// Lowers every for loop into a while loop, every continue of a for loop into a jump to its
// step (of a while or do loop into "$cont"), and puts braces around every body written without
// them. Returns the output length; kErrForm for a malformed for, a missing body or a continue
// outside every loop, kErrMargin when the text would outgrow the output; errPos right before
// the token at fault and the reason beside it.
int forPass(const char* in, char* out, char* outEnd, FrontEndState* st) {
  st->errPos = const_cast<char*>(in);
  st->statementPos = nullptr;
  passInput = in;
  if (scanFunctions(in, st) < 0) return kErrForm;
  uintptr_t top = reinterpret_cast<uintptr_t>(outEnd) & ~static_cast<uintptr_t>(alignof(Frame) - 1);
  Out o = {in, firstUnclosed(in), out, out, reinterpret_cast<Frame*>(top), 0, st};
  if (reinterpret_cast<char*>(o.frames) - out < kLineMargin) return st->reason = Reason::kForMargin, kErrMargin;
  Walk k = {in, nullptr, 0, false, false};
  Pending pending = {Kind::kBlock, nullptr, nullptr};
  for (;;) {
    if (!closeEnded(&o, &k, &pending)) break;
    int len;
    const char* tok = nextToken(k.p, &len);
    if (len == 0 || k.rest) {
      if (!copy(&o, k.p, k.p + strlen(k.p), false)) return st->reason = Reason::kForMargin, kErrMargin;
      st->errPos = out;
      return static_cast<int>(o.w - out);
    }
    st->errPos = const_cast<char*>(k.p);
    const char* before = k.p;
    if (!writeToken(&o, &k, tok, len, &pending)) break;
    notePrevious(&k, before);
  }
  *o.w = 0;
  return st->reason == Reason::kForMargin ? kErrMargin : kErrForm;
}
