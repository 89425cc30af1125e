// The line hooks through which the diagnostics map a run fault back to its op line. Both code
// generators call them, the default tier (codegen/) and the optimizing one (opt/); diag/ sets
// them for a program (diagBegin), and unset they cost one test a line.
//
//   begin  once as a code generator starts on an op text, before its first line: what the
//          hooks recorded before (a tier that declined the program, an earlier program) is
//          dropped then
//   line   before each op line is compiled, with the line (in the op text) and the offset in
//          the asm text where its lines start: the text the assembler reads, since the peephole
//          pass keeps the length of every line
#pragma once

using CodegenBeginHook = void (*)();
using CodegenLineHook = void (*)(const char* opLine, long asmOffset);
inline CodegenBeginHook codegenBeginHook = nullptr;
inline CodegenLineHook codegenLineHook = nullptr;

// The calls a code generator makes: begin, and line for each op line.
inline void beginLineHooks() {
  if (codegenBeginHook) codegenBeginHook();
}
inline void noteLineHook(const char* opLine, long asmOffset) {
  if (codegenLineHook) codegenLineHook(opLine, asmOffset);
}
