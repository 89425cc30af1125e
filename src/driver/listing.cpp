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
//   func   int           F0001  0100001c  gcd
//   param  int           l0000  EBP+8     gcd.a
//   local  int           l0002  EBP-8     gcd.t
//
// KIND is "var", "array", "func", or a function's "param" and "local"; TYPE "int", "double",
// "-" for a name never given a value, a function's result, "int[]" for an array parameter;
// CELL the operand the texts name; ADDRESS the cell's value in the data area in hex, an array's
// offset in the array area as the asm text writes it ("A16"), a function's entry, a slot's
// place in the frame; NAME as written, a function's own after its name. Rows in the order of
// main's cells, then the arrays in their order, then each function and its slots. The names
// and slots are the typing pass's own tables, which it tells typedNameHook.
#include <cinttypes>
#include <cstdlib>
#include <cstring>

#include "driver/explore.h"
#include "driver/setup.h"
#include "text/layout.h"
#include "text/text.h"
#include "typing/ops.h"
#include "typing/typing.h"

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

namespace {

// The tables the typing pass told, in its order: main's first, then each function's.
struct TypedRow {
  int function;
  std::string name;
  int32_t type;
  int slot;
};
std::vector<TypedRow> typedRows;

void collectTypedName(const TypedName& n) {
  if (n.function == 0 && n.slot == 0) typedRows.clear();  // the typing pass ran again
  if (!isNamedOperand(n.name)) return;
  typedRows.push_back({n.function, token(n.name), n.type, n.slot});
}

const char* typeWord(int32_t type) { return type == kTypeS20 ? "int" : type == kTypeF40 ? "double" : "-"; }

// The entry of every function in the assembled map, by number (index 0 unused): the address
// of its line "label F0001", or "-". One pass over the asm lines for all of them.
std::vector<std::string> entryAddresses(const LineMap* map) {
  std::vector<std::string> entries;
  if (!map) return entries;
  for (size_t i = 0; i < map->asmText.size() && i < map->placed.size(); i++) {
    const char* p = skipBlanks(map->asmText[i].start);
    if (!map->placed[i].assembled || !hasPrefix(p, "label F")) continue;
    int number = atoi(p + 7);
    if (number <= 0) continue;
    if (entries.size() <= static_cast<size_t>(number)) entries.resize(static_cast<size_t>(number) + 1, "-");
    char address[16];
    snprintf(address, sizeof address, "%08" PRIx32, map->placed[i].address);
    entries[static_cast<size_t>(number)] = address;
  }
  return entries;
}

// The rows of the function whose IL line "func NAME RESULT N" is at p, number its order:
// its own row, then its parameters ("param" lines after it: their types as written) and its
// own variables as the typing pass numbered its slots.
void functionRows(const char* p, int number, const std::string& entry, std::vector<NameRow>* rows) {
  const char* tok[kMaxTokens];
  if (splitLine(p, tok) < 4) return;
  std::string name = token(tok[1]);
  char cell[16];
  snprintf(cell, sizeof cell, "F%04d", number);
  rows->push_back({"func", token(tok[2]), cell, entry, name});
  int params = atoi(tok[3]);
  std::vector<std::string> paramTypes;
  for (const char* q = strchr(p, '\n'); q && hasPrefix(q + 1, "param "); q = strchr(q + 1, '\n'))
    paramTypes.push_back(token(skipToken(q + 1)));
  for (const TypedRow& r : typedRows) {
    if (r.function != number) continue;
    bool param = r.slot < params;
    snprintf(cell, sizeof cell, "l%04d", r.slot);
    // Parameters above the return address and the saved EBP, the other slots below EBP.
    int offset = param ? 8 + 8 * r.slot : -8 * (r.slot - params + 1);
    std::string type = param && static_cast<size_t>(r.slot) < paramTypes.size() ? paramTypes[static_cast<size_t>(r.slot)]
                                                                                 : typeWord(r.type);
    rows->push_back({param ? "param" : "local", type, cell, "EBP" + std::string(offset > 0 ? "+" : "") + std::to_string(offset),
                     name + "." + r.name});
  }
}

}  // namespace

void startNameTable() {
  typedRows.clear();
  typedNameHook = collectTypedName;
}

std::vector<NameRow> nameRows(const char* il, const char* opText, const Compiler& c, const LineMap* map) {
  std::vector<NameRow> rows;
  std::vector<NameRow> arrays = arrayRows(il, opText, c.be.labels ? c.be.arrays : nullptr);
  for (const TypedRow& r : typedRows) {
    if (r.function != 0) continue;
    bool isArray = false;
    for (const NameRow& a : arrays) isArray = isArray || a.name == r.name;
    if (isArray) continue;
    int cell = kNamedCellFirst + r.slot;
    char cellText[16], address[16];
    snprintf(cellText, sizeof cellText, "g%03d", cell);
    uint32_t at = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(c.mem.dataArea)) + cell * kCellSize + kCellValueOffset;
    snprintf(address, sizeof address, "%08" PRIx32, at);
    rows.push_back({"var", typeWord(r.type), cellText, c.mem.dataArea ? address : "-", r.name});
  }
  rows.insert(rows.end(), arrays.begin(), arrays.end());
  std::vector<std::string> entries = entryAddresses(map);
  int number = 0;
  for (const char* p = strstr(il, "\nfunc "); p; p = strstr(p + 1, "\nfunc ")) {
    number++;
    functionRows(p + 1, number, static_cast<size_t>(number) < entries.size() ? entries[static_cast<size_t>(number)] : "-", &rows);
  }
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
