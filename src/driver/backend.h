// BackEndState and StoreTable live in text/state.h, below the passes that take them; this
// header stays for the driver's and the diagnostics' includes.
#pragma once

#include "text/state.h"
