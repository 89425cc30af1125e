// What every built-in shares: how compiled code calls it, and its arguments and result in the
// argument cells of the data area (text/layout.h).
#pragma once

#include <cstdint>
#include <cstring>

#include "runtime/runtime.h"
#include "text/layout.h"

// Called from generated code with the context's address pushed: cdecl, and the stack aligned
// on entry whatever the code left it at.
#define BUILTIN extern "C" __attribute__((force_align_arg_pointer, cdecl, used)) void

inline int32_t intArg(RuntimeContext* rc, int k) {
  int32_t v;
  memcpy(&v, rc->dataArea + kArgOffset + kArgStride * k, sizeof v);
  return v;
}

inline double doubleArg(RuntimeContext* rc, int k) {
  double v;
  memcpy(&v, rc->dataArea + kArgOffset + kArgStride * k, sizeof v);
  return v;
}

inline void setResult(RuntimeContext* rc, int32_t v) { memcpy(rc->dataArea + kArgOffset, &v, sizeof v); }
inline void setDoubleResult(RuntimeContext* rc, double v) { memcpy(rc->dataArea + kArgOffset, &v, sizeof v); }
