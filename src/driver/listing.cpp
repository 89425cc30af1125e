// The listing (ls) and the name table (nm) of a compiled program (driver/explore.h).
//
// Listing, one line an assembled asm line, dead lines left out:
//
//   ; 3: printi ( x ) ;                        the source line, where it changes
//   01000012  a1 18 02 01 01                 MOV $EAX g033
//   ADDRESS   BYTES (hex, padded to 10)      the asm line as na prints it
//
// and behind the code "; pool: N bytes at ADDRESS" (N may be 0), the pool in lines of 16 bytes. The entry
// code, which no statement wrote, comes first under no heading; the exit code under
// "; -: no source line ...".
//
// Name table, a heading and one row a name, columns separated by blanks:
//
//   KIND   TYPE          CELL   ADDRESS   NAME
//   var    int           g033   01010218  x
//   array  double[2][3]  a0001  A16       m
//
// KIND is "var" or "array" (a later "func" row will give a function's entry); TYPE "int",
// "double", or "-" for a name never given a value; CELL the cell the texts name (an array: its
// number); ADDRESS the cell's value in the data area in hex, or for an array its offset in the
// array area as the asm text writes it ("A16"); NAME as written. Rows in the order of cells,
// then the arrays in their order.
#include <cinttypes>
#include <cstdlib>
#include <cstring>

#include "driver/explore.h"
#include "driver/setup.h"
#include "text/layout.h"
#include "text/text.h"
#include "typing/ops.h"

constexpr int kListingByteColumns = 10;  // bytes shown before the asm line's column
constexpr int kPoolRowBytes = 16;
// The heading of the code no statement wrote, after a statement's code: the exit.
constexpr const char* kNoLine = "; -: no source line (the entry and exit code)\n";

// The source line number (1-based) of src, as the listing shows it: its text without the
// line's end.
static std::string sourceLineText(const char* source, int number) {
  const char* p = source;
  for (int n = 1; n < number && *p; p++)
    if (*p == '\n') n++;
  const char* end = p + strcspn(p, "\r\n");
  return std::string(p, static_cast<size_t>(end - p));
}

static std::string hexBytes(const uint8_t* p, int n) {
  std::string out;
  char b[4];
  for (int i = 0; i < n; i++) {
    snprintf(b, sizeof b, i ? " %02x" : "%02x", p[i]);
    out += b;
  }
  return out;
}

std::string listingLine(const MappedLine& line, const PlacedLine& placed) {
  char head[16];
  snprintf(head, sizeof head, "%08" PRIx32 "  ", placed.address);
  std::string bytes = hexBytes(reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(placed.address)), placed.size);
  bytes.resize(std::max(bytes.size() + 2, static_cast<size_t>(kListingByteColumns * 3 + 1)), ' ');
  // The peephole pass keeps every line's length: a shortened line ends in blanks.
  int n = line.length;
  while (n > 0 && static_cast<unsigned char>(line.start[n - 1]) <= 0x20) n--;
  return head + bytes + std::string(line.start, static_cast<size_t>(n));
}

std::string listingText(const LineMap& map, const char* source) {
  std::string out;
  int shown = 0;
  for (size_t i = 0; i < map.asmText.size(); i++) {
    const PlacedLine& placed = map.placed[i];
    if (!placed.assembled) continue;
    int line = map.asmText[i].source;
    if (line != shown) out += line ? "; " + std::to_string(line) + ": " + sourceLineText(source, line) + "\n" : kNoLine;
    shown = line;
    out += listingLine(map.asmText[i], placed) + "\n";
  }
  if (map.codeEnd == 0 || map.poolEnd < map.codeEnd) return out;
  char head[64];
  snprintf(head, sizeof head, "; pool: %" PRIu32 " bytes at %08" PRIx32 "\n", map.poolEnd - map.codeEnd, map.codeEnd);
  out += head;
  for (uint32_t at = map.codeEnd; at < map.poolEnd; at += kPoolRowBytes) {
    int n = static_cast<int>(std::min<uint32_t>(kPoolRowBytes, map.poolEnd - at));
    snprintf(head, sizeof head, "%08" PRIx32 "  ", at);
    out += head + hexBytes(reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(at)), n) + "\n";
  }
  return out;
}

static std::string token(const char* p) { return std::string(p, static_cast<size_t>(tokenLength(p))); }

static bool isNamedOperand(const char* p) { return static_cast<unsigned char>(p[0]) > 0x20 && p[0] != '$' && p[0] != '#'; }

// The array rows: the IL's "array" lines paired in order with the op text's declaration lines
// ("n3array a0000 s20 4", "n4array a0001 f40 2 3"), which give the number; the offset from the
// code generator's table.
static std::vector<NameRow> arrayRows(const char* il, const char* opText, const ArrayTable* arrays) {
  std::vector<NameRow> rows;
  const char* op = opText;
  for (const char* p = strstr(il, "\narray "); p; p = strstr(p + 1, "\narray ")) {
    const char* tok[kMaxTokens];
    int n = splitLine(p + 1, tok);
    if (n < 4) continue;
    const char* decl = nullptr;
    for (const char* q = op; q && *q; q = strchr(q, '\n'), q = q ? q + 1 : q) {
      if (hasPrefix(q, "n3array a") || hasPrefix(q, "n4array a")) {
        decl = q;
        break;
      }
    }
    if (!decl) break;
    op = strchr(decl, '\n');
    std::string cell = token(skipToken(decl));
    int number = atoi(cell.c_str() + 1);
    std::string type = token(tok[1]);
    for (int k = 3; k < n; k++) type += "[" + token(tok[k]) + "]";
    std::string address = "-";
    if (arrays && number >= 0 && number < kMaxArrays && arrays->arrays[number].declared)
      address = "A" + std::to_string(arrays->arrays[number].offset);
    rows.push_back({"array", type, cell, address, token(tok[2])});
    if (!op) break;
  }
  return rows;
}

std::vector<NameRow> nameRows(const char* il, const char* opText, const Compiler& c) {
  std::vector<NameRow> rows;
  NameTable* names = static_cast<NameTable*>(calloc(1, sizeof(NameTable)));
  if (!names) return rows;
  const char* failLine = nullptr;
  resetArrays_ph0(il);
  std::vector<NameRow> arrays = arrayRows(il, opText, c.be.labels ? c.be.arrays : nullptr);
  if (inferTypes_ph0(il, names, &failLine) >= 0) {
    for (int k = 0; k < names->count; k++) {
      const char* name = names->names[k];
      if (!isNamedOperand(name)) continue;
      std::string word = token(name);
      bool isArray = false;
      for (const NameRow& a : arrays) isArray = isArray || a.name == word;
      if (isArray) continue;
      int cell = kNamedCellFirst + k;
      char cellText[16], address[16];
      snprintf(cellText, sizeof cellText, "g%03d", cell);
      uint32_t at = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(c.mem.dataArea)) + cell * kCellSize + kCellValueOffset;
      snprintf(address, sizeof address, "%08" PRIx32, at);
      const char* type = names->types[k] == kTypeS20 ? "int" : names->types[k] == kTypeF40 ? "double" : "-";
      rows.push_back({"var", type, cellText, c.mem.dataArea ? address : "-", word});
    }
  }
  free(names);
  rows.insert(rows.end(), arrays.begin(), arrays.end());
  return rows;
}

std::string nameTableText(const std::vector<NameRow>& rows) {
  std::string out;
  char line[160];
  snprintf(line, sizeof line, "%-6s %-13s %-6s %-9s %s\n", "KIND", "TYPE", "CELL", "ADDRESS", "NAME");
  out += line;
  for (const NameRow& r : rows) {
    snprintf(line, sizeof line, "%-6s %-13s %-6s %-9s ", r.kind.c_str(), r.type.c_str(), r.cell.c_str(), r.address.c_str());
    out += line + r.name + "\n";
  }
  return out;
}
