// The format parser and the formatter (format.h). A double m * 2^e is split into its integer
// part, written in decimal by division, and its fraction F / 2^k, whose digits come one at a
// time by multiplying F by 10: both exact, so every digit and every rounding is that of the
// exact binary value, ties to even.
#include "runtime/format.h"

#include <climits>
#include <cmath>
#include <cstring>

namespace {

// ---- the parser ----

bool isFlag(char c) { return c == '-' || c == '+' || c == ' ' || c == '#' || c == '0'; }

uint8_t flagBit(char c) {
  switch (c) {
    case '-': return kFlagLeft;
    case '+': return kFlagPlus;
    case ' ': return kFlagSpace;
    case '#': return kFlagAlt;
    default: return kFlagZero;
  }
}

bool isLetter(char c) { return c != 0 && strchr("diuxXocfFeEgGs", c) != nullptr; }
bool isLengthModifier(char c) { return c != 0 && strchr("hlLqjzt", c) != nullptr; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Reads a width or precision at text[*i]: "*", digits, or nothing; false when it is over
// INT_MAX.
bool readNumber(const char* text, int n, int* i, int* value) {
  if (*i < n && text[*i] == '*') {
    ++*i;
    *value = kFormatStar;
    return true;
  }
  if (*i >= n || !isDigit(text[*i])) return true;
  long long v = 0;
  for (; *i < n && isDigit(text[*i]); ++*i) {
    v = v * 10 + (text[*i] - '0');
    if (v > INT_MAX) return false;
  }
  *value = static_cast<int>(v);
  return true;
}

// Reads the conversion whose "%" is text[at]; fills *c and returns kNone, or why it is malformed.
FormatError readConversion(const char* text, int n, int at, FormatConversion* c) {
  *c = FormatConversion{at, 0, 0, 0, kFormatNone, kFormatNone};
  int i = at + 1;
  if (i < n && text[i] == '%') {
    c->letter = '%';
    c->length = 2;
    return FormatError::kNone;
  }
  for (; i < n && isFlag(text[i]); i++) c->flags |= flagBit(text[i]);
  if (!readNumber(text, n, &i, &c->width)) return FormatError::kNumberTooLarge;
  if (i < n && text[i] == '.') {
    i++;
    c->precision = 0;
    if (!readNumber(text, n, &i, &c->precision)) return FormatError::kNumberTooLarge;
  }
  if (i >= n) return FormatError::kUnended;
  if (text[i] == '%') return FormatError::kPercentWithFlags;
  if (isLengthModifier(text[i])) return FormatError::kLengthModifier;
  if (!isLetter(text[i])) return FormatError::kUnknownLetter;
  c->letter = text[i];
  c->length = i + 1 - at;
  return FormatError::kNone;
}

// ---- output ----

// Bytes staged for the sink, which gets them in pieces of up to a buffer's size.
class Out {
 public:
  explicit Out(FormatSink sink) : sink_(sink) {}
  ~Out() { flush(); }
  Out(const Out&) = delete;
  Out& operator=(const Out&) = delete;
  void put(char c) {
    if (n_ == sizeof buf_) flush();
    buf_[n_++] = c;
    total_++;
  }
  void repeat(char c, int64_t count) {
    for (int64_t k = 0; k < count; k++) put(c);
  }
  void text(const char* s, int64_t count) {
    for (int64_t k = 0; k < count; k++) put(s[k]);
  }
  int64_t total() const { return total_; }

 private:
  void flush() {
    if (n_ > 0) sink_.put(sink_.ctx, buf_, n_);
    n_ = 0;
  }
  FormatSink sink_;
  char buf_[256];
  int n_ = 0;
  int64_t total_ = 0;
};

// A field: blanks, the sign and prefix, zeros, then a body of bodyLen bytes that write(out)
// puts, then blanks on the right for "-"; zeros only where zeroPad says.
struct Field {
  const char* prefix;   // sign and "0x", maybe empty
  int64_t zeros;           // zeros between prefix and body beyond any zero padding
  int64_t bodyLen;
};

template <typename Body>
void writeField(Out& out, const Field& f, int64_t width, uint8_t flags, bool zeroPad, Body write) {
  int64_t prefixLen = static_cast<int64_t>(strlen(f.prefix));
  int64_t len = prefixLen + f.zeros + f.bodyLen;
  int64_t pad = width > len ? width - len : 0;
  bool left = flags & kFlagLeft;
  if (!left && !zeroPad) out.repeat(' ', pad);
  out.text(f.prefix, prefixLen);
  if (!left && zeroPad) out.repeat('0', pad);
  out.repeat('0', f.zeros);
  write(out);
  if (left) out.repeat(' ', pad);
}

// The sign a number's text starts with under the flags.
const char* signText(bool negative, uint8_t flags) {
  if (negative) return "-";
  if (flags & kFlagPlus) return "+";
  if (flags & kFlagSpace) return " ";
  return "";
}

// ---- integers ----

// The digits of u in base (8, 10 or 16) at the end of buf; returns where they start.
char* unsignedDigits(uint32_t u, unsigned base, bool upper, char* end) {
  const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  char* p = end;
  while (u != 0) {
    *--p = digits[u % base];
    u /= base;
  }
  return p;
}

void formatInteger(Out& out, const FormatConversion& c, int32_t v) {
  bool isSigned = c.letter == 'd' || c.letter == 'i';
  bool negative = isSigned && v < 0;
  uint32_t u = negative ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
  unsigned base = c.letter == 'o' ? 8 : (c.letter == 'x' || c.letter == 'X') ? 16 : 10;
  char buf[16];
  char* end = buf + sizeof buf;
  char* p = unsignedDigits(u, base, c.letter == 'X', end);
  int64_t digits = end - p;
  int64_t precision = c.precision == kFormatNone ? 1 : c.precision;
  int64_t zeros = precision > digits ? precision - digits : 0;
  // "%#o" makes the first digit a 0; "%#x" puts 0x before a value that is not 0.
  if (base == 8 && (c.flags & kFlagAlt) && zeros == 0 && (digits == 0 || *p != '0')) zeros = 1;
  char prefix[4] = "";
  if (isSigned) strcpy(prefix, signText(negative, c.flags));
  if (base == 16 && (c.flags & kFlagAlt) && u != 0) strcpy(prefix, c.letter == 'X' ? "0X" : "0x");
  bool zeroPad = (c.flags & kFlagZero) && c.precision == kFormatNone;
  writeField(out, Field{prefix, zeros, digits}, c.width, c.flags, zeroPad, [&](Out& o) { o.text(p, digits); });
}

// ---- exact decimal digits of a double ----

// An unsigned integer of up to 36 32-bit limbs, least significant first: enough for the
// integer part of any double (1024 bits) and for a fraction of up to 1074 bits times 10.
class BigInt {
 public:
  static constexpr int kLimbs = 36;
  // m << shift.
  void setShifted(uint64_t m, int shift) {
    memset(limb_, 0, sizeof limb_);
    used_ = 0;
    for (int b = 0; b < 64; b += 32) {
      uint64_t part = (m >> b) & 0xFFFFFFFFu;
      if (part == 0) continue;
      int bit = b + shift;
      int k = bit / 32, s = bit % 32;
      limb_[k] |= static_cast<uint32_t>(part << s);
      if (s && k + 1 < kLimbs) limb_[k + 1] |= static_cast<uint32_t>(part >> (32 - s));
    }
    used_ = kLimbs;
    trim();
  }
  bool isZero() const { return used_ == 0; }
  // Divides by d (not 0) and returns the remainder.
  uint32_t divSmall(uint32_t d) {
    uint64_t rem = 0;
    for (int k = used_ - 1; k >= 0; k--) {
      uint64_t cur = rem << 32 | limb_[k];
      limb_[k] = static_cast<uint32_t>(cur / d);
      rem = cur % d;
    }
    trim();
    return static_cast<uint32_t>(rem);
  }
  void mulSmall(uint32_t f) {
    uint64_t carry = 0;
    for (int k = 0; k < used_; k++) {
      uint64_t cur = static_cast<uint64_t>(limb_[k]) * f + carry;
      limb_[k] = static_cast<uint32_t>(cur);
      carry = cur >> 32;
    }
    if (carry && used_ < kLimbs) limb_[used_++] = static_cast<uint32_t>(carry);
  }
  // Takes off and returns the bits from bit on (a value below 16 where it is used).
  uint32_t takeFrom(int bit) {
    int k = bit / 32, s = bit % 32;
    uint64_t high = 0;
    for (int j = used_ - 1; j >= k; j--) high = high << 32 | limb_[j];
    uint32_t top = static_cast<uint32_t>(high >> s);
    limb_[k] &= s ? (1u << s) - 1 : 0u;
    for (int j = k + 1; j < used_; j++) limb_[j] = 0;
    trim();
    return top;
  }

 private:
  void trim() {
    while (used_ > 0 && limb_[used_ - 1] == 0) used_--;
  }
  uint32_t limb_[kLimbs];
  int used_ = 0;
};

// The decimal digits of a finite |v| from its first (the integer part's first, or the tenths)
// on, one at a time.
class DigitStream {
 public:
  explicit DigitStream(double v) {
    uint64_t bits;
    memcpy(&bits, &v, sizeof bits);
    int exponent = static_cast<int>(bits >> 52 & 0x7FF);
    uint64_t m = bits & ((1ull << 52) - 1);
    if (exponent != 0) m |= 1ull << 52;
    int e = (exponent == 0 ? 1 : exponent) - 1075;   // |v| = m * 2^e
    BigInt whole;
    if (e >= 0) {
      whole.setShifted(m, e);
      fraction_.setShifted(0, 0);
      fractionBits_ = 0;
    } else {
      fractionBits_ = -e;
      whole.setShifted(fractionBits_ < 64 ? m >> fractionBits_ : 0, 0);
      fraction_.setShifted(fractionBits_ < 64 ? m & ((1ull << fractionBits_) - 1) : m, 0);
    }
    writeWhole(&whole);
  }
  // Digits of the integer part (0 when it is 0).
  int wholeDigits() const { return wholeLen_; }
  // Whether every digit from here on is 0.
  bool exhausted() const { return !pending_ && pos_ >= wholeNonZero_ && fraction_.isZero(); }
  int next() {
    if (pending_) {
      int d = pending_;
      pending_ = 0;
      return d;
    }
    if (pos_ < wholeLen_) return whole_[pos_++];
    if (fraction_.isZero()) return 0;
    fraction_.mulSmall(10);
    return static_cast<int>(fraction_.takeFrom(fractionBits_));
  }
  // For a value below 1 and not 0: passes the zeros after the point and returns their count.
  int skipLeadingZeros() {
    if (wholeLen_ > 0) return 0;
    int zeros = 0;
    while ((pending_ = next()) == 0) zeros++;
    return zeros;
  }

 private:
  void writeWhole(BigInt* whole) {
    char reversed[kWholeMax];
    int n = 0;
    while (!whole->isZero()) {
      uint32_t chunk = whole->divSmall(1000000000u);
      for (int k = 0; k < 9; k++, chunk /= 10) reversed[n++] = static_cast<char>(chunk % 10);
    }
    while (n > 0 && reversed[n - 1] == 0) n--;
    for (int k = 0; k < n; k++) whole_[k] = reversed[n - 1 - k];
    wholeLen_ = n;
    wholeNonZero_ = n;
    while (wholeNonZero_ > 0 && whole_[wholeNonZero_ - 1] == 0) wholeNonZero_--;
  }
  static constexpr int kWholeMax = 320;   // 309 digits, rounded up to whole chunks of 9
  char whole_[kWholeMax];
  int wholeLen_ = 0;
  int wholeNonZero_ = 0;   // whole digits up to the last that is not 0
  int pos_ = 0;
  int pending_ = 0;   // a digit (never 0) taken ahead by skipLeadingZeros
  BigInt fraction_;
  int fractionBits_ = 0;
};

// Decimal digits d[0..n) of a value rounded to some place, digits[0] at 10^exp10; the places
// after the stored digits are 0. n == 0: the value rounded to 0.
struct Decimal {
  static constexpr int kMaxDigits = 1500;   // the longest exact expansion is 309 + 1074
  char digits[kMaxDigits];
  int n;
  int exp10;
  int at(int64_t i) const { return i >= 0 && i < n ? digits[i] : 0; }
};

// Takes count digits from the stream into d (fewer once the rest are 0) and rounds the rest
// away, half to even; a carry out of the first digit puts a 1 before it, which grows exp10
// (and n by one when keepCount is false).
void takeRounded(DigitStream& s, int64_t count, bool keepCount, Decimal* d) {
  d->n = 0;
  for (int64_t k = 0; k < count && !s.exhausted(); k++) d->digits[d->n++] = static_cast<char>(s.next());
  if (d->n < count || s.exhausted()) return;
  int r = s.next();
  bool odd = d->n > 0 && d->digits[d->n - 1] % 2 == 1;
  if (r < 5 || (r == 5 && s.exhausted() && !odd)) return;
  int k = d->n - 1;
  for (; k >= 0 && d->digits[k] == 9; k--) d->digits[k] = 0;
  if (k >= 0) {
    d->digits[k]++;
    return;
  }
  memmove(d->digits + 1, d->digits, static_cast<size_t>(d->n));
  d->digits[0] = 1;
  d->exp10++;
  if (!keepCount || d->n == 0) d->n++;
}

// |v| rounded to precision digits after the point.
void fixedDigits(double v, int64_t precision, Decimal* d) {
  DigitStream s(v);
  d->exp10 = s.wholeDigits() > 0 ? s.wholeDigits() - 1 : -1;
  takeRounded(s, d->exp10 + 1 + precision, false, d);
}

// |v| (not 0) rounded to count significant digits.
void significantDigits(double v, int64_t count, Decimal* d) {
  DigitStream s(v);
  int zeros = s.skipLeadingZeros();
  d->exp10 = s.wholeDigits() > 0 ? s.wholeDigits() - 1 : -1 - zeros;
  takeRounded(s, count, true, d);
}

// ---- doubles ----

// The body of a fixed-point text of d with precision digits after the point.
int64_t fixedLength(const Decimal& d, int64_t precision, bool point) {
  int64_t whole = d.exp10 >= 0 ? d.exp10 + 1 : 1;
  return whole + (point ? 1 : 0) + precision;
}

void writeFixed(Out& o, const Decimal& d, int64_t precision, bool point) {
  if (d.exp10 < 0) o.put('0');
  for (int64_t i = 0; i <= d.exp10; i++) o.put(static_cast<char>('0' + d.at(i)));
  if (point) o.put('.');
  for (int64_t k = 1; k <= precision; k++) o.put(static_cast<char>('0' + d.at(d.exp10 + k)));
}

// The exponent's text: "e+05", "E-308".
int exponentText(int x, bool upper, char* buf) {
  int a = x < 0 ? -x : x;
  int n = 0;
  buf[n++] = upper ? 'E' : 'e';
  buf[n++] = x < 0 ? '-' : '+';
  char digits[8];
  int m = 0;
  do {
    digits[m++] = static_cast<char>('0' + a % 10);
    a /= 10;
  } while (a != 0);
  if (m < 2) digits[m++] = '0';
  while (m > 0) buf[n++] = digits[--m];
  return n;
}

void writeExponential(Out& o, const Decimal& d, int64_t precision, bool point, const char* exp, int expLen) {
  o.put(static_cast<char>('0' + d.at(0)));
  if (point) o.put('.');
  for (int64_t k = 1; k <= precision; k++) o.put(static_cast<char>('0' + d.at(k)));
  o.text(exp, expLen);
}

void formatNonFinite(Out& out, const FormatConversion& c, double v, bool negative) {
  bool upper = c.letter >= 'A' && c.letter <= 'Z';
  const char* word = std::isnan(v) ? (upper ? "NAN" : "nan") : (upper ? "INF" : "inf");
  writeField(out, Field{signText(negative, c.flags), 0, 3}, c.width, c.flags, false, [&](Out& o) { o.text(word, 3); });
}

void formatF(Out& out, const FormatConversion& c, double a, const char* sign, bool zeroPad) {
  int64_t precision = c.precision == kFormatNone ? 6 : c.precision;
  bool point = precision > 0 || (c.flags & kFlagAlt);
  Decimal d;
  fixedDigits(a, precision, &d);
  writeField(out, Field{sign, 0, fixedLength(d, precision, point)}, c.width, c.flags, zeroPad,
             [&](Out& o) { writeFixed(o, d, precision, point); });
}

void formatE(Out& out, const FormatConversion& c, double a, const char* sign, bool zeroPad) {
  int64_t precision = c.precision == kFormatNone ? 6 : c.precision;
  bool point = precision > 0 || (c.flags & kFlagAlt);
  Decimal d;
  if (a == 0) {
    d.n = 0;
    d.exp10 = 0;
  } else {
    significantDigits(a, precision + 1, &d);
  }
  char exp[8];
  int expLen = exponentText(d.exp10, c.letter == 'E', exp);
  writeField(out, Field{sign, 0, 1 + (point ? 1 : 0) + precision + expLen}, c.width, c.flags, zeroPad,
             [&](Out& o) { writeExponential(o, d, precision, point, exp, expLen); });
}

// %g: %e or %f by the exponent X that %e with P significant digits would show, with P - 1 - X
// digits after the point for %f; trailing zeros (and a bare point) go unless "#".
void formatG(Out& out, const FormatConversion& c, double a, const char* sign, bool zeroPad) {
  int64_t p = c.precision == kFormatNone ? 6 : c.precision == 0 ? 1 : c.precision;
  Decimal d;
  int x = 0;
  if (a != 0) {
    significantDigits(a, p, &d);
    x = d.exp10;
  }
  bool alt = c.flags & kFlagAlt;
  bool fixed = p > x && x >= -4;
  int64_t precision = fixed ? p - 1 - x : p - 1;
  if (fixed) {
    if (a == 0) d.n = 0, d.exp10 = -1;
    else fixedDigits(a, precision, &d);
  } else if (a == 0) {
    d.n = 0, d.exp10 = 0;
  }
  if (!alt) {
    // The last digit after the point that is not 0.
    int64_t first = fixed ? d.exp10 + 1 : 1;
    int64_t last = first + precision - 1;
    while (last >= first && d.at(last) == 0) last--;
    precision = last - first + 1;
  }
  bool point = precision > 0 || alt;
  char exp[8];
  int expLen = fixed ? 0 : exponentText(d.exp10, c.letter == 'G', exp);
  int64_t body = fixed ? fixedLength(d, precision, point) : 1 + (point ? 1 : 0) + precision + expLen;
  writeField(out, Field{sign, 0, body}, c.width, c.flags, zeroPad, [&](Out& o) {
    if (fixed) writeFixed(o, d, precision, point);
    else writeExponential(o, d, precision, point, exp, expLen);
  });
}

void formatDouble(Out& out, const FormatConversion& c, double v) {
  bool negative = std::signbit(v);
  if (!std::isfinite(v)) return formatNonFinite(out, c, v, negative);
  const char* sign = signText(negative, c.flags);
  bool zeroPad = (c.flags & kFlagZero) != 0;
  double a = std::fabs(v);
  if (c.letter == 'f' || c.letter == 'F') formatF(out, c, a, sign, zeroPad);
  else if (c.letter == 'e' || c.letter == 'E') formatE(out, c, a, sign, zeroPad);
  else formatG(out, c, a, sign, zeroPad);
}

void formatText(Out& out, const FormatConversion& c, const char* s) {
  int64_t len = static_cast<int64_t>(strlen(s));
  if (c.precision != kFormatNone && c.precision < len) len = c.precision;
  writeField(out, Field{"", 0, len}, c.width, c.flags, false, [&](Out& o) { o.text(s, len); });
}

void formatChar(Out& out, const FormatConversion& c, int32_t v) {
  char ch = static_cast<char>(v);
  writeField(out, Field{"", 0, 1}, c.width, c.flags, false, [&](Out& o) { o.put(ch); });
}

int32_t asInt(const FormatValue& v) {
  if (v.kind != FormatArg::kDouble) return v.i;
  // Out of range (and nan) is what the machine's conversion gives: 0x80000000.
  if (!(v.d > -2147483649.0 && v.d < 2147483648.0)) return INT_MIN;
  return static_cast<int32_t>(v.d);
}

double asDouble(const FormatValue& v) { return v.kind == FormatArg::kDouble ? v.d : static_cast<double>(v.i); }

void formatValue(Out& out, const FormatConversion& c, const FormatValue& v) {
  switch (c.letter) {
    case '%': out.put('%'); return;
    case 'c': return formatChar(out, c, asInt(v));
    case 's': return formatText(out, c, v.kind == FormatArg::kText && v.s ? v.s : "");
    case 'f': case 'F': case 'e': case 'E': case 'g': case 'G': return formatDouble(out, c, asDouble(v));
    default: return formatInteger(out, c, asInt(v));
  }
}

// The state formatTo's walk over the text hands each conversion.
struct Walk {
  Out* out;
  const FormatValue* values;
  int count;
  int next;
  const char* text;
  int written;   // bytes of the text up to here already written
};

FormatValue takeValue(Walk* w) {
  if (w->next < w->count) return w->values[w->next++];
  w->next++;
  return FormatValue{FormatArg::kInt, 0, 0, ""};
}

void onWalkConversion(void* ctx, const FormatConversion& conv) {
  Walk* w = static_cast<Walk*>(ctx);
  w->out->text(w->text + w->written, conv.offset - w->written);
  w->written = conv.offset + conv.length;
  FormatConversion c = conv;
  if (c.width == kFormatStar) {
    // A negative width is "-" and its size.
    int32_t width = asInt(takeValue(w));
    if (width < 0) c.flags |= kFlagLeft;
    c.width = width >= 0 ? width : width == INT_MIN ? INT_MAX : -width;
  }
  if (c.precision == kFormatStar) {
    c.precision = asInt(takeValue(w));
    if (c.precision < 0) c.precision = kFormatNone;
  }
  if (c.letter == '%') return w->out->put('%');
  formatValue(*w->out, c, takeValue(w));
}

}  // namespace

FormatError parseFormat(const char* text, int n, void (*onConversion)(void* ctx, const FormatConversion& c), void* ctx,
                        int* errorOffset) {
  for (int i = 0; i < n; i++) {
    if (text[i] != '%') continue;
    FormatConversion c;
    FormatError e = readConversion(text, n, i, &c);
    if (e != FormatError::kNone) {
      *errorOffset = i;
      return e;
    }
    onConversion(ctx, c);
    i += c.length - 1;
  }
  return FormatError::kNone;
}

int conversionArgs(const FormatConversion& c, FormatArg out[3]) {
  if (c.letter == '%') return 0;
  int n = 0;
  if (c.width == kFormatStar) out[n++] = FormatArg::kInt;
  if (c.precision == kFormatStar) out[n++] = FormatArg::kInt;
  if (c.letter == 's') out[n++] = FormatArg::kText;
  else if (strchr("fFeEgG", c.letter)) out[n++] = FormatArg::kDouble;
  else out[n++] = FormatArg::kInt;
  return n;
}

int64_t formatTo(const char* text, int n, const FormatValue* values, int count, FormatSink sink) {
  Out out(sink);
  Walk w{&out, values, count, 0, text, 0};
  int errorOffset = 0;
  parseFormat(text, n, onWalkConversion, &w, &errorOffset);
  out.text(text + w.written, n - w.written);
  return out.total();
}

int64_t formatOne(const FormatConversion& c, const FormatValue& v, FormatSink sink) {
  Out out(sink);
  formatValue(out, c, v);
  return out.total();
}
