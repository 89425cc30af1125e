// The formatter against the bytes C's printf writes on Linux: a table taken there once (so the
// Windows build, whose C library formats otherwise, is held to it too), and on Linux thousands
// of generated formats and values, random bit patterns of doubles among them, against the C
// library's own snprintf.
#include "runtime/format.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// The sink's callback: ctx is the string that format() gave with it. Bytes are taken by count, so
// a piece needs no closing zero, and several pieces join up in the order they arrive.
void append(void* ctx, const char* bytes, int n) { static_cast<std::string*>(ctx)->append(bytes, n); }

// Runs formatTo with the text's length, not a closing zero, and gathers the sink's bytes in s. The
// count that formatTo returns must equal the bytes that reached the sink, so a test that goes
// through here checks the return value as well. The check is an EXPECT because gtest's ASSERT
// macros need a function returning void.
std::string format(const std::string& text, const std::vector<FormatValue>& values) {
  std::string s;
  int64_t n = formatTo(text.data(), static_cast<int>(text.size()), values.data(), static_cast<int>(values.size()),
                    FormatSink{append, &s});
  EXPECT_EQ(n, static_cast<int64_t>(s.size()));
  return s;
}

// The braces fill kind, i, d and s in that order. The field that matches the kind holds the value
// and the others stay zero or null, so a new field in FormatValue has to be fitted into these
// three helpers too.
FormatValue intValue(int32_t i) { return FormatValue{FormatArg::kInt, i, 0, nullptr}; }
FormatValue doubleValue(double d) { return FormatValue{FormatArg::kDouble, 0, d, nullptr}; }
FormatValue textValue(const char* s) { return FormatValue{FormatArg::kText, 0, 0, s}; }

const double kInf = INFINITY;
// C does not fix the sign of NAN, and printf shows it. fabs clears the sign bit, so kNan must
// print as "nan" and -kNan as "-nan" in the table below.
const double kNan = std::fabs(NAN);

struct IntCase {
  const char* format;
  int32_t value;
  const char* bytes;   // what printf wrote on Linux
};

// Rows worth knowing before a change: a precision switches the "0" flag off, so "%08.3d" of 7 is
// "007" padded with blanks to eight. Precision 0 writes no digit for the value 0, yet "%#.0o"
// still gives "0". In "%#.3o" of 8 the precision already supplies the leading zero, so none is
// added to "010". "%c" keeps the low byte: 0x141 becomes 0x41, "A".
const IntCase kIntCases[] = {
    {"%d", INT_MIN, "-2147483648"},
    {"%i", -1, "-1"},
    {"%+d", 0, "+0"},
    {"% d", 42, " 42"},
    {"%+ d", 42, "+42"},
    {"%05d", -42, "-0042"},
    {"%-6d|", -42, "-42   |"},
    {"%.0d", 0, ""},
    {"%5.0d|", 0, "     |"},
    {"%.5d", -42, "-00042"},
    {"%08.3d", 7, "     007"},
    {"%-08d|", 7, "7       |"},
    {"%u", -1, "4294967295"},
    {"%x", INT_MIN, "80000000"},
    {"%#x", 255, "0xff"},
    {"%#X", 255, "0XFF"},
    {"%#x", 0, "0"},
    {"%#08x", 255, "0x0000ff"},
    {"%o", 8, "10"},
    {"%#o", 8, "010"},
    {"%#o", 0, "0"},
    {"%#.0o", 0, "0"},
    {"%#.3o", 8, "010"},
    {"%c", 65, "A"},
    {"%3c|", 65, "  A|"},
    {"%-3c|", 65, "A  |"},
    {"%05c", 66, "    B"},
    {"%c", 0x141, "A"},
};

TEST(Format, IntConversionsWriteLinuxBytes) {
  // EXPECT lets the remaining rows run after a wrong one, and the streamed format and value tell
  // which row it was.
  for (const IntCase& c : kIntCases) EXPECT_EQ(format(c.format, {intValue(c.value)}), c.bytes) << c.format << " " << c.value;
}

struct DoubleCase {
  const char* format;
  double value;
  const char* bytes;   // what printf wrote on Linux
};

// Negative zero, inf and nan with their signs, the largest and the smallest doubles, ties
// (0.5, 2.5, 0.25: to even; 0.35, 2.675: their binary values lie below), carries into a
// new digit, and the %g boundaries between its two forms.
const DoubleCase kDoubleCases[] = {
    {"%f", 0.0, "0.000000"},
    {"%f", -0.0, "-0.000000"},
    {"%e", -0.0, "-0.000000e+00"},
    {"%g", -0.0, "-0"},
    {"%+f", 0.0, "+0.000000"},
    {"% f", 1.0, " 1.000000"},
    {"%f", 1e308, 
     "100000000000000001097906362944045541740492309677311846336810682903157585404911491537163328978494"
     "688899061249669721172515611590283743140088328307009198146046031271664502933027185697489699588559"
     "043338384466165001178426897626212945177628091195786707458122783970171784415105291802893207873272"
     "974885715430223118336.000000"},
    {"%f", DBL_MAX, 
     "179769313486231570814527423731704356798070567525844996598917476803157260780028538760589558632766"
     "878171540458953514382464234321326889464182768467546703537516986049910576551282076245490090389328"
     "944075868508455133942304583236903222948165808559332123348274797826204144723168738177180919299881"
     "250404026184124858368.000000"},
    {"%.20e", DBL_MAX, "1.79769313486231570815e+308"},
    {"%e", DBL_MIN, "2.225074e-308"},
    {"%e", 4.9406564584124654e-324, "4.940656e-324"},
    {"%.3e", 2.2250738585072009e-308, "2.225e-308"},
    {"%g", 4.9406564584124654e-324, "4.94066e-324"},
    {"%.1100f", 4.9406564584124654e-324, 
     "0.0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
     "000000000000000000000000000000000000049406564584124654417656879286822137236505980261432476442558"
     "568250067550727020875186529983636163599237979656469544571773092665671035593979639877479601078187"
     "812630071319031140452784581716784898210368871863605699873072305000638740915356498438731247339727"
     "316961514003171538539807412623856559117102665855668676818703956031062493194527159149245532930545"
     "654440112748012970999954193198940908041656332452475714786901472678015935523861155013480352649347"
     "201937902681071074917033322268447533357208324319360923828934583680601060115061698097530783422773"
     "183292479049825247307763759272478746560847782037344696995336470179726777175851256605511991315048"
     "911014510378627381672509558373897335989936648099411642057026370902792427675445652290875386825064"
     "1971826553344726562500000000000000000000000000"},
    {"%.0f", 0.5, "0"},
    {"%.0f", 1.5, "2"},
    {"%.0f", 2.5, "2"},
    {"%.1f", 0.25, "0.2"},
    {"%.1f", 0.35, "0.3"},
    {"%.2f", 2.675, "2.67"},
    {"%.0e", 2.5, "2e+00"},
    {"%.0e", 3.5, "4e+00"},
    {"%#.0f", 2.0, "2."},
    {"%#.0e", 2.0, "2.e+00"},
    {"%.3f", 9.9995, "9.999"},
    {"%.2e", 9.995, "9.99e+00"},
    {"%.0f", 9.5, "10"},
    {"%f", 1e-7, "0.000000"},
    {"%.10f", 0.1, "0.1000000000"},
    {"%.17g", 0.1, "0.10000000000000001"},
    {"%.30f", 1.0/3, "0.333333333333333314829616256247"},
    {"%e", 123456789.0, "1.234568e+08"},
    {"%E", 1e-100, "1.000000E-100"},
    {"%g", 100000.0, "100000"},
    {"%g", 1000000.0, "1e+06"},
    {"%g", 0.0001, "0.0001"},
    {"%g", 0.00001, "1e-05"},
    {"%G", 1e-10, "1E-10"},
    {"%g", 999999.5, "1e+06"},
    {"%.3g", 99.95, "100"},
    {"%#g", 1.0, "1.00000"},
    {"%#g", 0.0, "0.00000"},
    {"%#.3g", 100.0, "100."},
    {"%.0g", 0.5, "0.5"},
    {"%g", 1e22, "1e+22"},
    {"%012.3f", -3.14159, "-0000003.142"},
    {"%-12.3e|", 3.14159, "3.142e+00   |"},
    {"%+012.4g", 3.14159, "+0000003.142"},
    {"% 10.2f", 2.0, "      2.00"},
    {"%f", kInf, "inf"},
    {"%f", -kInf, "-inf"},
    {"%F", kInf, "INF"},
    {"%+e", kInf, "+inf"},
    {"% g", kInf, " inf"},
    {"%08f", -kInf, "    -inf"},
    {"%-6f|", kInf, "inf   |"},
    {"%f", kNan, "nan"},
    {"%f", -kNan, "-nan"},
    {"%E", kNan, "NAN"},
    {"%+G", -kNan, "-NAN"},
    {"%06.2f", kNan, "   nan"},
};

// The style of %g is chosen after rounding. For 999999.5 six digits round to 1000000, whose
// exponent 6 is not below the precision 6, so the result is "1e+06"; "%.3g" of 99.95 rounds to
// 100, exponent 2 is below 3, and "100" stays in the plain form. Inf and nan take blanks even
// under the "0" flag, as "%08f" of -inf shows.
TEST(Format, DoubleConversionsWriteLinuxBytes) {
  for (const DoubleCase& c : kDoubleCases)
    EXPECT_EQ(format(c.format, {doubleValue(c.value)}), c.bytes) << c.format << " " << c.value;
}

// Values are used up from left to right, a star taking its own before the value that is converted.
// The row of stars thus splits its nine values into 5 42, then -5 42, then -1 0.5, then 12 2
// -1234.5. The precision -1 falls back to the default six digits, and "%%" takes no value.
TEST(Format, TextStarsAndSeveralConversions) {
  struct Case {
    const char* format;
    std::vector<FormatValue> values;
    const char* bytes;
  };
  const Case cases[] = {
      {"x = %d, y = %.2f\n", {intValue(7), doubleValue(2.5)}, "x = 7, y = 2.50\n"},
      {"%s|%8s|%-8s|%.2s|%%", {textValue("abc"), textValue("abc"), textValue("abc"), textValue("abc")},
       "abc|     abc|abc     |ab|%"},
      // A negative "*" width is "-" and its size; a negative "*" precision is none.
      {"[%*d][%*d][%.*f][%*.*e]", {intValue(5), intValue(42), intValue(-5), intValue(42), intValue(-1), doubleValue(0.5),
                                   intValue(12), intValue(2), doubleValue(-1234.5)},
       "[   42][42   ][0.500000][   -1.23e+03]"},
      // An int where a double is taken converts; a double where an int is, truncates.
      {"%f %d", {intValue(3), doubleValue(-2.9)}, "3.000000 -2"},
      {"no conversion", {}, "no conversion"},
  };
  for (const Case& c : cases) EXPECT_EQ(format(c.format, c.values), c.bytes) << c.format;
}

// The outcome of one parse. The conversions handed on before an error stay in the list, and
// errorOffset keeps its -1 unless the parser writes to it; error has no initial value and is set
// from parseFormat's result.
struct Parsed {
  std::vector<FormatConversion> conversions;
  FormatError error;
  int errorOffset = -1;
};

Parsed parse(const std::string& text) {
  Parsed p;
  // The lambda captures nothing, so it can serve as a plain function pointer; it reaches p through
  // ctx instead. Each conversion is copied into the list, so the tests can read it after the
  // parser has returned.
  auto keep = [](void* ctx, const FormatConversion& c) { static_cast<Parsed*>(ctx)->conversions.push_back(c); };
  p.error = parseFormat(text.data(), static_cast<int>(text.size()), keep, &p, &p.errorOffset);
  return p;
}

TEST(Format, ParserGivesEachConversionItsPlaceAndArguments) {
  Parsed p = parse("a %-+ #08.3x b %*.*e %% %s %.f");
  ASSERT_EQ(p.error, FormatError::kNone);
  struct Want {
    int offset;
    char letter;
    std::vector<FormatArg> args;   // width, precision, value
  };
  // Offsets count bytes from the start of the text to the percent sign. "%%" is handed on as a
  // conversion of its own with no arguments, and a star adds an int ahead of the value, the
  // width's before the precision's.
  const Want want[] = {{2, 'x', {FormatArg::kInt}},
                       {15, 'e', {FormatArg::kInt, FormatArg::kInt, FormatArg::kDouble}},
                       {21, '%', {}},
                       {24, 's', {FormatArg::kText}},
                       {27, 'f', {FormatArg::kDouble}}};
  // This must stop the test on a mismatch, since the loop below indexes the conversions by the
  // size of want.
  ASSERT_EQ(p.conversions.size(), std::size(want));
  for (size_t k = 0; k < std::size(want); k++) {
    // Three is the most a conversion can take: a starred width, a starred precision and the value.
    // Only the first n entries are filled, so the comparison is limited to them.
    FormatArg args[3];
    int n = conversionArgs(p.conversions[k], args);
    EXPECT_EQ(p.conversions[k].offset, want[k].offset) << k;
    EXPECT_EQ(p.conversions[k].letter, want[k].letter) << k;
    EXPECT_EQ(std::vector<FormatArg>(args, args + n), want[k].args) << k;
  }
  const FormatConversion& x = p.conversions[0];
  // The length runs from the percent sign to the letter, both included: bytes 2 to 11 make 10.
  EXPECT_EQ(x.length, 10);
  // The flags are reported as written, even where one overrides another in the output, as "-" does
  // "0" and "+" does the blank. The 0 counts as a flag because it stands before the first digit of
  // the width, which leaves 8.
  EXPECT_EQ(x.flags, kFlagLeft | kFlagPlus | kFlagSpace | kFlagAlt | kFlagZero);
  EXPECT_EQ(x.width, 8);
  EXPECT_EQ(x.precision, 3);
  // A starred width is held as the mark kFormatStar, as its number is known only once the values
  // are there.
  EXPECT_EQ(p.conversions[1].width, kFormatStar);
  EXPECT_EQ(p.conversions[4].precision, 0);   // "." alone
}

TEST(Format, ParserRefusesMalformedConversionsAtTheirPercent) {
  struct Case {
    const char* text;
    FormatError error;
    int offset;
    size_t before;   // conversions handed on before the malformed one
  };
  // The offset is that of the percent sign, not of the byte that made the parser give up. In "%d
  // %ld" the first conversion is handed on, so before is 1, and the error lies at 3. In "100%" the
  // sign is the last byte, also at 3.
  const Case cases[] = {
      {"%d %ld", FormatError::kLengthModifier, 3, 1},
      {"%lf", FormatError::kLengthModifier, 0, 0},
      {"%hhd", FormatError::kLengthModifier, 0, 0},
      {"%5.2Lf", FormatError::kLengthModifier, 0, 0},
      {"x %n", FormatError::kUnknownLetter, 2, 0},
      {"%p", FormatError::kUnknownLetter, 0, 0},
      {"%a", FormatError::kUnknownLetter, 0, 0},
      {"%'d", FormatError::kUnknownLetter, 0, 0},
      {"% y", FormatError::kUnknownLetter, 0, 0},
      {"100%", FormatError::kUnended, 3, 0},
      {"%-08.", FormatError::kUnended, 0, 0},
      {"%5%", FormatError::kPercentWithFlags, 0, 0},
      {"%99999999999d", FormatError::kNumberTooLarge, 0, 0},
      {"%.2147483648f", FormatError::kNumberTooLarge, 0, 0},
  };
  for (const Case& c : cases) {
    Parsed p = parse(c.text);
    EXPECT_EQ(p.error, c.error) << c.text;
    EXPECT_EQ(p.errorOffset, c.offset) << c.text;
    EXPECT_EQ(p.conversions.size(), c.before) << c.text;
  }
  // The largest int is still accepted, which puts the limit exactly between 2147483647 and the
  // 2147483648 refused above. Only the parser runs here; formatting would write some two thousand
  // million bytes.
  EXPECT_EQ(parse("%2147483647d").error, FormatError::kNone);
}

#ifndef _WIN32

// A random conversion: flags, width and precision (now and then large), a letter.
std::string randomConversion(std::mt19937_64& r, char letter) {
  std::string f = "%";
  // Zero to three flags, repeats allowed. The count is drawn once, when the loop starts.
  for (int k = static_cast<int>(r() % 4); k > 0; k--) f += "-+ #0"[r() % 5];
  if (r() % 2) f += std::to_string(r() % 30);
  if (r() % 2) {
    f += ".";
    // One precision in four is a "." alone, which means 0. Of the others about one in eight is
    // drawn from below 400 and the rest from below 20.
    if (r() % 4) f += std::to_string(r() % (r() % 8 == 0 ? 400 : 20));
  }
  return f + letter;
}

// A double: a random bit pattern (denormals, inf and nan of any sign and payload), or a short
// decimal, whose ties and carries the bit patterns hardly ever meet.
double randomDouble(std::mt19937_64& r) {
  if (r() % 2) {
    // Copying the bytes gives the double with exactly these bits; a cast would convert the number
    // instead.
    uint64_t bits = r();
    double d;
    memcpy(&d, &bits, sizeof d);
    return d;
  }
  // A whole number below two million over a power of ten from 10^0 to 10^11. For example 25 over
  // 10^1 is 2.5, an exact tie under "%.0f". A zero can turn into -0.0 in the next line.
  double d = static_cast<double>(static_cast<int64_t>(r() % 2000000)) / std::pow(10.0, static_cast<int>(r() % 12));
  return r() % 2 ? -d : d;
}

int32_t randomInt(std::mt19937_64& r) {
  switch (r() % 4) {
    // The remainder is made signed before 100 is taken off, since an unsigned subtraction would
    // wrap; the range is -100 to 99. INT_MIN gets a quarter of the draws because its magnitude
    // does not fit an int32_t.
    case 0: return static_cast<int32_t>(r() % 200) - 100;
    case 1: return INT_MIN;
    default: return static_cast<int32_t>(r());
  }
}

// "%-0*.*" and a letter, given a width and a precision from the values, either negative too:
// the formatter against the C library on the same three arguments.
TEST(Format, GeneratedStarsMatchTheCLibrary) {
  std::mt19937_64 r(42);
  const char* letters = "diuxXocfFeEgGs";
  std::vector<char> want(4096);
  for (int t = 0; t < 20000; t++) {
    // 14 is the number of letters in the string above, so both have to change together.
    char letter = letters[r() % 14];
    std::string f = "%";
    for (int k = static_cast<int>(r() % 3); k > 0; k--) f += "-+ #0"[r() % 5];
    f += std::string("*.*") + letter;
    // Widths run from -20 to 20 and precisions from -10 to 20, so the 4096 bytes of want hold even
    // the 309 integer digits of the largest doubles.
    int32_t w = static_cast<int32_t>(r() % 41) - 20, p = static_cast<int32_t>(r() % 31) - 10;
    FormatValue v;
    // snprintf is variadic and reads its argument in the type the letter names, so there is one
    // call for each kind of value.
    if (strchr("fFeEgG", letter)) {
      v = doubleValue(randomDouble(r));
      snprintf(want.data(), want.size(), f.c_str(), w, p, v.d);
    } else if (letter == 's') {
      v = textValue("linejit");
      snprintf(want.data(), want.size(), f.c_str(), w, p, v.s);
    } else {
      // %c gets a fixed letter, because a random int may have a zero low byte, and the comparison
      // reads want only up to its first zero.
      v = intValue(letter == 'c' ? 65 : randomInt(r));
      snprintf(want.data(), want.size(), f.c_str(), w, p, v.i);
    }
    ASSERT_EQ(format(f, {intValue(w), intValue(p), v}), want.data()) << f << " " << w << " " << p;
  }
}

TEST(Format, GeneratedConversionsMatchTheCLibrary) {
  std::mt19937_64 r(26);
  const char* letters = "diuxXocfFeEgGs";
  std::vector<char> want(4096);
  int mismatches = 0;
  // The run ends after 20 mismatches, so one broad error does not bury the log under thousands of
  // failures.
  for (int t = 0; t < 200000 && mismatches < 20; t++) {
    char letter = letters[r() % 14];
    std::string f = randomConversion(r, letter);
    FormatValue v;
    if (strchr("fFeEgG", letter)) {
      v = doubleValue(randomDouble(r));
      snprintf(want.data(), want.size(), f.c_str(), v.d);
    } else if (letter == 's') {
      v = textValue("linejit");
      snprintf(want.data(), want.size(), f.c_str(), v.s);
    } else {
      // 32 to 126 are the printable ASCII characters, so %c cannot put a zero byte into want.
      v = intValue(letter == 'c' ? static_cast<int32_t>(32 + r() % 95) : randomInt(r));
      snprintf(want.data(), want.size(), f.c_str(), v.i);
    }
    std::string got = format(f, {v});
    if (got != want.data()) {
      mismatches++;
      ADD_FAILURE() << f << " of " << (v.kind == FormatArg::kDouble ? std::to_string(v.d) : std::to_string(v.i)) << ": C gives '"
                    << want.data() << "', the formatter '" << got << "'";
    }
  }
}

// Long expansions in full: every digit of a denormal's %f and of %e with a large precision.
TEST(Format, LongExpansionsMatchTheCLibrary) {
  std::mt19937_64 r(1074);
  std::vector<char> want(1 << 14);
  // The smallest denormal, 2 to the power -1074, has 1074 decimals, so "%.1100f" shows it whole.
  // No double has more than 767 significant digits, so the precisions 800 and 770 also reach the
  // end of each expansion.
  const char* formats[] = {"%.1100f", "%.800e", "%.770g", "%f"};
  for (int t = 0; t < 400; t++) {
    // A shift of 12 or more clears the sign and the 11 exponent bits, leaving a denormal or zero;
    // smaller shifts keep some exponent bits. Taking the amount modulo 64 keeps the shift defined.
    uint64_t bits = r() >> (r() % 64);
    double d;
    memcpy(&d, &bits, sizeof d);
    for (const char* f : formats) {
      snprintf(want.data(), want.size(), f, d);
      ASSERT_EQ(format(f, {doubleValue(d)}), want.data()) << f << " of bits " << bits;
    }
  }
}

#endif

}  // namespace
