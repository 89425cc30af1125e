// The located errors of functions: the refusals of the front end's scan (front/functions.cpp),
// whose position is a token of the macro pass's output, and those of the typing pass, whose
// position is an IL line ("arg", "ret") or a name on one.
#include <cstdio>
#include <cstring>

#include "diag/map.h"
#include "front/il.h"
#include "runtime/runtime.h"

namespace {

bool isResultWord(const DiagToken& t) { return diagTokIs(t, "int") || diagTokIs(t, "double") || diagTokIs(t, "void"); }

// Whether index i of the list is the name of a definition's head: a result word before it, a
// defined function's name and "(" after it.
bool isDefinitionName(const DiagTokens& e, int i) {
  return i > 0 && i + 1 < e.count && isResultWord(e.at[i - 1]) && diagTokIs(e.at[i + 1], "(") &&
         findFunction(e.at[i].p, e.at[i].len);
}

// The index of the name of the definition whose body holds index k, or -1.
int enclosingDefinition(const DiagTokens& e, int k) {
  for (int i = k - 1; i >= 0; i--)
    if (isDefinitionName(e, i)) return i;
  return -1;
}

// The index of the definition's name of the function called name, or -1.
int definitionOf(const DiagTokens& e, const char* name, int len) {
  for (int i = 0; i < e.count; i++)
    if (e.at[i].len == len && memcmp(e.at[i].p, name, static_cast<size_t>(len)) == 0 && isDefinitionName(e, i)) return i;
  return -1;
}

// The ordinal-th index from from on whose token is tok (len bytes) and, with call set, a "("
// follows it and it names no definition; the last such when there are fewer, -1 for none.
int nthUse(const DiagTokens& e, int from, const char* tok, int len, int ordinal, bool call) {
  int found = -1;
  for (int i = from < 0 ? 0 : from; i < e.count; i++) {
    if (e.at[i].len != len || memcmp(e.at[i].p, tok, static_cast<size_t>(len)) != 0) continue;
    if (call && (i + 1 >= e.count || !diagTokIs(e.at[i + 1], "(") || isDefinitionName(e, i))) continue;
    found = i;
    if (ordinal-- == 0) break;
  }
  return found;
}

// The "did you mean" of an unknown name: the nearest defined function or built-in.
void nearFunction(const DiagToken& t, char* out, int size) {
  DiagNearName near = diagNearStart(t.p, t.len);
  for (int i = 0; i < functionCount(); i++) diagNearOffer(&near, functionAt(i)->name, functionAt(i)->len);
  for (const BuiltinEntry* b = kBuiltinTable; b->name; b++) diagNearOffer(&near, b->name, static_cast<int>(strlen(b->name)));
  const char* best = diagNearPick(near);
  out[0] = 0;
  if (best) snprintf(out, static_cast<size_t>(size), "; did you mean `%.*s`?", near.bestLen, best);
}

const char* resultWords(const FunctionInfo* f) { return f && f->result == 'd' ? "a double" : "an int"; }

// The errors of the scan, at index k of the expanded tokens.
void reportScan(const DiagTokens& e, int k, Reason why) {
  Show a, b;
  const DiagToken& t = e.at[k];
  int off = diagExpOffset(k);
  int d = enclosingDefinition(e, k);
  const FunctionInfo* f = d >= 0 ? findFunction(e.at[d].p, e.at[d].len) : nullptr;
  switch (why) {
    case Reason::kFuncReservedName:
      return diagReportReason(off, why, show(t, a), findBuiltin(t.p, t.len) ? "a built-in" : "a word of the language");
    case Reason::kFuncTooMany: return diagReportReason(off, why, kMaxFunctions, kMaxFunctionParams);
    case Reason::kFuncUnknown: {
      char near[96];
      nearFunction(t, near, sizeof near);
      return diagReportReason(off, why, show(t, a), near);
    }
    case Reason::kFuncArgCount: {
      const FunctionInfo* g = findFunction(t.p, t.len);
      int wanted = g ? g->params : 0;
      int given = diagProgram.runState.reasonGiven;
      return diagReportReason(off, why, show(t, a), wanted, wanted == 1 ? "" : "s", given, given == 1 ? "is" : "are");
    }
    case Reason::kFuncArgArray: {
      const FunctionInfo* g = findFunction(t.p, t.len);
      int index = diagProgram.runState.reasonGiven;
      bool isDouble = g && index >= 0 && index < g->params && g->paramTypes[index] == 'D';
      return diagReportReason(off, why, index + 1, show(t, a), isDouble ? "double" : "int");
    }
    case Reason::kFuncReturnNoValue: return diagReportReason(off, why, d >= 0 ? show(e.at[d], a) : "", resultWords(f));
    case Reason::kFuncReturnValue: return diagReportReason(off, why, d >= 0 ? show(e.at[d], a) : "");
    case Reason::kFuncReturnOutside:
    case Reason::kFuncFrameRegister: return diagReportReason(off, why);
    default: break;
  }
  diagReportReason(off, why, show(t, a));
  if (why != Reason::kFuncTwice) return;
  int first = definitionOf(e, t.p, t.len);
  if (first >= 0 && first != k) diagReport("note", diagExpOffset(first), "the first definition of `%s` is here", show(t, b));
}

// The "func" line of the function whose lines hold the IL position at, in the IL text il.
const char* funcLineBefore(const char* il, const char* at) {
  const char* found = nullptr;
  for (const char* p = strstr(il, "\nfunc "); p && p < at; p = strstr(p + 1, "\nfunc ")) found = p + 1;
  return found;
}

// How many lines of il before at start with word and, when name is given, carry it as their
// token number index.
int linesBefore(const char* il, const char* at, const char* word, const char* name, int index) {
  int n = 0;
  size_t wl = strlen(word);
  for (const char* p = il; p && p < at; p = strchr(p, '\n')) {
    if (*p == '\n') p++;
    if (p >= at || strncmp(p, word, wl) != 0) continue;
    const char* tok[kMaxTokens];
    int count = splitLine(p, tok);
    if (!name || (index < count && tokenEquals(tok[index], name))) n++;
  }
  return n;
}

// A double for an int parameter: at the call, the ordinal-th of its function, with the
// parameter's name from the definition's "param" line.
void reportArgument(const DiagTokens& e, const char* il, const char* line) {
  Show a;
  const char* tok[kMaxTokens];
  int n = splitLine(line, tok);
  int index = n > 2 ? static_cast<int>(strtol(tok[2], nullptr, 10)) : 0;
  const char* call = strstr(line, "\ncall ");
  const char* name = call ? skipToken(skipToken(call + 1)) : "";
  int nameLen = tokenLength(name);
  int ordinal = call ? linesBefore(il, call + 1, "call ", name, 2) : 0;
  int k = nthUse(e, 0, name, nameLen, ordinal, true);
  char param[kMaxFunctionName + 1] = "";
  char funcText[kMaxFunctionName + 8];
  snprintf(funcText, sizeof funcText, "\nfunc %.*s ", nameLen, name);
  const char* def = strstr(il, funcText);
  for (const char* p = def ? strstr(def, "\nparam ") : nullptr; p && index >= 0; p = strstr(p + 1, "\nparam "), index--)
    if (index == 0) copyToken(skipToken(skipToken(p + 1)), param, sizeof param);
  diagReportReason(diagExpOffset(k), Reason::kFuncArgDouble, n > 2 ? static_cast<int>(strtol(tok[2], nullptr, 10)) + 1 : 1,
                   diagShow(name, nameLen, a, kShowSize), param);
}

// The errors of the typing pass at the IL position at of the IL text il.
void reportTyped(const DiagTokens& e, const char* il, const char* at, Reason why) {
  Show a, b;
  if (why == Reason::kFuncArgDouble) return reportArgument(e, il, at);
  const char* func = funcLineBefore(il, at);
  const char* name = func ? skipToken(func) : "";
  int d = definitionOf(e, name, tokenLength(name));
  const char* shown = diagShow(name, tokenLength(name), a, kShowSize);
  if (why == Reason::kFuncReturnDouble) {
    int k = nthUse(e, d, "return", 6, func ? linesBefore(func, at, "ret ", nullptr, 0) : 0, false);
    return diagReportReason(diagExpOffset(k), why, shown);
  }
  int k = nthUse(e, d, at, tokenLength(at), 0, false);
  const char* variable = showTok(at, b);
  diagReportReason(diagExpOffset(k), why, variable, shown, variable, variable);
}

}  // namespace

int diagLocateCall(const char* line) {
  const char* il = diagProgram.run.text[kPassStatement];
  const char* tok[kMaxTokens];
  int n = splitLine(line, tok);
  if (!il || n < 3) return -1;
  DiagTokens e = expandedTokens();
  int ordinal = linesBefore(il, line, "call ", tok[2], 2);
  return nthUse(e, 0, tok[2], tokenLength(tok[2]), ordinal, true);
}

bool isFunctionReason(Reason why) { return why >= Reason::kFuncInBlock && why <= Reason::kFuncMainVariable; }

void reportFunctionReason(const DiagRun* r) {
  DiagTokens e = expandedTokens();
  if (r->reason >= Reason::kFuncArgDouble) {
    reportTyped(e, r->text[kPassStatement] ? r->text[kPassStatement] : "", r->errPos ? r->errPos : "", r->reason);
    return;
  }
  int k = r->errPos ? diagIndexAt(e, r->errPos) : -1;
  if (k < 0 || e.at[k].p != r->errPos) k = diagFindExcerpt(e, r->errPos ? r->errPos : "");
  if (k < 0) return diagReportReason(0, r->reason, "", "", 0, "", 0, "");
  reportScan(e, k, r->reason);
}
