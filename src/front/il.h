// IL lines: the untyped three-address text that statementPass writes and norik_ph0 reads.
//
// The text starts with one "\n"; every line ends with "\n"; fields are separated by exactly one
// blank and no line has a trailing blank. Types are written only by declarations ("decl"); the
// typing pass infers every other.
//
//   il-text   := "\n" { line }
//   line      := "=1 " incdec " " var "\n"                  x = x + 1 / x = x - 1
//              | "=2 " prefix " " temp " " operand "\n"      d = op s, d a fresh temporary
//              | "=2 " assign " " dest " " operand "\n"      d = s / d = d op s
//              | "=3 " binary " " dest " " operand " " operand "\n"
//              | ":: " label "\n"                             label definition
//              | "ifgoto " operand " " operand " " cc " " label "\n"
//              | "goto " label "\n"                           unconditional jump (break)
//              | "decl " type " " var "\n"                  var is declared of that type
//              | "array " type " " var " " size [ " " size ] "\n"   var is an array: one or two
//                                                              dimensions, sizes in decimal
//              | "chk " temp " " operand " " size "\n"      temp = operand, 0 <= it < size
//              | "load " temp " " var " " operand "\n"      temp = var [ operand ] (the flat index)
//              | "store " var " " operand " " operand "\n"  var [ first ] = second
//              | "func " var " " result " " count "\n"      a definition begins: its name, result
//                                                              and count of parameters
//              | "param " type " " var "\n"                 its parameters in order, right after it
//              | "ret " result [ " " operand ] "\n"         return (the operand of the result's
//                                                              type; none for "void")
//              | "fend " var "\n"                           the end of the definition's body
//              | "arg " type " " index " " operand "\n"     argument index of the call that follows
//              | "call " result " " var " " count " " dest "\n"   dest = var ( the arguments );
//                                                              dest "$nul" drops the result
//              | "asm \"" op-line "\"\n"                      built-in call line
//              | "asm \"" op-line "\" "                       asm statement: the next line
//                                                              follows on the same text line
//   type      := "int" | "double"
//   result    := type | "void"
//   count, index := decimal; the arguments are numbered from 0
//   dest      := temp | "$nul"
//   incdec    := "++" | "--"
//   prefix    := "-" | "~" | "!" | "double" | "int" | "+" | "." | math
//   math      := "sqrt" | "sin" | "cos" | "fabs" | "floor"    built-ins computed inline
//   assign    := "=" | "+=" | "-=" | "*=" | "/=" | "%=" | "&=" | "^=" | "|=" | "<<=" | ">>="
//   binary    := "|" | "^" | "&" | "==" | "!=" | "<" | ">" | "<=" | ">=" | "<<" | ">>"
//              | "+" | "-" | "*" | "/" | "%" | "atan2"        "=3 atan2 t y x" is inline too
//   cc        := "0".."7"   ==  !=  <  >=  <=  >  (a&b)==0  (a&b)!=0; XOR 1 negates
//                keep in step with kComparePrefixes in condjump.cpp and the codes in typing/ops.h
//   operand   := var | temp | int-const | double-const | string-const | slot | "$nul"
//   var       := a source token, as written ("x", "count", "12abc")
//   temp      := "$%08x"               "$" and a digit starts a temporary
//   int-const := "##s20#%08X$"         32-bit two's complement
//   double-const := "##f40#%08X%08X$"  the IEEE-754 bits, high word first
//   string-const := "##str#" { hex2 } "$"  the bytes of a quoted text, escapes resolved
//   slot      := "$" ("i"|"f") hex2    argument i of a built-in call is 240 + i: "$if0", "$ff0"
//   label     := "$L%08x" made by the structural passes, or any source token
//
// Example lines, in the order "x = 0 ; y = x * 2 + 3 * 4 ; if ( y & 1 ) goto done ;
// printi ( y ) ; done ::" compiles to:
//
//   =2 = x ##s20#00000000$
//   =3 * $00000000 x ##s20#00000002$
//   =3 + y $00000000 ##s20#0000000C$
//   =3 & $00001000 y ##s20#00000001$
//   ifgoto $00001000 ##s20#00000001$ 7 done
//   =2 = $if0 y
//   asm "n1call_ext c0x0804a1b0"
//   :: done
//
// "int a [ 4 ] ; a [ i ] += 5 ; double m [ 2 ] [ 3 ] ; x = m [ 1 ] [ j ] ;" compiles to:
//
//   array int a 4
//   load $00000000 a i
//   =2 += $00000000 ##s20#00000005$
//   store a i $00000000
//   array double m 2 3
//   chk $00001000 ##s20#00000001$ 2
//   chk $00002001 j 3
//   =3 * $00003002 $00001000 ##s20#00000003$
//   =3 + $00004003 $00003002 $00002001
//   load $00005004 m $00004003
//   =2 = x $00005004                         an element's temporary keeps its name
//
// A definition stands in place, jumped around; every argument is computed first, into a
// temporary of its own unless it is a constant or a temporary already (for a double parameter
// a fresh one always, which takes the conversion of an int), then the "arg" lines from the
// last to the first right before the "call". "int gcd ( int a , int b ) { while ( b != 0 ) {
// t = a % b ; a = b ; b = t ; } return a ; } x = gcd ( 12 , 18 ) ;" compiles to:
//
//   goto $L00000005
//   func gcd int 2
//   param int a
//   param int b
//   ifgoto b ##s20#00000000$ 0 $L00000003     the while loop, as in the main program
//   ...
//   ret int a
//   fend gcd
//   :: $L00000005
//   arg int 1 ##s20#00000012$
//   arg int 0 ##s20#0000000C$
//   call int gcd 2 $00000000                  dest last, so that "x =" does not take it over
//   =2 = x $00000000
//
// Temporaries: a new one is named after tempCounter, which then grows by kTempStep; bits 0-11
// are the slot in tempNames and count the temporaries of one statement, bits 12-31 count all
// of them. An expression statement clears bits 0-11 afterwards; a conditional jump does not.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "front/front.h"
#include "runtime/runtime.h"

constexpr uint32_t kTempStep = 0x1001;          // one more temporary in the program and the statement
constexpr uint32_t kTempSlotMask = 0xFFF;       // bits of the statement's temporary slot
constexpr uint32_t kTempRunMask = 0xFFFFF000;   // what survives the end of an expression statement
constexpr int kTempNameLength = 9;              // "$%08x"
constexpr int kIntConstSize = 16;               // "##s20#%08X$ " in scratch
constexpr int kDoubleConstSize = 24;            // "##f40#%08X%08X$ " in scratch
constexpr int kConstTextSize = kDoubleConstSize + 1;  // either text and its NUL

// The formatted writer of appendIL: as vsnprintf for the conversions the passes use ("%s",
// "%.*s", "%c", "%d", "%02x", "%08x"), at a fraction of its cost. Writes at most room - 1 bytes
// and a NUL, and returns the length the whole text has; -1 for any other conversion.
int formatIL(char* out, int room, const char* format, va_list args);
// Appends one formatted IL text at st->out. When it does not fit before st->outEnd, nothing
// more is written and st->out is left at st->outEnd, which statementPass reports as kErrMargin.
void appendIL(FrontEndState* st, const char* format, ...) __attribute__((format(printf, 2, 3)));
inline bool outputFull(const FrontEndState* st) { return st->out >= st->outEnd; }

// "norik: syntax error : %.30s\n" with the text at the statement's first token (errPos); ends
// the process. First the refusal is recorded (refusals.cpp): statementPos the statement's start,
// the reason and errPos at the token at fault.
[[noreturn]] void syntaxError(FrontEndState* st);
// Records the refusal of the statement at st->errPos (or of the macro body at st->statementPos)
// as syntaxError describes it, from one look over its tokens (front/refusal.h); returns errPos
// as it was.
const char* recordRefusal(FrontEndState* st);

// Length of the token that starts at an operand text.
int operandLength(const char* text);
// True for a temporary: "$" followed by a digit ("$if0", "$nul", "$L..." and "$" are not).
inline bool isTemporary(const char* text) { return text[0] == '$' && text[1] >= '0' && text[1] <= '9'; }

// The top of the operand stack, which must not be empty.
inline const char*& topOperand(FrontEndState* st) { return st->operands[st->operandCount - 1]; }
// Pushes an operand text; a full stack is a syntax error.
void pushOperand(FrontEndState* st, const char* text);
// Names a fresh temporary in tempNames and returns its text; too many in one statement is a
// syntax error.
const char* newTemporary(FrontEndState* st);
// Appends "=1 op x" for every pending postfix update and empties the list.
void writePending(FrontEndState* st);
// The same for the updates from entry from on, which then leave the list.
void writePendingFrom(FrontEndState* st, int from);

// The canonical constant text of an int or double literal, written into buf, or text itself.
// Only its first token is meant.
const char* normalizeConstant(const char* text, char buf[kConstTextSize]);
// Replace the two top operands (foldBinary) or the top one (foldUnary) by the folded constant,
// written into scratch; false when the operands are not constants of a foldable kind.
bool foldBinary(const char* op, FrontEndState* st);
bool foldUnary(const char* op, FrontEndState* st);

// Compiles the call of a built-in whose name (nameLen bytes) is at st->src and pushes its
// value, "$if0 " or "$nul ". Malformed calls end the process.
void norik_params(FrontEndState* st, int nameLen, const char* opener, const char* closer,
                  const char* signature, BuiltinFn entry, const char* resultKind);

// True when the built-in's name at a token whose end is after is a call: always for the
// reserved names, and for a name that stays free for variables (result kind "?(") only when "("
// follows.
bool builtinCallAt(const BuiltinEntry* b, const char* after);

// Copies every built-in's result still waiting on the operand stack ("$if0", "$ff0") into a
// temporary, before a call writes the slots again.
void saveCallResults(FrontEndState* st);

// ---- functions (front/functions.cpp) ----

struct DeclaredArray;

// A definition of the program: its name, result ('i', 'd' or 'v'), parameters ('i' or 'd' each)
// and number, from 1 in the order of the definitions.
struct FunctionInfo {
  const char* name;
  int len;
  char result;
  int params;
  const char* paramTypes;
  int number;
};
// Records the definitions of text (the macro pass's output) and checks their uses; 0, or
// kErrForm with st->errPos at the token at fault and st->reason. Without a definition of a name
// free for a function the program has none, and nothing below takes part.
int scanFunctions(const char* text, FrontEndState* st);
// The definitions the last scan recorded (read inline: the expression compiler asks at every
// operand).
extern int definedFunctions;
inline bool programHasFunctions() { return definedFunctions > 0; }
// Whether the last scan found a definition of a free name, whether or not it was refused.
bool programDefinesFunctions();
const FunctionInfo* findFunction(const char* name, int len);
int functionCount();
const FunctionInfo* functionAt(int i);
// The statement pass's walk through the bodies starts again.
void resetFunctionBodies();
// A statement at t (len bytes) that belongs to functions: a definition's head, the "}" that
// ends its body, a "{" or "}" inside it, or a return; compiled, st->src after it, 1 returned;
// 0 for any other statement.
int compileFunctionStatement(FrontEndState* st, const char* t, int len);
// The call of a defined function whose name (len bytes) is at tok, st->src there: compiled and
// its value pushed (a temporary, "$nul " for a void function); false for any other token.
bool compileFunctionCall(FrontEndState* st, const char* tok, int len);
// After an expression statement that is a call alone: its result dropped ("$nul").
void dropCallResult(FrontEndState* st);
// Inside a body, the array that an array parameter of the name stands for (one dimension, its
// size the argument's); null for any other name.
const DeclaredArray* findArrayParameter(const char* name, int len);

// ---- declarations (front/decls.cpp) ----

// The sizes of a declared array: dims 1 or 2, and end the token after its last "]".
struct DeclaredArray {
  int dims;
  int32_t size[2];
  const char* end;
};
// The array declared so far under the name, or null (a scalar, or no declaration).
const DeclaredArray* findDeclaredArray(const char* name, int len);
// Whether the name was declared double (a scalar or an array).
bool declaredDouble(const char* name, int len);

// Forgets the names declared so far; text is the statement pass's whole input.
void resetDeclarations(const char* text, FrontEndState* st);
// A declaration at st->src ("int n", "double x = 0.5 , y"): its "decl" lines and first values
// written, st->src after it, 1 returned; 0, with nothing written, for a statement that is none
// (the old reading of "int x" stays where the program assigns x elsewhere); or a refusal's code
// with st->errPos and st->reason set.
int compileDeclaration(FrontEndState* st);

// ---- elements of arrays (front/elements.cpp) ----

// Forgets the element operands of the statement before.
void resetElements();
// Compiles the element of the declared array a whose name (len bytes) is at name, st->src
// there, and pushes its operand: a temporary that holds it, or, where "=" follows, that stands
// for it; st->src after the last "]".
void compileElement(FrontEndState* st, const char* name, int len, const DeclaredArray* a);
// The index text of the element that the operand (a temporary or the variable that holds it) stands for, with its array's
// name in *array and *arrayLen; null for any other operand.
const char* elementOf(const char* operand, const char** array, int* arrayLen);
// While the for pass seeks the end of a body's expression, text is its input: a name that
// may be an array of text (after "int", "double" or "," and before "["), followed by "[",
// is one operand with its brackets
// (skipScannedElement pushes it and moves st->src past them; false for any other token).
void beginBodyScan(const char* text);
void endBodyScan();
bool skipScannedElement(FrontEndState* st, const char* tok, int len);
// Before the jumps of "&&", "||" or "?:": the element that the operand waiting on the stack
// stands for keeps its index, and its value when it was loaded, in hidden variables that hold
// hands out ("=2 = h v"); returns the operand that stands for the element from then on.
const char* holdElement(FrontEndState* st, const char* operand, const char* (*hold)(FrontEndState*, const char*));
// Writes "store a k v" for the element that the operand stands for.
void storeElement(FrontEndState* st, const char* operand, const char* value);

// Compiles "if ( c ) goto L" or "if ! ( c ) goto L" at st->src into IL and moves st->src past
// the label; false, with nothing written and st->src unchanged, for any other statement.
bool compileCondGoto(FrontEndState* st);

// ---- "&&", "||" and "c ? a : b" (front/logic.cpp) ----

// Notes that the line just written is "=2 ! result operand"; complementOperand gives the
// operand back while line is still that line, for a result among the last few noted, so that
// "!" before an operand of "&&" negates its test. A condition's own copy of its text is gone
// after its statement: compileCondGoto forgets the operands noted in it.
void noteComplement(const char* result, const char* operand);
const char* complementOperand(const char* result, const char* line);
void forgetComplements();
// Whether a lone "?" whose token ends at after is the conditional operator: the caller found
// it where a binary operator may stand, and an operand follows it (no assignment, "::" or
// nothing, nor an update that no operand follows, after which "?" stays the name it always was).
bool questionIsOperator(const char* after);
// Whether the middle of a "c ? a : b" is being compiled, which a ":" ends; the count of open
// ones starts again with each statement's expression.
bool questionOpen();
void forgetOpenQuestions();
// "&&" or "||" at st->src as a value, its left operand on top of the stack, written from first
// on with its postfix updates from pendingFrom on: pushes a hidden variable that holds 1 or 0.
void compileLogicValue(FrontEndState* st, char* first, int pendingFrom);
// "? a : b" at st->src, the condition on top of the stack (first, pendingFrom as above):
// pushes a hidden variable that holds the side chosen, the only one computed.
void compileConditional(FrontEndState* st, char* first, int pendingFrom);
// The condition c of "if [!] ( c ) goto L", the text from cond to condEnd, when "&&" or "||" is
// its loosest operator: written as a chain of jumps to L (label, labelLen bytes), taken when c
// holds (when) or fails; false, with nothing written, for any other condition.
bool compileJumpChain(FrontEndState* st, const char* cond, const char* condEnd, const char* label, int labelLen,
                      bool when);
