// The look over a refused statement: which reason and which token it finds in each kind of
// fault, how far it reads, and the record that a refusal of the statement pass leaves.
#include <gtest/gtest.h>

#include <csetjmp>
#include <string>
#include <vector>

#include "front/refusal.h"
#include "il_harness.h"

namespace {

std::vector<RefusalToken> tokensOf(const std::string& text) {
  std::vector<RefusalToken> t;
  int len;
  for (const char* p = nextToken(text.c_str(), &len); len > 0; p = nextToken(p + len, &len)) t.push_back({p, len});
  return t;
}

struct LookCase {
  const char* statement;
  Reason reason;
  int at;  // index of the token at fault
};

// The first fault in the order of the checks, not the first token the compiler stops at.
const LookCase kLookCases[] = {
    {"x = ( 1 + 2", Reason::kParenNeverClosed, 2},
    {"x = ( a ( b", Reason::kParenNeverClosed, 2},
    {"x = ( * 2 )", Reason::kNoOperandBefore, 3},
    {"x = ( 1 + )", Reason::kNoOperandAfter, 4},
    {"x = ( 1 + goto + )", Reason::kWordForOperand, 5},
    {"x = ( $0 b )", Reason::kCompilerName, 3},
    {"x = ( a b ) + $0", Reason::kCompilerName, 7},      // names before operands side by side
    {"x = ( 1 + * ) ( a b", Reason::kParenNeverClosed, 7},  // nesting before operand places
    {"printi x", Reason::kBuiltinWithoutParens, 0},
    {"printi ( 1 2 )", Reason::kArgumentCount, 0},       // a left-out comma still separates
    {"atan2 ( 1 )", Reason::kArgumentCount, 0},
    {"x = ( a b )", Reason::kOperatorMissing, 4},
    {"x = a b", Reason::kOperandMissing, 0},             // outside parentheses b starts a statement
    {"x = 1 +", Reason::kNoOperandAfter, 3},
    {"x = ( ) + 1", Reason::kEmptyParentheses, 2},
    {"x = printi ( ) + 1", Reason::kArgumentCount, 2},   // a built-in's "( )" calls it
    {"prints ( 1 ) ; x = ( 1", Reason::kOperandMissing, 0},  // the statement ends at ";"
    {"if ( a + ) goto L", Reason::kNoOperandAfter, 3},
    {"if ! ( * a ) goto L", Reason::kNoOperandBefore, 3},
    // "&&", "||" and "?:"
    {"x = c ? a", Reason::kQuestionNoColon, 3},
    {"x = c ? a y = 2", Reason::kQuestionNoColon, 3},       // the next statement does not close it
    {"x = ( c ? a ) : b", Reason::kQuestionNoColon, 4},     // nor a ":" outside its parentheses
    {"x = c ? a ? b : d", Reason::kQuestionNoColon, 3},     // the inner "?" takes the ":"
    {"x = c ? a b : d", Reason::kOperatorMissing, 5},
    {"x = c ? : d", Reason::kNoOperandAfter, 3},
    {"x = c ? a : d : e", Reason::kColonNoQuestion, 7},
    {"x = 1 : 2", Reason::kColonNoQuestion, 3},
    {"x = c?a : b", Reason::kQuestionInName, 2},
    {"x = c ?a : b", Reason::kQuestionInName, 3},
    {"x = && a", Reason::kLogicNoLeft, 2},
    {"|| a", Reason::kLogicNoLeft, 0},
    {"if ( a && ) goto L", Reason::kNoOperandAfter, 3},
    {"if ( || a ) goto L", Reason::kNoOperandBefore, 2},
    {"? = 1 ; x = c ? ++", Reason::kOperandMissing, 0},     // a "?" before an update alone is a name
    {"x = c ? ++ i", Reason::kQuestionNoColon, 3},
};

TEST(Refusals, TheLookFindsTheFirstFaultOfTheStatement) {
  for (const LookCase& c : kLookCases) {
    std::string text = c.statement;
    std::vector<RefusalToken> t = tokensOf(text);
    Refusal r = explainStatement(t.data(), static_cast<int>(t.size()), 0);
    EXPECT_EQ(r.reason, c.reason) << c.statement;
    EXPECT_EQ(r.at, c.at) << c.statement;
  }
}

TEST(Refusals, ArgumentsAreCountedAsTheCallIsWritten) {
  const struct {
    const char* call;
    int given;
  } kCalls[] = {{"printi ( 1 , 2 )", 2}, {"printi ( 1 2 3 )", 3}, {"printi ( )", 0}, {"rgb ( ( 1 ) ( 2 ) )", 2},
                {"printi ( sqrt ( 1 ) 2 )", 2}};
  for (const auto& c : kCalls) {
    std::string text = c.call;
    std::vector<RefusalToken> t = tokensOf(text);
    Refusal r = explainStatement(t.data(), static_cast<int>(t.size()), 0);
    EXPECT_EQ(r.reason, Reason::kArgumentCount) << c.call;
    EXPECT_EQ(r.given, c.given) << c.call;
  }
}

// Capacities are counted from the statement's tokens.
TEST(Refusals, CapacitiesPassedByOneStatement) {
  auto look = [](const std::string& text) {
    std::vector<RefusalToken> t = tokensOf(text);
    return explainStatement(t.data(), static_cast<int>(t.size()), 0).reason;
  };
  std::string many = "x = a", updates = "x = a ++", waiting = "v", deep = "x = 1";
  for (int i = 0; i < kTempSlots; i++) many += " + a";
  for (int i = 0; i < kPendingSize; i++) updates += " + a ++";
  for (int i = 0; i < kOperandStackSize; i++) waiting += " = v";
  for (int i = 0; i <= kMaxNesting; i++) deep = "x = -" + deep.substr(3);
  EXPECT_EQ(look(many), Reason::kTooManyTemporaries);
  EXPECT_EQ(look(updates), Reason::kTooManyUpdates);
  EXPECT_EQ(look(waiting + " = 1"), Reason::kOperandStackFull);
  EXPECT_EQ(look(deep), Reason::kNestedTooDeeply);
  std::string cond = "if ( a";
  while (static_cast<int>(cond.size()) < kCondBufferSize) cond += " + a";
  EXPECT_EQ(look(cond + " ) goto L"), Reason::kConditionTooLong);
}

// What the look read: a statement that ends at ";" depends on nothing after it, one that runs
// to the end of the text on where the text ends.
TEST(Refusals, SeenCoversWhatTheLookRead) {
  std::string ended = "x = ( a b ) ; y = 1 + 2";
  std::vector<RefusalToken> t = tokensOf(ended);
  Refusal r = explainStatement(t.data(), static_cast<int>(t.size()), 0);
  EXPECT_EQ(r.seen, 7);  // up to the ";"
  std::string open = "x = 1 +";
  t = tokensOf(open);
  r = explainStatement(t.data(), static_cast<int>(t.size()), 0);
  EXPECT_EQ(r.seen, static_cast<int>(t.size()) + 1);
}

// syntaxError keeps the statement's start and moves errPos to the token at fault.
jmp_buf fatalJump;
void jumpBack() { longjmp(fatalJump, 1); }

TEST(Refusals, TheStatementPassRecordsTheRefusal) {
  IlHarness h;
  std::string text = " y = 1 x = ( 1 + ( 2 ) y = 3";
  testing::internal::CaptureStdout();
  setFatalHook(jumpBack);
  if (setjmp(fatalJump) == 0) h.run(text);
  setFatalHook(nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "norik: syntax error : x = ( 1 + ( 2 ) y = 3\n");
  EXPECT_EQ(h.st.reason, Reason::kParenNeverClosed);
  EXPECT_EQ(h.st.statementPos - h.input.data(), 7);
  EXPECT_EQ(h.errOffset(), 11);
}

}  // namespace
