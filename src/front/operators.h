// The operator facts of the language, in one place: the byte classes the tokenizer joins
// tokens by, and the expression compiler's operator table with the questions asked of it
// (precedence, assignment, prefix, update, comparison, int only). The tokenizer and the
// expression compiler read them from here, and so do the diagnostics.
#pragma once

#include <cstdint>

#include "front/front.h"

// ---- byte classes ----

// A non-NUL byte in none of the three sets is a name character (the backtick, "#", "$", "\"",
// control bytes other than these blanks, every byte from 0x80 up).
constexpr const char* kBlankChars = "\r\n\t ";
constexpr const char* kPunctChars = "{}()[],;";
constexpr const char* kOperatorChars = "!%&-=^~|+*:.<>/";

enum CharClass : unsigned char { kNul, kName, kBlank, kPunct, kOperator };

struct CharClassTable {
  CharClass of[256];
};

constexpr CharClassTable makeCharClassTable() {
  CharClassTable t{};
  for (int c = 1; c < 256; c++) t.of[c] = kName;
  for (const char* s = kBlankChars; *s; s++) t.of[static_cast<unsigned char>(*s)] = kBlank;
  for (const char* s = kPunctChars; *s; s++) t.of[static_cast<unsigned char>(*s)] = kPunct;
  for (const char* s = kOperatorChars; *s; s++) t.of[static_cast<unsigned char>(*s)] = kOperator;
  return t;
}

inline constexpr CharClassTable kCharClasses = makeCharClassTable();

constexpr CharClass charClass(char c) { return kCharClasses.of[static_cast<unsigned char>(c)]; }
// A byte that starts (and continues) an operator token, or a punctuation token of its own.
constexpr bool isOperatorChar(char c) { return charClass(c) == kOperator; }
constexpr bool isPunctChar(char c) { return charClass(c) == kPunct; }

// ---- the operator table ----

struct OperatorEntry {
  char text[8];
  int32_t precedence;
  int32_t leftAssoc;
  int32_t arity;    // 1 prefix, 2 binary, 3 prefix and postfix, 0 ends the table
  bool intOnly;     // the typing pass takes int operands only
};

constexpr int kAssignPrecedence = 1;
constexpr int kConditionalPrecedence = 2;  // "c ? a : b": "?" is no row, since it is a name character too
constexpr int kOrPrecedence = 3;
constexpr int kAndPrecedence = 4;
constexpr int kEqualityPrecedence = 8;
constexpr int kRelationPrecedence = 9;

// Searched in this order; prefix rows follow the binary rows of the same text, so a search that
// skips arity 1 finds the binary meaning and one that takes odd arities the prefix meaning.
// text      precedence  leftAssoc  arity  intOnly
inline constexpr OperatorEntry kOperatorTable[] = {
    // assignments bind to the right
    {"=",       1, 0, 2, false},
    {"+=",      1, 0, 2, false},
    {"-=",      1, 0, 2, false},
    {"*=",      1, 0, 2, false},
    {"/=",      1, 0, 2, false},
    {"%=",      1, 0, 2, true},
    {"&=",      1, 0, 2, true},
    {"^=",      1, 0, 2, true},
    {"|=",      1, 0, 2, true},
    {"<<=",     1, 0, 2, true},
    {">>=",     1, 0, 2, true},
    // binary operators bind to the left; "||" and "&&" are lowered into jumps (front/logic.cpp)
    {"||",      3, 1, 2, false},
    {"&&",      4, 1, 2, false},
    {"|",       5, 1, 2, true},
    {"^",       6, 1, 2, true},
    {"&",       7, 1, 2, true},
    {"==",      8, 1, 2, false},
    {"!=",      8, 1, 2, false},
    {"<",       9, 1, 2, false},
    {">",       9, 1, 2, false},
    {"<=",      9, 1, 2, false},
    {">=",      9, 1, 2, false},
    {"<<",     10, 1, 2, true},
    {">>",     10, 1, 2, true},
    {"+",      11, 1, 2, false},
    {"-",      11, 1, 2, false},
    {"*",      12, 1, 2, false},
    {"/",      12, 1, 2, false},
    {"%",      12, 1, 2, true},
    // prefix (and for ++ -- postfix) operators: their precedence is not used
    {"++",     14, 0, 3, false},
    {"--",     14, 0, 3, false},
    {"!",      14, 0, 1, true},
    {"~",      14, 0, 1, true},
    {"+",      14, 0, 1, false},
    {"-",      14, 0, 1, false},
    {".",      15, 0, 1, false},
    {"double", 14, 0, 1, false},
    {"",        0, 0, 0, false},
};
static_assert(sizeof kOperatorTable / sizeof kOperatorTable[0] == 38, "37 operators and the end row");

enum class OperatorUse { kBinaryOrPostfix, kPrefix };

// The rows of each first byte, in table order: every operand token is looked up as an
// operator, and most of them (names, numbers) begin with a byte that starts no row; an
// operator's byte starts four rows at most.
constexpr int kRowsPerStart = 4;
struct OperatorStarts {
  signed char rows[256][kRowsPerStart + 1];  // row numbers, -1 after the last
};

constexpr OperatorStarts makeOperatorStarts() {
  OperatorStarts t{};
  for (auto& r : t.rows)
    for (signed char& k : r) k = -1;
  for (int i = 0; kOperatorTable[i].arity != 0; i++) {
    signed char* r = t.rows[static_cast<unsigned char>(kOperatorTable[i].text[0])];
    int n = 0;
    while (r[n] >= 0) n++;
    if (n == kRowsPerStart) throw "an operator's first byte starts more rows than kRowsPerStart";
    r[n] = static_cast<signed char>(i);
  }
  return t;
}

inline constexpr OperatorStarts kOperatorStarts = makeOperatorStarts();

// First row whose text is the token of length len, among the binary and postfix rows or
// among the prefix rows; null when none matches.
inline const OperatorEntry* findOperator(const char* tok, int len, OperatorUse use) {
  if (len <= 0) return nullptr;
  for (const signed char* k = kOperatorStarts.rows[static_cast<unsigned char>(tok[0])]; *k >= 0; k++) {
    const OperatorEntry* row = &kOperatorTable[*k];
    bool wanted = use == OperatorUse::kPrefix ? (row->arity & 1) != 0 : row->arity != 1;
    if (wanted && tokenIs(tok, len, row->text)) return row;
  }
  return nullptr;
}

// The precedence of the token as a binary operator; 0 when it is none.
inline int binaryPrecedence(const char* tok, int len) {
  const OperatorEntry* row = findOperator(tok, len, OperatorUse::kBinaryOrPostfix);
  return row && row->arity != 3 ? row->precedence : 0;
}
// "=" and the compound assignments.
inline bool isAssignOperator(const char* tok, int len) { return binaryPrecedence(tok, len) == kAssignPrecedence; }
// The comparisons: "==", "!=", "<", ">", "<=", ">=".
inline bool isCompareOperator(const char* tok, int len) {
  int p = binaryPrecedence(tok, len);
  return p == kEqualityPrecedence || p == kRelationPrecedence;
}
// "++" and "--", prefix and postfix.
inline bool isUpdateOperator(const char* tok, int len) {
  const OperatorEntry* row = findOperator(tok, len, OperatorUse::kPrefix);
  return row && row->arity == 3;
}
// "&&" and "||", which compute no value of their own but jump.
inline bool isLogicOperator(const char* tok, int len) {
  int p = binaryPrecedence(tok, len);
  return p == kOrPrecedence || p == kAndPrecedence;
}
// An operator of the table whose operands the typing pass takes as ints only.
inline bool isIntOnlyOperator(const char* tok, int len) {
  const OperatorEntry* row = findOperator(tok, len, OperatorUse::kBinaryOrPostfix);
  if (!row) row = findOperator(tok, len, OperatorUse::kPrefix);
  return row && row->intOnly;
}
// A prefix operator written in operator characters ("++", "--", "!", "~", "+", "-", ".").
inline bool isPrefixOperator(const char* tok, int len) {
  return len > 0 && isOperatorChar(tok[0]) && findOperator(tok, len, OperatorUse::kPrefix) != nullptr;
}
