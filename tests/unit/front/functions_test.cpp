// Functions in the front end: the IL of definitions, returns and calls, the old reading of a
// program without a definition, and the scan's refusals at the token at fault.
#include "il_harness.h"

#include <string>
#include <vector>

namespace {

// The IL of a text in the macro pass's form (no loops or ifs), the definitions scanned first
// as the for pass scans them.
std::string functionIl(const std::string& text) {
  IlHarness h;
  std::string scanned = text;
  EXPECT_EQ(scanFunctions(scanned.c_str(), &h.st), 0) << text;
  return h.run(text);
}

TEST(Functions, DefinitionsReturnsAndCalls) {
  struct Case {
    const char* text;
    std::string il;
  };
  const Case kCases[] = {
      // in place, jumped around; a constant argument stays as it is; "x =" takes a temporary
      {" int f ( int a ) { return a ; } x = f ( 2 ) ;",
       lines({"goto $L00000000", "func f int 1", "param int a", "ret int a", "fend f", ":: $L00000000",
              "arg int 0 ##s20#00000002$", "call int f 1 $00000000", "=2 = x $00000000"})},
      // a name is held in a temporary of its own; for a double parameter always, and a double
      // result takes a temporary of its own too
      {" double h ( double d , int k ) { return k ; } n = 1 ; y = h ( n , n ) ;",
       lines({"goto $L00000000", "func h double 2", "param double d", "param int k", "=2 = $00000000 k",
              "ret double $00000000", "fend h", ":: $L00000000", "=2 = n ##s20#00000001$", "=2 = $00001000 n",
              "=2 = $00002001 n", "arg int 1 $00002001", "arg double 0 $00001000", "call double h 2 $00003002",
              "=2 = y $00003002"})},
      // a call alone drops its result; a void function returns with "ret void"
      {" int f ( ) { return 1 ; } void g ( ) { return ; } f ( ) ; g ( ) ;",
       lines({"goto $L00000000", "func f int 0", "ret int ##s20#00000001$", "fend f", ":: $L00000000",
              "goto $L00000001", "func g void 0", "ret void", "fend g", ":: $L00000001", "call int f 0 $nul",
              "call void g 0 $nul"})},
      // an array argument is the array itself, by its name or the caller's array parameter
      {" int a [ 3 ] ; int f ( int v [ ] ) { v [ 1 ] = 2 ; return g ( v ) ; } int g ( int w [ ] ) { return w [ 1 ] ; } x = f ( a ) ;",
       lines({"array int a 3", "goto $L00000000", "func f int 1", "param int[] v", "store v ##s20#00000001$ ##s20#00000002$",
              "arg int[] 0 v", "call int g 1 $00001000", "ret int $00001000", "fend f", ":: $L00000000", "goto $L00000001",
              "func g int 1", "param int[] w", "load $00002000 w ##s20#00000001$", "ret int $00002000", "fend g",
              ":: $L00000001", "arg int[] 0 a", "call int f 1 $00003000", "=2 = x $00003000"})},
      // nested calls: the inner call's value is the outer call's argument; a call before the
      // definition it calls; a return's postfix update after the value is taken
      {" x = f ( f ( 1 ) ) ; int f ( int a ) { return a ++ ; }",
       lines({"arg int 0 ##s20#00000001$", "call int f 1 $00000000", "arg int 0 $00000000", "call int f 1 $00001001",
              "=2 = x $00001001", "goto $L00000000", "func f int 1", "param int a", "=2 = $00002000 a", "=1 ++ a",
              "ret int $00002000", "fend f", ":: $L00000000"})},
  };
  for (const Case& c : kCases) EXPECT_EQ(functionIl(c.text), c.il) << c.text;
}

// Without a definition of a name free for a function, every text reads as it always did:
// "return" is a name, a name before "(" a variable, and a definition named like a built-in the
// built-in's call it was.
TEST(Functions, WithoutDefinitionsTheOldReadingStays) {
  const char* kTexts[] = {
      " x = 1 ; return x ;",
      " x = f ( 1 ) ;",
      " a = 2 ; void printi ( int a ) { y = 1 ; }",
  };
  for (const char* text : kTexts) {
    IlHarness h;
    EXPECT_EQ(scanFunctions(text, &h.st), 0) << text;
    EXPECT_FALSE(programHasFunctions()) << text;
    std::string il = h.run(text);
    EXPECT_EQ(il.find("func "), std::string::npos) << il;
    EXPECT_EQ(il.find("call "), std::string::npos) << il;
  }
}

TEST(Functions, ScanRefusesAtTheTokenAtFault) {
  struct Case {
    const char* text;
    Reason why;
    const char* at;  // the text from the token at fault on
  };
  const Case kCases[] = {
      {" int f ( int a ) { return a ; } x = g ( 1 ) ;", Reason::kFuncUnknown, "g ( 1 )"},
      {" int f ( int a ) { return a ; } x = f ( 1 , ( 2 , 3 ) ) ;", Reason::kFuncArgCount, "f ( 1 , ("},
      {" int f ( int a ) { int g ( int b ) { return b ; } return a ; }", Reason::kFuncInBlock, "g ( int b"},
      {" int f ( int a ) { return a ; } int f ( int b ) { return b ; }", Reason::kFuncTwice, "f ( int b"},
      {" int f ( int a ) { return a ; } double sqrt ( double b ) { return b ; }", Reason::kFuncReservedName, "sqrt ("},
      {" int f ( int a ) { return a ; } int while ( int b ) { return b ; }", Reason::kFuncReservedName, "while ("},
      {" int f ( int a ) { return a ; } x = 1 ; return x ;", Reason::kFuncReturnOutside, "return x"},
      {" void f ( int a ) { } x = 1 + f ( 2 ) ;", Reason::kFuncVoidValue, "f ( 2 )"},
      {" void f ( int a ) { } if ( f ( 2 ) ) { }", Reason::kFuncVoidValue, "f ( 2 )"},
      {" double f ( int a ) { if ( a ) return ; return 1.0 ; }", Reason::kFuncReturnNoValue, "return ; return"},
      {" int f ( int a ) { x = $i01 + $i03 ; return x ; }", Reason::kFuncFrameRegister, "$i03 ;"},
      {" int f ( int v [ ] [ 3 ] ) { return 1 ; }", Reason::kFuncArrayParam, "v [ ] ["},
      // an array parameter takes the name of an array of its type and one dimension
      {" int a [ 3 ] ; double d [ 3 ] ; int m [ 2 ] [ 2 ] ; int f ( int v [ ] ) { return g ( v ) ; } int g ( double w [ ] ) { return 1 ; }",
       Reason::kFuncArgArray, "g ( v )"},
      {" int m [ 2 ] [ 2 ] ; int f ( int v [ ] ) { return 1 ; } x = f ( m ) ;", Reason::kFuncArgArray, "f ( m )"},
      {" int f ( int v [ ] ) { return 1 ; } x = f ( 1 + 2 ) ;", Reason::kFuncArgArray, "f ( 1 + 2 )"},
  };
  for (const Case& c : kCases) {
    IlHarness h;
    std::string text = c.text;
    EXPECT_EQ(scanFunctions(text.c_str(), &h.st), kErrForm) << c.text;
    EXPECT_EQ(static_cast<int>(h.st.reason), static_cast<int>(c.why)) << c.text;
    EXPECT_EQ(std::string(h.st.errPos).substr(0, strlen(c.at)), c.at) << c.text;
  }
}

}  // namespace
