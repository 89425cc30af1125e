// Why the expression compiler refused a statement: one look over the statement's tokens, in
// the order of the checks a reader of the message needs (nesting, operand places, names and
// calls, a missing operand or operator, the capacities), made where the compiler refuses.
// The words of each reason are kReasonWords in diag/reasons.cpp.
#pragma once

#include "text/reason.h"

// A token of the text the look runs over.
struct RefusalToken {
  const char* p;
  int len;
};

// What the look found: the reason, the token at fault and, for a built-in's call, the
// arguments it was given.
struct Refusal {
  Reason reason;
  int at;     // index of the token at fault
  int given;  // Reason::kArgumentCount: the arguments written
  int seen;   // the tokens it depends on: those before this index, and past the end of them
              // whether they end there, when seen is count + 1
};

// The fault of the statement whose tokens start at index s of t (count tokens; limit, the ")"
// of the condition it stands in, or -1 for a statement of its own).
Refusal explainStatement(const RefusalToken* t, int count, int s, int limit = -1);
// The fault of the condition whose keyword ("if" or "while") is at index w and whose
// parentheses are at open and close: too long for its buffer, or the fault of the statement
// inside it.
Refusal explainCondition(const RefusalToken* t, int count, int w, int open, int close);
