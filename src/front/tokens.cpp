// The source tokenizer and the small token routines of the structural passes.
//
// Every pass that reads source-like text (the macro pass, the loop and if passes, the statement
// and expression compiler) takes its tokens from nextToken, so comments are skipped and operator
// runs are joined the same way everywhere. A token is (start, length) in place; nothing is copied.
#include <cstring>

#include "front/front.h"
#include "front/operators.h"
#include "text/operand.h"

namespace {

// The byte classes are the language's operator facts (front/operators.h).
bool isBlankChar(char c) { return charClass(c) == kBlank; }
bool isNameChar(char c) { return charClass(c) == kName; }

// Past blanks and comments: the start of the next token, or the NUL (also inside an
// unterminated block comment, which ends the text at its opener).
const char* skipSpace(const char* p) {
  for (;;) {
    while (isBlankChar(*p)) p++;
    if (p[0] == '/' && p[1] == '/') {
      // A lone "\r" ends a line as "\n" does: a source with old Mac line ends.
      while (*p != 0 && *p != '\n' && *p != '\r') p++;
      continue;
    }
    if (p[0] == '/' && p[1] == '*') {
      // The search starts at the opener's "*", so "/*/" is a whole comment.
      const char* close = strstr(p + 1, "*/");
      if (!close) return p + strlen(p);
      p = close + 2;
      continue;
    }
    return p;
  }
}

// Length of the number token at p (p[0] is a digit).
int numberLength(const char* p) {
  int n = 1;
  for (;;) {
    char c = p[n];
    if (c == 0 || isPunctChar(c) || isBlankChar(c)) return n;
    if (c == 'e' && (p[n + 1] == '+' || p[n + 1] == '-')) {
      n += 2;  // "1e-5" is one token
    } else if (c == '.') {
      n++;  // "3.14" and "1..2" are one token each
    } else if (isOperatorChar(c)) {
      return n;  // "5-3" is three tokens
    } else if (c == 'E' && (p[n + 1] == '+' || p[n + 1] == '-') && numberBase(p) == 10) {
      n += 2;  // "1E+3" is one token too; "0x1E+3" is three, a hexadecimal number has no exponent
    } else {
      n++;  // letters, "_", "x": "0x1F", "1_000", "12abc"
    }
  }
}

// Length of the constant literal at p (p starts with "##"): every byte above 0x20 up to and
// including the first "$", then name characters.
int literalLength(const char* p) {
  int n = 0;
  while (static_cast<unsigned char>(p[n]) > 0x20) {
    if (p[n++] == '$') break;
  }
  while (isNameChar(p[n])) n++;
  return n;
}

}  // namespace

// Start of the next token after blanks and comments; *len (if given) its length, 0 at the end.
const char* nextToken(const char* text, int* len) {
  const char* p = skipSpace(text);
  int n = 1;
  switch (charClass(*p)) {
    case kNul:
      n = 0;
      break;
    case kPunct:
      break;
    case kOperator:
      while (isOperatorChar(p[n])) n++;
      break;
    default:  // a name character: a literal, a number or a name
      if (p[0] == '#' && p[1] == '#') {
        n = literalLength(p);
      } else if (*p >= '0' && *p <= '9') {
        n = numberLength(p);
      } else {
        while (isNameChar(p[n])) n++;
      }
  }
  if (len) *len = n;
  return p;
}

// The closer that brings depth back to 0, walking from text; none when the depth goes negative
// or the text ends first.
const char* findClosing(const char* text, const char* opener, const char* closer, int depth) {
  int len;
  for (const char* p = nextToken(text, &len); len > 0; p = nextToken(p + len, &len)) {
    if (tokenIs(p, len, opener)) {
      depth++;
    } else if (tokenIs(p, len, closer)) {
      depth--;
      if (depth < 0) return nullptr;
      if (depth == 0) return p;
    }
  }
  return nullptr;
}

// n > 0 opens n bytes at p; n < 0 deletes the -n bytes before p. The caller guarantees room.
void shiftText(char* p, int n, const char* end) {
  if (n == 0) return;
  size_t tail = (end ? static_cast<size_t>(end - p) : strlen(p)) + 1;  // with the NUL
  memmove(p + n, p, tail);
}
