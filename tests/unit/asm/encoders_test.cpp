// Encoders: one row per form an encoder tells apart, expected hex first, each decoded by GNU
// objdump so that a slip in the hand-written hex cannot hide. Symbols as in harness.h.
#include "harness.h"

using namespace asmtest;

namespace {

// Rows fill this by position, so the field order is part of both tables: a new field belongs at
// the end with a default, or every row shifts. The two defaults let a row stop early, and a row
// with pool bytes but no disassembly has to write nullptr in third place, as the string constant
// rows do.
struct Form {
  // A pattern for bytesOf, not plain hex: tokens are split at blanks, a two-digit token gives one
  // byte and a symbol gives four, low byte first. "A1 G+24" is therefore five bytes, and if G+24
  // came to 0x00405018 they would be A1 18 50 40 00. Symbols are needed because the buffers'
  // addresses are known only when the test runs.
  const char* hex;      // expected code bytes
  // Goes through expand before it is assembled, which touches only a capital G, C or A directly
  // followed by "+". In "CALL cC+4096" the small c stays as the constant's prefix and C+4096 turns
  // into a decimal number, while "A16" in "M[$EAX*4+A16]" has no "+" behind the A and reaches the
  // assembler as written.
  const char* text;     // asm text (one line, or a few where a label is needed)
  // Has to match what the harness makes of objdump's output: runs of blanks folded to one space,
  // and several instructions joined by " ; ", as in the align 16 row. With null only the decoding
  // is skipped; the code and pool bytes are still compared.
  const char* disasm = nullptr;   // what objdump decodes the bytes to; null: objdump has no name for it
  // Counts from the end of the code, so the alignment padding comes first. "IDIV c7" is 6 bytes of
  // code, so 2 zero bytes lead up to offset 8, where the 4 bytes of 7 stand and where the operand
  // C+8 points. Null is a check as well: the row then fails if anything at all follows the code.
  const char* pool = nullptr;     // expected bytes behind the code, or null for none
};

// clang-format off
const Form kForms[] = {
    // encBytes: the row's bytes, operands ignored
    {"60",                "PUSHAD",                        "pusha"},
    {"61",                "POPAD",                         "popa"},
    {"D9 EE",             "FLDZ",                          "fldz"},
    {"D9 E8",             "FLD1",                          "fld1"},
    {"99",                "CDQ $EAX",                      "cdq"},
    {"C3",                "RET",                           "ret"},
    {"9E",                "SAHF",                          "sahf"},
    // encMov
    {"8B CA",             "MOV $ECX $EDX",                 "mov ecx,edx"},
    {"8B C7",             "MOV $EAX $EDI",                 "mov eax,edi"},
    {"BF 05 00 00 00",    "MOV $EDI c5",                   "mov edi,0x5"},
    {"B8 FF FF FF FF",    "MOV $EAX c##s20#FFFFFFFF$",     "mov eax,0xffffffff"},
    {"B9 E8 03 00 00",    "MOV $ECX c1_000",               "mov ecx,0x3e8"},
    // one constant, four spellings; the text after ":" is no part of the number
    {"B8 FF FF FF FF",    "MOV $EAX c-1",                  "mov eax,0xffffffff"},
    {"B8 FF FF FF FF",    "MOV $EAX c0xFFFFFFFF",          "mov eax,0xffffffff"},
    {"BA 0F 00 00 00",    "MOV $EDX c0o17",                "mov edx,0xf"},
    {"BA 05 00 00 00",    "MOV $EDX c0b101",               "mov edx,0x5"},
    {"BA 0C 00 00 00",    "MOV $EDX c12:3",                "mov edx,0xc"},
    {"A1 G+24",           "MOV $EAX g001",                 "mov eax,ds:G+24"},
    {"A1 G+24",           "MOV $EAX g001:000007",          "mov eax,ds:G+24"},
    {"8B 1D G+24",        "MOV $EBX g001",                 "mov ebx,DWORD PTR ds:G+24"},
    {"8B 35 G+264",       "MOV $ESI i240",                 "mov esi,DWORD PTR ds:G+264"},
    {"A3 G+40",           "MOV g002 $EAX",                 "mov ds:G+40,eax"},
    {"89 0D G+24",        "MOV g001 $ECX",                 "mov DWORD PTR ds:G+24,ecx"},
    {"89 3D G+280",       "MOV i241 $EDI",                 "mov DWORD PTR ds:G+280,edi"},
    // encAlu: 8-bit immediate, EAX short form, 32-bit immediate, register and memory source
    {"83 C3 01",          "ADD $EBX c1",                   "add ebx,0x1"},
    {"83 C0 FF",          "ADD $EAX c-1",                  "add eax,0xffffffff"},
    {"83 F9 80",          "CMP $ECX c-128",                "cmp ecx,0xffffff80"},
    {"83 E8 7F",          "SUB $EAX c127",                 "sub eax,0x7f"},
    {"83 CE 10",          "OR $ESI c16",                   "or esi,0x10"},
    {"83 E7 0F",          "AND $EDI c0xF",                 "and edi,0xf"},
    {"83 F2 01",          "XOR $EDX c0b1",                 "xor edx,0x1"},
    {"05 E8 03 00 00",    "ADD $EAX c1000",                "add eax,0x3e8"},
    {"2D 80 00 00 00",    "SUB $EAX c128",                 "sub eax,0x80"},
    {"35 18 FC FF FF",    "XOR $EAX c-1000",               "xor eax,0xfffffc18"},
    {"3D 00 00 00 80",    "CMP $EAX c0x80000000",          "cmp eax,0x80000000"},
    {"81 FE E8 03 00 00", "CMP $ESI c1000",                "cmp esi,0x3e8"},
    {"81 E3 00 01 00 00", "AND $EBX c256",                 "and ebx,0x100"},
    {"81 C5 7F FF FF FF", "ADD $EBP c-129",                "add ebp,0xffffff7f"},
    {"2B C1",             "SUB $EAX $ECX",                 "sub eax,ecx"},
    {"33 DB",             "XOR $EBX $EBX",                 "xor ebx,ebx"},
    {"0B F7",             "OR $ESI $EDI",                  "or esi,edi"},
    {"23 C2",             "AND $EAX $EDX",                 "and eax,edx"},
    {"03 D8",             "ADD $EBX $EAXX",                "add ebx,eax"},
    {"3B 05 G+24",        "CMP $EAX g001",                 "cmp eax,DWORD PTR ds:G+24"},
    {"03 1D G+24",        "ADD $EBX g001",                 "add ebx,DWORD PTR ds:G+24"},
    {"2B 05 G+264",       "SUB $EAX i240",                 "sub eax,DWORD PTR ds:G+264"},
    // encRegOpcode
    {"43",                "INC $EBX",                      "inc ebx"},
    {"43",                "INC $EBX $EBX",                 "inc ebx"},
    {"4F",                "DEC $EDI",                      "dec edi"},
    {"55",                "PUSH $EBP",                     "push ebp"},
    {"68 00 00 00 01",    "PUSH c0x01000000",              "push 0x1000000"},
    {"58",                "POP $EAX",                      "pop eax"},
    // encCall: relative to the end of the instruction
    {"E8 FB 0F 00 00",    "CALL cC+4096",                  "call C+4096"},
    // encImul: immediate of any sign, register and memory source
    {"69 DB 0A 00 00 00", "IMUL $EBX c10",                 "imul ebx,ebx,0xa"},
    {"69 DB FD FF FF FF", "IMUL $EBX c##s20#FFFFFFFD$",    "imul ebx,ebx,0xfffffffd"},
    {"69 C0 FD FF FF FF", "IMUL $EAX c-3",                 "imul eax,eax,0xfffffffd"},
    {"0F AF C3",          "IMUL $EAX $EBX",                "imul eax,ebx"},
    {"0F AF 1D G+24",     "IMUL $EBX g001",                "imul ebx,DWORD PTR ds:G+24"},
    {"0F AF 05 G+264",    "IMUL $EAX i240",                "imul eax,DWORD PTR ds:G+264"},
    // encIdiv: register, slot, pool constant of any sign
    {"F7 F9",             "IDIV $ECX",                     "idiv ecx"},
    {"F7 3D G+24",        "IDIV g001",                     "idiv DWORD PTR ds:G+24"},
    {"F7 3D C+8",         "IDIV c7",                       "idiv DWORD PTR ds:C+8",     "00 00 07 00 00 00"},
    {"F7 3D C+8",         "IDIV c##s20#FFFFFFFE$",         "idiv DWORD PTR ds:C+8",     "00 00 FE FF FF FF"},
    // encGroupF7
    {"F7 D8",             "NEG $EAX",                      "neg eax"},
    {"F7 D3",             "NOT $EBX",                      "not ebx"},
    {"F7 1D G+24",        "NEG g001",                      "neg DWORD PTR ds:G+24"},
    {"F7 15 G+264",       "NOT i240",                      "not DWORD PTR ds:G+264"},
    // encSetcc: every condition
    {"0F 92 C0",          "SETB $AL",                      "setb al"},
    {"0F 93 C0",          "SETAE $AL",                     "setae al"},
    {"0F 94 C0",          "SETE $AL",                      "sete al"},
    {"0F 95 C0",          "SETNE $AL",                     "setne al"},
    {"0F 96 C0",          "SETBE $AL",                     "setbe al"},
    {"0F 97 C0",          "SETA $AL",                      "seta al"},
    {"0F 9C C0",          "SETL $AL",                      "setl al"},
    {"0F 9D C0",          "SETGE $AL",                     "setge al"},
    {"0F 9E C0",          "SETLE $AL",                     "setle al"},
    {"0F 9F C0",          "SETG $AL",                      "setg al"},
    // encTest
    {"A9 01 00 00 00",    "TEST $EAX c1",                  "test eax,0x1"},
    {"F7 C3 01 00 00 00", "TEST $EBX c1",                  "test ebx,0x1"},
    {"F7 C6 00 00 00 80", "TEST $ESI c##s20#80000000$",    "test esi,0x80000000"},
    {"85 C3",             "TEST $EAX $EBX",                "test ebx,eax"},
    {"85 1D G+24",        "TEST $EBX g001",                "test DWORD PTR ds:G+24,ebx"},
    // encMovzx
    {"0F B6 C0",          "MOVZX $EAX $AL",                "movzx eax,al"},
    {"0F B6 D8",          "MOVZX $EBX $AL",                "movzx ebx,al"},
    // encShift: by CL, by one, by a byte
    {"D3 E0",             "SHL $EAX $CL",                  "shl eax,cl"},
    {"D3 FF",             "SAR $EDI $CL",                  "sar edi,cl"},
    {"D1 E3",             "SHL $EBX c1",                   "shl ebx,1"},
    {"D1 F8",             "SAR $EAX c1",                   "sar eax,1"},
    {"C1 FB 03",          "SAR $EBX c3",                   "sar ebx,0x3"},
    {"C1 E0 1F",          "SHL $EAX c##s20#0000001F$",     "shl eax,0x1f"},
    // encJump: short backward within reach, near forward (even when the label is close)
    {"EB FE",             "label L1\nJMP L1",              "jmp C+0"},
    {"E9 00 00 00 00",    "JMP L1\nlabel L1",              "jmp C+5"},
    {"EB FE",             "label L000000012\nJMP L000000012", "jmp C+0"},
    {"72 FE",             "label L1\nJB L1",               "jb C+0"},
    {"73 FE",             "label L1\nJAE L1",              "jae C+0"},
    {"74 FE",             "label L1\nJE L1",               "je C+0"},
    {"75 FE",             "label L1\nJNE L1",              "jne C+0"},
    {"76 FE",             "label L1\nJBE L1",              "jbe C+0"},
    {"77 FE",             "label L1\nJA L1",               "ja C+0"},
    {"7C FE",             "label L1\nJL L1",               "jl C+0"},
    {"7D FE",             "label L1\nJGE L1",              "jge C+0"},
    {"7E FE",             "label L1\nJLE L1",              "jle C+0"},
    {"7F FE",             "label L1\nJG L1",               "jg C+0"},
    {"0F 82 00 00 00 00", "JB L1\nlabel L1",               "jb C+6"},
    {"0F 83 00 00 00 00", "JAE L1\nlabel L1",              "jae C+6"},
    {"0F 84 00 00 00 00", "JE L1\nlabel L1",               "je C+6"},
    {"0F 85 00 00 00 00", "JNE L1\nlabel L1",              "jne C+6"},
    {"0F 86 00 00 00 00", "JBE L1\nlabel L1",              "jbe C+6"},
    {"0F 87 00 00 00 00", "JA L1\nlabel L1",               "ja C+6"},
    {"0F 8C 00 00 00 00", "JL L1\nlabel L1",               "jl C+6"},
    {"0F 8D 00 00 00 00", "JGE L1\nlabel L1",              "jge C+6"},
    {"0F 8E 00 00 00 00", "JLE L1\nlabel L1",              "jle C+6"},
    {"0F 8F 00 00 00 00", "JG L1\nlabel L1",               "jg C+6"},
    // encX87 register forms (FSTP's D9 D8+i has no name in objdump: bytes only, and run below)
    {"D9 DB",             "FSTP $ST3",                     nullptr},
    {"D9 D9",             "FSTP $ST1",                     nullptr},
    {"DD D2",             "FST $ST2",                      "fst st(2)"},
    {"D8 C1",             "FADD $ST1",                     "fadd st,st(1)"},
    {"D8 CA",             "FMUL $ST2",                     "fmul st,st(2)"},
    {"D8 E3",             "FSUB $ST3",                     "fsub st,st(3)"},
    {"D8 F4",             "FDIV $ST4",                     "fdiv st,st(4)"},
    {"D9 C2",             "FLD $ST2",                      "fld st(2)"},
    {"D9 C7",             "FLD $ST7",                      "fld st(7)"},
    {"D8 D9",             "FCOMP $ST1",                    "fcomp st(1)"},
    // encX87 memory forms: slots, pool doubles (hex and decimal), FILD's int pool, Q[...]
    {"DD 1D G+40",        "FSTP g002",                     "fstp QWORD PTR ds:G+40"},
    {"DD 15 G+40",        "FST g002",                      "fst QWORD PTR ds:G+40"},
    {"DB 05 G+264",       "FILD i240",                     "fild DWORD PTR ds:G+264"},
    {"DC 05 G+24",        "FADD g001",                     "fadd QWORD PTR ds:G+24"},
    {"DC 0D G+24",        "FMUL g001",                     "fmul QWORD PTR ds:G+24"},
    {"DC 25 G+24",        "FSUB g001",                     "fsub QWORD PTR ds:G+24"},
    {"DC 35 G+24",        "FDIV g001",                     "fdiv QWORD PTR ds:G+24"},
    {"DD 05 G+264",       "FLD f240",                      "fld QWORD PTR ds:G+264"},
    {"DC 1D G+520",       "FCOMP g032",                    "fcomp QWORD PTR ds:G+520"},
    {"DD 05 C+8",         "FLD c##f40#3FF0000000000000$",  "fld QWORD PTR ds:C+8",      "00 00 00 00 00 00 00 00 F0 3F"},
    {"DC 05 C+8",         "FADD c2.5",                     "fadd QWORD PTR ds:C+8",     "00 00 00 00 00 00 00 00 04 40"},
    {"DC 0D C+8",         "FMUL c-1",                      "fmul QWORD PTR ds:C+8",     "00 00 00 00 00 00 00 00 F0 BF"},
    {"DB 05 C+8",         "FILD c##s20#0000002A$",         "fild DWORD PTR ds:C+8",     "00 00 2A 00 00 00"},
    {"DD 1D G+0",         "FSTP Q[G+0]",                   "fstp QWORD PTR ds:G+0"},
    {"DD 83 10 00 00 00", "FLD Q[$EBX+16]",                "fld QWORD PTR [ebx+0x10]"},
    {"DD 9D 08 00 00 00", "FSTP Q[$EBP+8]",                "fstp QWORD PTR [ebp+0x8]"},
    // x87 without operands; the integer store and the control word, memory only
    {"D9 E0",             "FCHS",                          "fchs"},
    {"D9 E1",             "FABS",                          "fabs"},
    {"D9 FA",             "FSQRT",                         "fsqrt"},
    {"D9 FE",             "FSIN",                          "fsin"},
    {"D9 FF",             "FCOS",                          "fcos"},
    {"D9 F3",             "FPATAN",                        "fpatan"},
    {"D9 FC",             "FRNDINT",                       "frndint"},
    {"DB 1D G+264",       "FISTP i240",                    "fistp DWORD PTR ds:G+264"},
    {"D9 3D G+264",       "FNSTCW i240",                   "fnstcw WORD PTR ds:G+264"},
    {"D9 2D G+264",       "FLDCW i240",                    "fldcw WORD PTR ds:G+264"},
    {"D9 2D C+8",         "FLDCW c##s20#0000037F$",        "fldcw WORD PTR ds:C+8",     "00 00 7F 03 00 00"},
    // a string constant: its address, the bytes and a NUL in the pool, 8-aligned and padded to 8
    {"B8 C+8",            "MOV $EAX c##str#4869$",         nullptr,                     "00 00 00 48 69 00 00 00 00 00 00"},
    {"68 C+8",            "PUSH c##str#$",                 nullptr,                     "00 00 00 00 00 00 00 00 00 00 00"},
    // the optimizing tier's forms: register-only x87, reversed operands, one-operand IMUL, SHR
    {"DE C1",             "FADDP $ST1",                    "faddp st(1),st"},
    {"DE CB",             "FMULP $ST3",                    "fmulp st(3),st"},
    {"DE E9",             "FSUBP $ST1",                    "fsubp st(1),st"},
    {"DE E2",             "FSUBRP $ST2",                   "fsubrp st(2),st"},
    {"DE F9",             "FDIVP $ST1",                    "fdivp st(1),st"},
    {"DE F4",             "FDIVRP $ST4",                   "fdivrp st(4),st"},
    {"D9 CA",             "FXCH $ST2",                     "fxch st(2)"},
    {"DF F1",             "FCOMIP $ST1",                   "fcomip st,st(1)"},
    {"DE D9",             "FCOMPP",                        "fcompp"},
    {"DD D8",             "FSTPR $ST0",                    "fstp st(0)"},
    {"DD DB",             "FSTPR $ST3",                    "fstp st(3)"},
    {"DD DF",             "FSTPR $ST7",                    "fstp st(7)"},
    {"8D 04 40",          "LEA $EAX M[$EAX+$EAX*2]",       "lea eax,[eax+eax*2]"},
    {"8D 2C B6",          "LEA $EBP M[$ESI+$ESI*4]",       "lea ebp,[esi+esi*4]"},
    {"8D 0C EB",          "LEA $ECX M[$EBX+$EBP*8]",       "lea ecx,[ebx+ebp*8]"},
    {"D8 EA",             "FSUBR $ST2",                    "fsubr st,st(2)"},
    {"D8 FB",             "FDIVR $ST3",                    "fdivr st,st(3)"},
    {"DC 2D G+24",        "FSUBR g001",                    "fsubr QWORD PTR ds:G+24"},
    {"DC 3D G+24",        "FDIVR g001",                    "fdivr QWORD PTR ds:G+24"},
    {"F7 EB",             "IMUL $EBX",                     "imul ebx"},
    {"F7 2D G+24",        "IMUL g001",                     "imul DWORD PTR ds:G+24"},
    {"C1 EA 1F",          "SHR $EDX c31",                  "shr edx,0x1f"},
    {"D3 E8",             "SHR $EAX $CL",                  "shr eax,cl"},
    // 32-bit memory through a base register ("M["), no EAX short form; and absolute
    {"8B 85 10 02 00 00", "MOV $EAX M[$EBP+528]",          "mov eax,DWORD PTR [ebp+0x210]"},
    {"89 83 10 00 00 00", "MOV M[$EBX+16] $EAX",           "mov DWORD PTR [ebx+0x10],eax"},
    {"8B 0D G+24",        "MOV $ECX M[G+24]",              "mov ecx,DWORD PTR ds:G+24"},
    {"03 8A 08 00 00 00", "ADD $ECX M[$EDX+8]",            "add ecx,DWORD PTR [edx+0x8]"},
    {"3B 86 00 00 00 00", "CMP $EAX M[$ESI+0]",            "cmp eax,DWORD PTR [esi+0x0]"},
    {"0F AF 9D 20 00 00 00", "IMUL $EBX M[$EBP+32]",       "imul ebx,DWORD PTR [ebp+0x20]"},
    {"F7 AD 18 00 00 00", "IMUL M[$EBP+24]",               "imul DWORD PTR [ebp+0x18]"},
    {"F7 BE 04 00 00 00", "IDIV M[$ESI+4]",                "idiv DWORD PTR [esi+0x4]"},
    {"DB 85 08 00 00 00", "FILD M[$EBP+8]",                "fild DWORD PTR [ebp+0x8]"},
    // encFnstsw
    {"DF E0",             "FNSTSW $AX",                    "fnstsw ax"},
    // encAlign: 13 bytes, then NOPs to 16; a zero, a non-number and 1 pad nothing
    {"B8 00 00 00 00 B8 00 00 00 00 99 99 99 90 90 90",
     "MOV $EAX c0\nMOV $EAX c0\nCDQ\nCDQ\nCDQ\nalign 16",
     "mov eax,0x0 ; mov eax,0x0 ; cdq ; cdq ; cdq ; nop ; nop ; nop"},
    {"99",                "CDQ\nalign 0",                  "cdq"},
    {"99",                "CDQ\nalign c16",                "cdq"},
    {"99",                "CDQ\nalign 1",                  "cdq"},
    // encBound: the pair 0, N - 1 in the pool, aligned to 8
    {"62 05 C+8",         "BOUND $EAX c100",               "bound eax,QWORD PTR ds:C+8", "00 00 00 00 00 00 63 00 00 00"},
    {"62 35 C+8",         "BOUND $ESI c##s20#00000001$",   "bound esi,QWORD PTR ds:C+8", "00 00 00 00 00 00 00 00 00 00"},
    // base + index * scale + displacement: index alone, base and index; "A" the array area
    {"8B 04 85 A+0",      "MOV $EAX M[$EAX*4+A0]",         "mov eax,DWORD PTR [eax*4+A+0]"},
    {"89 14 85 A+16",     "MOV M[$EAX*4+A16] $EDX",        "mov DWORD PTR [eax*4+A+16],edx"},
    {"DD 04 C5 A+400",    "FLD Q[$EAX*8+A400]",            "fld QWORD PTR [eax*8+A+400]"},
    {"DD 1C C5 A+8",      "FSTP Q[$EAX*8+A8]",             "fstp QWORD PTR [eax*8+A+8]"},
    {"8B 0C 1D 0C 00 00 00", "MOV $ECX M[$EBX*1+12]",      "mov ecx,DWORD PTR [ebx*1+0xc]"},
    {"8B 8C 73 0C 00 00 00", "MOV $ECX M[$EBX+$ESI*2+12]", "mov ecx,DWORD PTR [ebx+esi*2+0xc]"},
    {"8B 84 05 00 00 00 00", "MOV $EAX M[$EBP+$EAX*1+0]",  "mov eax,DWORD PTR [ebp+eax*1+0x0]"},
    {"03 94 84 08 00 00 00", "ADD $EDX M[$ESP+$EAX*4+8]",  "add edx,DWORD PTR [esp+eax*4+0x8]"},
    {"DB 04 BD A+4",      "FILD M[$EDI*4+A4]",             "fild DWORD PTR [edi*4+A+4]"},
    // functions: frame slots below EBP, arguments through ESP (a SIB byte), the frame set up
    // and left, the stack check's pair at an absolute address, and calls to a function's label
    {"8B 85 F8 FF FF FF", "MOV $EAX M[$EBP-8]",            "mov eax,DWORD PTR [ebp-0x8]"},
    {"89 85 F0 FF FF FF", "MOV M[$EBP-16] $EAX",           "mov DWORD PTR [ebp-0x10],eax"},
    {"DD 85 08 00 00 00", "FLD M[$EBP+8]",                 "fld QWORD PTR [ebp+0x8]"},
    {"DD 9D E8 FF FF FF", "FSTP M[$EBP-24]",               "fstp QWORD PTR [ebp-0x18]"},
    {"DD 9C 24 00 00 00 00", "FSTP Q[$ESP+0]",             "fstp QWORD PTR [esp+0x0]"},
    {"8B 84 24 08 00 00 00", "MOV $EAX M[$ESP+8]",         "mov eax,DWORD PTR [esp+0x8]"},
    {"55",                "PUSH $EBP",                     "push ebp"},
    {"5D",                "POP $EBP",                      "pop ebp"},
    {"50",                "PUSH $EAX",                     "push eax"},
    {"8B EC",             "MOV $EBP $ESP",                 "mov ebp,esp"},
    {"8B C4",             "MOV $EAX $ESP",                 "mov eax,esp"},
    {"8B E5",             "MOV $ESP $EBP",                 "mov esp,ebp"},
    {"83 EC 08",          "SUB $ESP c8",                   "sub esp,0x8"},
    {"83 C4 10",          "ADD $ESP c16",                  "add esp,0x10"},
    {"62 05 G+0",         "BOUND $EAX M[G+0]",             "bound eax,QWORD PTR ds:G+0"},
    {"E8 00 00 00 00 C3", "CALL F0001\nlabel F0001\nRET", "call C+5 ; ret"},
    {"C3 E8 FA FF FF FF", "label F0002\nRET\nCALL F0002", "ret ; call C+0"},
};
// clang-format on

TEST(Encoders, EveryFormAgainstObjdump) {
  // The rows run in order in one test. For each, run refills the code buffer and builds a new
  // BackEndState, but that state points at the shared labels and useMarks arrays, which the
  // harness does not clear in between. Rows that reuse L1, backward in one and forward in the
  // next, so also depend on assemble not being misled by what an earlier row left there.
  for (const Form& f : kForms) {
    // Decimal form, since the result becomes part of a number in the asm text. For the CALL row, a
    // code buffer at 4096000 would give "CALL c4100096"; the distance from the end of the 5-byte
    // instruction is 4096 - 5 = 4091, or 0xFFB, which is the FB 0F 00 00 the row expects wherever
    // the buffer lies.
    std::string text = expand(f.text, false);
    // All rows share the few checks below, so a failure could not be told apart by its source
    // position. The trace adds the row's text, with the real addresses already in it, to each
    // failure reported in this round of the loop.
    SCOPED_TRACE(text);
    Result r = run(text);
    // A negative size is a failed assembly, for which run leaves code and pool empty, so the
    // comparisons would only add noise. ASSERT leaves the whole test, not just this row: the rows
    // behind a form that fails to assemble are not tried, whereas a plain mismatch below lets the
    // loop go on.
    ASSERT_GE(r.size, 0);
    // Both sides pass through hexOf, so a mismatch prints as two readable byte strings instead of
    // raw characters. r.code ends where the pool begins, so extra or missing instruction bytes
    // show here and not in the pool check.
    EXPECT_EQ(hexOf(r.code), hexOf(bytesOf(f.hex)));
    // run cuts the output at st.poolPtr, and this is the part behind it, padding included. The
    // buffer was filled with CC beforehand, so a padding byte that was skipped reads CC where the
    // row says 00. An expected "FADD c2.5" pool, for example, is 2 padding bytes and the 8 bytes
    // of the double, 10 in all.
    EXPECT_EQ(hexOf(r.pool), f.pool ? hexOf(bytesOf(f.pool)) : "");
    if (f.disasm) {
      // The decoder is given the row's own hex, not r.code, so the table is checked independently
      // of the assembler: a wrong byte in both the row and the encoder still gives the wrong text
      // here. The load address matters for relative operands: EB FE is a 2-byte jump by -2, which
      // decodes to C+0 only if the bytes are placed at C. Should objdump not run, its helper
      // returns an error text that matches no row, so the test fails rather than passing
      // unchecked.
      EXPECT_EQ(objdump(bytesOf(f.hex), addressOf(code)), expand(f.disasm, true));
    }
  }
}

// The byte examples of the encoder reference, as listed there (with the mends: the negative
// IMUL constant, IMUL from memory, TEST and MOVZX on other registers, which the encoder takes).
// clang-format off
const Form kReference[] = {
    {"A1 G+24",           "MOV $EAX g001"},
    {"8B 1D G+24",        "MOV $EBX g001"},
    {"89 0D G+24",        "MOV g001 $ECX"},
    {"8B CA",             "MOV $ECX $EDX"},
    {"BF 05 00 00 00",    "MOV $EDI c5"},
    {"83 C3 01",          "ADD $EBX c1"},
    {"05 E8 03 00 00",    "ADD $EAX c1000"},
    {"81 FE E8 03 00 00", "CMP $ESI c1000"},
    {"2B C1",             "SUB $EAX $ECX"},
    {"33 DB",             "XOR $EBX $EBX"},
    {"69 DB 0A 00 00 00", "IMUL $EBX c10"},
    {"F7 F9",             "IDIV $ECX"},
    {"F7 D8",             "NEG $EAX"},
    {"0F 9C C0",          "SETL $AL"},
    {"D1 E3",             "SHL $EBX c1"},
    {"C1 FB 03",          "SAR $EBX c3"},
    {"D3 E0",             "SHL $EAX $CL"},
    {"DD 1D G+40",        "FSTP g002"},
    {"DB 05 G+264",       "FILD i240"},
    {"DD 83 10 00 00 00", "FLD Q[$EBX+16]"},
    {"DD 05 C+8",         "FLD c##f40#3FF0000000000000$", nullptr, "00 00 00 00 00 00 00 00 F0 3F"},
    {"D9 DB",             "FSTP $ST3"},
    {"D9 C2",             "FLD $ST2"},
    {"D8 C1",             "FADD $ST1"},
    {"43",                "INC $EBX $EBX"},
    {"03 D8",             "ADD $EBX $EAXX"},
    {"0F AF 1D G+24",     "IMUL $EBX g001"},
    {"69 DB FD FF FF FF", "IMUL $EBX c-3"},
    {"F7 C3 01 00 00 00", "TEST $EBX c1"},
    {"0F B6 D8",          "MOVZX $EBX $AL"},
};
// clang-format on

TEST(Encoders, ReferenceExamples) {
  // The byte patterns of this table also occur in kForms, and only there are they set against
  // objdump. A new row with bytes that kForms lacks would rest on the hand-written hex alone, so
  // it should be added to both.
  for (const Form& f : kReference) {
    std::string text = expand(f.text, false);
    SCOPED_TRACE(text);
    Result r = run(text);
    // As above, a form that does not assemble ends the test at once, and the later examples are
    // not reached.
    ASSERT_GE(r.size, 0);
    EXPECT_EQ(hexOf(r.code), hexOf(bytesOf(f.hex)));
    // Only the FLD row gives pool bytes: 2 of padding behind its 6 bytes of code, then 1.0 as a
    // double with its low byte first, so that F0 3F comes last. For the other rows the empty
    // string demands that no constant was placed, which also shows that immediates such as c1000
    // were encoded inside the instruction.
    EXPECT_EQ(hexOf(r.pool), f.pool ? hexOf(bytesOf(f.pool)) : "");
  }
}

// The harness aligns its code buffer on 4096, so for both alignments used here, 16 and 256, an
// offset in the buffer and the absolute address have the same remainder. That is what lets the
// expected sizes be fixed numbers; with a less strictly aligned buffer the padding would vary with
// where the buffer was loaded.
TEST(Encoders, AlignUsesTheAbsoluteAddress) {
  // 13 bytes of code end at an address ending in 0D when the buffer starts on 16.
  Result r = run("MOV $EAX c0\nMOV $EAX c0\nCDQ\nCDQ\nCDQ\nalign 16\nRET");
  // Two 5-byte MOVs and three CDQs make 13, three NOPs reach 16 and RET is the 17th byte. The
  // total includes any pool, so it also shows that code without constants is not padded at its
  // end. It must hold before the next line, because substr(13) throws on a string shorter than 13.
  ASSERT_EQ(r.size, 17);
  // Asks for three single-byte NOPs, not one longer no-op of the same length, and for RET directly
  // at offset 16.
  EXPECT_EQ(hexOf(r.code.substr(13)), "90 90 90 C3");
  // Tests a hexadecimal operand and a gap far wider than 16: CDQ takes 1 byte, 255 NOPs fill up to
  // offset 256 and RET follows, 257 bytes in total.
  r = run("CDQ\nalign 0x100\nRET");
  ASSERT_EQ(r.size, 257);
  // Looks at the last byte of the gap, which would still be CC had the filling stopped short. The
  // cast is needed where char is signed: 0x90 would then be read as -112 and never equal 144.
  EXPECT_EQ(static_cast<unsigned char>(r.code[255]), 0x90);
}

// FSTP's register form D9 D8+i stores ST0 into STi and pops; objdump calls it bad, so it is
// checked by what a processor does with it: 1.0 must land in ST1 and then in memory.
TEST(Encoders, FstpRegisterFormRuns) {
  // Separate pages are used because the harness's code array is ordinary static data, which
  // normally may not be executed. The size is one 4096-byte page, in keeping with sealExec, which
  // changes protection by whole pages.
  char* buf = execBuffer(4096);
  ASSERT_NE(buf, nullptr);
  // run writes only to the harness's own buffer, so assemble is called directly here. The state's
  // data area is the harness's data array, and that is why the store made by the generated code
  // can be read back further down.
  BackEndState st = freshState();
  // Traced: FLDZ and FLD1 leave ST0 = 1.0 and ST1 = 0.0; FSTP $ST1 writes 1.0 over the 0.0 and
  // pops, so 1.0 is on top again; FSTP g000 stores it and pops the last entry. A form that popped
  // without storing would deliver 0.0. Two loads and two pops leave the x87 stack empty, as the
  // calling convention expects of a function that returns nothing.
  const char* text = "FLDZ\nFLD1\nFSTP $ST1\nFSTP g000\nRET\n";
  int size = assemble(text, buf, buf + 4096, &st);
  // Three 2-byte x87 instructions, a 6-byte store (two opcode bytes and a 4-byte address) and RET.
  // This is an ASSERT because the buffer is executed below: after a failed or wrongly sized
  // assembly the call could run into arbitrary bytes.
  ASSERT_EQ(size, 2 + 2 + 2 + 6 + 1);
  // Offset 4 lies behind the two loads, and D9 D9 is D9 D8+i with i = 1. The run alone could not
  // prove the form: DD D9, which FSTPR produces, also stores ST0 into ST1 and pops, and would give
  // the same result in memory.
  EXPECT_EQ(hexOf(std::string(buf + 4, 2)), "D9 D9");
  // The page goes from writable to executable and is never both, so everything that writes to buf
  // has to come before this. If the change is refused, the test stops here instead of calling into
  // a page that may not be executed.
  ASSERT_TRUE(sealExec(buf, 4096));
  // Differs from both values the code loads, so a store that never happened, or went to another
  // address, leaves -7.0 and is not mistaken for a 0.0 or 1.0 from the x87 stack.
  double before = -7.0;
  // Slot g000 lies at offset 8: the tables place g001 at G+24 and g002 at G+40, 16 bytes apart,
  // and one step back from 24 is 8. A change to the slot layout has to be followed here and in the
  // read below. memcpy moves the double into the char array without an aliasing problem.
  memcpy(data + 8, &before, sizeof before);
  // The generated code fits this signature: it takes no arguments, returns nothing, changes no
  // general register apart from the stack pointer's return step, and ends in RET. It contains the
  // absolute address of data, so it only makes sense in the process that assembled it.
  reinterpret_cast<void (*)()>(buf)();
  double after;
  memcpy(&after, data + 8, sizeof after);
  // Exact comparison is right here, since FLD1 loads 1.0 and a double holds it without rounding.
  // The wrong value tells the cause: 0.0 means the register store did not take place, -7.0 that
  // nothing reached the slot.
  EXPECT_EQ(after, 1.0);
  // The size must equal the one given to execBuffer, as munmap uses it; on Windows it is ignored
  // and the whole reservation is released. From here on the function pointer made from buf is
  // invalid.
  freeExec(buf, 4096);
}

}  // namespace
