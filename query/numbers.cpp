#include "numbers.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "pow10_table.h"

namespace nocturo {
namespace {

constexpr int kScaleLimit = 5120;
// Exponent digits beyond this only push the scale further past the limits.
constexpr int64_t kExponentCap = 1'000'000'000;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

using detail::NumberScan;

// While whole * 10 + 9 stays below 2^64, every product and sum of the
// extended digit-by-digit gathering is an integer the 64-bit significand
// holds exactly, so integer arithmetic gives the same value.
constexpr uint64_t kExactWhole = (UINT64_MAX - 9) / 10;

inline bool IsDigitByte(const char* p) { return static_cast<unsigned char>(*p - '0') < 10; }

// Goes on gathering digits at extended precision once `whole` is full.
[[gnu::noinline]] const char* GatherExtended(NumberScan& s, const char* p, const char* end) {
  if (!s.extended) {
    s.extended = true;
    s.mantissa = static_cast<long double>(s.whole);
  }
  for (; p != end && IsDigitByte(p); ++p) {
    // Two roundings, as on the FPU: the product, then the sum.
    const long double product = s.mantissa * 10.0L;
    s.mantissa = product + static_cast<long double>(*p - '0');
    if (std::isinf(s.mantissa)) s.mantissa_overflow = true;
  }
  return p;
}

// Gathers the run of digits that starts at p into s; returns where it ends.
[[gnu::always_inline]] inline const char* GatherDigits(NumberScan& s, const char* p,
                                                       const char* end) {
  if (!s.extended) {
    uint64_t whole = s.whole;
    for (; p != end && IsDigitByte(p); ++p) {
      if (whole > kExactWhole) {
        s.whole = whole;
        return GatherExtended(s, p, end);
      }
      whole = whole * 10 + static_cast<uint64_t>(*p - '0');
    }
    s.whole = whole;
    return p;
  }
  return GatherExtended(s, p, end);
}

[[gnu::always_inline]] inline NumberScan Scan(std::string_view t) {
  NumberScan s;
  const char* p = t.data();
  const char* const end = p + t.size();
  while (p != end && *p == ' ') ++p;
  if (p != end && (*p == '+' || *p == '-')) {
    s.negative = *p == '-';
    ++p;
  }
  const char* digits = p;
  p = GatherDigits(s, p, end);
  bool has_body = p != digits;
  if (p == end) {
    s.valid = s.digits_only = has_body;
    return s;
  }
  if (p != end && *p == '.') {
    ++p;
    has_body = true;
    const char* fraction = p;
    p = GatherDigits(s, p, end);
    s.fraction_digits = std::min<int64_t>(p - fraction, kExponentCap);
  }
  if (p != end && (*p == 'e' || *p == 'E')) {
    ++p;
    bool negative_exponent = false;
    if (p != end && (*p == '+' || *p == '-')) {
      negative_exponent = *p == '-';
      ++p;
    }
    const char* first = p;
    int64_t e = 0;
    for (; p != end && IsDigitByte(p); ++p) {
      e = e * 10 + (*p - '0');
      if (e > kExponentCap) e = kExponentCap;
    }
    if (p == first) return s;  // an exponent needs digits
    s.exponent = negative_exponent ? -e : e;
    has_body = true;
  }
  s.valid = has_body && p == end;
  return s;
}

// x times 10^k, or divided by 10^-k: one correctly rounded factor does while
// |k| < 32; beyond, the three factors of ScaleByPow10.
inline long double Scaled(long double x, int64_t k) {
  if (k > -32 && k < 32) {
    if (k == 0) return x;
    x = k < 0 ? x / detail::kPow10Low[-k] : x * detail::kPow10Low[k];
    if (std::isinf(x)) throw FloatOverflowError();
    return x;
  }
  return ScaleByPow10(x, static_cast<int>(k));
}

// Extended value of a valid number text, signed.
long double ExtendedValue(const NumberScan& s) {
  const int64_t scale = s.exponent - s.fraction_digits;
  long double v;
  if (scale >= kScaleLimit) {
    v = std::numeric_limits<long double>::infinity();
  } else if (scale <= -kScaleLimit) {
    v = 0.0L;
  } else {
    if (s.mantissa_overflow) throw FloatOverflowError();
    v = Scaled(s.Mantissa(), scale);
  }
  return s.negative ? -v : v;
}

}  // namespace

std::string_view Trimmed(std::string_view text) {
  size_t b = 0, e = text.size();
  while (b < e && static_cast<unsigned char>(text[b]) <= 32) ++b;
  while (e > b && static_cast<unsigned char>(text[e - 1]) <= 32) --e;
  return text.substr(b, e - b);
}

long double ScaleByPow10(long double x, int k) {
  const bool divide = k < 0;
  const unsigned a = static_cast<unsigned>(divide ? -k : k);
  if (a < 32) {  // the usual case: one factor at most
    if (a == 0) return x;
    x = divide ? x / detail::kPow10Low[a] : x * detail::kPow10Low[a];
    if (std::isinf(x)) throw FloatOverflowError();
    return x;
  }
  const unsigned parts[3] = {a & 31u, (a >> 5) & 15u, a >> 9};
  const long double* tables[3] = {detail::kPow10Low, detail::kPow10Mid,
                                  detail::kPow10High};
  for (int j = 0; j < 3; ++j) {
    if (parts[j] == 0) continue;  // a factor of one changes nothing
    const long double f = tables[j][parts[j]];
    x = divide ? x / f : x * f;
    if (std::isinf(x)) throw FloatOverflowError();
  }
  return x;
}

namespace detail {

float SumWithQuotientExtended(float a, float b, float c) {
  using L = long double;
  return RoundToSingle(L{a} + L{b} / L{c});
}

float QuotientTimesExtended(float b, float c, float k) {
  using L = long double;
  const L quotient = L{b} / L{c};
  return RoundToSingle(quotient * L{k});
}

float ProductOverExtended(float a, float b, float c) {
  const long double product = static_cast<long double>(a) * b;
  if (std::isnan(product)) throw FloatInvalidError();  // zero times infinity
  return RoundToSingle(product / c);
}

}  // namespace detail

bool IsIntegerText(std::string_view t, int32_t* value) {
  const size_t n = t.size();
  size_t i = 0;
  while (i < n && t[i] == ' ') ++i;
  bool negative = false;
  if (i < n && (t[i] == '+' || t[i] == '-')) {
    negative = t[i] == '-';
    ++i;
  }
  bool hex = false;
  if (i < n && (t[i] == '$' || t[i] == 'x' || t[i] == 'X')) {
    hex = true;
    ++i;
  } else if (i + 1 < n && t[i] == '0' && (t[i + 1] == 'x' || t[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  if (i == n) return false;  // nothing, a lone sign or a lone prefix

  uint32_t result;
  if (hex) {
    uint32_t pattern = 0;
    int significant = 0;
    for (; i < n; ++i) {
      const int h = HexValue(t[i]);
      if (h < 0) return false;
      if (significant > 0 || h != 0) {
        if (++significant > 8) return false;
      }
      pattern = (pattern << 4) | static_cast<uint32_t>(h);
    }
    result = negative ? 0u - pattern : pattern;
  } else {
    uint64_t magnitude = 0;
    const uint64_t limit = negative ? 2147483648u : 2147483647u;
    for (; i < n; ++i) {
      if (!IsDigit(t[i])) return false;
      magnitude = magnitude * 10 + static_cast<uint64_t>(t[i] - '0');
      if (magnitude > limit) return false;
    }
    result = static_cast<uint32_t>(negative ? 0u - magnitude : magnitude);
  }
  if (value) *value = static_cast<int32_t>(result);
  return true;
}

ScannedText::ScannedText(std::string_view text) : text_(text), scan_(Scan(text)) {}

bool ScannedText::IsNumber() const {
  const NumberScan& s = scan_;
  if (!s.valid) return false;
  // Only the scaling can overflow, and not for a whole below 2^64 divided by
  // powers of ten or multiplied by fewer than 4900 of them.
  if (!s.extended && s.exponent - s.fraction_digits < 4900) return true;
  (void)ExtendedValue(s);  // only for its overflow
  return true;
}

bool ScannedText::IsInteger() const {
  const NumberScan& s = scan_;
  if (s.digits_only && !s.extended) return s.whole <= (s.negative ? 2147483648u : 2147483647u);
  return IsIntegerText(text_);  // hexadecimal forms, and what is no integer
}

bool IsNumberText(std::string_view text) { return ScannedText(text).IsNumber(); }

namespace {

constexpr double kPow10Double[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int kDoubleExactPowers = 22;  // 10^22 is the last power a double holds
constexpr uint64_t kDoubleExactWhole = uint64_t{1} << 53;

// The single-precision value of whole * 10^scale (negated when asked) when
// doubles give the same bits as the extended steps, else nothing.
//
// A product below 2^53 is exact in both formats and rounds to single once.
// A quotient of exact operands is rounded once to 53 bits and once to 64;
// either lies within half its own unit of the true value, so unless the
// double lies within one of its units of a halfway point between two
// singles, both fall on the same side of it and round to the same single.
inline bool SingleByDoubles(uint64_t whole, int64_t scale, bool negative, float* out) {
  if (whole >= kDoubleExactWhole || scale < -kDoubleExactPowers || scale > kDoubleExactPowers) {
    return false;
  }
  const double d = static_cast<double>(whole);
  double v;
  if (scale >= 0) {
    v = d * kPow10Double[scale];
    if (v >= static_cast<double>(kDoubleExactWhole)) return false;
  } else {
    v = d / kPow10Double[-scale];
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    // The 29 bits a single drops; 2^28 is the halfway point.
    const uint64_t dropped = bits & ((uint64_t{1} << 29) - 1);
    const uint64_t half = uint64_t{1} << 28;
    if (dropped - (half - 1) <= 2) return false;
  }
  const float f = static_cast<float>(v);
  *out = negative ? -f : f;
  return true;
}

}  // namespace

float TextToSingle(std::string_view text) { return ScannedText(text).Single(); }

float ScannedText::Single() const {
  const NumberScan& s = scan_;
  if (!s.valid) {
    // Only the mantissa digits read so far count: no sign, no scale. Below
    // 2^64 the extended value is the whole number itself.
    if (!s.extended) return static_cast<float>(s.whole);
    if (s.mantissa_overflow) throw FloatOverflowError();
    return RoundToSingle(s.Mantissa());
  }
  float f;
  if (!s.extended && SingleByDoubles(s.whole, s.exponent - s.fraction_digits, s.negative, &f)) {
    return f;
  }
  return RoundToSingle(ExtendedValue(s));
}

namespace {

// x rounded to a whole number in the FPU's rounding mode, ties to even (what
// llrint does, without the call).
inline int64_t RoundToWhole(long double x) {
  int64_t n;
  asm("fistpll %0" : "=m"(n) : "t"(x) : "st");
  return n;
}

// The whole b with 2^b <= m < 2^(b+1), for a normal m, read from its
// exponent field.
int BinaryExponent(long double m) {
  uint16_t sign_exponent;
  std::memcpy(&sign_exponent, reinterpret_cast<const char*>(&m) + 8, sizeof sign_exponent);
  return (sign_exponent & 0x7FFF) - 16383;
}

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// v as exactly `count` digits, leading zeros included.
void WriteDigits(uint32_t v, char* out, int count) {
  int i = count;
  while (i >= 2) {
    const uint32_t pair = v % 100;
    v /= 100;
    i -= 2;
    out[i] = kDigitPairs[2 * pair];
    out[i + 1] = kDigitPairs[2 * pair + 1];
  }
  if (i == 1) out[0] = static_cast<char>('0' + v % 10);
}

// Adds one unit to the last of the first `count` digits, carrying leftwards.
void RoundUpDigits(char* d, int count) {
  for (int i = count - 1; i >= 0; --i) {
    if (d[i] != '9') {
      ++d[i];
      return;
    }
    d[i] = '0';
  }
}

}  // namespace

namespace {

// n / 10^k for k = 0..12, the divisor a constant in each case so that the
// compiler multiplies instead of dividing.
uint64_t DividedByPow10(uint64_t n, int k) {
  switch (k) {
    case 0: return n;
    case 1: return n / 10u;
    case 2: return n / 100u;
    case 3: return n / 1000u;
    case 4: return n / 10000u;
    case 5: return n / 100000u;
    case 6: return n / 1000000u;
    case 7: return n / 10000000u;
    case 8: return n / 100000000u;
    case 9: return n / 1000000000u;
    case 10: return n / 10000000000u;
    case 11: return n / 100000000000u;
    default: return n / 1000000000000u;
  }
}

// The whole part without leading zeros (a single 0 for none), a point and
// the four decimals of kept = value * 10^4; returns the end.
char* WriteKept(char* out, uint64_t kept) {
  uint64_t whole = kept / 10000;
  const uint32_t decimals = static_cast<uint32_t>(kept % 10000);
  if (whole < 1000) {  // angles and angular sizes: written without a loop
    const uint32_t w = static_cast<uint32_t>(whole);
    if (w >= 100) {
      *out++ = static_cast<char>('0' + w / 100);
      WriteDigits(w % 100, out, 2);
      out += 2;
    } else if (w >= 10) {
      WriteDigits(w, out, 2);
      out += 2;
    } else {
      *out++ = static_cast<char>('0' + w);
    }
  } else {
    char integer[24];
    int n = 0;
    do {
      integer[n++] = static_cast<char>('0' + whole % 10);
      whole /= 10;
    } while (whole != 0);
    while (n > 0) *out++ = integer[--n];
  }
  *out++ = '.';
  WriteDigits(decimals, out, 4);
  return out + 4;
}

// Below 2^41 the four decimals follow from the float's exact value x * 10^4
// = P / 2^s. The extended steps stray from it by less than one unit of N,
// which is at most 10^-13 of a unit of the fourth decimal below 10 and
// x * 10^-17 of one above; that is less than 2^-s here, and less than half
// a unit where x * 10^4 is whole. So they round as the exact value does,
// save where it is exactly halfway, which is left to them.
constexpr uint32_t kExactLimitBits = (127u + 41u) << 23;  // 2^41

// kept = x * 10^4 rounded half up, from the exact value; false when the
// extended steps must decide.
inline bool KeptFromExact(uint32_t magnitude_bits, uint64_t* kept) {
  const uint32_t exponent = magnitude_bits >> 23;
  uint64_t p = magnitude_bits & 0x7FFFFFu;
  int e2;  // x = p * 2^e2
  if (exponent == 0) {
    e2 = -149;
  } else {
    p |= 0x800000u;
    e2 = static_cast<int>(exponent) - 150;
  }
  p *= 10000;  // below 2^38
  if (e2 >= 0) {
    *kept = p << e2;
    return true;
  }
  const int s = -e2;
  if (s >= 40) {  // below a quarter of the fourth decimal's unit
    *kept = 0;
    return true;
  }
  const uint64_t fraction = p & ((uint64_t{1} << s) - 1);
  const uint64_t half = uint64_t{1} << (s - 1);
  if (fraction == half) return false;
  *kept = (p >> s) + (fraction > half ? 1 : 0);
  return true;
}

// Steps 6 and 7 on the digit string D of N when it reaches to the fourth
// decimal (e <= 13), done on N as a number: the places down to the fourth
// decimal, plus one when the first place cut off holds 5 or more.
char* FixedFromWhole(char* out, uint64_t N, int e) {
  const int count = e + 6;  // places from D's first digit to the fourth decimal
  uint64_t kept = N;
  if (count < 19) {
    const uint64_t with_next = DividedByPow10(N, 18 - count);
    kept = with_next / 10 + (with_next % 10 >= 5 ? 1 : 0);
  }
  // D's first digit is 0 or 1 and the next one, for e above 0, is not 0:
  // the integer digits are those of the whole part without leading zeros.
  return WriteKept(out, kept);
}

// The extended steps, for what the exact value cannot settle; out follows
// the sign, if any.
char* FixedByExtended(char* out, float x) {
  long double m = std::fabs(static_cast<long double>(x));
  int e = 0;
  if (m >= 10.0L) {
    // The first exponent is the float's own (|x| >= 10 is normal); below 16
    // the exponent is at most 3, which ends the scaling. Both spare a trip
    // of m through memory.
    uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    int b = static_cast<int>((bits >> 23) & 0xFF) - 127;
    for (;;) {
      const int k = (b * 19728) >> 16;
      if (k == 0) break;
      m = Scaled(m, -k);
      e += k;
      if (m < 16.0L) break;
      b = BinaryExponent(m);
    }
  }

  // 19 digits; d[0] stands for 10^(e+1). m < 16 keeps N below 2^63.
  const long double scaled = m * detail::kPow10Low[17];
  const uint64_t N = static_cast<uint64_t>(RoundToWhole(scaled));
  if (e <= 13) return FixedFromWhole(out, N, e);

  char d[19];
  // Two halves that fit 32 bits, two digits at a time.
  WriteDigits(static_cast<uint32_t>(N / 1000000000u), d, 10);
  WriteDigits(static_cast<uint32_t>(N % 1000000000u), d + 10, 9);

  if (e >= 36) {
    if (d[3] >= '5') RoundUpDigits(d, 3);
    const bool lead = d[0] == '1';
    const char first = lead ? d[0] : d[1];
    const char second = lead ? d[1] : d[2];
    int exponent = lead ? e + 1 : e;
    *out++ = first;
    *out++ = '.';
    *out++ = second;
    *out++ = 'E';
    *out++ = exponent < 0 ? '-' : '+';
    if (exponent < 0) exponent = -exponent;
    for (int i = 3; i >= 0; --i) {
      out[i] = static_cast<char>('0' + exponent % 10);
      exponent /= 10;
    }
    return out + 4;
  }

  // Digits down to the fourth decimal: indices 0 .. e+5.
  const int count = e + 6;
  char digits[48];
  if (count <= 19) {
    for (int i = 0; i < count; ++i) digits[i] = d[i];
    if (count < 19 && d[count] >= '5') RoundUpDigits(digits, count);
  } else {
    for (int i = 0; i < 19; ++i) digits[i] = d[i];
    for (int i = 19; i < count; ++i) digits[i] = '0';
  }
  const int start = digits[0] == '1' ? 0 : 1;
  for (int i = start; i < e + 2; ++i) *out++ = digits[i];
  *out++ = '.';
  for (int i = e + 2; i < e + 6; ++i) *out++ = digits[i];
  return out;
}

size_t WriteFixed(float x, char* out) {
  uint32_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  const uint32_t magnitude_bits = bits & 0x7FFFFFFFu;
  if (magnitude_bits >= 0x7F800000u) {
    const char* special = magnitude_bits > 0x7F800000u ? "Nan" : bits >> 31 ? "-Inf" : "+Inf";
    const size_t n = std::strlen(special);
    std::memcpy(out, special, n);
    return n;
  }
  char* p = out;
  if (bits >> 31) *p++ = '-';
  uint64_t kept;
  if (magnitude_bits < kExactLimitBits && KeptFromExact(magnitude_bits, &kept)) {
    return static_cast<size_t>(WriteKept(p, kept) - out);
  }
  return static_cast<size_t>(FixedByExtended(p, x) - out);
}

}  // namespace

std::string FixedText(float x) {
  char out[kFixedTextRoom];
  return std::string(out, WriteFixed(x, out));
}

void AppendFixedText(std::string& to, float x) {
  char out[kFixedTextRoom];
  to.append(out, WriteFixed(x, out));
}

size_t WriteFixedText(float x, char* out) { return WriteFixed(x, out); }

}  // namespace nocturo
