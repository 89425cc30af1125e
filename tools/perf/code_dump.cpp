// code_dump: every output of one compilation, for comparing two builds of linejit byte for byte.
//
//   code_dump FILE     prints the op text, the asm text and the machine code (hex)
//   code_dump FILE -O  the same through the optimizing tier (its asm text as "na")
//
// The stages run as in the driver, on the same fixed mapping, but the code is never run.
// Built-in entry addresses depend on how the executable was linked, so each one is written
// as its name ("<printi>") in the texts and in the code; everything else is printed as is.
// Failures print the driver's error line; fatal messages end the process as in the driver.
//
// same_output.sh builds it against an older tree too; one from before the driver's set-up
// routine (driver/setup.h) gets the stages set up here, with the sizes of that tree.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "asm/asm.h"
#include "codegen/codegen.h"
#include "runtime/runtime.h"
#if __has_include("driver/setup.h")
#include "driver/setup.h"
#else
#include "driver/backend.h"
#include "front/front.h"
#define LINEJIT_BEFORE_SETUP 1
#endif
#if __has_include("opt/opt.h")
#include "opt/opt.h"
#else
constexpr int kOptDeclined = -100000;   // a tree without the optimizing tier: -O declines
static int genCodeOpt(const char*, char*, char*, BackEndState*) { return kOptDeclined; }
#endif

// A tree from before the constants were named kCamel calls the built-in table builtinTable;
// both names are declared weak here, and the one the tree defines is used.
extern const BuiltinEntry kBuiltinTable[] __attribute__((weak));
extern const BuiltinEntry builtinTable[] __attribute__((weak));

namespace {

// The final asm text of the back end's record: finalAsm, called optBuf in older trees.
template <typename State>
char*& finalText(State& be) {
  if constexpr (requires { be.finalAsm; }) return be.finalAsm;
  else return be.optBuf;
}
template <typename State>
char*& finalTextEnd(State& be) {
  if constexpr (requires { be.finalAsmEnd; }) return be.finalAsmEnd;
  else return be.optEnd;
}

// The table of built-ins of the tree code_dump is built against.
const BuiltinEntry* builtins() { return kBuiltinTable ? kBuiltinTable : builtinTable; }

// The text with every "0x%08x" built-in address replaced by the built-in's name.
std::string withNames(const char* text) {
  std::string s = text;
  for (const BuiltinEntry* b = builtins(); b->name; b++) {
    char hex[16];
    snprintf(hex, sizeof hex, "0x%08x", static_cast<unsigned>(reinterpret_cast<uintptr_t>(b->entry)));
    std::string name = std::string("<") + b->name + ">";
    for (size_t at = s.find(hex); at != std::string::npos; at = s.find(hex, at + name.size()))
      s.replace(at, strlen(hex), name);
  }
  return s;
}

// The built-in whose entry is at address, or null.
const BuiltinEntry* builtinAt(uint32_t address) {
  for (const BuiltinEntry* b = builtins(); b->name; b++)
    if (address == static_cast<uint32_t>(reinterpret_cast<uintptr_t>(b->entry))) return b;
  return nullptr;
}

// The code as hex bytes, 32 a line, with each built-in address that a PUSH or MOV takes, and
// each call displacement (E8 rel32) that reaches a built-in, as the built-in's name.
void printCode(const unsigned char* code, int size) {
  int col = 0;
  uint32_t base = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(code));
  for (int i = 0; i < size; i++) {
    const BuiltinEntry* hit = nullptr;
    if (i + 4 <= size) {
      uint32_t word;
      memcpy(&word, code + i, 4);
      // Only where an instruction takes an address: any other four bytes (a data address and
      // the next opcode) may equal a built-in's address by chance.
      bool immediate = i >= 1 && (code[i - 1] == 0x68 || (code[i - 1] & 0xF8) == 0xB8);
      if (immediate) hit = builtinAt(word);
      if (!hit && i >= 1 && code[i - 1] == 0xE8) hit = builtinAt(base + i + 4 + word);
    }
    if (hit) {
      printf(" <%s>", hit->name);
      i += 3;
    } else {
      printf(" %02x", code[i]);
    }
    if (++col == 32) printf("\n"), col = 0;
  }
  printf("\nsize: %d\n", size);
}

}  // namespace

#ifdef LINEJIT_BEFORE_SETUP
// The set-up routine's share, as trees without it had it: every text and the code 64 KiB.
namespace {
constexpr int kSourceMax = 65535;
constexpr int kOpTextSize = kTextBufferSize;
char* allocBuffer() { return static_cast<char*>(calloc(kTextBufferSize, 1)); }
struct Compiler {
  char* source;
  char* opText;
  FrontEndState fe;
  BackEndState be;
  RunMemory mem;
  char* entry;
};
enum class RunPlace { kFixedMapping };
void setUpFrontEnd(Compiler* c) {
  c->source = allocBuffer();
  c->opText = allocBuffer();
  c->fe.tempNames = allocBuffer();
  c->fe.scratch = allocBuffer();
  c->fe.scratchEnd = c->fe.scratch + kTextBufferSize;
}
bool setUpBackEnd(Compiler* c, RunPlace) {
  if (!mapRunMemory(&c->mem)) return false;
  BackEndState& be = c->be;
  be.runtime = c->mem.runtime;
  be.dataArea = c->mem.dataArea;
  be.dataAreaSize = kDataAreaSize;
  be.labelCount = kLabelCount;
  be.labels = static_cast<uint32_t*>(calloc(kLabelCount, sizeof(uint32_t)));
  be.storeTable = static_cast<StoreTable*>(calloc(1, sizeof(StoreTable)));
  c->mem.runtime->dataArea = c->mem.dataArea;
  be.asmBuf = allocBuffer();
  be.asmEnd = be.asmBuf + kTextBufferSize;
  be.optBuf = allocBuffer();
  be.optEnd = be.optBuf + kTextBufferSize;
  return true;
}
int assembleCode(Compiler* c) {
  c->entry = c->mem.code;
  return assemble(c->be.optBuf, c->mem.code, c->mem.code + kTextBufferSize, &c->be);
}
}  // namespace
#endif

int main(int argc, char** argv) {
  if (argc < 2) return 1;
  static Compiler c;
  setUpFrontEnd(&c);
  FILE* f = fopen(argv[1], "r");
  if (!f) {
    printf("fopen error: %s\n", argv[1]);
    return 1;
  }
  size_t n = fread(c.source, 1, kSourceMax, f);
  fclose(f);
  c.source[n] = 0;

  int r = frontEnd(c.source, c.opText, c.opText + kOpTextSize, &c.fe);
  if (r < 0) {
    printf("norik error : i=%d, p0:%.20s\n", r, c.fe.errPos ? c.fe.errPos : "");
    return 1;
  }
  printf("va: %d\n%s\n", r, withNames(c.opText).c_str());

  if (!setUpBackEnd(&c, RunPlace::kFixedMapping)) return 1;
  BackEndState& be = c.be;
  bool optimize = argc > 2 && strcmp(argv[2], "-O") == 0;
  r = optimize ? genCodeOpt(c.opText, finalText(be), finalTextEnd(be), &be) : kOptDeclined;
  if (r == kOptDeclined) {
    r = genCode_ph2(c.opText, be.asmBuf, be.asmEnd, &be);
    if (r >= 0) printf("asm: %d\n%s\n", r, withNames(be.asmBuf).c_str());
    if (r >= 0) r = peepholePass(be.asmBuf, finalText(be), finalTextEnd(be), &be);
  }
  if (r >= 0) printf("na: %d\n%s\n", r, withNames(finalText(be)).c_str());
  if (r >= 0) r = assembleCode(&c);
  if (r < 0) {
    printf("pelta error : i=%d, p0:%.40s\n", r, be.errorPos ? withNames(be.errorPos).substr(0, 40).c_str() : "");
    return 1;
  }
  printCode(reinterpret_cast<unsigned char*>(c.entry), r);
  return 0;
}
