// Diagnostics: located messages on standard error, in the form compilers use.
//
//   prog.src:LINE:COL: error: WORDS        one for each failure, after the stage's own line
//   prog.src:LINE:COL: warning: WORDS      the silent traps, before the program runs
//   prog.src:LINE:COL: note: WORDS         a second place that belongs to the message before
//
// each followed by the source line and a caret under the column. Nothing here writes to
// standard output, and nothing changes what the passes compile. The pass that refuses a
// program records why (a Reason, text/reason.h) beside the position at fault; diag maps that
// position back to the source and words the reason from its row of kReasonWords
// (diag/reasons.cpp). The map is the compile's own where it can be: the token lists its
// macro pass kept through macroHooks, which the warnings read. The front end's passes run
// again, with the hooks set, only where the mapping needs them: for a failing program whose
// position lies in a later pass's text or whose types must be explained, and when the
// compile's lists were not whole.
#pragma once

#include <cstddef>

struct FrontEndState;
struct BackEndState;

// Remembers the program for the messages that follow and takes over the fatal messages' hook,
// so that a fatal message of any pass is followed by its located error. The records are the
// driver's, read only when a message is due. warnings: whether warnings are printed; cut: the
// file went on past the bytes that were read.
void diagBegin(const char* path, const char* source, FrontEndState* fe, BackEndState* be, bool warnings, bool cut);
// The located error of a front end that returned the negative code.
void diagFrontFailure(int code);
// The located error of a back-end stage (code generator, peephole pass, assembler) that
// returned the negative code, with be->errorPos at the line concerned and be->reason (and
// be->errorToken) saying why.
void diagBackFailure(int code);
// The located warning of an -O compile handed to the default tier (Reason::kOptHandsBack):
// line is the op line it could not take, placed at the asm statement it comes from.
void diagOptHandsBack(const char* line);
// The located error of a fatal message; the driver's fatal hook (set by diagBegin) calls it.
void diagFatal();
// The warnings of the source scan, for a program that the front end compiled (on the token
// lists its macro pass kept, set up by diagBegin). A failing program gets the warnings that
// need no pass before its error.
void diagWarnings();

// For a harness: quiet messages are written to /dev/null instead of standard error (every
// step but the output itself still runs).
void diagSetQuiet(bool quiet);
