// The built-ins of formatted output, input, the program's arguments and the run's clock
// (builtins_io.cpp), for the rows of kBuiltinTable; runtime.h gives their contract.
#pragma once

#include "runtime/runtime.h"

#define BUILTIN_IO extern "C" __attribute__((force_align_arg_pointer, cdecl, used)) void

BUILTIN_IO builtinPrintFormat(RuntimeContext* rc);
BUILTIN_IO builtinReadi(RuntimeContext* rc);
BUILTIN_IO builtinReadd(RuntimeContext* rc);
BUILTIN_IO builtinEof(RuntimeContext* rc);
BUILTIN_IO builtinArgc(RuntimeContext* rc);
BUILTIN_IO builtinArgi(RuntimeContext* rc);
BUILTIN_IO builtinArgd(RuntimeContext* rc);
BUILTIN_IO builtinClock(RuntimeContext* rc);
