// Built-in call lowering: a call of a row of builtinTable becomes argument moves into the fixed
// slots "$i%02x" / "$f%02x" (240 + argument index) and one pass-through call line.
//
//   rgb ( r , g , b )   ->  =2 = $if0 r
//                           =2 = $if1 g
//                           =2 = $if2 b
//                           asm "n1call_ext c0x%08x"        value "$if0", or "$nul" for no result
//
// A call inside a later argument writes the same slots, so when one follows, the arguments are
// first held in temporaries and moved into their slots only after the last one is computed:
//
//   setPix ( x , y , rgb ( r , g , b ) )
//       ->  =2 = $00000000 x    =2 = $00001001 y    (the rgb call)    =2 = $00002002 $if0
//           =2 = $if0 $00000000    =2 = $if1 $00001001    =2 = $if2 $00002002    (the setPix call)
#include <cstdint>

#include "front/il.h"
#include "text/text.h"

namespace {

// True when a token from text up to the closer that ends the call (at depth 1) names a
// built-in: then a later argument contains a call.
bool laterArgumentCalls(const char* text, const char* opener, const char* closer) {
  int depth = 1;
  for (;;) {
    int len;
    const char* tok = nextToken(text, &len);
    if (len == 0) return false;
    if (tokenIs(tok, len, opener)) depth++;
    else if (tokenIs(tok, len, closer) && --depth == 0) return false;
    else if (findBuiltin(tok, len)) return true;
    text = tok + len;
  }
}

// A call's int value lives in "$if0" only until the next call writes its arguments there, so
// a value of an earlier call still waiting on the operand stack («rgb ( ... ) + rgb ( ... )»)
// is first copied into a temporary. An expression with one call keeps the plain form.
void saveEarlierResults(FrontEndState* st) {
  for (int i = 0; i < st->operandCount; i++) {
    if (!tokenEquals(st->operands[i], "$if0")) continue;
    const char* t = newTemporary(st);
    appendIL(st, "=2 = %s $if0\n", t);
    st->operands[i] = t;
  }
}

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

}  // namespace

void norik_params(FrontEndState* st, int nameLen, const char* opener, const char* closer,
                  const char* signature, BuiltinFn entry, const char* resultKind) {
  int len;
  const char* tok = nextToken(st->src + nameLen, &len);
  if (!tokenIs(tok, len, opener)) syntaxError(st);
  st->src = const_cast<char*>(tok + len);
  saveEarlierResults(st);

  int base = st->operandCount;
  bool held = false;
  for (int i = 0; signature[i]; i++) {
    if (i > 0) {
      tok = nextToken(st->src, &len);
      if (tokenIs(tok, len, ",")) st->src = const_cast<char*>(tok + len);
    }
    compileExpr(0, st);
    if (st->operandCount != base + (held ? i + 1 : 1)) syntaxError(st);  // the text ended
    if (i == 0 && signature[1]) held = laterArgumentCalls(st->src, opener, closer);
    if (held) {
      holdInTemporary(st);
      continue;
    }
    char buf[kConstTextSize];
    const char* x = normalizeConstant(st->operands[--st->operandCount], buf);
    appendIL(st, "=2 = $%c%02x %.*s\n", signature[i], kArgSlotFirst + i, operandLength(x), x);
  }
  tok = nextToken(st->src, &len);
  if (!tokenIs(tok, len, closer)) syntaxError(st);
  st->src = const_cast<char*>(tok + len);

  if (held) {
    for (int i = 0; signature[i]; i++) {
      const char* t = st->operands[base + i];
      appendIL(st, "=2 = $%c%02x %.*s\n", signature[i], kArgSlotFirst + i, operandLength(t), t);
    }
    st->operandCount = base;
  }
  appendIL(st, "asm \"n1call_ext c0x%08x\"\n",
           static_cast<uint32_t>(reinterpret_cast<uintptr_t>(entry)));
  if (resultKind[0] == 'n') pushOperand(st, "$nul ");
  else if (resultKind[0] == 'i') pushOperand(st, "$if0 ");
  else fatalf("norik_params: error: q='%c'\n", resultKind[0]);
}
