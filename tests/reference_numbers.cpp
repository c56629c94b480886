// The number rules as first written: every mantissa digit gathered on the
// FPU, every power of ten applied as its table factors, every digit of the
// fixed-point text formed one by one. Kept as the yardstick for the faster
// code in query/numbers.cpp, which must agree with it bit for bit.
#include "reference_numbers.h"

#include <cmath>

#include "query/pow10_table.h"

namespace nocturo::reference {
namespace {

long double ScaleByPow10(long double x, int k) {
  const bool divide = k < 0;
  const unsigned a = static_cast<unsigned>(divide ? -k : k);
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

// What the number syntax makes of a text: whether all of it is a number
// text, and the mantissa digits gathered up to where it stopped.
struct NumberScan {
  bool valid = false;
  bool negative = false;
  bool mantissa_overflow = false;
  long double mantissa = 0.0L;
  int64_t fraction_digits = 0;
  int64_t exponent = 0;
};

inline void AddDigit(NumberScan& s, char c) {
  // Two roundings, as on the FPU: the product, then the sum.
  const long double product = s.mantissa * 10.0L;
  s.mantissa = product + static_cast<long double>(c - '0');
  if (std::isinf(s.mantissa)) s.mantissa_overflow = true;
}

NumberScan Scan(std::string_view t) {
  NumberScan s;
  const size_t n = t.size();
  size_t i = 0;
  while (i < n && t[i] == ' ') ++i;
  if (i < n && (t[i] == '+' || t[i] == '-')) {
    s.negative = t[i] == '-';
    ++i;
  }
  bool has_body = false;
  for (; i < n && IsDigit(t[i]); ++i) {
    AddDigit(s, t[i]);
    has_body = true;
  }
  if (i < n && t[i] == '.') {
    ++i;
    has_body = true;
    for (; i < n && IsDigit(t[i]); ++i) {
      AddDigit(s, t[i]);
      if (s.fraction_digits < kExponentCap) ++s.fraction_digits;
    }
  }
  if (i < n && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    bool negative_exponent = false;
    if (i < n && (t[i] == '+' || t[i] == '-')) {
      negative_exponent = t[i] == '-';
      ++i;
    }
    const size_t first = i;
    int64_t e = 0;
    for (; i < n && IsDigit(t[i]); ++i) {
      e = e * 10 + (t[i] - '0');
      if (e > kExponentCap) e = kExponentCap;
    }
    if (i == first) return s;  // an exponent needs digits
    s.exponent = negative_exponent ? -e : e;
    has_body = true;
  }
  s.valid = has_body && i == n;
  return s;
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
    v = ScaleByPow10(s.mantissa, static_cast<int>(scale));
  }
  return s.negative ? -v : v;
}

}  // namespace

float RoundToSingle(long double x) {
  if (std::isnan(x)) throw FloatInvalidError();
  const float f = static_cast<float>(x);
  if (std::isinf(f) && !std::isinf(x)) throw FloatOverflowError();
  return f;
}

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

bool IsNumberText(std::string_view text) {
  const NumberScan s = Scan(text);
  if (!s.valid) return false;
  (void)ExtendedValue(s);  // only for its overflow
  return true;
}

float TextToSingle(std::string_view text) {
  const NumberScan s = Scan(text);
  if (!s.valid) {
    // Only the mantissa digits read so far count: no sign, no scale.
    if (s.mantissa_overflow) throw FloatOverflowError();
    return RoundToSingle(s.mantissa);
  }
  return RoundToSingle(ExtendedValue(s));
}

namespace {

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

std::string FixedText(float x) {
  if (std::isinf(x)) return x > 0 ? "+Inf" : "-Inf";
  if (std::isnan(x)) return "Nan";

  // Built on the stack: most texts fit the string's own small buffer.
  char out[64];
  size_t len = 0;
  if (std::signbit(x)) out[len++] = '-';

  long double m = std::fabs(static_cast<long double>(x));
  int e = 0;
  if (m >= 10.0L) {
    for (;;) {
      const int b = std::ilogb(m);
      const int k = (b * 19728) >> 16;
      if (k == 0) break;
      m = ScaleByPow10(m, -k);
      e += k;
    }
  }

  // 19 digits; d[0] stands for 10^(e+1). m < 16 keeps N below 2^63.
  const long double scaled = m * detail::kPow10Low[17];
  uint64_t N = static_cast<uint64_t>(std::llrint(scaled));  // ties to even
  char d[19];
  for (int i = 18; i >= 0; --i) {
    d[i] = static_cast<char>('0' + N % 10);
    N /= 10;
  }

  if (e >= 36) {
    if (d[3] >= '5') RoundUpDigits(d, 3);
    const bool lead = d[0] == '1';
    const char first = lead ? d[0] : d[1];
    const char second = lead ? d[1] : d[2];
    int exponent = lead ? e + 1 : e;
    out[len++] = first;
    out[len++] = '.';
    out[len++] = second;
    out[len++] = 'E';
    out[len++] = exponent < 0 ? '-' : '+';
    if (exponent < 0) exponent = -exponent;
    for (int i = 3; i >= 0; --i) {
      out[len + static_cast<size_t>(i)] = static_cast<char>('0' + exponent % 10);
      exponent /= 10;
    }
    return std::string(out, len + 4);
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
  for (int i = start; i < e + 2; ++i) out[len++] = digits[i];
  out[len++] = '.';
  for (int i = e + 2; i < e + 6; ++i) out[len++] = digits[i];
  return std::string(out, len);
}

}  // namespace nocturo::reference
