// Type inference: which names get which type, and in which order they enter the name table
// (that order is the slot numbering of the op text).
#include <gtest/gtest.h>

#include <string>

#include "text/text.h"
#include "typing/ops.h"

namespace {

// The name table as "name:type ..." in entry order; types i (int), f (double), - (none).
std::string tableText(const NameTable& t) {
  std::string s;
  // The names end at a null pointer. A name is not closed by a zero byte of its own, so
  // tokenLength tells where it stops.
  for (int i = 0; t.names[i]; i++) {
    if (!s.empty()) s += ' ';
    s.append(t.names[i], static_cast<size_t>(tokenLength(t.names[i])));
    s += ':';
    // No expected table contains "?", so a type other than the three known here, kTypeUnseen among
    // them, makes the case fail.
    s += t.types[i] == kTypeS20 ? 'i' : t.types[i] == kTypeF40 ? 'f' : t.types[i] == kTypeNone ? '-' : '?';
  }
  return s;
}

// One IL text and the table it must lead to. In a statement the destination comes first: "=2 = a
// b" copies b to a, and "=3 + z a b" puts a + b into z.
struct InferCase {
  const char* what;
  const char* il;
  const char* table;  // expected tableText after inference
};

// The order shows when a name was first looked up or typed. In the first case sweep 1 looks b up
// as the source of a and enters it, but b has no type yet, so a is left out; the next line makes b
// an int. Sweep 2 then types a, which enters second: "b:i a:i".
const InferCase kInferCases[] = {
    {"copy before the assignment of its source: b in sweep 1, a in sweep 2",
     "\n=2 = a b\n=2 = b ##s20#00000001$\n", "b:i a:i"},
    {"a reversed chain takes one sweep per link",
     "\n=2 = a b\n=2 = b c\n=2 = c d\n=2 = d ##f40#3FF0000000000000$\n", "b:f c:f d:f a:f"},
    {"int in one statement, double in another: a double, in either order",
     "\n=2 = x ##s20#00000001$\n=2 = x ##f40#3FF0000000000000$\n=2 = y ##f40#3FF0000000000000$\n"
     "=2 = y ##s20#00000001$\n",
     "x:f y:f"},
    {"a copy made while its source was an int becomes a double with the source",
     "\n=2 = x ##s20#00000001$\n=2 = y x\n=2 = x ##f40#3FF0000000000000$\n", "x:f y:f"},
    {"each variable by its own assignments: an int copied into a double stays an int",
     "\n=2 = n ##s20#00000001$\n=2 = d n\n=2 = d ##f40#3FF0000000000000$\n=2 = k n\n", "n:i d:f k:i"},
    {"an int sum that a later double makes a double, and the sums that read it",
     "\n=2 = s ##s20#00000000$\n=3 + t s ##s20#00000001$\n=3 + s s ##f40#3FE0000000000000$\n", "s:f t:f"},
    {"an int-only operator's destination assigned a double elsewhere is a double",
     "\n=2 %= x ##s20#00000002$\n=3 << y a b\n=2 = x ##f40#3FF0000000000000$\n=2 = y x\n", "x:f y:f"},
    {"only read and only incremented: no type; the reader's destination never enters",
     "\n=1 ++ x\n=2 = y x\nifgoto x ##s20#00000001$ 2 L\n", "x:-"},
    {"a comparison of doubles is an int",
     "\n=3 < t a b\n=2 = a ##f40#3FF0000000000000$\n=2 = b ##f40#4000000000000000$\n",
     "t:i a:f b:f"},
    {"%= is an int whatever its source, += takes the source's type",
     "\n=2 %= x ##f40#3FF0000000000000$\n=2 += y ##f40#3FF0000000000000$\n=2 += z x\n",
     "x:i y:f z:i"},
    {"an int plus a double is a double once both are typed; b is looked up only after a is",
     "\n=3 + z i d\n=2 = i ##s20#00000001$\n=2 = d ##f40#3FF0000000000000$\n", "i:i d:f z:f"},
    {"a double minus an int, and the double-result operators",
     "\n=2 = d ##f40#3FF0000000000000$\n=3 - y d ##s20#00000002$\n=2 sqrt s y\n=3 atan2 a s d\n"
     "=2 int k a\n=2 floor f k\n",
     "d:f y:f s:f a:f k:i f:f"},
    {"the second source is not tested once the first fails",
     "\n=3 + z a b\n=2 = a ##s20#00000001$\n=2 = c ##s20#00000002$\n=2 = b ##s20#00000003$\n",
     "a:i c:i b:i z:i"},
    {"slots and constants never enter; a slot destination is left alone",
     "\n=2 = $if0 x\n=2 = x ##s20#00000005$\n=2 = $ff0 ##f40#3FF0000000000000$\n=2 = r $if0\n",
     "x:i r:i"},
    {"$nul enters when tested and stays without type",
     "\n=2 = v $nul\n", "$nul:-"},
    {"double and unary minus take the double type, ~ and ! the int type",
     "\n=2 double t x\n=2 - n t\n=2 ~ m t\n=2 ! k t\n", "t:f n:f m:i k:i"},
    {"prefix + copies the type, prefix . gives none",
     "\n=2 + p ##s20#00000001$\n=2 . q ##s20#00000001$\n", "p:i"},
    {"a constant of neither kind types nothing",
     "\n=2 = w #abc\n=2 = v ##x#1$\n", ""},
    {"shifts, bit operations and comparisons are ints whatever their sources",
     "\n=3 << a x y\n=3 & b x y\n=3 > c x y\n", "a:i b:i c:i"},
    {"the IL line behind an asm statement is swept, the asm text is not",
     "\nasm \"=2 = r ##s20#00000001$\" =2 = q ##f40#3FF0000000000000$\n", "q:f"},
    {"an asm line without its closing quote ends the sweep",
     "\n=2 = a ##s20#00000001$\nasm \"n1align 16\n=2 = b ##s20#00000001$\n", "a:i"},
    {"temporaries and variables share one numbering",
     "\n=2 = x ##s20#00000000$\nifgoto x ##s20#0000000A$ 3 $L00000003\n:: $L00000000\n"
     "=2 += s x\n=1 ++ x\nifgoto x ##s20#0000000A$ 2 $L00000000\n:: $L00000002\n"
     ":: $L00000003\n=3 * $00000000 x ##s20#00000002$\n=3 + y $00000000 ##s20#0000000C$\n"
     "=3 & $00001000 y ##s20#00000001$\nifgoto $00001000 ##s20#00000001$ 7 done\n"
     "=2 double $00002001 y\n=3 / z $00002001 ##f40#4004000000000000$\n:: done\n",
     "x:i s:i $00000000:i y:i $00001000:i $00002001:f z:f"},
    {"blank bytes and empty lines are passed over",
     "\n\n   \t=2 = a ##s20#00000001$\n\n", "a:i"},
};

// An example of why order is checked along with types: for "z = a + b" with a still untyped, b is
// not looked up. So a enters first, then c and b at their own assignments, and z only in the next
// sweep, giving a, c, b, z. Testing both sources at once would put b before c and change the slot
// numbers.
TEST(Infer, TypesAndEntryOrder) {
  for (const InferCase& c : kInferCases) {
    SCOPED_TRACE(std::string(c.what) + "\nIL:" + c.il);
    // One table serves all the cases and is not cleared here, so inferTypes_ph0 has to start it
    // afresh; a name left from the case before would show up in tableText.
    static NameTable t;
    const char* failLine = nullptr;
    ASSERT_EQ(inferTypes_ph0(c.il, &t, &failLine), 0);
    EXPECT_EQ(tableText(t), c.table);
  }
}

// Unseen is a state for the sweeps alone. Once they are done it must be gone from the table, and a
// name entering later must get kTypeNone.
TEST(Infer, UnseenBecomesNoneEverywhere) {
  static NameTable t;
  ASSERT_EQ(inferTypes_ph0("\n=2 = a ##s20#00000001$\n", &t, nullptr), 0);
  for (int i = 0; i < t.count; i++) ASSERT_NE(t.types[i], kTypeUnseen) << i;
  // A name first met after inference enters with no type and fails both tests.
  const char* late = "late ";
  EXPECT_FALSE(intTest_ph0(late, &t));
  EXPECT_FALSE(doubleTest_ph0(late, &t));
  // Index 1 comes right after a, whether or not the two tests above have already entered the name,
  // because a lookup must not add it twice.
  EXPECT_EQ(findOrAddName_ph0(late, &t), 1);
  EXPECT_EQ(t.types[1], kTypeNone);
}

// A type moves from unseen to int to double and not back, so a name can change at most twice. The
// result of setType_ph0 is true when the type did change.
TEST(Infer, TypeSettingMovesAtMostTwice) {
  static NameTable t;
  // Inference over an empty text serves to reset the table.
  inferTypes_ph0("", &t, nullptr);
  t.newType = kTypeUnseen;   // names enter as during the sweeps
  EXPECT_TRUE(setType_ph0("x", kTypeS20, &t));
  EXPECT_FALSE(setType_ph0("x", kTypeS20, &t));
  EXPECT_TRUE(setType_ph0("x", kTypeF40, &t));
  EXPECT_EQ(t.types[0], kTypeF40);
  EXPECT_FALSE(setType_ph0("x", kTypeS20, &t));
  EXPECT_FALSE(setType_ph0("x", kTypeF40, &t));
  EXPECT_EQ(t.types[0], kTypeF40);
  EXPECT_FALSE(setType_ph0("$if0", kTypeF40, &t));
  EXPECT_FALSE(setType_ph0("$nul", kTypeS20, &t));
  // The refused slot name and $nul have left no entry behind, so x is still the only name.
  EXPECT_EQ(t.names[1], nullptr);
  EXPECT_TRUE(setType_ph0("$L00000001", kTypeS20, &t));  // "$L" is not a slot name
}

// IL text that assigns an int to n distinct variables v0, v1, ...
std::string manyNames(int n) {
  // The numbers make the names distinct, and each is typed by a constant in its own statement, so
  // v0, v1 and so on enter in the order written.
  std::string il = "\n";
  for (int i = 0; i < n; i++) il += "=2 = v" + std::to_string(i) + " ##s20#00000001$\n";
  return il;
}

TEST(Infer, FullNameTable) {
  static NameTable t;
  // One name fewer than the capacity still fits, so the last one stands at index kNameCapacity -
  // 2.
  std::string fits = manyNames(kNameCapacity - 1);
  ASSERT_EQ(inferTypes_ph0(fits.c_str(), &t, nullptr), 0);
  EXPECT_EQ(t.types[kNameCapacity - 2], kTypeS20);
  EXPECT_FALSE(t.full);

  // One name more must be refused with kErrRange, and failLine must point at the statement whose
  // destination found no room.
  std::string over = manyNames(kNameCapacity);
  const char* failLine = nullptr;
  EXPECT_EQ(inferTypes_ph0(over.c_str(), &t, &failLine), kErrRange);
  ASSERT_NE(failLine, nullptr);
  // The closing blank ends the name, so a longer number starting with the same digits does not
  // match.
  std::string last = "=2 = v" + std::to_string(kMaxNames) + " ";
  // failLine points into the IL text, which runs on past the statement, so only as many bytes as
  // expected are compared.
  EXPECT_EQ(std::string(failLine, last.size()), last);
}

}  // namespace
