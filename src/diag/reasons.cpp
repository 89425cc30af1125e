// The words of every reason a pass gives for a refusal, one row a reason in the enum's order.
// A row is a printf format; the arguments are those its reporter passes (a token shown, a
// capacity), named in the row's comment.
#include "diag/map.h"
#include "text/reason.h"

namespace {

struct ReasonWords {
  Reason reason;
  const char* words;
};

// keep in step with Reason in text/reason.h
constexpr ReasonWords kReasonWords[] = {
    {Reason::kNone, "the program cannot be compiled"},
};

constexpr int kReasonRows = static_cast<int>(sizeof kReasonWords / sizeof kReasonWords[0]);
static_assert(kReasonRows == static_cast<int>(Reason::kCount), "a row for every reason");

constexpr bool rowsInOrder() {
  for (int i = 0; i < kReasonRows; i++)
    if (static_cast<int>(kReasonWords[i].reason) != i) return false;
  return true;
}
static_assert(rowsInOrder(), "row i holds reason i");

}  // namespace

const char* reasonWords(Reason r) {
  int i = static_cast<int>(r);
  return i >= 0 && i < kReasonRows ? kReasonWords[i].words : kReasonWords[0].words;
}
