// Switch lowering: switchPass, the pass of the front end between the macro pass and the while
// pass.
//
//   switch ( e ) { case K1 : S1 case K2 : S2 default : S3 }
//     ->  $S<n> = ( e ) ; if ( $S<n> == 0x<K1> ) goto $L<a> if ( $S<n> == 0x<K2> ) goto $L<a+1>
//         goto $L<a+2> $L<a>:: S1 $L<a+1>:: S2 $L<a+2>:: S3 $L<a+3>::
//   break (of this switch, not of a loop inside it)  ->  goto $L<a+3>
//
// The value is computed once, into the hidden variable $S<n> ("$S" and 8 hex digits, numbered
// above every such name of the input, so none is the program's own). Each case's constant is
// folded here and written in hex; the cases are tested in the order they are written, and the
// last jump goes to the default, or past the switch when it has none. A switch takes the label
// numbers from nextLabel on: one a case, one for its default, one for its end. A case belongs to
// the innermost switch around it, whatever blocks stand between, as in C.
//
// The output is the input with those edits: a text without a switch is copied as it is.
// Everything is checked before anything is written, so a refusal leaves errPos in the input.
// "switch" is the statement when "(" follows it (a name before "(" that no built-in has), or
// when it stands before the "{ case" or "{ default" of a switch whose "(" is missing; "case" and
// "default" are the keywords inside a switch, and outside every switch only where they are
// followed by the ":" of a case label. Anywhere else the three stay the names they are.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "front/front.h"
#include "text/text.h"

namespace {

constexpr int kLabelScan = 64;    // tokens a case label's value may take before its ":"
constexpr int kFoldDepth = 200;   // nesting of a case's value that the folding follows
constexpr int kNameWidth = 10;    // "$S" and 8 hex digits
constexpr int kCaseTestWidth = 56;  // " if ( $S<n> == 0x<8> ) goto $L<8>"

// The words that end a case label's value without its ":".
bool endsLabelScan(const char* tok, int len) {
  static const char* const kStops[] = {";", "{", "}", "::", ":==", "case", "default", "switch", "if", "while",
                                       "do", "goto", "break", "asm", "else", nullptr};
  for (const char* const* w = kStops; *w; w++)
    if (tokenIs(tok, len, *w)) return true;
  return false;
}

// ---- folding a case's value ----

struct Fold {
  const char* p;    // the next token
  const char* end;  // the label's ":"
  int depth;
  bool ok;
};

// The next token of the value, or a null token at its end.
const char* peek(const Fold* f, int* len) {
  const char* tok = nextToken(f->p, len);
  if (tok >= f->end) *len = 0;
  return tok;
}

// The binding level of a binary operator the folding takes (as the language binds them), or 0.
int binaryLevel(const char* tok, int len) {
  static const struct {
    const char* op;
    int level;
  } kLevels[] = {{"|", 5}, {"^", 6}, {"&", 7}, {"<<", 10}, {">>", 10}, {"+", 11}, {"-", 11},
                 {"*", 12}, {"/", 12}, {"%", 12}};
  for (const auto& row : kLevels)
    if (tokenIs(tok, len, row.op)) return row.level;
  return 0;
}

// a op b with the run time's 32-bit wrap; a division or remainder by 0, or of -2147483648 by
// -1, is no constant: the run time stops on both.
uint32_t applyBinary(Fold* f, char op, uint32_t a, uint32_t b) {
  int32_t sa = static_cast<int32_t>(a), sb = static_cast<int32_t>(b);
  switch (op) {
    case '|': return a | b;
    case '^': return a ^ b;
    case '&': return a & b;
    case '<': return a << (b & 31);
    case '>': return static_cast<uint32_t>(sa >> (b & 31));
    case '+': return a + b;
    case '-': return a - b;
    case '*': return a * b;
    default: break;
  }
  if (b == 0 || (sb == -1 && a == 0x80000000u)) return f->ok = false, 0;
  return static_cast<uint32_t>(op == '/' ? sa / sb : sa % sb);
}

uint32_t foldValue(Fold* f, int minLevel);

// An operand of the value: an int literal, a parenthesised value, or a prefix operator and its
// operand. Anything else clears f->ok.
uint32_t foldOperand(Fold* f) {
  int len;
  const char* tok = peek(f, &len);
  if (len == 0 || ++f->depth > kFoldDepth) return f->ok = false, 0;
  f->p = tok + len;
  uint32_t v = 0;
  if (tokenIs(tok, len, "(")) {
    v = foldValue(f, 0);
    const char* close = peek(f, &len);
    if (tokenIs(close, len, ")")) f->p = close + len;
    else f->ok = false;
  } else if (tokenIs(tok, len, "-")) {
    v = 0u - foldOperand(f);
  } else if (tokenIs(tok, len, "~") || tokenIs(tok, len, "!")) {
    v = ~foldOperand(f);
  } else if (tokenIs(tok, len, "+")) {
    v = foldOperand(f);
  } else {
    int32_t literal = 0;
    f->ok = f->ok && tok[0] >= '0' && tok[0] <= '9' && parseIntLiteral(tok, &literal);
    v = static_cast<uint32_t>(literal);
  }
  f->depth--;
  return v;
}

// The value of the binary operators from minLevel up, left to right as the language groups them.
uint32_t foldValue(Fold* f, int minLevel) {
  uint32_t v = foldOperand(f);
  for (;;) {
    int len;
    const char* tok = peek(f, &len);
    int level = len > 0 ? binaryLevel(tok, len) : 0;
    if (level == 0 || level < minLevel || !f->ok) return v;
    f->p = tok + len;
    uint32_t right = foldValue(f, level + 1);
    v = applyBinary(f, tok[0], v, right);
  }
}

// The folded value of the tokens from p up to the ":" at colon; false when they are no int
// constant the language folds.
bool foldCase(const char* p, const char* colon, int32_t* value) {
  Fold f = {p, colon, 0, true};
  uint32_t v = foldValue(&f, 0);
  int len;
  peek(&f, &len);
  *value = static_cast<int32_t>(v);
  return f.ok && len == 0;
}

// ---- the walk over the text ----

enum class Block : char { kPlain, kDoBody, kWhileBody, kSwitchBody };

struct Frame {
  Block kind;
  uint32_t firstCase;     // label of the switch's first case; its i-th case has firstCase + i
  uint32_t defaultLabel;
  uint32_t endLabel;
  int casesMet;
};

// A case or default of the switch being checked, where it stands and its value.
struct Label {
  const char* at;
  int32_t value;
  bool isDefault;
};

// What the walk knows: where it copies to (no buffer: it only checks), the open blocks, the
// labels of the switch just met, and the first fault.
struct Walk {
  const char* copied;  // the input is written out up to here
  char* out;
  char* outEnd;
  Frame* frames;
  int depth;
  int capacity;
  Label* labels;
  int labelCount;
  int labelCapacity;
  const char* loopBrace;  // the "{" of the body of the loop just met
  Block loopKind;
  bool afterDo;           // the last token closed a do body: a "while" now ends that loop
  uint32_t nextLabel;
  uint32_t nextName;
  Reason why;
  const char* at;
  const char* first;      // the earlier case or default that the fault repeats
  int32_t value;
};

// Records the fault; false, for the caller to return.
bool fail(Walk* w, Reason why, const char* at, const char* first = nullptr) {
  w->why = why;
  w->at = at;
  w->first = first;
  return false;
}

// Writes the input from w->copied up to p, then text; false when the output is full.
bool emit(Walk* w, const char* p, const char* text, int n) {
  if (!w->out) return true;
  size_t before = static_cast<size_t>(p - w->copied);
  if (static_cast<size_t>(w->outEnd - w->out) <= before + static_cast<size_t>(n)) return fail(w, Reason::kSwitchMargin, p);
  memcpy(w->out, w->copied, before);
  memcpy(w->out + before, text, n);
  w->out += before + n;
  *w->out = 0;
  w->copied = p;
  return true;
}

// Writes the input up to tok and text in place of the input from tok to resume.
bool replace(Walk* w, const char* tok, const char* resume, const char* text) {
  if (!emit(w, tok, text, static_cast<int>(strlen(text)))) return false;
  w->copied = resume;
  return true;
}

// The ":" that ends the label whose "case" or "default" ends at p, or null when none comes
// before the words that end a statement.
const char* labelColon(const char* p, bool isDefault) {
  int len;
  const char* tok = nextToken(p, &len);
  if (isDefault) return tokenIs(tok, len, ":") ? tok : nullptr;
  for (int i = 0; i < kLabelScan && len > 0; i++, tok = nextToken(tok + len, &len)) {
    if (tokenIs(tok, len, ":")) return tok;
    if (endsLabelScan(tok, len)) return nullptr;
  }
  return nullptr;
}

// The parts of a switch: its value's ")", the "{" after it and the block's "}".
struct SwitchParts {
  const char* close;
  const char* brace;
  const char* end;
};

// Whether the tokens after a "switch" that no "(" follows (from p) are those of a switch
// without its parentheses: a few tokens, then "{" and a case or default label with its ":".
bool missesParen(const char* p) {
  int len;
  const char* tok = nextToken(p, &len);
  for (int i = 0; i < 8 && len > 0; i++, tok = nextToken(tok + len, &len)) {
    if (tokenIs(tok, len, "{")) {
      const char* after = nextToken(tok + len, &len);
      bool isDefault = tokenIs(after, len, "default");
      return (isDefault || tokenIs(after, len, "case")) && labelColon(after + len, isDefault);
    }
    if (tokenIs(tok, len, ";") || tokenIs(tok, len, "}") || tokenIs(tok, len, "(")) return false;
  }
  return false;
}

// Finds the parts of the switch whose "(" is at open (the "switch" at tok); false with the
// fault for the first one missing. A brace inside the parentheses is a ")" missing.
bool findParts(Walk* w, const char* tok, const char* open, SwitchParts* s) {
  int len;
  s->close = findClosing(open, "(", ")", 0);
  for (const char* q = nextToken(open + 1, &len); s->close && q < s->close; q = nextToken(q + len, &len))
    if (tokenIs(q, len, "{") || tokenIs(q, len, "}")) s->close = nullptr;
  if (!s->close) return fail(w, Reason::kSwitchValueNoClose, tok);
  s->brace = nextToken(s->close + 1, &len);
  if (!tokenIs(s->brace, len, "{")) return fail(w, Reason::kSwitchNoBlock, tok);
  s->end = findClosing(s->brace, "{", "}", 0);
  return s->end ? true : fail(w, Reason::kSwitchNoClose, tok);
}

// Adds a case or default to the labels of the switch being checked; false for a value met
// before, or a second default, with the fault naming both.
bool addLabel(Walk* w, const Label& label) {
  for (int i = 0; i < w->labelCount; i++) {
    const Label& seen = w->labels[i];
    if (seen.isDefault != label.isDefault || (!label.isDefault && seen.value != label.value)) continue;
    w->value = label.value;
    return fail(w, label.isDefault ? Reason::kDefaultTwice : Reason::kCaseTwice, label.at, seen.at);
  }
  if (w->labelCount == w->labelCapacity) {
    int capacity = w->labelCapacity ? w->labelCapacity * 2 : 64;
    Label* grown = static_cast<Label*>(realloc(w->labels, sizeof(Label) * static_cast<size_t>(capacity)));
    if (!grown) return fail(w, Reason::kSwitchMargin, label.at);
    w->labels = grown;
    w->labelCapacity = capacity;
  }
  w->labels[w->labelCount++] = label;
  return true;
}

// Checks the case or default at tok (a label of the switch being checked) and adds it; the
// position after its ":" in *after.
bool checkLabel(Walk* w, const char* tok, int len, const char** after) {
  bool isDefault = tokenIs(tok, len, "default");
  const char* colon = labelColon(tok + len, isDefault);
  if (!colon) return fail(w, Reason::kCaseNoColon, tok);
  Label label = {tok, 0, isDefault};
  if (!isDefault && !foldCase(tok + len, colon, &label.value)) return fail(w, Reason::kCaseNotConstant, tok);
  *after = colon + 1;
  return addLabel(w, label);
}

// Collects the cases and default of the switch whose block is [brace, end] into w->labels,
// passing over the blocks of the switches inside it; false at the first fault. A switch inside
// whose parts are missing ends the collection: the walk refuses it when it gets there.
bool collectLabels(Walk* w, const char* brace, const char* end) {
  w->labelCount = 0;
  int len;
  for (const char* tok = nextToken(brace + 1, &len); tok < end; tok = nextToken(tok, &len)) {
    int openLen;
    const char* open = nextToken(tok + len, &openLen);
    if (tokenIs(tok, len, "switch") && tokenIs(open, openLen, "(")) {
      Walk probe = *w;
      SwitchParts inner;
      if (!findParts(&probe, tok, open, &inner)) return true;
      tok = inner.end + 1;
    } else if (tokenIs(tok, len, "case") || tokenIs(tok, len, "default")) {
      if (!checkLabel(w, tok, len, &tok)) return false;
    } else {
      tok += len;
    }
  }
  return true;
}

// Opens a block of the kind at the "{" at tok; false when the frames are used up.
bool push(Walk* w, const char* tok, const Frame& frame) {
  if (w->depth == w->capacity) return fail(w, Reason::kSwitchMargin, tok);
  w->frames[w->depth++] = frame;
  return true;
}

// Writes the dispatch of the switch at tok, whose labels w->labels holds, in place of its
// "switch ( e ) {", and opens its block.
bool lowerSwitch(Walk* w, const char* tok, const SwitchParts& s) {
  int cases = 0;
  bool hasDefault = false;
  for (int i = 0; i < w->labelCount; i++) {
    if (w->labels[i].isDefault) hasDefault = true;
    else cases++;
  }
  Frame f = {Block::kSwitchBody, w->nextLabel, 0, 0, 0};
  f.defaultLabel = f.firstCase + static_cast<uint32_t>(cases);
  f.endLabel = f.defaultLabel + (hasDefault ? 1u : 0u);
  w->nextLabel = f.endLabel + 1;
  char name[kNameWidth + 1];
  snprintf(name, sizeof name, "$S%08x", w->nextName++);
  char text[kCaseTestWidth + 1];
  snprintf(text, sizeof text, "%s =", name);
  if (!replace(w, tok, tok + 6, text)) return false;
  if (!emit(w, s.close + 1, " ;", 2)) return false;
  uint32_t label = f.firstCase;
  for (int i = 0; i < w->labelCount; i++) {
    if (w->labels[i].isDefault) continue;
    snprintf(text, sizeof text, " if ( %s == 0x%x ) goto $L%08x", name, static_cast<uint32_t>(w->labels[i].value), label++);
    if (!emit(w, s.close + 1, text, static_cast<int>(strlen(text)))) return false;
  }
  snprintf(text, sizeof text, " goto $L%08x", hasDefault ? f.defaultLabel : f.endLabel);
  if (!emit(w, s.close + 1, text, static_cast<int>(strlen(text)))) return false;
  w->copied = s.brace + 1;
  return push(w, s.brace, f);
}

// The switch keyword at tok: checks the switch and lowers it, setting *resume after its "{";
// for a "switch" that is a name, *resume is after it and nothing changes. False at a fault.
bool meetSwitch(Walk* w, const char* tok, int len, const char** resume) {
  *resume = tok + len;
  int openLen;
  const char* open = nextToken(tok + len, &openLen);
  if (!tokenIs(open, openLen, "(")) return missesParen(tok + len) ? fail(w, Reason::kSwitchNoParen, tok) : true;
  SwitchParts s;
  if (!findParts(w, tok, open, &s) || !collectLabels(w, s.brace, s.end)) return false;
  *resume = s.brace + 1;
  return lowerSwitch(w, tok, s);
}

// The innermost switch block open, or null.
Frame* innermostSwitch(Walk* w) {
  for (int i = w->depth - 1; i >= 0; i--)
    if (w->frames[i].kind == Block::kSwitchBody) return &w->frames[i];
  return nullptr;
}

// A case or default at tok: inside a switch, its label in place of it; outside every switch,
// a fault when a label's ":" follows it, and the name it is when none does.
bool meetLabel(Walk* w, const char* tok, int len, const char** resume) {
  *resume = tok + len;
  bool isDefault = tokenIs(tok, len, "default");
  const char* colon = labelColon(tok + len, isDefault);
  Frame* f = innermostSwitch(w);
  if (!f) return colon ? fail(w, Reason::kCaseOutsideSwitch, tok) : true;
  if (!colon) return fail(w, Reason::kCaseNoColon, tok);
  char text[kLabelTextWidth + 1];
  uint32_t label = isDefault ? f->defaultLabel : f->firstCase + static_cast<uint32_t>(f->casesMet++);
  snprintf(text, sizeof text, "$L%08x::", label);
  *resume = colon + 1;
  return replace(w, tok, colon + 1, text);
}

// A break at tok: the jump past the switch when the innermost block it leaves is a switch's.
bool meetBreak(Walk* w, const char* tok) {
  for (int i = w->depth - 1; i >= 0; i--) {
    const Frame& f = w->frames[i];
    if (f.kind == Block::kDoBody || f.kind == Block::kWhileBody) return true;
    if (f.kind != Block::kSwitchBody) continue;
    char text[kGotoTextWidth + 1];
    snprintf(text, sizeof text, "goto $L%08x", f.endLabel);
    return replace(w, tok, tok + 5, text);
  }
  return true;
}

// A "}" at tok: closes the innermost block, and a switch's with its end label.
bool meetClose(Walk* w, const char* tok) {
  if (w->depth == 0) return true;
  Frame f = w->frames[--w->depth];
  w->afterDo = f.kind == Block::kDoBody;
  if (f.kind != Block::kSwitchBody) return true;
  char text[kLabelTextWidth + 1];
  snprintf(text, sizeof text, "$L%08x::", f.endLabel);
  return replace(w, tok, tok + 1, text);
}

// A loop keyword at tok (a "while" that ends a do loop excluded): the "{" of its body, when it
// has one, is marked for the walk.
void meetLoop(Walk* w, const char* tok, int len) {
  bool isDo = tokenIs(tok, len, "do");
  const char* p = tok + len;
  if (!isDo) {
    int l;
    const char* open = nextToken(p, &l);
    if (tokenIs(open, l, "!")) open = nextToken(open + l, &l);
    const char* close = tokenIs(open, l, "(") ? findClosing(open, "(", ")", 0) : nullptr;
    if (!close) return;
    p = close + 1;
  }
  int l;
  const char* brace = nextToken(p, &l);
  if (!tokenIs(brace, l, "{")) return;
  w->loopBrace = brace;
  w->loopKind = isDo ? Block::kDoBody : Block::kWhileBody;
}

// One token of the walk at tok; *resume is where the walk goes on. False at a fault.
bool meetToken(Walk* w, const char* tok, int len, const char** resume) {
  bool endsDo = w->afterDo;
  w->afterDo = false;
  *resume = tok + len;
  if (tokenIs(tok, len, "switch")) return meetSwitch(w, tok, len, resume);
  if (tokenIs(tok, len, "case") || tokenIs(tok, len, "default")) return meetLabel(w, tok, len, resume);
  if (tokenIs(tok, len, "break")) return meetBreak(w, tok);
  if (tokenIs(tok, len, "}")) return meetClose(w, tok);
  if (tokenIs(tok, len, "{")) return push(w, tok, {tok == w->loopBrace ? w->loopKind : Block::kPlain, 0, 0, 0, 0});
  if (tokenIs(tok, len, "do") || (tokenIs(tok, len, "while") && !endsDo)) meetLoop(w, tok, len);
  return true;
}

// Walks the text from p, lowering into w->out when it has a buffer; false at the first fault.
bool walkText(Walk* w, const char* p) {
  int len;
  for (const char* tok = nextToken(p, &len); len > 0; tok = nextToken(p, &len))
    if (!meetToken(w, tok, len, &p)) return false;
  return emit(w, p + strlen(p), "", 0);
}

// A walk over text: its frames for every "{" of it, its hidden names above those of the text.
// False when the frames cannot be had; true at once, with *any false, for a text without the
// word "switch", "case" or "default", which the walk would leave as it is (most texts have
// none of the three even inside a name, and are passed over without a walk over their tokens).
bool startWalk(const char* text, Walk* w, bool* any) {
  *w = {};
  w->copied = text;
  *any = strstr(text, "switch") || strstr(text, "case") || strstr(text, "default");
  if (!*any) return true;
  int braces = 0;
  *any = false;
  int len;
  for (const char* p = nextToken(text, &len); len > 0; p = nextToken(p + len, &len)) {
    braces += tokenIs(p, len, "{");
    *any = *any || tokenIs(p, len, "switch") || tokenIs(p, len, "case") || tokenIs(p, len, "default");
    if (len == kNameWidth && p[0] == '$' && p[1] == 'S') {
      unsigned int n;
      char hex[9];
      memcpy(hex, p + 2, 8);
      hex[8] = 0;
      if (strspn(hex, "0123456789abcdef") == 8 && sscanf(hex, "%x", &n) == 1 && n >= w->nextName) w->nextName = n + 1;
    }
  }
  if (!*any) return true;
  w->capacity = braces + 1;
  w->frames = static_cast<Frame*>(malloc(sizeof(Frame) * static_cast<size_t>(w->capacity)));
  return w->frames != nullptr;
}

// Frees what startWalk and the walk took.
void endWalk(Walk* w) {
  free(w->frames);
  free(w->labels);
}

}  // namespace

const char* caseLabelColon(const char* keyword) {
  int len;
  const char* tok = nextToken(keyword, &len);
  bool isDefault = tokenIs(tok, len, "default");
  if (!isDefault && !tokenIs(tok, len, "case")) return nullptr;
  return labelColon(tok + len, isDefault);
}

const char* switchOfName(const char* text, const char* name) {
  Walk w;
  bool any;
  bool ready = startWalk(text, &w, &any);
  endWalk(&w);
  unsigned int n;
  if (!ready || tokenLength(name) != kNameWidth || sscanf(name + 2, "%8x", &n) != 1 || n < w.nextName) return nullptr;
  n -= w.nextName;
  int len;
  for (const char* p = nextToken(text, &len); len > 0; p = nextToken(p + len, &len)) {
    if (!tokenIs(p, len, "switch")) continue;
    int openLen;
    const char* open = nextToken(p + len, &openLen);
    if (tokenIs(open, openLen, "(") && n-- == 0) return p;
  }
  return nullptr;
}

Reason switchFault(const char* text, const char** at, const char** first, int32_t* value) {
  Walk w;
  bool any;
  *at = *first = nullptr;
  *value = 0;
  if (!startWalk(text, &w, &any)) return endWalk(&w), Reason::kSwitchMargin;
  bool ok = !any || walkText(&w, text);
  endWalk(&w);
  if (ok) return Reason::kNone;
  *at = w.at;
  *first = w.first;
  *value = w.value;
  return w.why;
}

// Rewrites every switch into its dispatch, labels and jumps. Returns the output length; kErrForm
// for a switch, case or default written wrong and kErrMargin when the text would outgrow the
// output, errPos at the token at fault and the reason beside it.
int switchPass(const char* in, char* out, char* outEnd, FrontEndState* st) {
  st->errPos = const_cast<char*>(in);
  st->switchNameFirst = st->switchNameCount = 0;
  size_t n = strlen(in);
  if (static_cast<ptrdiff_t>(n) >= outEnd - out) return st->reason = Reason::kSwitchMargin, kErrMargin;
  Walk w;
  bool any;
  bool ready = startWalk(in, &w, &any);
  st->switchNameFirst = w.nextName;
  if (!any || !ready) {
    endWalk(&w);
    if (!ready) return st->reason = Reason::kSwitchMargin, kErrMargin;
    memcpy(out, in, n + 1);
    return static_cast<int>(n);
  }
  // A walk that only checks, then the one that writes: a refusal shows the text as written.
  Walk check = w;
  check.labels = nullptr;
  check.labelCapacity = 0;
  bool ok = walkText(&check, in);
  free(check.labels);
  if (ok) {
    w.nextLabel = static_cast<uint32_t>(st->nextLabel);
    w.out = out;
    w.outEnd = outEnd;
    ok = walkText(&w, in);
  } else {
    w.why = check.why;
    w.at = check.at;
  }
  endWalk(&w);
  if (!ok) {
    st->errPos = const_cast<char*>(w.at ? w.at : in);
    st->reason = w.why;
    return w.why == Reason::kSwitchMargin ? kErrMargin : kErrForm;
  }
  st->nextLabel = static_cast<int32_t>(w.nextLabel);
  st->switchNameCount = w.nextName - st->switchNameFirst;
  return static_cast<int>(w.out - out);
}
