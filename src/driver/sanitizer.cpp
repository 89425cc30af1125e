// Linked into the linejit executable of sanitized builds only. The driver takes its buffers
// once and never gives them back (the process ends with them), so the leak check at exit
// would fail every run; the options are built in, so no ASAN_OPTIONS is needed by hand.
// ASAN_OPTIONS, when set, still overrides them.

// The run-time options the sanitizer reads before its own defaults.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }
