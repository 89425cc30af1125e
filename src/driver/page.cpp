// The explorer page (driver/explore.h).
#include "driver/explore.h"

std::string explorerPage(const PageInput&) { return ""; }
