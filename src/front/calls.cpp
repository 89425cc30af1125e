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
#include <cstdint>
#include <cstring>

#include "front/il.h"
#include "front/operators.h"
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
