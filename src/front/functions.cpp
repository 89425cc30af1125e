// Functions in the source: their definitions, returns and calls.
//
//   int gcd ( int a , int b ) { ... return a ; }      a definition, at the top level only
//   double f ( double x ) { return x * x - 2.0 ; }    result int, double or void; parameters
//   void plot ( int x , int y ) { ... return ; }      int or double, by value ("( )" or "( void )"
//                                                     for none)
//
// scanFunctions reads the macro pass's output once a run of the chain (forPass calls it first)
// and records every definition, so that a call may come before the definition it calls. A
// program has functions when one definition names a function that is no built-in and no word of
// the language; without one nothing here takes part and every text reads as before, since a
// name followed by "(" that is no built-in could only be a variable followed by a parenthesis.
// The same scan refuses what needs no types: a definition inside a block, named like a built-in
// or a word, or given twice; a call of an unknown name, with the wrong count of arguments, or
// of a void function used as a value; a return outside every body or of the wrong kind; "$i03"
// or an array declaration inside a body.
//
// The statement pass writes the IL of a definition in place, jumped around by the main program
// (front/il.h has the lines), and compiles the calls inside expressions: every argument into a
// temporary first (a constant stays as it is), then the "arg" lines from the last to the first
// and the "call" line.
#include <cstring>

#include "front/il.h"
#include "front/operators.h"
#include "runtime/runtime.h"
#include "text/text.h"

namespace {

struct Definition {
  char name[kMaxFunctionName + 1];
  char paramTypes[kMaxFunctionParams + 1];  // 'i' or 'd' a parameter, 'I' or 'D' an array of them
  FunctionInfo info;
};
Definition defs[kMaxFunctions];
bool definesFunctions = false;  // a definition of a free name was found, recorded or refused

// The statement pass's walk through the bodies: the body open, its "}" and the goto's label,
// and the names of its array parameters in the pass's input.
struct OpenBody {
  const Definition* def;
  const char* close;
  uint32_t label;
  int nextDef;
  const char* arrayNames[kMaxFunctionParams];
  int arrayLens[kMaxFunctionParams];
  int arrays;
};
OpenBody body = {nullptr, nullptr, 0, 0, {}, {}, 0};
// Every array parameter's element: one dimension, its size the argument's.
constexpr DeclaredArray kParameterArray = {1, {0, 0}, nullptr};

constexpr const char* kLanguageWords[] = {"if",       "while", "do",   "for", "switch", "case",   "default", "break",
                                          "continue", "goto",  "else", "asm", "int",    "double", "void",    "return"};

bool isLanguageWord(const char* tok, int len) {
  for (const char* w : kLanguageWords)
    if (tokenIs(tok, len, w)) return true;
  return false;
}

bool isTypeWord(const char* tok, int len) { return tokenIs(tok, len, "int") || tokenIs(tok, len, "double"); }

bool isArrayType(char type) { return type == 'I' || type == 'D'; }

// A token that can name a variable or a function: no number, punctuation, operator or literal,
// and none of the compiler's temporaries.
bool isNameTok(const char* tok, int len) {
  if (len == 0 || isPunctChar(*tok) || isOperatorChar(*tok) || *tok == '"') return false;
  if ((*tok >= '0' && *tok <= '9') || (tok[0] == '#' && len > 1 && tok[1] == '#')) return false;
  return !(tok[0] == '$' && len > 1 && tok[1] >= '0' && tok[1] <= '9');
}

const char* next(const char* p, int* len) { return nextToken(p, len); }

// A definition's head as the scan reads it: "TYPE NAME ( params ) {" and the body's "}".
struct Head {
  const char* name;
  int nameLen;
  char result;
  const char* brace;
  const char* close;       // the body's "}", or null
  const char* arrayParam;  // the name of a parameter written "NAME [ ] [ ... ]", or null
  int params;
  char paramTypes[kMaxFunctionParams + 1];
  const char* paramNames[kMaxFunctionParams];
  int paramLens[kMaxFunctionParams];
};

// Reads the parameter "TYPE NAME" (or the array "TYPE NAME [ ]") at p into h; the token after
// it, or null. An array of two dimensions is noted as h's fault.
const char* readParam(const char* p, Head* h) {
  int len, nameLen;
  const char* type = next(p, &len);
  if (!isTypeWord(type, len)) return nullptr;
  const char* name = next(type + len, &nameLen);
  if (!isNameTok(name, nameLen)) return nullptr;
  const char* after = name + nameLen;
  const char* open = next(after, &len);
  bool array = false;
  while (tokenIs(open, len, "[")) {
    const char* shut = findClosing(open, "[", "]", 0);
    if (!shut) return nullptr;
    if (array && !h->arrayParam) h->arrayParam = name;
    array = true;
    after = shut + 1;
    open = next(after, &len);
  }
  if (h->params < kMaxFunctionParams) {
    h->paramTypes[h->params] = static_cast<char>(type[0] == 'i' ? (array ? 'I' : 'i') : (array ? 'D' : 'd'));
    h->paramNames[h->params] = name;
    h->paramLens[h->params] = nameLen;
  }
  h->params++;
  return after;
}

// Reads the head of a definition whose result word is at t: true with h filled, false for any
// other text.
bool readHead(const char* t, int tlen, Head* h) {
  if (!isTypeWord(t, tlen) && !tokenIs(t, tlen, "void")) return false;
  int len;
  h->name = next(t + tlen, &h->nameLen);
  if (!isNameTok(h->name, h->nameLen)) return false;
  const char* open = next(h->name + h->nameLen, &len);
  if (!tokenIs(open, len, "(")) return false;
  h->result = t[0] == 'v' ? 'v' : t[0] == 'i' ? 'i' : 'd';
  h->params = 0;
  h->arrayParam = nullptr;
  const char* p = open + len;
  const char* tok = next(p, &len);
  if (tokenIs(tok, len, "void")) {
    const char* after = next(tok + len, &len);
    if (tokenIs(after, len, ")")) tok = after;
  }
  while (!tokenIs(tok, len, ")")) {
    p = readParam(p, h);
    if (!p) return false;
    tok = next(p, &len);
    if (tokenIs(tok, len, ",")) p = tok + len, tok = next(p, &len);
    else if (!tokenIs(tok, len, ")")) return false;
  }
  h->paramTypes[h->params < kMaxFunctionParams ? h->params : kMaxFunctionParams] = 0;
  h->brace = next(tok + len, &len);
  if (!tokenIs(h->brace, len, "{")) return false;
  h->close = findClosing(h->brace, "{", "}", 0);
  return true;
}

bool reservedName(const Head& h) { return isLanguageWord(h.name, h.nameLen) || findBuiltin(h.name, h.nameLen); }

int refuse(FrontEndState* st, Reason why, const char* at) {
  st->errPos = const_cast<char*>(at);
  st->reason = why;
  return kErrForm;
}

const Definition* findDefinition(const char* name, int len) {
  for (int i = 0; i < definedFunctions; i++)
    if (defs[i].info.len == len && memcmp(defs[i].name, name, static_cast<size_t>(len)) == 0) return &defs[i];
  return nullptr;
}

// Whether the text has a definition of a name that is free for a function. Every token of
// the macro pass's output is led by a blank, so only a blank before "i", "d" or "v" can start
// a result word: one look at each byte, in place of a walk over every token of a program
// that has no definition.
bool hasFreeDefinition(const char* text) {
  int len;
  for (const char* p = text; *p; p++) {
    if (p[0] != ' ') continue;
    const char* t = p + 1;
    bool word = (t[0] == 'i' && memcmp(t, "int ", 4) == 0) || (t[0] == 'd' && memcmp(t, "double ", 7) == 0) ||
                (t[0] == 'v' && memcmp(t, "void ", 5) == 0);
    Head h;
    if (word && readHead(t, static_cast<int>(strchr(t, ' ') - t), &h) && !reservedName(h)) return true;
  }
  Head first;
  const char* t = next(text, &len);
  return t == text && readHead(t, len, &first) && !reservedName(first);
}

// Records the definition of h; 0 or a refusal's code.
int record(FrontEndState* st, const Head& h) {
  if (reservedName(h)) return refuse(st, Reason::kFuncReservedName, h.name);
  if (findDefinition(h.name, h.nameLen)) return refuse(st, Reason::kFuncTwice, h.name);
  if (h.arrayParam) return refuse(st, Reason::kFuncArrayParam, h.arrayParam);
  if (!h.close) return refuse(st, Reason::kFuncNoClose, h.name);
  if (definedFunctions == kMaxFunctions || h.params > kMaxFunctionParams || h.nameLen > kMaxFunctionName)
    return refuse(st, Reason::kFuncTooMany, h.name);
  Definition& d = defs[definedFunctions];
  memcpy(d.name, h.name, static_cast<size_t>(h.nameLen));
  d.name[h.nameLen] = 0;
  memcpy(d.paramTypes, h.paramTypes, static_cast<size_t>(h.params) + 1);
  d.info = {d.name, h.nameLen, h.result, h.params, d.paramTypes, definedFunctions + 1};
  definedFunctions++;
  return 0;
}

// The definitions of the text, in order: every head at the top level recorded, any other
// refused. 0 or a refusal's code.
int readDefinitions(const char* text, FrontEndState* st) {
  int depth = 0;
  int len;
  for (const char* t = next(text, &len); len > 0; t = next(t + len, &len)) {
    if (tokenIs(t, len, "{")) depth++;
    if (tokenIs(t, len, "}")) depth--;
    Head h;
    if (!readHead(t, len, &h)) continue;
    if (depth > 0) return refuse(st, Reason::kFuncInBlock, h.name);
    int r = record(st, h);
    if (r < 0) return r;
    // The body is one level deeper: a head inside it is refused above.
    t = h.brace;
    len = 1;
    depth++;
  }
  return 0;
}

// Whether the call whose name is at name and whose ")" is at close is used as a value: an
// operator, "(", "," or "return" before it, or an operator after it.
bool usedAsValue(const char* prev, int prevLen, const char* close) {
  // The ":" of a case label and the "::" of a label end the statement before.
  bool label = tokenIs(prev, prevLen, ":") || tokenIs(prev, prevLen, "::");
  if (prevLen > 0 && !label && (isOperatorChar(*prev) || tokenIs(prev, prevLen, "(") || tokenIs(prev, prevLen, ",") ||
                      tokenIs(prev, prevLen, "[") || tokenIs(prev, prevLen, "return") || tokenIs(prev, prevLen, "?")))
    return true;
  int len;
  const char* after = next(close + 1, &len);
  return len > 0 && isOperatorChar(*after);
}

// The arguments between the "(" at open and its ")" at close: top-level "," plus one, 0 for none.
int countArguments(const char* open, const char* close) {
  int len;
  const char* t = next(open + 1, &len);
  if (t >= close) return 0;
  int depth = 0;
  int count = 1;
  for (; t < close; t = next(t + len, &len)) {
    if (tokenIs(t, len, "(") || tokenIs(t, len, "[")) depth++;
    else if (tokenIs(t, len, ")") || tokenIs(t, len, "]")) depth--;
    else if (depth == 0 && tokenIs(t, len, ",")) count++;
  }
  return count;
}

// Whether the text declares name (len bytes) an array of one dimension of the type ('I' or
// 'D'): "int NAME [ N ]" not followed by another "[".
bool declaresArray(const char* text, const char* name, int len, char type) {
  int l1, l2, l3;
  const char* t1 = next(text, &l1);
  for (const char* t2 = next(t1 + l1, &l2); l2 > 0; t1 = t2, l1 = l2, t2 = next(t2 + l2, &l2)) {
    const char* t3 = next(t2 + l2, &l3);
    bool typed = tokenIs(t1, l1, type == 'I' ? "int" : "double");
    if (!typed || l2 != len || memcmp(t2, name, static_cast<size_t>(len)) != 0 || !tokenIs(t3, l3, "[")) continue;
    const char* shut = findClosing(t3, "[", "]", 0);
    int afterLen;
    const char* after = shut ? next(shut + 1, &afterLen) : nullptr;
    return after && !tokenIs(after, afterLen, "[");
  }
  return false;
}

// Whether the argument from `from` up to the "," or ")" at to is the name of an array of the
// type: an array parameter of the enclosing definition, or one the text declares.
bool isArrayArgument(const char* text, const Head* enclosing, const char* from, const char* to, char type) {
  int len, afterLen;
  const char* name = next(from, &len);
  if (!isNameTok(name, len) || next(name + len, &afterLen) != to) return false;
  for (int k = 0; enclosing && k < enclosing->params && k < kMaxFunctionParams; k++)
    if (enclosing->paramLens[k] == len && memcmp(enclosing->paramNames[k], name, static_cast<size_t>(len)) == 0)
      return enclosing->paramTypes[k] == type;
  return declaresArray(text, name, len, type);
}

// The index of the first argument of the call at open (its ")" at close) for an array
// parameter of d that is no array of the parameter's type, or -1.
int wrongArrayArgument(const char* text, const Head* enclosing, const Definition* d, const char* open, const char* close) {
  int len;
  int depth = 0, index = 0;
  const char* from = open + 1;
  for (const char* t = next(from, &len); t <= close; t = next(t + len, &len)) {
    if (tokenIs(t, len, "(") || tokenIs(t, len, "[")) depth++;
    else if ((tokenIs(t, len, ")") || tokenIs(t, len, "]")) && t != close) depth--;
    bool ends = t == close || (depth == 0 && tokenIs(t, len, ","));
    if (!ends) continue;
    char type = index < d->info.params ? d->info.paramTypes[index] : 'i';
    if (isArrayType(type) && !isArrayArgument(text, enclosing, from, t, type)) return index;
    index++;
    from = t + len;
    if (t == close) break;
  }
  return -1;
}

// The checks of a name followed by "(" at t: a call of a definition with its count of arguments,
// a built-in or a word; 0 or a refusal's code.
int checkCall(FrontEndState* st, const char* t, int len, const char* prev, int prevLen, const char* text,
              const Head* enclosing) {
  int openLen;
  const char* open = next(t + len, &openLen);
  if (!tokenIs(open, openLen, "(") || !isNameTok(t, len) || isLanguageWord(t, len) || findBuiltin(t, len)) return 0;
  // "c ? ( a ) : b": a lone "?" before "(" is the conditional operator.
  if (tokenIs(prev, prevLen, "goto") || tokenIs(t, len, "?")) return 0;
  const Definition* d = findDefinition(t, len);
  if (!d) return refuse(st, Reason::kFuncUnknown, t);
  const char* close = findClosing(open, "(", ")", 0);
  if (!close) return 0;  // the statement pass refuses the "(" never closed
  st->reasonGiven = countArguments(open, close);
  if (st->reasonGiven != d->info.params) return refuse(st, Reason::kFuncArgCount, t);
  if (d->info.result == 'v' && usedAsValue(prev, prevLen, close)) return refuse(st, Reason::kFuncVoidValue, t);
  int wrong = wrongArrayArgument(text, enclosing, d, open, close);
  if (wrong >= 0) {
    st->reasonGiven = wrong;
    return refuse(st, Reason::kFuncArgArray, t);
  }
  return 0;
}

// The checks of a token inside the body of d: its returns, "$i03" and array declarations.
int checkInBody(FrontEndState* st, const Definition* d, const char* t, int len) {
  int nextLen;
  const char* n = next(t + len, &nextLen);
  if (tokenIs(t, len, "$i03")) return refuse(st, Reason::kFuncFrameRegister, t);
  if (isTypeWord(t, len) && isNameTok(n, nextLen)) {
    int openLen;
    const char* open = next(n + nextLen, &openLen);
    if (tokenIs(open, openLen, "[")) return refuse(st, Reason::kFuncArrayInside, n);
  }
  if (!tokenIs(t, len, "return")) return 0;
  bool none = nextLen == 0 || tokenIs(n, nextLen, ";") || tokenIs(n, nextLen, "}");
  if (none && d->info.result != 'v') return refuse(st, Reason::kFuncReturnNoValue, t);
  if (!none && d->info.result == 'v') return refuse(st, Reason::kFuncReturnValue, t);
  return 0;
}

// The checks of every use: calls, returns and the words of bodies. 0 or a refusal's code.
int checkUses(const char* text, FrontEndState* st) {
  const Definition* in = nullptr;
  Head current;
  const char* close = nullptr;
  int next_ = 0;
  const char* prev = "";
  int prevLen = 0;
  int len;
  for (const char* t = next(text, &len); len > 0; prev = t, prevLen = len, t = next(t + len, &len)) {
    if (t == close) {
      in = nullptr;
      close = nullptr;
      continue;
    }
    Head h;
    if (!in && readHead(t, len, &h)) {
      in = &defs[next_++];
      current = h;
      close = h.close;
      t = h.brace;
      len = 1;
      continue;
    }
    if (!in && tokenIs(t, len, "return")) return refuse(st, Reason::kFuncReturnOutside, t);
    int r = in ? checkInBody(st, in, t, len) : 0;
    if (r == 0) r = checkCall(st, t, len, prev, prevLen, text, in ? &current : nullptr);
    if (r < 0) return r;
  }
  return 0;
}

const char* typeWord(char type) {
  switch (type) {
    case 'i': return "int";
    case 'd': return "double";
    case 'I': return "int[]";
    case 'D': return "double[]";
    default: return "void";
  }
}



// Whether the operand text is a constant: a literal as written or one the compiler folded.
bool isConstant(const char* x) {
  char buf[kConstTextSize];
  return normalizeConstant(x, buf) != x || (x[0] == '#' && x[1] == '#');
}

// The argument on top of the stack, for a parameter of the type: in a temporary of its own that
// nothing after it writes (for a double parameter one that takes the conversion), unless a
// constant or a temporary already is.
void holdArgument(FrontEndState* st, char type) {
  const char*& top = topOperand(st);
  if (isConstant(top)) return;
  const char* array = nullptr;
  int arrayLen = 0;
  if (type == 'i' && isTemporary(top) && !elementOf(top, &array, &arrayLen)) return;
  const char* t = newTemporary(st);
  appendIL(st, "=2 = %s %.*s\n", t, operandLength(top), top);
  top = t;
}

// Moves st->src past the token word, which must stand there.
void expectToken(FrontEndState* st, const char* word) {
  int len;
  const char* tok = next(st->src, &len);
  if (!tokenIs(tok, len, word)) syntaxError(st);
  st->src = const_cast<char*>(tok + len);
}

// Starts a line of its own: an asm statement leaves its text line open.
void startLine(FrontEndState* st) {
  if (st->out[-1] != '\n') appendIL(st, "\n");
}

// The head at t of the next definition: the jump around it, its "func" and "param" lines.
int compileHead(FrontEndState* st, const Head& h) {
  const Definition& d = defs[body.nextDef++];
  body = {&d, h.close, static_cast<uint32_t>(st->nextLabel++), body.nextDef, {}, {}, 0};
  for (int i = 0; i < h.params; i++) {
    if (!isArrayType(h.paramTypes[i])) continue;
    body.arrayNames[body.arrays] = h.paramNames[i];
    body.arrayLens[body.arrays++] = h.paramLens[i];
  }
  startLine(st);
  char label[kTempNameSize + 4];
  *writeSourceLabel(label, body.label) = 0;
  appendIL(st, "goto %s\n", label);
  appendIL(st, "func %s %s %d\n", d.name, typeWord(d.info.result), d.info.params);
  for (int i = 0; i < h.params; i++)
    appendIL(st, "param %s %.*s\n", typeWord(h.paramTypes[i]), h.paramLens[i], h.paramNames[i]);
  st->src = const_cast<char*>(h.brace + 1);
  return 1;
}

// The end of the open body at its "}": the "fend" line and the label the main program jumps to.
int compileBodyEnd(FrontEndState* st) {
  startLine(st);
  char label[kTempNameSize + 4];
  *writeSourceLabel(label, body.label) = 0;
  appendIL(st, "fend %s\n", body.def->name);
  appendIL(st, ":: %s\n", label);
  st->src = const_cast<char*>(body.close + 1);
  body.def = nullptr;
  body.close = nullptr;
  return 1;
}

// "return ;" or "return e ;" at st->src (after the "return" token, which ends at after).
int compileReturn(FrontEndState* st, const char* after) {
  char result = body.def->info.result;
  st->src = const_cast<char*>(after);
  if (result == 'v') {
    startLine(st);
    appendIL(st, "ret void\n");
    return 1;
  }
  compileExpr(0, st);
  if (st->operandCount != 1) syntaxError(st);
  // A double result takes its conversion in a temporary of its own; the postfix updates of the
  // statement come after the value is taken.
  if (result == 'd' || st->pendingCount > 0) holdArgument(st, result);
  writePending(st);
  const char* v = topOperand(st);
  char buf[kConstTextSize];
  const char* x = normalizeConstant(v, buf);
  startLine(st);
  appendIL(st, "ret %s %.*s\n", typeWord(result), operandLength(x), x);
  st->tempCounter &= kTempRunMask;
  return 1;
}

}  // namespace

int definedFunctions = 0;

int scanFunctions(const char* text, FrontEndState* st) {
  definedFunctions = 0;
  body = {nullptr, nullptr, 0, 0, {}, {}, 0};
  definesFunctions = hasFreeDefinition(text);
  if (!definesFunctions) return 0;
  int r = readDefinitions(text, st);
  if (r == 0) r = checkUses(text, st);
  return r;
}

bool programDefinesFunctions() { return definesFunctions; }

const FunctionInfo* findFunction(const char* name, int len) {
  const Definition* d = definedFunctions ? findDefinition(name, len) : nullptr;
  return d ? &d->info : nullptr;
}

int functionCount() { return definedFunctions; }
const FunctionInfo* functionAt(int i) { return i >= 0 && i < definedFunctions ? &defs[i].info : nullptr; }

const DeclaredArray* findArrayParameter(const char* name, int len) {
  for (int i = 0; body.def && i < body.arrays; i++)
    if (body.arrayLens[i] == len && memcmp(body.arrayNames[i], name, static_cast<size_t>(len)) == 0) return &kParameterArray;
  return nullptr;
}

void resetFunctionBodies() { body = {nullptr, nullptr, 0, 0, {}, {}, 0}; }

int compileFunctionStatement(FrontEndState* st, const char* t, int len) {
  if (definedFunctions == 0) return 0;
  if (body.def && t == body.close) return compileBodyEnd(st);
  if (body.def && (tokenIs(t, len, "{") || tokenIs(t, len, "}"))) {
    st->src = const_cast<char*>(t + len);
    return 1;
  }
  if (body.def && tokenIs(t, len, "return")) return compileReturn(st, t + len);
  Head h;
  if (body.def || body.nextDef >= definedFunctions || !readHead(t, len, &h)) return 0;
  const Definition& d = defs[body.nextDef];
  if (h.nameLen != d.info.len || memcmp(h.name, d.name, static_cast<size_t>(h.nameLen)) != 0) return 0;
  return compileHead(st, h);
}

bool compileFunctionCall(FrontEndState* st, const char* tok, int len) {
  const FunctionInfo* f = findFunction(tok, len);
  if (!f) return false;
  int openLen;
  const char* open = next(tok + len, &openLen);
  if (!tokenIs(open, openLen, "(")) return false;
  saveCallResults(st);
  st->src = const_cast<char*>(open + openLen);
  int base = st->operandCount;
  for (int i = 0; i < f->params; i++) {
    if (i > 0) expectToken(st, ",");
    if (isArrayType(f->paramTypes[i])) {
      // The array itself, by its name (the scan checked it is one of the parameter's type).
      int nameLen;
      const char* name = next(st->src, &nameLen);
      pushOperand(st, name);
      st->src = const_cast<char*>(name + nameLen);
      continue;
    }
    compileExpr(0, st);
    if (st->operandCount != base + i + 1) syntaxError(st);  // the text ended
    holdArgument(st, f->paramTypes[i]);
  }
  expectToken(st, ")");
  for (int i = f->params - 1; i >= 0; i--) {
    char buf[kConstTextSize];
    const char* x = normalizeConstant(st->operands[base + i], buf);
    appendIL(st, "arg %s %d %.*s\n", typeWord(f->paramTypes[i]), i, operandLength(x), x);
  }
  st->operandCount = base;
  if (f->result == 'v') {
    appendIL(st, "call void %s %d $nul\n", f->name, f->params);
    pushOperand(st, "$nul ");
    return true;
  }
  const char* t = newTemporary(st);
  appendIL(st, "call %s %s %d %s\n", typeWord(f->result), f->name, f->params, t);
  pushOperand(st, t);
  return true;
}

void dropCallResult(FrontEndState* st) {
  if (definedFunctions == 0 || st->operandCount != 1 || !isTemporary(topOperand(st))) return;
  // The statement is the call alone when its line is the last one and ends in its temporary.
  char* end = st->out;
  if (outputFull(st) || end[-1] != '\n') return;
  char* tempAt = end - 1 - kTempNameLength;
  if (memcmp(tempAt, topOperand(st), kTempNameLength) != 0) return;
  char* line = tempAt;
  while (line[-1] != '\n') line--;
  if (!hasPrefix(line, "call ")) return;
  memcpy(tempAt, "$nul\n", 6);
  st->out = tempAt + 5;
}
