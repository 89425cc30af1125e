// The built-ins of formatted output, input, the program's arguments and the run's clock
// (builtins_io.cpp), for the rows of kBuiltinTable; runtime.h gives their contract.
#pragma once

#include "runtime/builtin_cells.h"

BUILTIN builtinPrintFormat(RuntimeContext* rc);
BUILTIN builtinReadi(RuntimeContext* rc);
BUILTIN builtinReadd(RuntimeContext* rc);
BUILTIN builtinEof(RuntimeContext* rc);
BUILTIN builtinArgc(RuntimeContext* rc);
BUILTIN builtinArgi(RuntimeContext* rc);
BUILTIN builtinArgd(RuntimeContext* rc);
BUILTIN builtinClock(RuntimeContext* rc);
