// The buffers and state records of one compilation, built by one routine for the driver and
// for every tool that runs the passes the same way (the fuzz targets, compile_bench,
// code_dump), so that all of them compile with the same capacities; and the choice of tier,
// which the driver and the fuzz targets make through generateAsm.
#pragma once

#include "driver/frontend.h"  // frontEnd, the chain that fe and its work buffers are handed to
#include "runtime/runtime.h"
#include "text/state.h"

struct Compiler {
  char* source;     // kSourceBufferSize: the source text and its NUL
  char* opText;     // kOpTextSize: the front end's output
  FrontEndState fe;
  BackEndState be;
  RunMemory mem;    // the code blocks, the runtime context and the data area
  char* entry;      // start of the code assembleCode wrote: mem.code or mem.largeCode
};

// Where setUpBackEnd puts the code blocks, the runtime context and the data area.
enum class RunPlace {
  kFixedMapping,  // the one low mapping at its fixed address (mapRunMemory): code that runs
  kHeap,          // separate heap blocks of the same sizes: code that is laid out, never run
};

// Allocates the source buffer, the op text and the front end's buffers (its work texts too)
// and sets up fe. A refused allocation prints "out of memory" and ends the process with
// status 1.
void setUpFrontEnd(Compiler* c);
// Sets up the back end: run memory at place, the label and store tables, the two asm texts and
// the peephole pass's use marks, and be as the passes expect it (naMode 0). A refused
// allocation ends the process as above; a refused mapping prints its message and returns false.
bool setUpBackEnd(Compiler* c, RunPlace place);
// Restores both records as the set-up left them, for one more compilation on the same buffers.
void resetCompiler(Compiler* c);
// Assembles be.finalAsm into the first code block, or into the large block when code and pool
// outgrow the first; sets entry. Returns the size or the assembler's negative code.
int assembleCode(Compiler* c);
// The asm text of opText in be->finalAsm, the one choice of tier for the driver and the tools:
// from the optimizing tier when optimize asks for it, and from the default tier and the
// peephole pass otherwise or for a program the optimizing tier declines. Its length or a
// negative code, with errorPos at the line concerned.
int generateAsm(const char* opText, bool optimize, BackEndState* be);
