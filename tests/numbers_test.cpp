#include "query/numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "query/pow10_table.h"

namespace nocturo {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(ExtendedArithmetic, RunsWithA64BitSignificand) {
  // If the FPU were set to double precision this would collapse to 1.
  volatile long double one = 1.0L;
  volatile long double tiny = 0x1p-63L;
  EXPECT_NE(one + tiny, one);
}

TEST(PowersOfTen, TablesAreCorrectlyRoundedExtendedValues) {
  auto check = [](long double value, int n) {
    char text[16];
    std::snprintf(text, sizeof text, "1e%d", n);
    EXPECT_EQ(value, std::strtold(text, nullptr)) << text;  // glibc rounds correctly
  };
  for (int k = 0; k < 32; ++k) check(detail::kPow10Low[k], k);
  for (int j = 0; j < 16; ++j) check(detail::kPow10Mid[j], 32 * j);
  for (int j = 0; j < 10; ++j) check(detail::kPow10High[j], 512 * j);
}

struct IntegerCase {
  const char* text;
  bool ok;
  int32_t value;
};

TEST(IsIntegerText, AcceptsAndValuesAsTheSyntaxSays) {
  const IntegerCase cases[] = {
      {"0", true, 0},
      {"7", true, 7},
      {"+7", true, 7},
      {"-7", true, -7},
      {"   42", true, 42},
      {"007", true, 7},
      {"2147483647", true, 2147483647},
      {"-2147483648", true, INT32_MIN},
      {"  -2147483648", true, INT32_MIN},
      {"0000000002147483647", true, 2147483647},
      {"$1F", true, 31},
      {"x1F", true, 31},
      {"X1f", true, 31},
      {"0x1F", true, 31},
      {"0X1f", true, 31},
      {"-$1F", true, -31},
      {"+0x10", true, 16},
      {"$FFFFFFFF", true, -1},
      {"-$FFFFFFFF", true, 1},
      {"$80000000", true, INT32_MIN},
      {"-$80000000", true, INT32_MIN},
      {"$0000000000FFFFFFFF", true, -1},  // leading zeros are not significant
      {"-0", true, 0},
      // rejected
      {"", false, 0},
      {"   ", false, 0},
      {"+", false, 0},
      {"-", false, 0},
      {"$", false, 0},
      {"0x", false, 0},
      {"x", false, 0},
      {"-$", false, 0},
      {"- 5", false, 0},
      {"5 ", false, 0},
      {"\t5", false, 0},
      {"1.0", false, 0},
      {"1e3", false, 0},
      {"2147483648", false, 0},
      {"-2147483649", false, 0},
      {"99999999999999999999999", false, 0},
      {"$1FFFFFFFF", false, 0},  // nine significant digits
      {"$G", false, 0},
      {"00x1F", false, 0},
      {"0x1F ", false, 0},
      {"$ 1F", false, 0},
      {"+-1", false, 0},
      {"1_000", false, 0},
  };
  for (const auto& c : cases) {
    int32_t value = 12345;
    EXPECT_EQ(IsIntegerText(c.text, &value), c.ok) << '"' << c.text << '"';
    // A text scanned once for its value as well says the same.
    EXPECT_EQ(ScannedText(c.text).IsInteger(), c.ok) << "scanned: \"" << c.text << '"';
    if (c.ok) {
      EXPECT_EQ(value, c.value) << '"' << c.text << '"';
    }
  }
}

TEST(IsNumberText, AcceptsAndRejectsAsTheSyntaxSays) {
  const char* accepted[] = {"0",    "12",   "+7",     "-7",   "  1.5", ".",   "-.",
                            "+.",   "5.",   ".5",     "e5",   "E5",    "-e5", "1e-2",
                            "1E+2", "1.e3", "0.5e-3", "1e39", "00012", "1e6000"};
  const char* rejected[] = {"",    " ",    "-",    "+",    "1e",   "1e+",  "1,5",  "0x10",
                            "$10", "1 ",   " 1 ",  "1..2", "1.2.3", "1e2.5", "e",   "- 1",
                            "1e5x", "\t1", "1\n",  "inf",  "nan",  "++1",  "1e--2", ".e"};
  for (const char* t : accepted) {
    EXPECT_TRUE(IsNumberText(t)) << '"' << t << '"';
    EXPECT_TRUE(ScannedText(t).IsNumber()) << "scanned: \"" << t << '"';
  }
  for (const char* t : rejected) {
    EXPECT_FALSE(IsNumberText(t)) << '"' << t << '"';
    EXPECT_FALSE(ScannedText(t).IsNumber()) << "scanned: \"" << t << '"';
  }
}

TEST(IsNumberText, FailsWithOverflowBeyondTheExtendedRange) {
  EXPECT_THROW(IsNumberText("1e5000"), FloatOverflowError);
  EXPECT_THROW(IsNumberText("-2e4932"), FloatOverflowError);
  EXPECT_TRUE(IsNumberText("1e4931"));
  EXPECT_TRUE(IsNumberText("0e5000"));  // zero scaled is still zero
  EXPECT_TRUE(IsNumberText("1e5120"));  // the scale limit gives infinity, no failure
  EXPECT_TRUE(IsNumberText("1e-6000"));
  try {
    IsNumberText("1e5000");
  } catch (const FloatingPointError& e) {
    EXPECT_STREQ(e.what(), "Floating point overflow");
  }
}

struct ValueCase {
  const char* text;
  float value;
};

TEST(TextToSingle, ValuesOfNumberTextsAndOtherTexts) {
  const ValueCase cases[] = {
      // the table of the rule for texts that are not number texts
      {"12abc", 12},
      {"-12abc", 12},
      {"1.5x", 15},
      {"2.50 ", 250},
      {"12.3.4", 123},
      {"1e5x", 1},
      {"1,5", 1},
      {"$C", 0},
      {"0x1F", 0},
      {"", 0},
      {"   ", 0},
      {"1e", 1},
      {"-", 0},
      {" 3.25e+", 325},
      // number texts
      {"1.5", 1.5f},
      {"  -2.25", -2.25f},
      {".", 0},
      {"e5", 0},
      {"1e-2", 0.01f},
      {"45.5", 45.5f},
      {"1e6000", kInf},
      {"0e6000", kInf},
      {"-1e6000", -kInf},
      {"1e-6000", 0},
      {"0e5000", 0},
      {"3.4028234e38", 3.4028234e38f},
      {"1e-45", 1e-45f},  // subnormal, no failure
      {"1e-50", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TextToSingle(c.text), c.value) << '"' << c.text << '"';
  }
  EXPECT_TRUE(std::signbit(TextToSingle("-0")));
  EXPECT_TRUE(std::signbit(TextToSingle("-.")));
  EXPECT_FALSE(std::signbit(TextToSingle("-0x")));  // not a number text: no sign
  EXPECT_FALSE(std::signbit(TextToSingle("1e-6000")));
}

TEST(TextToSingle, FailsOnlyWhenTheValueRoundsBeyondTheLargestSingle) {
  EXPECT_THROW(TextToSingle("1e39"), FloatOverflowError);
  EXPECT_THROW(TextToSingle("-1e39"), FloatOverflowError);
  // The half-way point between the largest single and 2^128 rounds up.
  EXPECT_THROW(TextToSingle("340282356779733661637539395458142568448"), FloatOverflowError);
  EXPECT_THROW(TextToSingle("3.4028236e38"), FloatOverflowError);
  EXPECT_EQ(TextToSingle("3.4028235e38"), std::numeric_limits<float>::max());
  EXPECT_EQ(TextToSingle("-3.4028235e38"), -std::numeric_limits<float>::max());
  // A text that is not a number text overflows on its digits alone.
  EXPECT_THROW(TextToSingle("1000000000000000000000000000000000000000x"), FloatOverflowError);
  EXPECT_EQ(TextToSingle("2147483647"), 2147483648.0f);
}

// For mantissas below 2^64 and scales within the exact powers of ten, one
// rounding to extended then one to single is exactly what strtold gives.
TEST(TextToSingle, MatchesCorrectRoundingWhereTheScalingIsExact) {
  std::mt19937_64 rng(20261215);
  for (int i = 0; i < 200000; ++i) {
    const int digits = 1 + static_cast<int>(rng() % 19);
    std::string m;
    for (int k = 0; k < digits; ++k) m.push_back(static_cast<char>('0' + rng() % 10));
    const int point = static_cast<int>(rng() % (digits + 1));
    const int scale = static_cast<int>(rng() % 55) - 27;
    const int exponent = scale + (digits - point);
    const std::string text =
        m.substr(0, point) + "." + m.substr(point) + "e" + std::to_string(exponent);
    const float expected = static_cast<float>(std::strtold(text.c_str(), nullptr));
    if (std::isinf(expected)) continue;
    ASSERT_EQ(TextToSingle(text), expected) << text;
  }
}

struct FixedCase {
  float value;
  const char* text;
};

TEST(FixedText, WritesFourDecimalsAndTheSpecialForms) {
  const FixedCase cases[] = {
      {0.0f, "0.0000"},
      {-0.0f, "-0.0000"},
      {0.03125f, "0.0313"},
      {-0.03125f, "-0.0313"},
      {0.15625f, "0.1563"},
      {9.99995f, "10.0000"},
      {359.999f, "359.9990"},
      {1.5f, "1.5000"},
      {-1e-20f, "-0.0000"},
      {0.00005f, "0.0000"},     // the single lies just below the half
      {0.00005001f, "0.0001"},
      {1e-45f, "0.0000"},
      {10.0f, "10.0000"},
      {15.99999f, "16.0000"},
      {187.68958f, "187.6896"},
      {123456.7890625f, "123456.7891"},
      {16777216.0f, "16777216.0000"},
      {1e10f, "10000000000.0000"},
      {2147483648.0f, "2147483648.0000"},
      {1.5e37f, "1.5E+0037"},
      {-1.5e37f, "-1.5E+0037"},
      {std::numeric_limits<float>::max(), "3.4E+0038"},
      {kInf, "+Inf"},
      {-kInf, "-Inf"},
      {std::numeric_limits<float>::quiet_NaN(), "Nan"},
  };
  for (const auto& c : cases) EXPECT_EQ(FixedText(c.value), c.text) << c.value;
}

TEST(FixedText, SwitchesToTheScientificFormAt2To120) {
  const float below = std::nextafter(0x1p120f, 0.0f);
  const std::string fixed = FixedText(below);
  EXPECT_EQ(fixed.size(), 37u + 5u) << fixed;  // 37 integer digits, point, 4 decimals
  EXPECT_EQ(fixed.substr(0, 5), "13292");
  EXPECT_EQ(fixed.substr(fixed.size() - 5), ".0000");
  EXPECT_EQ(FixedText(0x1p120f), "1.3E+0036");
}

// The exact decimal expansion of a float, from glibc's exact printf.
std::string ExactDecimal(float x, int decimals) {
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, static_cast<double>(x));
  return buffer;
}

// Four decimals, halves away from zero, from the exact expansion.
std::string RoundHalfUp4(float x) {
  std::string s = ExactDecimal(std::fabs(x), 60);
  const size_t point = s.find('.');
  const bool up = s[point + 5] >= '5';
  s.resize(point + 5);
  if (up) {
    int i = static_cast<int>(s.size()) - 1;
    for (; i >= 0; --i) {
      if (s[i] == '.') continue;
      if (s[i] != '9') {
        ++s[i];
        break;
      }
      s[i] = '0';
    }
    if (i < 0) s.insert(0, "1");
  }
  if (std::signbit(x)) s.insert(s.begin(), '-');
  return s;
}

// Below 10 the digits come from one exact-enough product, so the text must
// equal the exact value rounded half-up; above, the division by powers of
// ten may move a value that sits on a half, so near-halves are skipped.
TEST(FixedText, SweepAgreesWithTheExactDecimalValue) {
  uint32_t limit;
  const float top = 0x1p120f;
  std::memcpy(&limit, &top, sizeof limit);
  int compared = 0;
  for (uint32_t bits = 0; bits < limit; bits += 997) {
    float x;
    std::memcpy(&x, &bits, sizeof x);
    const std::string exact = ExactDecimal(x, 60);
    const size_t point = exact.find('.');
    const std::string tail = exact.substr(point + 5, 12);
    if (x >= 10.0f && (tail.rfind("4999", 0) == 0 || tail.rfind("5000", 0) == 0)) continue;
    if (x < 1e13f) {
      ASSERT_EQ(FixedText(x), RoundHalfUp4(x)) << exact;
      ASSERT_EQ(FixedText(-x), RoundHalfUp4(-x)) << exact;
    } else {
      // Only 19 digits are formed; the places below them are zeros.
      const std::string text = FixedText(x);
      ASSERT_EQ(text.size(), point + 5) << exact;
      if (exact.compare(15, 3, "999") != 0) {
        ASSERT_EQ(text.substr(0, 15), exact.substr(0, 15));
      }
      ASSERT_EQ(text.substr(text.size() - 5), ".0000") << exact;
    }
    ++compared;
  }
  EXPECT_GT(compared, 1000000);
}

TEST(FixedText, ScientificFormHasTwoDigitsAndAFourDigitExponent) {
  // D keeps three digits; when its first is the leading 1 of m in [10, 16),
  // the third is cut without a say in the rounding.
  EXPECT_EQ(FixedText(1.051564e37f), "1.0E+0037");
  EXPECT_EQ(FixedText(9.96e36f), "1.0E+0037");
  EXPECT_EQ(FixedText(2.96e37f), "3.0E+0037");
  EXPECT_EQ(FixedText(2.94e37f), "2.9E+0037");
  for (float x = 0x1p120f; !std::isinf(x); x *= 1.0137f) {
    const std::string text = FixedText(x);
    ASSERT_EQ(text.size(), 9u) << text;
    ASSERT_TRUE(text[0] >= '1' && text[0] <= '9' && text[1] == '.' && text[3] == 'E' &&
                text.compare(4, 3, "+00") == 0)
        << text;
    const double written = std::atof(text.c_str());
    ASSERT_LT(std::fabs(written - x) / x, 0.1) << text << " for " << x;
  }
}

}  // namespace
}  // namespace nocturo
