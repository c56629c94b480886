// Number rules for everything the user types: the integer and number syntax,
// the conversion to single precision and the four-decimal fixed-point text.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>

namespace nocturo {

// Arithmetic runs in the x87 extended format; a build without it would give
// different digits, so refuse to build at all.
static_assert(std::numeric_limits<long double>::digits == 64,
              "long double must be the x87 80-bit extended format");
static_assert(std::numeric_limits<float>::is_iec559, "float must be IEEE single");

// A floating-point failure that ends the command it arises in. what() is the
// text of the general error report, without its closing full stop.
class FloatingPointError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class FloatOverflowError : public FloatingPointError {
 public:
  FloatOverflowError() : FloatingPointError("Floating point overflow") {}
};

class FloatInvalidError : public FloatingPointError {
 public:
  FloatInvalidError() : FloatingPointError("Invalid floating point operation") {}
};

// True when text is an integer text; its 32-bit value goes to *value if given.
bool IsIntegerText(std::string_view text, int32_t* value = nullptr);

// True when text is a number text. Throws FloatOverflowError when its value
// lies beyond the extended range (scale below 5120).
bool IsNumberText(std::string_view text);

// The single-precision value of any text. Throws FloatOverflowError when the
// value rounds beyond the largest finite single.
float TextToSingle(std::string_view text);

namespace detail {

// What the number syntax makes of a text: whether all of it is a number
// text, and the mantissa digits gathered up to where it stopped.
struct NumberScan {
  bool valid = false;
  bool negative = false;
  bool digits_only = false;  // blanks, a sign and decimal digits, nothing else
  bool mantissa_overflow = false;
  bool extended = false;  // the digits outgrew `whole`; `mantissa` holds them
  uint64_t whole = 0;
  long double mantissa = 0.0L;
  int64_t fraction_digits = 0;
  int64_t exponent = 0;

  long double Mantissa() const { return extended ? mantissa : static_cast<long double>(whole); }
};

}  // namespace detail

// A text read once for all three questions above, so that a check and the
// conversion after it need not read it twice. Each answer is the one the
// function of the same rule gives, and throws as it does. The text must
// outlive it.
class ScannedText {
 public:
  ScannedText() = default;
  explicit ScannedText(std::string_view text);
  bool IsInteger() const;  // IsIntegerText(text)
  bool IsNumber() const;   // IsNumberText(text)
  float Single() const;    // TextToSingle(text)

 private:
  std::string_view text_;
  detail::NumberScan scan_;
};

// Fixed-point text with four decimals ("+Inf", "-Inf", "Nan" aside).
std::string FixedText(float x);

// The same text appended to `to`, without a string of its own.
void AppendFixedText(std::string& to, float x);

// The longest fixed text: a sign, 39 integer digits, a point, four decimals.
constexpr size_t kFixedTextRoom = 48;

// The same text written at `out`, which has kFixedTextRoom bytes of room;
// returns its length.
size_t WriteFixedText(float x, char* out);

// Rounds an extended value once to single; a finite value that rounds to
// infinity is an overflow, a NaN an invalid operation.
inline float RoundToSingle(long double x) {
  if (std::isnan(x)) throw FloatInvalidError();
  const float f = static_cast<float>(x);
  if (std::isinf(f) && !std::isinf(x)) throw FloatOverflowError();
  return f;
}

namespace detail {

// The single that v rounds to, when every value within err of v rounds to it
// as well; false for zero (whose sign could differ), for the largest single
// (next to overflow) and beyond.
[[gnu::always_inline]] inline bool SingleNear(double v, double err, float* out) {
  const float f = static_cast<float>(v);
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  const uint32_t magnitude = bits & 0x7FFFFFFFu;
  if (magnitude == 0 || magnitude >= 0x7F7FFFFFu) return false;
  const uint32_t below_bits = magnitude - 1, above_bits = magnitude + 1;
  float below, above, m;
  std::memcpy(&below, &below_bits, sizeof below);
  std::memcpy(&above, &above_bits, sizeof above);
  std::memcpy(&m, &magnitude, sizeof m);
  // Halfway points between singles are exact in double.
  const double low = (static_cast<double>(m) + below) * 0.5;
  const double high = (static_cast<double>(m) + above) * 0.5;
  const double a = std::fabs(v);
  if (a - err <= low || a + err >= high) return false;
  *out = f;
  return true;
}

// How far the double results below may lie from the extended ones, relative
// to the operands' sizes. Each double operation strays by at most 2^-53 of
// its result, and a quotient taken as a product with the divisor's
// reciprocal by twice that (the reciprocal's rounding, then the product's);
// each extended operation strays by 2^-64. With at most three such steps
// 2^-50 leaves room for the check's own sums. Between singles no double
// overflows or underflows, so the bounds hold throughout.
constexpr double kDoubleSlack = 0x1p-50;

inline bool Finite(float x) { return std::isfinite(x); }

// The same operations done at extended precision throughout.
float SumWithQuotientExtended(float a, float b, float c);
float QuotientTimesExtended(float b, float c, float k);
float ProductOverExtended(float a, float b, float c);

}  // namespace detail

// Single-precision results of extended arithmetic on singles, as the FPU
// gives them: each operation rounded to extended, the result once to single.
// They throw as RoundToSingle does. Doubles settle nearly every case, with a
// constant divisor's reciprocal folded at build time; the extended steps
// decide where the double lies too near a halfway point between singles.

// single(a + b / c)
[[gnu::always_inline]] inline float SumWithQuotient(float a, float b, float c) {
  using namespace detail;
  if (Finite(a) && Finite(b) && Finite(c) && c != 0.0f) {
    const double q = static_cast<double>(b) * (1.0 / c);
    const double s = a + q;
    float f;
    if (SingleNear(s, (std::fabs(q) + std::fabs(s)) * kDoubleSlack, &f)) return f;
  }
  return SumWithQuotientExtended(a, b, c);
}

// single(b / c * k)
[[gnu::always_inline]] inline float QuotientTimes(float b, float c, float k) {
  using namespace detail;
  if (Finite(b) && Finite(c) && Finite(k) && c != 0.0f) {
    const double p = static_cast<double>(b) * (1.0 / c) * k;
    float f;
    if (SingleNear(p, std::fabs(p) * kDoubleSlack, &f)) return f;
  }
  return QuotientTimesExtended(b, c, k);
}

// single(a * b / c); a zero times an infinity is an invalid operation.
[[gnu::always_inline]] inline float ProductOver(float a, float b, float c) {
  using namespace detail;
  if (Finite(a) && Finite(b) && Finite(c) && c != 0.0f) {
    // The product of two singles is exact in both formats.
    const double q = static_cast<double>(a) * b * (1.0 / c);
    float f;
    if (SingleNear(q, std::fabs(q) * kDoubleSlack, &f)) return f;
  }
  return ProductOverExtended(a, b, c);
}

// Multiplies (or, for negative k, divides) x by 10^|k|, |k| < 5120, applying
// the power as its three table factors in order. Overflow throws.
long double ScaleByPow10(long double x, int k);

// Leading and trailing characters with codes 0 to 32 removed.
std::string_view Trimmed(std::string_view text);

}  // namespace nocturo
