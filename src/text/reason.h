// Why a pass refused the program. Each refusal site stores its reason beside the error
// position (FrontEndState::errPos, BackEndState::errorPos), with the position at the token at
// fault, so that the located message says what the pass found where the pass found it; the
// words for each reason are one table, kReasonWords in diag/reasons.cpp.
#pragma once

#include <cstdint>

// One value a refusal. keep in step with kReasonWords in diag/reasons.cpp
enum class Reason : uint8_t {
  kNone,  // nothing refused, or a refusal that has no words of its own
  // ---- macro pass ----
  // ---- while and do passes ----
  // ---- if pass ----
  // ---- statement pass and expression compiler ----
  // ---- typing pass ----
  // ---- code generator, peephole pass, assembler ----
  kCount
};
