// The data-area layout and every capacity and buffer size of a compilation and its run, in one
// place.
//
// Data area: cells of 16 bytes, the value of cell n at byte 16n + 8.
//
//   cells  0 .. 15     a statement's first 16 temporaries      g000:serial .. g015:serial
//   cells 16 .. 31     built-in arguments and the int result   i240 .. i255, f240 .. f255
//   cells 32 ..        name number k of the typing pass          g(32 + k)
//
// The name table numbers variables and temporaries together, so a cell 32 + k whose name k is
// a temporary holds no variable: the 17th and later temporaries of one statement live there
// ("g(32 + k):serial"). The data area has a cell for every number the table can give out.
//
// Capacities are sized so that an ordinary program within the source limit compiles; the
// figures a program of each kind reaches are in the limits table of docs/language.md.
#pragma once

#include <cstddef>

// ---- data area ----
constexpr int kCellSize = 16;            // bytes per data cell
constexpr int kCellValueOffset = 8;      // the value's place inside its cell
constexpr int kTempCellCount = 16;       // cells 0..15: a statement's first temporaries
constexpr int kArgCellFirst = 16;        // cells 16..31: built-in arguments and result
constexpr int kArgCellCount = 16;
constexpr int kArgSlotFirst = 240;       // i240/f240 name the first argument cell
constexpr int kArgSlotCellBias = kArgSlotFirst - kArgCellFirst;   // slot n is cell n - 224
constexpr int kNamedCellFirst = 32;      // cell of name number 0

// Built-ins read argument k at dataArea + kArgOffset + kArgStride * k and write an int result
// at dataArea + kArgOffset.
constexpr int kArgOffset = kArgCellFirst * kCellSize + kCellValueOffset;
constexpr int kArgStride = kCellSize;

static_assert(kTempCellCount == kArgCellFirst && kArgCellFirst + kArgCellCount == kNamedCellFirst);
static_assert(kArgOffset == 264 && kArgSlotCellBias == 224);
static_assert(kArgSlotFirst + kArgCellCount - 1 == 0xFF, "IL slots $i00..$iff: two hex digits");

// ---- source ----
constexpr int kSourceMax = 65535;                  // bytes of a source file read; more are cut
constexpr int kSourceBufferSize = kSourceMax + 1;  // and its NUL
// A condition as the while pass copies it (blanks around it included) and as the jump lowering
// compiles it ("$=", the condition, "\n" and the NUL), each in a buffer of its own.
constexpr int kCondBufferSize = 4096;
// The token map kept from the compile's macro pass for the warnings (diag/map.cpp): the source's
// tokens take a byte each at least, and the macro pass's output, a copy of kMapTextSize bytes
// (its tokens a blank and a byte each at least); a program whose macros expand past that is
// mapped by a run again.
constexpr int kMapSourceTokens = kSourceBufferSize;
constexpr int kMapTextSize = 4 * kSourceBufferSize;

// ---- front end ----
constexpr int kMaxMacros = 256;          // macro definitions of one program
constexpr int kMaxNesting = 2000;        // recursion levels: a parenthesis takes two
constexpr int kMaxBodyNesting = 1000;    // bodies without braces inside one another
constexpr int kOperandStackSize = 100;   // operands the expression compiler holds at once
constexpr int kPendingSize = 100;        // postfix updates held back to a statement's end
constexpr int kLiteralMax = 512;  // double literals this long and longer are copied to the heap
// The expression compiler recurses once or twice a level up to kMaxNesting levels; this is
// ample for that, with sanitizer frames too, and is the stack Linux gives a process by default.
constexpr size_t kFrontEndStack = 8 * 1024 * 1024;

// ---- typing pass ----
// Every name or temporary costs at least one byte of source: an operator and its blank make a
// temporary, and a while loop compiles its condition twice. So 65,535 names are more than a
// program within the source limit can have without macros.
constexpr int kMaxNames = 65535;
constexpr int kMaxDeclared = 4096;          // names the declarations of a program may declare
constexpr int kMaxFunctionParams = 32;      // parameters of one function
constexpr int kMaxFunctionName = 63;        // bytes of a function's name
constexpr int kNameCapacity = kMaxNames + 1;       // name table entries, the end marker included
// A loop takes at most 3 labels in 10 bytes ("while(a){}"), a source label 1 in 3 ("a::").
constexpr int kMaxLabels = 32767;
constexpr int kLabelCapacity = kMaxLabels + 1;     // label table entries, the end marker included
static_assert(kMaxLabels * 3 >= kSourceMax, "a label for every three bytes of source");
// The hash chains of the two indexes (typing/ops.h): as many as the IL text's size calls for,
// between the least and the most.
constexpr int kNameHashMax = 1 << 16;    // most chains of the name index, a power of two
constexpr int kHashMin = 1 << 10;        // fewest chains of either index
constexpr int kLabelHashMax = 1 << 15;   // most chains of the label index, a power of two

// ---- back end ----
constexpr int kDataCells = kNamedCellFirst + kMaxNames;   // a cell for every name number
constexpr int kDataAreaSize = kDataCells * kCellSize;
constexpr int kLabelCount = kMaxLabels;                   // assembler label numbers 0..kMaxLabels-1
static_assert(kDataAreaSize / kCellSize - kNamedCellFirst == kMaxNames);
constexpr int kStoreTableSize = 1000;     // pending stores of the code generator, the end included
constexpr int kDoubleTextMax = 64;        // longest decimal double an asm operand may spell
constexpr int kMaxOperand = 48;   // longest operand token the -O tier takes (the front end's: 24)

// ---- arrays ----
// Arrays live in an area of their own, outside the data area, taken zeroed with it: each
// array's elements lie at an offset the code generator gives it in the order of the
// declaration lines, each array aligned to 8 bytes. The asm text names offsets in the area,
// not addresses, so that the texts are the same wherever the area lies.
constexpr int kArrayAreaSize = 64 << 20;   // bytes of every array of a program together
constexpr int kMaxArrays = 4096;           // arrays of one program: a0000 .. a4095
constexpr int kMaxArrayDims = 2;           // dimensions of one array
static_assert(kArrayAreaSize >= 10000000 * 4, "a sieve of 10^7 ints");

// ---- functions ----
// A function's frame: 8 bytes a slot, its parameters where the call put them, above the saved
// frame register and the return address, its other slots below (codegen/functions.cpp).
constexpr int kMaxFunctions = 4096;        // functions of one program: F0001 .. F4096
constexpr int kMaxFrameSlots = 65535;      // slots of one frame, parameters included
constexpr int kMaxParameters = 255;        // parameters of one function
constexpr int kFrameSlotSize = 8;
// Compiled code runs on a stack of its own; a function's entry stops the run when its frame
// would come closer to the stack's end than kRunStackReserve, which stays for the built-ins
// it calls and the arguments of one call.
constexpr size_t kRunStackSize = 16 << 20;
constexpr size_t kRunStackReserve = 256 * 1024;
static_assert(kRunStackSize - kRunStackReserve >= (8u << 20), "at least 8 MiB for the frames");
static_assert(static_cast<size_t>(kMaxParameters) * kFrameSlotSize < kRunStackReserve / 4);

// ---- texts and code ----
// The front end's work buffers are kWorkFactor times the op text (driver/frontend.cpp). The
// code of a program goes into the first block at the mapping's start while it fits, at
// addresses that do not depend on the large block, and into the large block behind the data
// area when it does not.
constexpr int kMaxTokens = 16;      // tokens per line
constexpr int kLineMargin = 256;    // output bytes a pass keeps free per input line
constexpr int kTempSlots = 4096;                   // temporary names of one statement
constexpr int kTempNameSize = 10;                  // "$%08x" and its NUL
constexpr int kTempNamesSize = kTempSlots * kTempNameSize;
constexpr int kScratchSize = 1 << 20;              // folded constants of the whole program
constexpr int kOpTextSize = 4 << 20;               // the front end's output
constexpr int kWorkFactor = 4;          // front-end work buffer size over the op text's size
constexpr int kWorkTextSize = kOpTextSize * kWorkFactor;  // each work buffer the driver takes
constexpr int kAsmTextSize = 8 << 20;              // each of the two asm texts
constexpr int kCodeBlockSize = 64 * 1024;          // the first code block
constexpr int kLargeCodeSize = 4 << 20;            // the large code block
constexpr int kUseMarkBytes = (1 << 20) / 8;       // the peephole pass's use marks, a bit a version
static_assert(kScratchSize >= 16 * (kSourceMax / 2 + 1) * 2, "an int fold for every two bytes");
static_assert(kOpTextSize >= 64 * kSourceBufferSize && kAsmTextSize >= 2 * kOpTextSize);
static_assert(kLargeCodeSize > kCodeBlockSize && kLargeCodeSize % 4096 == 0);

// ---- run ----
constexpr int kOutputBufferSize = 4096;   // the program's standard output (runtime/output_linux.cpp)
constexpr size_t kFaultStackSize = 64 * 1024;   // the fault handler's own stack
constexpr int kInputBufferSize = 64 * 1024;   // standard input as readi and readd read it
constexpr int kInputWordMax = 400;        // bytes of an input word kept: more is no number
constexpr int kNumberWordMax = 400;       // the longest word read as a double
constexpr int kShownWordMax = 40;         // bytes of a bad word that its run error shows
constexpr int kStopWordsSize = 160;       // a run error's words when a built-in stops the run
constexpr int kWindowSlots = 16;
constexpr int kWindowSideMax = 32767;  // X coordinates are 16-bit: no window is larger, on either build
constexpr int kWindowPixelBytes = 4;    // a 0x00RRGGBB pixel of the window's bitmap
constexpr int kTitleMax = 31;

// ---- diagnostics ----
// The run-fault maps: a line takes two bytes at least, so a text has no more lines than half
// its size.
constexpr int kOpRecords = kOpTextSize / 2 + 2;
constexpr int kAsmRecords = kAsmTextSize / 2 + 2;
