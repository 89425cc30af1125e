// Formatted output: a format text's conversions, read once at compile time to check each one
// against its argument and again by the printf built-in, and the formatter that writes them
// byte for byte as the C library of Linux writes them, on every platform. Doubles are expanded
// exactly with integer arithmetic of our own (the Windows C library rounds otherwise).
//
//   conversion  :=  "%" flags* width? ("." precision?)? letter   |   "%%"
//   flags       :=  "-" | "+" | " " | "#" | "0"
//   width       :=  digits | "*"          precision := digits | "*"   ("." alone is 0)
//   letter      :=  d i u x X o c f F e E g G s
//
// Refused: a length modifier (h l L q j z t: ints are 32 bits and doubles 64 here, so none
// has a meaning), any other letter (n p a A and the rest), a "%" that ends the text, "%%" with
// anything between its two "%", and a width or precision above 2147483647.
#pragma once

#include <cstdint>

// What a conversion, or a "*" in it, takes from the arguments.
enum class FormatArg : uint8_t { kInt, kDouble, kText };

// Flag bits of a conversion.
constexpr uint8_t kFlagLeft = 1;    // "-": padded on the right
constexpr uint8_t kFlagPlus = 2;    // "+": a sign on positive numbers too
constexpr uint8_t kFlagSpace = 4;   // " ": a blank where a positive number has no sign
constexpr uint8_t kFlagAlt = 8;     // "#": 0x and 0 prefixes, a point kept, zeros kept by %g
constexpr uint8_t kFlagZero = 16;   // "0": padded with zeros after the sign

constexpr int kFormatNone = -1;   // width or precision not given
constexpr int kFormatStar = -2;   // width or precision "*": taken from an int argument

struct FormatConversion {
  int offset;      // byte offset of its "%" in the format text
  int length;      // bytes from the "%" to the letter, both included
  char letter;     // one of the letters above, or '%' for "%%"
  uint8_t flags;   // kFlag... bits
  int width;       // a number, kFormatNone or kFormatStar
  int precision;   // a number, kFormatNone or kFormatStar
};

enum class FormatError : uint8_t {
  kNone,
  kUnknownLetter,    // a letter outside the list (or no letter: "% d" stops at the blank's end)
  kLengthModifier,   // "%ld", "%lf", "%hd", ...
  kUnended,          // the text ends inside a conversion
  kPercentWithFlags, // "%5%": "%%" takes nothing between
  kNumberTooLarge,   // a width or precision above 2147483647
};

// The conversions of the n bytes at text, in order: calls onConversion for each (ctx passed
// through) and stops at the first malformed one, whose "%" offset goes to *errorOffset.
// Returns kNone when the whole text is well formed.
FormatError parseFormat(const char* text, int n, void (*onConversion)(void* ctx, const FormatConversion& c), void* ctx,
                        int* errorOffset);

// The arguments the conversion takes, in order, into out (at most 3: width, precision, value);
// returns their count ("%%" takes none, "%*.*f" three).
int conversionArgs(const FormatConversion& c, FormatArg out[3]);

// One argument value; only the member of its kind is read.
struct FormatValue {
  FormatArg kind;
  int32_t i;
  double d;
  const char* s;   // a NUL-ended text
};

// Where formatted bytes go: put is called with pieces of the output in order.
struct FormatSink {
  void (*put)(void* ctx, const char* bytes, int n);
  void* ctx;
};

// Writes the n bytes of a well-formed format text to sink, each conversion taking its
// arguments from values in order (conversionArgs says which kinds). An argument of another
// kind converts (an int to a double, a double to an int by truncation); a missing one reads
// as 0 or "". Returns the bytes written.
int64_t formatTo(const char* text, int n, const FormatValue* values, int count, FormatSink sink);

// One conversion of the value, as formatTo writes it; width and precision are numbers (not
// negative) or kFormatNone.
int64_t formatOne(const FormatConversion& c, const FormatValue& v, FormatSink sink);
