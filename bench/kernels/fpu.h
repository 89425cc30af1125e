/* Shared by the C twins of the kernels: 53-bit x87 precision, every exception masked, the mode
 * in which linejit runs compiled code, so x87 builds round as IEEE doubles do (as SSE and the
 * Lua peers do). KEEP is empty for local variables; -DKEEP=static gives every variable a fixed
 * absolute address, the way linejit's plain variables live in its data area. */
#ifndef KEEP
#define KEEP
#endif
static void fpuDouble(void) {
#if defined(__i386__) || defined(__x86_64__)
  unsigned short cw = 0x027F;
  __asm__ volatile("fldcw %0" : : "m"(cw));
#endif
}
