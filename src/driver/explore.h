// The texts a person reads beside va and na: the IL text (il), the listing (ls), the name
// table (nm), the check (-c), the stage times (-t) and the explorer page (--html). Each stage
// of a compilation is tied back to its source lines by one map (linemap.cpp): the statement
// pass tells where each statement starts and where its IL lines go (statementHook), the typing
// pass writes one op line an IL line, and the code generator's and the assembler's line hooks
// (the run-fault records of diag) tell which asm lines and which addresses each op line took.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct Compiler;
struct DriverOptions;

// ---- stage times (modes.cpp) ----

// The stages -t times, in the order of the line it prints.
enum Stage { kStageFront, kStageTyping, kStageCodegen, kStageAsm, kStageRun, kStageCount };

// Starts the clock of a compilation (every stage that ran is forgotten) and sets
// frontEndTypingHook, which ends the front end's stage as the typing pass starts.
void stageClockStart();
// Ends stage s now: it took the time since the last mark (or the start).
void stageClockMark(Stage s);
// Counts the time since the last mark for no stage (the warnings' scan).
void stageClockSkip();
// Ends the front end's call: the typing stage when the typing pass started, else the front
// end's own (a program refused before the typing pass).
void stageClockFrontEndDone();
// "time-us: front=N typing=N codegen=N asm=N run=N": the microseconds of each stage that ran,
// in stage order, those that did not left out.
std::string stageTimesLine();

// ---- the modes (modes.cpp) ----

// Runs what the command line asks for when it is one of il, ls, nm, -c or --html, and returns
// the exit status; kCompileFile (driver/cli.h) when it is none of them (va, na or a run).
int runExplorerMode(const DriverOptions& opt, Compiler* c);

// ---- the line map (linemap.cpp) ----

// One line of a text: where it starts and the source line (1-based) it came from, or 0 for a
// line no statement of the source wrote (the entry and exit, the loops' own labels).
struct MappedLine {
  const char* start;
  int length;
  int source;
};

// One asm line as the assembler placed it: its address and its bytes (none for a dead line).
struct PlacedLine {
  bool assembled;
  uint32_t address;
  int size;
};

// The texts of one compilation, line by line, with the source line of each.
struct LineMap {
  std::vector<MappedLine> il;        // the statement pass's output
  std::vector<MappedLine> op;        // the op text (what va prints)
  std::vector<MappedLine> asmText;   // the asm text (what na prints)
  std::vector<PlacedLine> placed;    // one for each line of asmText, once assembled
  uint32_t codeEnd = 0;              // first byte after the code: the constant pool's start
  uint32_t poolEnd = 0;              // first byte after the pool
};

// Sets statementHook for the compile that follows, so that the statements of its IL text can
// be mapped; only the statement pass whose output lies in [ilStart, ilEnd) is recorded (not the
// diagnostics' runs again).
void startLineMap(const char* ilStart, const char* ilEnd);
// Unsets the hook.
void stopLineMap();
// The lines of each text that the compile got to (null for one it did not reach; asm lines are
// placed when assembled is true), each tied to its source line.
LineMap buildLineMap(const char* il, const char* opText, const char* asmText, bool assembled, uint32_t codeEnd,
                     uint32_t poolEnd);
// Splits text into lines (without their "\n"), none tied to a source line.
std::vector<MappedLine> splitLines(const char* text);

// ---- listing and name table (listing.cpp) ----

// The listing: for each assembled asm line its address, its bytes in hex and the line, below a
// "; LINE: source" line where the source line changes; the constant pool last.
std::string listingText(const LineMap& map, const char* source);
// One line of the listing for an asm line (no newline).
std::string listingLine(const MappedLine& line, const PlacedLine& placed);

// One row of the name table.
struct NameRow {
  std::string kind;     // "var", "array", "func", or a function's "param" and "local"
  std::string type;     // "int", "double", "-" (never given a value), "int[4]", "double[2][3]",
                        // a function's result ("void" too), "int[]" for an array parameter
  std::string cell;     // "g033", the array's "a0001", the function's "F0001", a slot "l0002"
  std::string address;  // eight hex digits (a cell in the data area, a function's entry), or
                        // "A0", "A16": an array's offset; a slot's place in its frame, "EBP+8"
  std::string name;     // as written in the source; a function's own name: "gcd.t"
};
// Makes the typing pass of the compile that follows tell its tables to the name table.
void startNameTable();
// The names of the compile since startNameTable: each variable and array of the main program
// in the order of their cells, then each function with its parameters and its own variables
// in the order of their slots; a function's entry is read off the map when it was assembled.
std::vector<NameRow> nameRows(const char* il, const char* opText, const Compiler& c, const LineMap* map);
// The table as nm prints it: a heading line, then one line a row.
std::string nameTableText(const std::vector<NameRow>& rows);

// ---- the explorer page (page.cpp) ----

// What the page shows of one compilation.
struct PageInput {
  const char* path;                   // as messages name it
  const char* source;
  const LineMap* map;
  const std::vector<NameRow>* names;  // null when the front end failed
  std::string messages;               // the located messages, as on standard error
  std::string stageLine;              // the failure line of the stage that refused, if any
  std::string times;                  // stageTimesLine()
  bool ok;                            // it compiled through the assembler
};
// The page: one HTML document, its CSS and script inline.
std::string explorerPage(const PageInput& in);
