// Built-in call lowering: a call of a row of kBuiltinTable becomes argument moves into the fixed
// slots "$i%02x" / "$f%02x" (240 + argument index) and one pass-through call line.
//
//   rgb ( r , g , b )   ->  =2 = $if0 r
//                           =2 = $if1 g
//                           =2 = $if2 b
//                           asm "n1call_ext c0x%08x"        value "$if0" (an int result), "$ff0"
//                                                           (a double result) or "$nul" (none)
//   prints ( "a" )      ->  =2 = $if0 ##str#61$               the text's address in an int slot
//
// A built-in that the code generator computes inline (result kind "F") writes no slots and no
// call, but one line with its name as the operator:
//
//   sqrt ( d )          ->  =2 sqrt $00000000 d              value the temporary
//   atan2 ( y , x )     ->  =3 atan2 $00000000 y x
//
// A call inside a later argument writes the same slots, so when one follows, the arguments are
// first held in temporaries and moved into their slots only after the last one is computed:
//
//   setPix ( x , y , rgb ( r , g , b ) )
//       ->  =2 = $00000000 x    =2 = $00001001 y    (the rgb call)    =2 = $00002002 $if0
//           =2 = $if0 $00000000    =2 = $if1 $00001001    =2 = $if2 $00002002    (the setPix call)
//
// printf with a quoted text first takes the row of formatted output: the format is read here,
// each argument checked against the conversion that takes it, and moved into the slot of its
// kind (an int's conversion or a "*" "$i", a double's "$f", "%s" a quoted text's address):
//
//   printf ( "%d %5.2f\n" , n , k )   (k an int)
//       ->  =2 = $if0 ##str#25642025352E32660A$
//           =2 = $if1 n
//           =3 * $ff2 k ##f40#3FF0000000000000$     an int converted, a double kept as it is
//           asm "n1call_ext c0x...."
//
// A constant for a double's conversion is written as the double it stands for.
#include <cstdint>
#include <cstring>

#include "front/il.h"
#include "front/operators.h"
#include "runtime/format.h"
#include "text/text.h"

namespace {

// True when a token from text up to the closer that ends the call (at depth 1) names a
// built-in, or jumps ("&&", "||", "?"): then a later argument contains a call, or labels
// that no argument already in its slot may live across.
bool laterArgumentCalls(const char* text, const char* opener, const char* closer) {
  int depth = 1;
  for (;;) {
    int len;
    const char* tok = nextToken(text, &len);
    if (len == 0) return false;
    if (tokenIs(tok, len, opener)) depth++;
    else if (tokenIs(tok, len, closer) && --depth == 0) return false;
    else if (isLogicOperator(tok, len) || (tokenIs(tok, len, "?") && questionIsOperator(tok + len))) return true;
    else if (const BuiltinEntry* b = findBuiltin(tok, len);
             b && b->resultKind[0] != 'F' && builtinCallAt(b, tok + len))
      return true;
    else if (programHasFunctions() && findFunction(tok, len))
      return true;
    text = tok + len;
  }
}

// A call's int value lives in "$if0" only until the next call writes its arguments there, so
// a value of an earlier call still waiting on the operand stack («rgb ( ... ) + rgb ( ... )»)
// is first copied into a temporary. An expression with one call keeps the plain form.
void saveEarlierResults(FrontEndState* st) {
  for (int i = 0; i < st->operandCount; i++) {
    bool intResult = tokenEquals(st->operands[i], "$if0");
    if (!intResult && !tokenEquals(st->operands[i], "$ff0")) continue;
    const char* t = newTemporary(st);
    appendIL(st, "=2 = %s %s\n", t, intResult ? "$if0" : "$ff0");
    st->operands[i] = t;
  }
}

// The slot letter of an argument type: a string passes its address in an int slot.
char slotLetter(char type) { return type == 's' ? 'i' : type; }

// The value of argument i in a temporary that no later argument can change; temporaries are
// never written twice, so one stays as it is.
void holdInTemporary(FrontEndState* st) {
  const char*& top = st->operands[st->operandCount - 1];
  if (isTemporary(top)) return;
  char buf[kConstTextSize];
  const char* x = normalizeConstant(top, buf);
  const char* t = newTemporary(st);
  appendIL(st, "=2 = %s %.*s\n", t, operandLength(x), x);
  top = t;
}

// Moves st->src past the "," that separates two arguments, when one stands there.
void skipComma(FrontEndState* st) {
  int len;
  const char* tok = nextToken(st->src, &len);
  if (tokenIs(tok, len, ",")) st->src = const_cast<char*>(tok + len);
}

// Moves st->src past the closer that ends the call; any other token is a syntax error.
void expectCloser(FrontEndState* st, const char* closer) {
  int len;
  const char* tok = nextToken(st->src, &len);
  if (!tokenIs(tok, len, closer)) syntaxError(st);
  st->src = const_cast<char*>(tok + len);
}

// The call of a built-in computed inline ("F"): its arguments as operands and one IL line
// "=2 name t a" or "=3 name t a b" with the name as the operator, value the temporary t.
void compileInlineCall(FrontEndState* st, int nameLen, const char* closer, const char* signature) {
  const char* name = st->src;
  int len;
  const char* tok = nextToken(st->src + nameLen, &len);
  st->src = const_cast<char*>(tok + len);
  int base = st->operandCount;
  int count = 0;
  for (; signature[count]; count++) {
    if (count > 0) skipComma(st);
    compileExpr(0, st);
    if (st->operandCount != base + count + 1) syntaxError(st);  // the text ended
  }
  expectCloser(st, closer);
  char buf[2][kConstTextSize];
  const char* a = normalizeConstant(st->operands[base], buf[0]);
  const char* t = newTemporary(st);
  if (count == 1) {
    appendIL(st, "=2 %.*s %s %.*s\n", nameLen, name, t, operandLength(a), a);
  } else {
    const char* b = normalizeConstant(st->operands[base + 1], buf[1]);
    appendIL(st, "=3 %.*s %s %.*s %.*s\n", nameLen, name, t, operandLength(a), a, operandLength(b), b);
  }
  st->operandCount = base;
  pushOperand(st, t);
}

// Pops argument i, of the signature's type, and moves it into its slot.
void moveArgument(FrontEndState* st, char type, int i) {
  char buf[kConstTextSize];
  const char* x = normalizeConstant(st->operands[--st->operandCount], buf);
  // A string argument is a quoted text (macroPass made it a "##str#" literal), passed by its
  // address in an int slot.
  if (type == 's' && strncmp(x, "##str#", 6) != 0) syntaxError(st);
  appendIL(st, "=2 = $%c%02x %.*s\n", slotLetter(type), kArgSlotFirst + i, operandLength(x), x);
}

// Moves the arguments held in temporaries from the operand stack's entry base on into their
// slots, and takes them off the stack.
void moveHeldArguments(FrontEndState* st, const char* signature, int base) {
  for (int i = 0; signature[i]; i++) {
    const char* t = st->operands[base + i];
    appendIL(st, "=2 = $%c%02x %.*s\n", slotLetter(signature[i]), kArgSlotFirst + i, operandLength(t), t);
  }
  st->operandCount = base;
}

// Pushes the slot that holds the call's value, or "$nul " for none.
void pushResult(FrontEndState* st, const char* resultKind) {
  if (resultKind[0] == 'n') pushOperand(st, "$nul ");
  else if (resultKind[0] == 'i') pushOperand(st, "$if0 ");
  else if (resultKind[0] == 'f') pushOperand(st, "$ff0 ");
  else fatalf("norik_params: error: q='%c'\n", resultKind[0]);
}

// ---- printf with a format ----

constexpr int kMaxFormatValues = kArgCellCount - 1;  // the argument cells after the format's
constexpr uint64_t kOneBits = 0x3FF0000000000000ull;  // 1.0: a product that converts an int

// What a format's conversions take, in order; count goes on past the values it keeps.
struct FormatTakes {
  FormatArg kind[kMaxFormatValues + 1];
  int offset[kMaxFormatValues + 1];  // the "%" of the conversion that takes value i
  int count;
};

void noteTakes(void* ctx, const FormatConversion& c) {
  auto* t = static_cast<FormatTakes*>(ctx);
  FormatArg kinds[3];
  int n = conversionArgs(c, kinds);
  for (int k = 0; k < n; k++, t->count++) {
    if (t->count > kMaxFormatValues) continue;
    t->kind[t->count] = kinds[k];
    t->offset[t->count] = c.offset;
  }
}

// The reason of a malformed format.
Reason formatReason(FormatError e) {
  switch (e) {
    case FormatError::kLengthModifier: return Reason::kFormatLength;
    case FormatError::kUnended: return Reason::kFormatUnended;
    case FormatError::kPercentWithFlags: return Reason::kFormatPercent;
    case FormatError::kNumberTooLarge: return Reason::kFormatNumber;
    default: return Reason::kFormatLetter;
  }
}

// Ends the process as syntaxError does, with the refusal recorded here: the reason, errPos at
// the token tok and the number given (a "%" offset, a count); the look over the statement is
// not asked, since the fault is none of its.
[[noreturn]] void refuseAt(FrontEndState* st, Reason why, const char* tok, int given) {
  char* statement = st->statementPos ? st->statementPos : st->errPos;
  st->statementPos = statement;
  st->reason = why;
  st->reasonGiven = given;
  int seen = 0;
  int len;
  for (const char* p = nextToken(statement, &len); len > 0 && p <= tok; p = nextToken(p + len, &len)) seen++;
  st->reasonSeen = seen;
  st->errPos = const_cast<char*>(tok);
  fatalf("norik: syntax error : %.30s\n", nextToken(statement, nullptr));
}

// The bytes of the quoted text literal lit ("##str#" hex "$"), in a buffer of the pass's own
// that the next call reuses; their count in *n.
const char* literalBytes(const char* lit, int* n) {
  static char bytes[kSourceMax + 1];
  const char* hex = lit + kConstPrefixLength;
  int count = stringConstantLength(hex);
  if (count > kSourceMax) count = kSourceMax;
  for (int i = 0; i < count; i++) bytes[i] = static_cast<char>(stringConstantByte(hex, i));
  bytes[count] = 0;
  *n = count;
  return bytes;
}

// The values the format literal at tok takes; a malformed format, or one that takes more
// values than there are cells, is refused at its conversion.
FormatTakes readFormat(FrontEndState* st, const char* lit, const char* tok) {
  FormatTakes takes = {};
  int n;
  const char* bytes = literalBytes(lit, &n);
  int errorOffset = 0;
  FormatError e = parseFormat(bytes, n, noteTakes, &takes, &errorOffset);
  if (e != FormatError::kNone) refuseAt(st, formatReason(e), tok, errorOffset);
  if (takes.count > kMaxFormatValues) refuseAt(st, Reason::kFormatTooMany, tok, takes.offset[kMaxFormatValues]);
  return takes;
}

bool isTextLiteral(const char* operand) { return hasPrefix(operand, kStringConstPrefix); }

// Moves a value of the kind into slot i: a double's conversion converts an int, by a product
// with 1.0 (exact, and a double's value and sign stay as they are) or, for a constant, here.
void moveFormatValue(FrontEndState* st, FormatArg kind, int i, const char* operand) {
  char buf[kConstTextSize];
  const char* x = normalizeConstant(operand, buf);
  int len = operandLength(x);
  int slot = kArgSlotFirst + i;
  int32_t v;
  if (kind != FormatArg::kDouble) {
    appendIL(st, "=2 = $i%02x %.*s\n", slot, len, x);
  } else if (readFoldedIntConstant(x, &v)) {
    double d = v;
    uint64_t bits;
    memcpy(&bits, &d, sizeof bits);
    char c[kConstTextSize];
    *writeDoubleConstant(c, bits) = 0;
    appendIL(st, "=2 = $f%02x %s\n", slot, c);
  } else if (hasPrefix(x, kDoubleConstPrefix)) {
    appendIL(st, "=2 = $f%02x %.*s\n", slot, len, x);
  } else {
    char one[kConstTextSize];
    *writeDoubleConstant(one, kOneBits) = 0;
    appendIL(st, "=3 * $f%02x %.*s %s\n", slot, len, x, one);
  }
}

// Refuses a value that its conversion cannot take: "%s" takes a quoted text only, the others
// no quoted text. tok is the argument's first token, at the "%" offset.
void checkFormatValue(FrontEndState* st, FormatArg kind, const char* operand, const char* tok, int offset) {
  bool text = isTextLiteral(operand);
  if (kind == FormatArg::kText && !text) refuseAt(st, Reason::kFormatNotText, tok, offset);
  if (kind != FormatArg::kText && text) refuseAt(st, Reason::kFormatText, tok, offset);
}

// Holds argument i while later ones are computed: a quoted text is a constant that no call
// changes, anything else goes into a temporary.
void holdFormatValue(FrontEndState* st) {
  if (!isTextLiteral(topOperand(st))) holdInTemporary(st);
}

// The arguments after the format literal lit up to the closer, checked against what the
// format takes and moved into their slots; held, they stay on the stack after the format
// (from base on) until the last is computed.
void compileFormatValues(FrontEndState* st, const FormatTakes& takes, const char* lit, int base, bool held) {
  int given = 0;
  for (;;) {
    skipComma(st);
    int len;
    const char* tok = nextToken(st->src, &len);
    if (len == 0 || tokenIs(tok, len, ")")) break;
    if (given == takes.count) refuseAt(st, Reason::kFormatExtra, tok, takes.count);
    compileExpr(0, st);
    if (st->operandCount != base + (held ? given + 2 : 1)) syntaxError(st);  // the text ended
    checkFormatValue(st, takes.kind[given], topOperand(st), tok, takes.offset[given]);
    given++;
    if (held) {
      holdFormatValue(st);
    } else {
      moveFormatValue(st, takes.kind[given - 1], given, topOperand(st));
      st->operandCount--;
    }
  }
  if (given < takes.count) refuseAt(st, Reason::kFormatMissing, lit, takes.offset[given]);
}

// Moves the format and the values held from the stack's entry base on into their slots.
void moveHeldFormat(FrontEndState* st, const FormatTakes& takes, int base) {
  const char* lit = st->operands[base];
  appendIL(st, "=2 = $i%02x %.*s\n", kArgSlotFirst, operandLength(lit), lit);
  for (int i = base + 1; i < st->operandCount; i++) moveFormatValue(st, takes.kind[i - base - 1], i - base, st->operands[i]);
  st->operandCount = base;
}

// printf ( "format" , ... ) at st->src, after its "(": its arguments in their slots and the
// call of the format row, entry.
void compileFormatCall(FrontEndState* st, BuiltinFn entry) {
  saveEarlierResults(st);
  int base = st->operandCount;
  compileExpr(0, st);
  if (st->operandCount != base + 1 || !isTextLiteral(topOperand(st))) syntaxError(st);
  const char* lit = topOperand(st);
  FormatTakes takes = readFormat(st, lit, lit);
  bool held = laterArgumentCalls(st->src, "(", ")");
  if (!held) moveArgument(st, 's', 0);
  compileFormatValues(st, takes, lit, base, held);
  expectCloser(st, ")");
  if (held) moveHeldFormat(st, takes, base);
  appendIL(st, "asm \"n1call_ext c0x%08x\"\n", static_cast<uint32_t>(reinterpret_cast<uintptr_t>(entry)));
  pushResult(st, "n");
}

// Whether the built-in named by the nameLen bytes at name's token reads standard input.
bool readsInput(const char* name, int nameLen) {
  const char* tok = nextToken(name, nullptr);
  return tokenIs(tok, nameLen, "readi") || tokenIs(tok, nameLen, "readd") || tokenIs(tok, nameLen, "eof");
}

// The row of formatted output, when the call of the built-in b at st->src (its name nameLen
// bytes) is printf with a quoted text first; else null.
const BuiltinEntry* formatRow(const BuiltinEntry* b, const FrontEndState* st, int nameLen) {
  if (!b || strcmp(b->name, "printf") != 0) return nullptr;
  int len;
  const char* open = nextToken(st->src + nameLen, &len);
  if (!tokenIs(open, len, "(") || !isTextLiteral(nextToken(open + len, nullptr))) return nullptr;
  for (const BuiltinEntry* r = b + 1; r->name; r++)
    if (strcmp(r->name, "printf") == 0) return r;
  return nullptr;
}

}  // namespace

void saveCallResults(FrontEndState* st) { saveEarlierResults(st); }

bool builtinCallAt(const BuiltinEntry* b, const char* after) {
  if (b->resultKind[0] == 0 || b->resultKind[1] != '(') return true;
  int len;
  const char* tok = nextToken(after, &len);
  return tokenIs(tok, len, "(");
}

void norik_params(FrontEndState* st, int nameLen, const char* opener, const char* closer,
                  const char* signature, BuiltinFn entry, const char* resultKind) {
  int len;
  const char* tok = nextToken(st->src + nameLen, &len);
  if (!tokenIs(tok, len, opener)) syntaxError(st);
  if (resultKind[0] == 'F') return compileInlineCall(st, nameLen, closer, signature);
  if (st->sourceFromStdin && readsInput(st->src, nameLen)) refuseAt(st, Reason::kInputFromStdin, nextToken(st->src, nullptr), 0);
  if (const BuiltinEntry* f = formatRow(findBuiltin(nextToken(st->src, nullptr), nameLen), st, nameLen)) {
    st->src = const_cast<char*>(tok + len);
    return compileFormatCall(st, f->entry);
  }
  st->src = const_cast<char*>(tok + len);
  saveEarlierResults(st);

  int base = st->operandCount;
  bool held = false;
  for (int i = 0; signature[i]; i++) {
    if (i > 0) skipComma(st);
    compileExpr(0, st);
    if (st->operandCount != base + (held ? i + 1 : 1)) syntaxError(st);  // the text ended
    if (i == 0 && signature[1]) held = laterArgumentCalls(st->src, opener, closer);
    if (held) holdInTemporary(st);
    else moveArgument(st, signature[i], i);
  }
  expectCloser(st, closer);
  if (held) moveHeldArguments(st, signature, base);
  appendIL(st, "asm \"n1call_ext c0x%08x\"\n",
           static_cast<uint32_t>(reinterpret_cast<uintptr_t>(entry)));
  pushResult(st, resultKind);
}
