// code_dump: every output of one compilation, for comparing two builds of linejit byte for byte.
//
//   code_dump FILE     prints the op text, the asm text and the machine code (hex)
//
// The stages run as in the driver, on the same fixed mapping, but the code is never run.
// Built-in entry addresses depend on how the executable was linked, so each one is written
// as its name ("<printi>") in the texts and in the code; everything else is printed as is.
// Failures print the driver's error line; fatal messages end the process as in the driver.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "asm/asm.h"
#include "codegen/codegen.h"
#include "driver/backend.h"
#include "front/front.h"
#include "runtime/runtime.h"

namespace {

constexpr int kSourceMax = 65535;

char* allocBuffer() { return static_cast<char*>(calloc(kTextBufferSize, 1)); }

// The text with every "0x%08x" built-in address replaced by the built-in's name.
std::string withNames(const char* text) {
  std::string s = text;
  for (const BuiltinEntry* b = builtinTable; b->name[0]; b++) {
    char hex[16];
    snprintf(hex, sizeof hex, "0x%08x", static_cast<unsigned>(reinterpret_cast<uintptr_t>(b->entry)));
    std::string name = std::string("<") + b->name + ">";
    for (size_t at = s.find(hex); at != std::string::npos; at = s.find(hex, at + name.size()))
      s.replace(at, strlen(hex), name);
  }
  return s;
}

// The code as hex bytes, 32 a line, with each little-endian built-in address as its name.
void printCode(const unsigned char* code, int size) {
  int col = 0;
  for (int i = 0; i < size; i++) {
    const BuiltinEntry* hit = nullptr;
    if (i + 4 <= size) {
      uint32_t word;
      memcpy(&word, code + i, 4);
      for (const BuiltinEntry* b = builtinTable; b->name[0]; b++)
        if (word == static_cast<uint32_t>(reinterpret_cast<uintptr_t>(b->entry))) hit = b;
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

int main(int argc, char** argv) {
  if (argc < 2) return 1;
  char* source = allocBuffer();
  FILE* f = fopen(argv[1], "r");
  if (!f) {
    printf("fopen error: %s\n", argv[1]);
    return 1;
  }
  size_t n = fread(source, 1, kSourceMax, f);
  fclose(f);
  source[n] = 0;

  static FrontEndState fe;
  fe.tempNames = allocBuffer();
  fe.scratch = allocBuffer();
  fe.scratchEnd = fe.scratch + kTextBufferSize;
  char* opText = allocBuffer();
  int r = frontEnd(source, opText, opText + kTextBufferSize, &fe);
  if (r < 0) {
    printf("norik error : i=%d, p0:%.20s\n", r, fe.errPos ? fe.errPos : "");
    return 1;
  }
  printf("va: %d\n%s\n", r, withNames(opText).c_str());

  RunMemory mem;
  if (!mapRunMemory(&mem)) return 1;
  static BackEndState be;
  be.runtime = mem.runtime;
  be.dataArea = mem.dataArea;
  be.dataAreaSize = kDataAreaSize;
  be.labelCount = kLabelCount;
  be.labels = static_cast<uint32_t*>(calloc(kLabelCount, sizeof(uint32_t)));
  be.storeTable = static_cast<StoreTable*>(calloc(1, sizeof(StoreTable)));
  mem.runtime->dataArea = mem.dataArea;
  be.asmBuf = allocBuffer();
  be.asmEnd = be.asmBuf + kTextBufferSize;
  be.optBuf = allocBuffer();
  be.optEnd = be.optBuf + kTextBufferSize;
  r = genCode_ph2(opText, be.asmBuf, be.asmEnd, &be);
  if (r >= 0) printf("asm: %d\n%s\n", r, withNames(be.asmBuf).c_str());
  if (r >= 0) r = peepholePass(be.asmBuf, be.optBuf, be.optEnd, &be);
  if (r >= 0) printf("na: %d\n%s\n", r, withNames(be.optBuf).c_str());
  if (r >= 0) r = assemble(be.optBuf, mem.code, mem.code + kTextBufferSize, &be);
  if (r < 0) {
    printf("pelta error : i=%d, p0:%.40s\n", r, be.errorPos ? withNames(be.errorPos).substr(0, 40).c_str() : "");
    return 1;
  }
  printCode(reinterpret_cast<unsigned char*>(mem.code), r);
  return 0;
}
