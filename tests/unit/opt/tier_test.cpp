// The optimizing tier end to end: each program prints the same with -O as without it, over
// the cases where the tier's choices could change a result; the listing of two small loops;
// and the programs it hands to the default tier.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "../driver/run_util.h"

namespace {

// Gives a program text a file of its own and returns the path. Tests compile one path twice, with
// and without -O, so messages that quote the path can be compared as they stand.
std::string sourceFile(const std::string& text) {
  // Shared by all the tests of the process, so a later program never reuses the name of an earlier
  // one. The number in a name depends on which tests ran before, so work from the returned path
  // and not from a fixed name such as tier0.src.
  static int counter = 0;
  return writeTempFile("tier" + std::to_string(counter++) + ".src", text);
}

// The run's output without the time and size lines, which differ between the tiers.
std::string printed(const RunResult& r) {
  // The pattern takes the two lines as a pair, size right after time, with plain decimal numbers.
  // If the program changes the wording or order of these lines, nothing is cut out and the
  // comparisons start failing on the differing figures.
  return std::regex_replace(r.out, std::regex("time: jitc=[0-9]+, run=[0-9]+\nsize: [0-9]+\n"), "");
}

// One program run by both tiers. A row needs no expected output, since the default tier's run
// supplies it.
struct Case {
  // Shown by SCOPED_TRACE when a row fails, so it should name the situation the row is built for.
  const char* what;
  const char* source;
};

// clang-format off
const Case kSameOutput[] = {
  {"array lines with every int register variable in use, EDX saved around a store",
   "asm \"n3array a0000 s20 8\" $i00 = 1 ; $i01 = 2 ; $i02 = 3 ; $i03 = 4 ; $i04 = 5 ; $i05 = 6 ; v = 70 ;"
   " asm \"s3st_s20 a0000 i005 i004\" asm \"s3st_s20 a0000 i000 g032\" asm \"s3st_s20 a0000 i001 c##s20#FFFFFFFF$\""
   " asm \"s3ld_s20 i003 a0000 i005\" asm \"s3ld_s20 i002 a0000 i000\" asm \"s3chk_s20 i004 i001 c##s20#00000008$\""
   " asm \"s3ld_s20 g032 a0000 i004\""
   " printi ( $i00 + $i01 * 10 + $i02 * 100 + $i03 * 1000 + $i04 * 10000 + $i05 * 100000 ) ; printc ( 32 ) ; printi ( v ) ;"},
  {"array lines in a loop on cells the tier keeps in registers",
   "asm \"n3array a0000 s20 100\" i = 0 ; s = 0 ; t = 0 ;"
   " while ( i < 100 ) { t = i * 3 + 1 ; asm \"s3st_s20 a0000 g032 g034\" i ++ ; }"
   " i = 99 ; while ( i >= 0 ) { asm \"s3ld_s20 g034 a0000 g032\" s = s + t ; i = i - 2 ; } printi ( s ) ;"},
  {"double elements with every double register variable in use",
   "asm \"n4array a0001 f40 2 3\" $f00 = 1.0 ; $f01 = 2.0 ; $f02 = 3.0 ; $f03 = 4.0 ; $f04 = 5.0 ; $f05 = 6.0 ; d = 0.25 ;"
   " $i00 = 5 ; asm \"s3st_f40 a0001 i000 f005\" asm \"s3st_f40 a0001 c##s20#00000000$ g032\""
   " d = $f00 + $f01 * $f02 ; asm \"s3ld_f40 f003 a0001 i000\" asm \"s3ld_f40 g032 a0001 c##s20#00000000$\""
   " printf ( $f03 * 10.0 + d + $f04 ) ;"},
  {"variable shift overwrites $i04 with the count",
   "$i04 = 5 ; a = 1 ; n = 3 ; a = a << n ; printi ( a ) ; printc ( 32 ) ; printi ( $i04 ) ;"},
  {"variable shift into $i04",
   "a = 3 ; n = 2 ; $i04 = a << n ; printi ( $i04 ) ; $i04 = $i04 >> n ; printi ( $i04 ) ;"},
  {"shift count held in a temporary",
   "a = 1 ; n = 1 ; b = a << ( n + 2 ) ; printi ( b ) ; c = ( a + 7 ) >> ( n * 2 ) ; printi ( c ) ;"},
  {"division leaves the remainder in $i05",
   "$i05 = 9 ; a = 17 ; b = a / 5 ; printi ( b ) ; printc ( 32 ) ; printi ( $i05 ) ;"},
  {"division and remainder into $i05 and by register variables",
   "$i00 = 47 ; $i01 = 6 ; $i05 = $i00 % $i01 ; printi ( $i05 ) ; $i02 = $i00 / $i01 ; printi ( $i02 ) ;"
   " $i03 = $i00 / 7 ; printi ( $i03 ) ; $i03 = $i00 % -7 ; printi ( $i03 ) ;"},
  {"dividend and divisor in temporaries",
   "a = 100 ; b = 7 ; c = ( a + 1 ) / ( b - 2 ) ; printi ( c ) ; d = ( a * 3 ) % ( b + b ) ; printi ( d ) ;"
   " e = ( a - 1 ) % 9 + ( a + 1 ) / 9 ; printi ( e ) ;"},
  {"every int register variable in use",
   "$i00 = 1 ; $i01 = 2 ; $i02 = 3 ; $i03 = 4 ; $i04 = 5 ; $i05 = 6 ; a = 10 ; b = 20 ;"
   " a = a * b + $i00 - $i05 ; b = ( a / 3 ) + ( b % 7 ) ; printi ( a ) ; printi ( b ) ;"
   " printi ( $i00 + $i01 + $i02 + $i03 + $i04 + $i05 ) ;"},
  {"comparisons with the constant first and NaN operands",
   "z = 0.0 ; n = z / z ; x = 1.0 ;"
   " if ( 2.0 < n ) { printc ( 65 ) ; } if ( n < 2.0 ) { printc ( 66 ) ; } if ( n > x ) { printc ( 67 ) ; }"
   " if ( x <= n ) { printc ( 68 ) ; } t = 1.0 < n ; printi ( t ) ; t = n >= x ; printi ( t ) ;"
   " y = x + 1.0 ; if ( x < y ) { printc ( 69 ) ; } w = n * x ; if ( n == w ) { printc ( 70 ) ; }"},
  {"a comparison right after a store of its second operand",
   "z = 0.0 ; n = z / z ; x = 3.0 ; y = n + x ; if ( x < y ) { printc ( 65 ) ; } if ( x > y ) { printc ( 66 ) ; }"},
  {"double temporaries live across a built-in call",
   "a = 1.5 ; b = 2.0 ; c = 0.25 ; printf ( a * b + b * c ) ; printc ( 32 ) ;"
   " d = ( a + b ) * ( b - c ) / ( a * c + b ) ; printf ( d ) ;"},
  {"every double register variable and a deep expression",
   "$f00 = 1.0 ; $f01 = 2.0 ; $f02 = 3.0 ; $f03 = 4.0 ; $f04 = 5.0 ; $f05 = 6.0 ; a = 0.5 ;"
   " a = ( ( $f00 + $f01 ) * ( $f02 + $f03 ) ) - ( ( $f04 - $f05 ) * ( ( a + $f00 ) * ( $f02 - a ) ) ) ;"
   " printf ( a ) ; $f03 = $f03 - $f04 ; $f05 = a / $f05 ; $f01 = $f02 - $f01 ; printf ( $f03 + $f05 + $f01 ) ;"},
  {"in-place double forms with the destination on either side",
   "s = 1.0 ; t = 3.0 ; i = 0 ; while ( i < 4 ) { s = s - t ; s = t - s ; s = s / t ; s = t / s ; s = s * s ;"
   " i ++ ; } printf ( s ) ;"},
  {"a postfix update in a loop condition",
   "i = 0 ; s = 0 ; while ( i ++ < 5 ) { s = s + i ; } printi ( s ) ; printi ( i ) ;"},
  {"variables read before they are set",
   "printi ( a ) ; printf ( x ) ; a = 1 ; x = 2.0 ; i = 0 ; while ( i < 2 ) { b = b + a ; y = y + x ; i ++ ; }"
   " printi ( b ) ; printf ( y ) ; b = 0 ; y = 0.0 ;"},
  {"conversions of registers, memory and temporaries",
   "$i00 = 7 ; a = 5 ; d = double $i00 + double a * double ( a + $i00 ) ; printf ( d ) ;"},
  {"compare-and-set into registers and memory",
   "a = 3 ; b = 4 ; $i00 = a < b ; c = a == b ; x = 1.5 ; y = 2.5 ; $i01 = x < y ; e = x >= y ;"
   " printi ( $i00 ) ; printi ( c ) ; printi ( $i01 ) ; printi ( e ) ;"},
  {"many variables, more than the free registers",
   "a = 1 ; b = 2 ; c = 3 ; d = 4 ; e = 5 ; f = 6 ; g = 7 ; h = 8 ; i = 0 ;"
   " while ( i < 3 ) { a = b + c ; b = c * d ; c = d - e ; d = e + f ; e = f ^ g ; f = g | h ; g = h & a ;"
   " h = a + b + c + d + e + f + g ; i ++ ; } printi ( h ) ;"},
  {"more variables written in a loop than registers: the cells through a base register",
   "a = 1 ; b = 2 ; c = 3 ; d = 4 ; e = 5 ; f = 6 ; g = 7 ; h = 8 ; i = 0 ;"
   " p = 0.5 ; q = 0.25 ; r = 0.125 ; s = 1.0 ; t = 2.0 ; u = 0.0 ; v = 1.5 ; w = 0.75 ;"
   " while ( i < 50 ) { a = a + b ; b = b ^ c ; c = c + d / 3 ; d = d - e ; e = e + f % 7 ; f = f & 255 ;"
   " g = g + h ; h = h + a ; p = p * 0.5 + q ; q = q + r * 0.25 ; r = r * 0.5 + s * 0.125 ;"
   " s = s * 0.5 + t * 0.25 ; t = t * 0.5 + u ; u = u * 0.5 + v * 0.125 ; v = v * 0.5 + w ;"
   " w = w * 0.5 + p * 0.25 ; i ++ ; printf ( double a + w ) ; }"
   " printi ( a + b + c + d + e + f + g + h ) ; printf ( p + q + r + s + t + u + v + w ) ;"},
  {"a loop's subtraction into the register of its second operand",
   "a = 10 ; b = 3 ; i = 0 ; while ( i < 3 ) { b = a - b ; i ++ ; } printi ( b ) ;"},
  {"a constant division and remainder of a temporary into registers",
   "a = 10 ; c = 0 ; i = 0 ; while ( i < 3 ) { c = ( a + i ) / 7 + c ; c = ( c * 3 ) % -5 ; i ++ ; }"
   " printi ( c ) ;"},
  {"a division by zero ends the run the same way",
   "a = 5 ; b = 0 ; c = a / b ; printi ( c ) ;"},
  {"a division of the smallest int by -1",
   "a = 0x80000000 ; c = a / - 1 ; printi ( c ) ;"},
};
// clang-format on

TEST(OptTier, PrintsWhatTheDefaultTierPrints) {
  // The default tier is the reference for each row, so a row can pin down side effects of the
  // generated code as well. In the row that shifts 1 by 3 with $i04 = 5, the shift leaves the
  // count in $i04, so both runs have to print 8 and then 3, not 8 and 5.
  for (const Case& c : kSameOutput) {
    SCOPED_TRACE(c.what);
    std::string path = sourceFile(c.source);
    RunResult plain = runLinejit(path);
    RunResult opt = runLinejit("-O " + path);
    // Compared with the other run instead of with 0, because some rows are meant to end in a
    // fault, such as the division by zero.
    EXPECT_EQ(opt.status, plain.status);
    EXPECT_EQ(printed(opt), printed(plain));
    // Standard error is compared whole. A program handed back under -O gets a warning there, so a
    // row that the tier starts to decline fails here even though its output is still right.
    EXPECT_EQ(opt.err, plain.err);
  }
}

// Programs the tier hands to the default one, which compiles or refuses them as always: asm
// lines with operands the front end never writes, a register variable as divisor.
TEST(OptTier, DeclinedProgramsBehaveAsWithoutIt) {
  // Each of these has to behave the same with and without -O, whether it compiles or is refused,
  // so no status or text is written down here.
  const char* sources[] = {
      "asm \"s2cp_s20 i006 c##s20#00000001$\"",
      "asm \"s3add_s20 g032 g032 f001\"",
      "asm \"s3add_f40 g032 i000 g033\"",
      "asm \"s3bad_s20 g032 g032 g032\"",
      "$i05 = 3 ; a = 9 ; a = a / $i05 ; printi ( a ) ;",
      "asm \"s3add_s20 g032 g0x20 c##s20#00000001$\" printi ( 1 ) ;",
  };
  for (const char* src : sources) {
    SCOPED_TRACE(src);
    std::string path = sourceFile(src);
    // The mode is appended after the path, hence the leading space. The empty mode runs the
    // program, and "na" prints its asm text instead. Equal asm text is the stronger check: it
    // shows that the default tier's code came out, not merely code with the same result.
    for (const char* mode : {"", " na"}) {
      RunResult plain = runLinejit(path + mode);
      RunResult opt = runLinejit("-O " + path + mode);
      EXPECT_EQ(opt.status, plain.status);
      // Standard error is left out of this comparison, since a program handed back under -O may
      // carry a warning that the plain run does not have.
      EXPECT_EQ(printed(opt), printed(plain));
    }
  }
}

// Programs the tier once handed to the default one and now compiles itself: their asm text
// is the tier's own, and what they print is the default tier's, digit for digit.
// clang-format off
const Case kCompiledNow[] = {
  {"text constants, short and longer than any other operand",
   "prints ( \"hi\" ) ; printc ( 10 ) ; prints ( \"a line of text much longer than forty-eight bytes of hex\" ) ;"},
  {"negation of a resident, a temporary and zero",
   "x = 2.5 ; z = 0.0 ; i = 0 ; while ( i < 3 ) { x = - x ; i ++ ; } printf ( x ) ; printc ( 32 ) ;"
   " printf ( - ( x * 3.0 ) ) ; printc ( 32 ) ; printf ( - z ) ; printc ( 32 ) ; y = - z + 1.0 ; printf ( y ) ;"},
  {"sqrt, sin, cos and fabs of residents, temporaries and register variables",
   "$f00 = 2.0 ; x = 0.5 ; s = 0.0 ; i = 0 ; while ( i < 20 ) { s = s + sqrt ( x ) + fabs ( sin ( x ) - cos ( $f00 ) ) ;"
   " x = x * 1.5 ; i ++ ; } printf ( s ) ; printc ( 32 ) ; printf ( sqrt ( $f00 ) ) ; printc ( 32 ) ; printf ( fabs ( - x ) ) ;"},
  {"floor of halves, negatives and large values",
   "x = -2.5 ; i = 0 ; while ( i < 6 ) { printf ( floor ( x ) ) ; printc ( 32 ) ; x = x + 1.25 ; i ++ ; }"
   " printf ( floor ( 1.0e15 + 0.5 ) ) ; printc ( 32 ) ; printf ( floor ( - 0.0 ) ) ;"},
  {"atan2 in every quadrant, of one value twice and with its operands either way round",
   "y = 1.0 ; x = -1.0 ; printf ( atan2 ( y , x ) ) ; printc ( 32 ) ; printf ( atan2 ( x , y ) ) ; printc ( 32 ) ;"
   " printf ( atan2 ( - y , x ) ) ; printc ( 32 ) ; printf ( atan2 ( y , y ) ) ; printc ( 32 ) ;"
   " t = 0.0 ; i = 0 ; while ( i < 5 ) { t = t + atan2 ( y * 2.0 , x + t ) ; t = atan2 ( t , y ) + t ; i ++ ; } printf ( t ) ;"},
  {"int of doubles: truncation toward zero into registers, cells and temporaries",
   "$i00 = 0 ; x = -2.75 ; a = 0 ; i = 0 ; while ( i < 8 ) { a = a * 3 + int ( x ) ; $i00 = $i00 + int ( x * x ) ; x = x + 0.875 ; i ++ ; }"
   " printi ( a ) ; printc ( 32 ) ; printi ( $i00 ) ; printc ( 32 ) ; printi ( int ( 2147483647.9 ) ) ; printc ( 32 ) ;"
   " printi ( int ( -2147483648.9 ) ) ; printc ( 32 ) ; printi ( int ( 1.0e10 ) ) ;"},
  {"the rounding mode put back: a sum after floor and int rounds to nearest",
   "x = 1.0 / 3.0 ; b = int ( x * 10.0 ) ; y = floor ( x ) + 2.0 / 3.0 ; printf ( y ) ; printc ( 32 ) ; printi ( b ) ;"
   " printf ( 1.0 / 3.0 + y ) ;"},
  {"the built-ins of calls: exp, log and pow among residents",
   "x = 1.5 ; s = 0.0 ; i = 0 ; while ( i < 4 ) { s = s + exp ( x ) + log ( x ) * pow ( x , 2.5 ) ; x = x + 0.5 ; i ++ ; }"
   " printf ( s ) ;"},
  {"every double register variable in use, math built-ins deep in an expression",
   "$f00 = 1.0 ; $f01 = 2.0 ; $f02 = 3.0 ; $f03 = 4.0 ; $f04 = 5.0 ; $f05 = 6.0 ; a = 0.5 ;"
   " a = sqrt ( ( $f00 + $f01 ) * atan2 ( $f02 - a , - $f03 ) ) - floor ( ( $f04 - $f05 ) * ( ( a + $f00 ) * fabs ( $f02 - a ) ) ) ;"
   " printf ( a ) ; printc ( 32 ) ; printi ( int ( a * 1000.0 ) + int ( - $f05 ) ) ;"},
  {"a shift of $i04 by a temporary count (ECX)",
   "$i04 = 5 ; n = 1 ; a = $i04 << ( n + 1 ) ; printi ( a ) ; printc ( 32 ) ; printi ( $i04 ) ;"},
};
// clang-format on

TEST(OptTier, CompilesWhatItHandedBack) {
  // Each row is checked in two steps: first that the tier really compiled it, by its asm text,
  // then that the result is unchanged. The second step alone would also pass for a program quietly
  // handed back to the default tier.
  for (const Case& c : kCompiledNow) {
    SCOPED_TRACE(c.what);
    std::string path = sourceFile(c.source);
    RunResult plainText = runLinejit(path + " na");
    RunResult optText = runLinejit("-O " + path + " na");
    // Without this check, a failed -O run with empty output would satisfy the inequality below.
    EXPECT_EQ(optText.status, 0);
    // A program handed back yields the default tier's text exactly, so a difference means that
    // this tier wrote the code. The raw output can be used because "na" prints the listing alone,
    // with no time or size lines to make it differ by accident.
    EXPECT_NE(optText.out, plainText.out);
    // A second guard against handing back, as the warning for it would appear in the -O run only.
    EXPECT_EQ(optText.err, plainText.err);
    RunResult plain = runLinejit(path);
    RunResult opt = runLinejit("-O " + path);
    EXPECT_EQ(opt.status, plain.status);
    // Digits are compared as printed, so a double that differs in a printed digit fails. In the
    // last row, 5 << ( 1 + 1 ) must print 20, and $i04 must then read the same in both tiers.
    EXPECT_EQ(printed(opt), printed(plain));
    EXPECT_EQ(opt.err, plain.err);
  }
}

// A multiplication by a constant through shifts, LEA, adds and subtracts wraps as IMUL does:
// each constant of the table times the edge values, into a register, in place, into a cell
// and into a temporary; the default tier multiplies them all with IMUL.
TEST(OptTier, MultipliesByConstantsAsImulDoes) {
  // Kept as text because each is pasted into the program's source, so the compiler sees the
  // constant in this very spelling, sign or hexadecimal prefix included.
  const char* const kConstants[] = {"0", "1", "-1", "2", "-2", "3", "5", "9", "6", "10", "40", "72", "7", "31",
                                    "-8", "17", "33", "11", "1024", "2147483647", "0x80000000", "0x40000001",
                                    "0x80000001", "-2147483647"};
  const char* const kValues[] = {"0", "1", "-1", "0x80000000", "2147483647", "12345"};
  std::string values = "n = 0 ; ";
  for (const char* v : kValues) values += std::string("n ++ ; if ( n == ") + std::to_string(&v - kValues + 1) +
                                          " ) { x = " + v + " ; } ";
  for (const char* k : kConstants) {
    SCOPED_TRACE(k);
    std::string K = k;
    // Four forms of the product, since the place of operand and result decides which instructions
    // fit: into a register variable, into an ordinary variable, from the intermediate value x + 1,
    // and in place. The in-place form works on the copy m, so that source and destination are the
    // same variable while x keeps its value.
    std::string program = "i = 0 ; while ( i < 6 ) { " + values + "$i00 = x * " + K + " ; y = x * " + K +
                          " ; z = ( x + 1 ) * " + K + " ; m = x ; m = m * " + K + " ;"
                          " printi ( $i00 ) ; printc ( 32 ) ; printi ( y ) ; printc ( 32 ) ; printi ( z + 0 ) ;"
                          " printc ( 32 ) ; printi ( m ) ; printc ( 10 ) ; i ++ ; }";
    std::string path = sourceFile(program);
    // With -q the output is the program's own, without the time and size lines, so it is compared
    // directly and needs no printed().
    RunResult plain = runLinejit("-q " + path);
    RunResult opt = runLinejit("-q -O " + path);
    // Two runs that both fail to compile would have equal, empty output. This keeps such a pair
    // from counting as agreement, and shows the message if it happens.
    EXPECT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(opt.out, plain.out);
  }
  // s = s * 31 + i without IMUL: a shift and a subtraction
  std::string path = sourceFile("s = 1 ; i = 0 ; while ( i < 100 ) { s = s * 31 + i ; i ++ ; } printi ( s ) ;");
  // The listing is needed here, as the printed sum would be the same with either way of
  // multiplying. The method rests on 31 = 32 - 1: s * 31 is s shifted left by 5, less s.
  std::string text = runLinejit("-O " + path + " na").out;
  EXPECT_EQ(text.find("IMUL"), std::string::npos) << text;
  // Also keeps the check above from passing on an empty listing, which contains no IMUL either.
  EXPECT_NE(text.find("SHL"), std::string::npos) << text;
}

// An asm line the tier cannot take (a return in the middle of the program) hands the program
// back with a warning at that line; -w leaves the warning out, and the output stays.
TEST(OptTier, WarnsWhenItHandsAProgramBack) {
  // The asm statement starts at column 31 of the second line, which is the position the warning
  // below must give. Changing the text in front of it moves that column.
  std::string path = sourceFile("v = 1 ;\nif ( v > 0 ) { printi ( v ) ; asm \"n0sysRet\" }\nprinti ( 2 ) ;\n");
  RunResult plain = runLinejit("-q " + path);
  RunResult opt = runLinejit("-q -O " + path);
  EXPECT_EQ(opt.status, 0);
  // The return ends the run inside the if, after the first printi, so the 2 of the last line is
  // never printed.
  EXPECT_EQ(opt.out, "1");
  EXPECT_EQ(opt.out, plain.out);
  // The line is legal for the default tier, so the warning belongs to -O alone.
  EXPECT_EQ(plain.err, "");
  // Only the first line is compared, so whatever may follow the message is left open.
  EXPECT_EQ(opt.err.substr(0, opt.err.find('\n')),
            path + ":2:31: warning: -O cannot take the line `n0sysRet`: the whole program is compiled without -O");
  RunResult quiet = runLinejit("-q -w -O " + path);
  EXPECT_EQ(quiet.err, "");
  // Identical asm text shows that the whole program went back to the default tier, including the
  // statements before the asm line that -O could have compiled.
  EXPECT_EQ(runLinejit("-O " + path + " na").out, runLinejit(path + " na").out);
}

// A run fault under -O is located at its statement, through the line hooks, as in the
// default tier: where other statements could fault too, and through the kinds of statement
// and fault that the tier compiles itself. The last case faults outside the compiled code,
// where both tiers name every place that can.
TEST(OptTier, RunFaultsAreLocatedAsInTheDefaultTier) {
  struct FaultCase {
    const char* what;
    const char* source;
    // Starts with the colon that follows the path. A text ending in a space is only the beginning,
    // and kDivision is added to it below; any other text is complete.
    const char* error;   // the first line of standard error
  };
  // Common to the division rows. One message covers both causes, a zero divisor and the quotient
  // 2147483648, which does not fit an int.
  const std::string kDivision = "an int division or remainder by zero, or -2147483648 divided by -1";
  // clang-format off
  const FaultCase kCases[] = {
    {"the division at fault of three", "x = 0 d = 2.5 / 1.5\ny = 5 / ( x + 1 )\nz = 7 % x\nw = 1 / x\n",
     "3:7: error: the run stopped here: "},
    {"the second of two equal statements", "x = 1\ny = 5 / x\nx = x - 1\ny = 5 / x\n",
     "4:7: error: the run stopped here: "},
    {"a division in a loop body, in a register", "s = 0 i = 5\nwhile ( i > -3 ) { s = s + 100 / i ; i -- }\nprinti ( s )\n",
     "2:32: error: the run stopped here: "},
    {"the smallest int divided by -1, after a division by a constant",
     "a = 0x80000000 b = -1\nc = a / 7\nd = a % b\nprinti ( c )\n", "3:7: error: the run stopped here: "},
    {"a division in an asm line", "x = 0\nasm \"n1align 4\"\nasm \"s3div_s20 g032 g032 g032\"\n",
     "3:1: error: the run stopped here: "},
    {"a bad memory access outside the code", "asm \"n1align 4\"\nasm \"n1call_ext c0x00000010\"\n",
     "1:1: error: the run stopped with a bad memory access, in one of the 2 places that can cause it; this is the first"},
  };
  // clang-format on
  for (const FaultCase& c : kCases) {
    SCOPED_TRACE(c.what);
    std::string path = sourceFile(c.source);
    RunResult plain = runLinejit("-q " + path);
    RunResult opt = runLinejit("-q -O " + path);
    EXPECT_EQ(opt.status, 1);
    // Output made before the fault must survive equally in both tiers, and nothing may be printed
    // from statements after it.
    EXPECT_EQ(opt.out, plain.out);
    // Covers the complete message, including lines after the first, which the last check does not
    // look at.
    EXPECT_EQ(opt.err, plain.err);
    std::string expected = path + ":" + c.error;
    // The trailing space is the mark for a division row, so an error text that is complete in
    // itself must not end in one.
    if (expected.back() == ' ') expected += kDivision;
    EXPECT_EQ(opt.err.substr(0, opt.err.find('\n')), expected);
  }
}

// The switch must leave the "va" text untouched, in contrast to "na", whose text differs once the
// tier compiles a program. The comparison is exact, so a change to the ops made for -O alone would
// show up here.
TEST(OptTier, OpTextIsTheDefaultTiers) {
  std::string path = sourceFile("x = 1.5 ; i = 3 ; while ( i > 0 ) { x = x * 2.0 ; i -- ; } printf ( x ) ;");
  RunResult plain = runLinejit(path + " va");
  RunResult opt = runLinejit("-O " + path + " va");
  EXPECT_EQ(opt.status, 0);
  EXPECT_EQ(opt.out, plain.out);
}

// With a switch but no program to compile, the command must fail with status 1 and keep standard
// output empty. The wording on standard error is not fixed by this test.
TEST(OptTier, SwitchWithoutAFile) {
  RunResult r = runCommand(std::string(LINEJIT_EXE) + " -O");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
}

// The listing of two loops: the loop variables in registers and on the x87 stack, the
// multiplication by 3 a LEA, the intermediate values in EAX and on top of the stack, the
// double sum added in place.
TEST(OptTier, ListingOfTwoLoops) {
  // The listings are compared character for character, so a change in register choice, label
  // numbers, alignment or instruction order fails here even if the code stays correct. Check a new
  // listing by hand before replacing the text.
  std::string intLoop = sourceFile("s = 0 ; i = 0 ;\nwhile ( i < 10 ) { s = s + i * 3 ; i ++ ; }\n");
  RunResult r = runLinejit("-O " + intLoop + " na");
  // ESI holds s and EBX holds i. LEA forms i + i * 2 in EAX, for example 6 when i is 2, and leaves
  // EBX intact for the increment. The condition is tested at the bottom only, which is right here
  // because 0 < 10 lets the first pass in. Neither variable is written to memory, and nothing
  // reads them after the loop.
  EXPECT_EQ(r.out,
            "\nPUSHAD\n"
            "MOV $ESI c##s20#00000000$\n"
            "MOV $EBX c##s20#00000000$\n"
            "align 16\n"
            "label L000000001\n"
            "LEA $EAX M[$EBX+$EBX*2]\n"
            "ADD $ESI $EAX\n"
            "ADD $EBX c##s20#00000001$\n"
            "CMP $EBX c##s20#0000000A$\n"
            "JL L000000001\n"
            "label L000000002\n"
            "label L000000000\n"
            "POPAD\nRET\n\n");
  // Needs two doubles live across the loop plus a temporary, which tests how the tier keeps track
  // of x87 stack positions: each push or pop renumbers the registers of s and x.
  std::string fpLoop = sourceFile(
      "s = 0.0 ; x = 0.5 ; i = 0 ;\n"
      "while ( i < 10 ) { s = s + 4.0 / ( 1.0 + x * x ) ; x = x * 0.5 ; i ++ ; }\n");
  r = runLinejit("-O " + fpLoop + " na");
  // Two zeros open the stack slots, then each start value is pushed, swapped into its slot and the
  // old value popped, leaving x in ST0 and s in ST1. Inside the loop the copy of x moves s to ST2,
  // which is why FADDP names ST2; its pop restores the layout. The first pass computes 0.25, 1.25
  // and 4.0 / 1.25 = 3.2, adds that to s and halves x to 0.25. The two pops at the end empty the
  // stack again, matching the two slots opened at the start.
  EXPECT_EQ(r.out,
            "\nPUSHAD\n"
            "FLDZ\nFLDZ\n"
            "FLDZ\nFXCH $ST2\nFSTPR $ST0\n"
            "FLD c##f40#3FE0000000000000$\nFXCH $ST1\nFSTPR $ST0\n"
            "MOV $EBX c##s20#00000000$\n"
            "align 16\n"
            "label L000000001\n"
            "FLD $ST0\n"
            "FMUL $ST0\n"
            "FADD c##f40#3FF0000000000000$\n"
            "FDIVR c##f40#4010000000000000$\n"
            "FADDP $ST2\n"
            "FLD c##f40#3FE0000000000000$\n"
            "FMULP $ST1\n"
            "ADD $EBX c##s20#00000001$\n"
            "CMP $EBX c##s20#0000000A$\n"
            "JL L000000001\n"
            "label L000000002\n"
            "label L000000000\n"
            "FSTPR $ST0\nFSTPR $ST0\n"
            "POPAD\nRET\n\n");
}

}  // namespace
