// The number rules against their first, literal implementation: every float
// through FixedText, and texts of every shape through the tests and
// TextToSingle, bit for bit and failure for failure.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "query/numbers.h"
#include "reference_numbers.h"

namespace nocturo {
namespace {

// Every float takes some four minutes of CPU, so a test run checks every
// 11th (every 97th in instrumented builds) unless NOCTURO_FLOAT_STRIDE says
// otherwise; NOCTURO_FLOAT_STRIDE=1 checks them all.
uint32_t FloatStride() {
  if (const char* given = std::getenv("NOCTURO_FLOAT_STRIDE")) {
    const long stride = std::strtol(given, nullptr, 10);
    if (stride >= 1) return static_cast<uint32_t>(stride);
  }
#if defined(__SANITIZE_ADDRESS__)
  return 97;
#else
  return 11;
#endif
}

float FromBits(uint32_t bits) {
  float x;
  std::memcpy(&x, &bits, sizeof x);
  return x;
}

uint32_t Bits(float x) {
  uint32_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  return bits;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr int kFewer = 10;  // instrumented builds draw a tenth of the random cases
#else
constexpr int kFewer = 1;
#endif

// The positive floats in sixteen slices, so that a parallel test run shares
// them out; a negative float's text is its magnitude's after a minus sign,
// which every 64th float checks.
class FixedTextEveryFloat : public testing::TestWithParam<uint32_t> {};

TEST_P(FixedTextEveryFloat, AgreesWithTheReference) {
  constexpr uint32_t kEnd = 0x7F800000u;  // positive infinity
  constexpr uint32_t kSlice = kEnd / 16;
  const uint32_t begin = GetParam() * kSlice;
  const uint32_t end = GetParam() == 15 ? kEnd + 1 : begin + kSlice;  // the last takes +Inf
  const uint32_t stride = FloatStride();
  for (uint32_t bits = begin + GetParam() % stride; bits < end; bits += stride) {
    const float x = FromBits(bits);
    const std::string expected = reference::FixedText(x);
    const std::string text = FixedText(x);
    ASSERT_EQ(text, expected) << "bits " << std::hex << bits;
    if (bits % 64 == 0) {
      ASSERT_EQ(FixedText(-x), reference::FixedText(-x)) << "bits " << std::hex << bits;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Slices, FixedTextEveryFloat, testing::Range(0u, 16u));

// The floats whose four-decimal rounding is exactly halfway (odd multiples
// of 1/32), and their neighbours on either side, all of them.
TEST(FixedTextAgainstReference, EveryHalfwayFloatAndItsNeighbours) {
  for (uint32_t j = 1; j < (1u << 24); j += 2 * kFewer) {
    const float x = static_cast<float>(j) / 32.0f;
    for (float y : {std::nextafter(x, 0.0f), x, std::nextafter(x, 1e30f)}) {
      ASSERT_EQ(FixedText(y), reference::FixedText(y)) << "bits " << std::hex << Bits(y);
    }
  }
}

TEST(FixedTextAgainstReference, NaNsAndTheAppendedForm) {
  for (uint32_t bits : {0x7FC00000u, 0x7F800001u, 0xFFC00000u}) {
    EXPECT_EQ(FixedText(FromBits(bits)), reference::FixedText(FromBits(bits)));
  }
  std::string to = "ra=";
  AppendFixedText(to, 187.68958f);
  AppendFixedText(to, -0.0f);
  EXPECT_EQ(to, "ra=187.6896-0.0000");
}

// What the code under test and the reference make of one text.
struct Outcome {
  bool is_number = false;
  bool number_overflow = false;
  bool is_integer = false;
  int32_t integer = 0;
  uint32_t single = 0;
  bool single_overflow = false;
  bool operator==(const Outcome&) const = default;
};

template <bool kReference>
Outcome Evaluate(const std::string& text) {
  Outcome o;
  try {
    o.is_number = kReference ? reference::IsNumberText(text) : IsNumberText(text);
  } catch (const FloatOverflowError&) {
    o.number_overflow = true;
  }
  o.is_integer = kReference ? reference::IsIntegerText(text, &o.integer)
                            : IsIntegerText(text, &o.integer);
  try {
    o.single = Bits(kReference ? reference::TextToSingle(text) : TextToSingle(text));
  } catch (const FloatOverflowError&) {
    o.single_overflow = true;
  }
  return o;
}

void ExpectSame(const std::string& text) {
  const Outcome expected = Evaluate<true>(text);
  const Outcome got = Evaluate<false>(text);
  ASSERT_EQ(got.is_number, expected.is_number) << '"' << text << '"';
  ASSERT_EQ(got.number_overflow, expected.number_overflow) << '"' << text << '"';
  ASSERT_EQ(got.is_integer, expected.is_integer) << '"' << text << '"';
  ASSERT_EQ(got.integer, expected.integer) << '"' << text << '"';
  ASSERT_EQ(got.single_overflow, expected.single_overflow) << '"' << text << '"';
  ASSERT_EQ(got.single, expected.single) << '"' << text << "\" bits";
}

// Every text of the forms typed into the seconds and scale fields: up to
// three integer digits and up to four decimals.
TEST(TextToSingleAgainstReference, EveryShortDecimal) {
  char text[16];
  for (int whole = 0; whole < 1000; whole += kFewer) {
    for (int places = 0; places <= 4; ++places) {
      int count = 1;
      for (int k = 0; k < places; ++k) count *= 10;
      for (int fraction = 0; fraction < count; ++fraction) {
        if (places == 0) {
          std::snprintf(text, sizeof text, "%d", whole);
        } else {
          std::snprintf(text, sizeof text, "%d.%0*d", whole, places, fraction);
        }
        ExpectSame(text);
      }
    }
  }
}

std::string RandomDigits(std::mt19937_64& rng, int count) {
  std::string d;
  for (int k = 0; k < count; ++k) d.push_back(static_cast<char>('0' + rng() % 10));
  return d;
}

// Number texts of every length and scale: up to 30 digits (beyond 2^64),
// exponents near zero, near the single range's ends and near the scale
// limits, signs, blanks and leading zeros.
TEST(TextToSingleAgainstReference, RandomNumberTexts) {
  std::mt19937_64 rng(20261215);
  const int exponents[] = {0, 1, 5, 22, 23, 30, 38, 39, 45, 46, 60, 300, 4931, 4932, 5119, 5120};
  for (int i = 0; i < 1500000 / kFewer; ++i) {
    std::string t(rng() % 4 == 0 ? rng() % 3 : 0, ' ');
    switch (rng() % 4) {
      case 0: t += '-'; break;
      case 1: t += '+'; break;
      default: break;
    }
    const int digits = static_cast<int>(rng() % 31);
    std::string m = RandomDigits(rng, digits);
    if (rng() % 8 == 0) m = std::string(rng() % 25, '0') + m;
    const int point = static_cast<int>(rng() % (m.size() + 2)) - 1;  // -1: none
    if (point >= 0) {
      t += m.substr(0, static_cast<size_t>(point)) + "." + m.substr(static_cast<size_t>(point));
    } else {
      t += m;
    }
    if (rng() % 2 == 0) {
      t += rng() % 2 ? 'e' : 'E';
      int e = exponents[rng() % std::size(exponents)] + static_cast<int>(rng() % 7) - 3;
      if (rng() % 2) e = -e;
      t += std::to_string(e);
    }
    ExpectSame(t);
  }
}

// Decimal texts within a few units of the 16th digit of a point halfway
// between two singles: where rounding twice could go another way than once.
TEST(TextToSingleAgainstReference, TextsNearHalfwayPoints) {
  std::mt19937_64 rng(3600);
  char text[64];
  for (int i = 0; i < 1000000 / kFewer; ++i) {
    const float f = FromBits(static_cast<uint32_t>(rng() % 0x7F000000u) + 0x00800000u);
    const double halfway = (static_cast<double>(f) + std::nextafter(f, std::numeric_limits<float>::infinity())) / 2;
    const int digits = 12 + static_cast<int>(rng() % 6);
    std::snprintf(text, sizeof text, "%.*e", digits, halfway);
    std::string t = text;
    if (rng() % 2) {  // one unit up or down in the last digit
      const size_t e = t.find('e');
      char& last = t[e - 1];
      if (last > '0' && last < '9') last = static_cast<char>(last + (rng() % 2 ? 1 : -1));
    }
    ExpectSame(t);
  }
}

// Any text at all, from the characters the rules look at and a few others:
// the tests must fail and TextToSingle must stop where the reference does.
TEST(TextToSingleAgainstReference, RandomTexts) {
  std::mt19937_64 rng(1215);
  constexpr char kAlphabet[] = "0123456789012345678901234567890123456789..eE+- $xXaFf,\t";
  for (int i = 0; i < 1500000 / kFewer; ++i) {
    const size_t length = rng() % 24;
    std::string t;
    for (size_t k = 0; k < length; ++k) t.push_back(kAlphabet[rng() % (sizeof kAlphabet - 1)]);
    ExpectSame(t);
  }
}

// The sky position's and the angular size's arithmetic against the same
// operations written on the FPU: random singles of the fields' ranges, and
// sums aimed at the halfway points between singles, where a second rounding
// could go the other way.
float FpuSumWithQuotient(float a, float b, float c) {
  using L = long double;
  return reference::RoundToSingle(L{a} + L{b} / L{c});
}
float FpuQuotientTimes(float b, float c, float k) {
  using L = long double;
  const L quotient = L{b} / L{c};
  return reference::RoundToSingle(quotient * L{k});
}
float FpuProductOver(float a, float b, float c) {
  return reference::RoundToSingle(static_cast<long double>(a) * b / c);
}

TEST(ExtendedArithmeticAgainstTheFpu, RandomAndNearHalfwayOperands) {
  std::mt19937_64 rng(60);
  std::uniform_real_distribution<float> field(-400.0f, 400.0f);
  const float divisors[] = {60.0f, 3600.0f, 24.0f};
  int near_halfway = 0;
  for (int i = 0; i < 3000000 / kFewer; ++i) {
    float a = field(rng), b = field(rng);
    const float c = divisors[rng() % 3];
    if (i % 4 == 1) {  // integers, as typed in most fields
      a = std::round(a);
      b = std::round(b);
    } else if (i % 4 == 2) {  // b / c lands a + b / c on a halfway point, give or take
      const float f = std::round(a) + 0.5f;
      const double halfway = (static_cast<double>(f) + std::nextafter(f, 1e30f)) / 2;
      b = static_cast<float>((halfway - a) * c);
      b = FromBits(Bits(b) + static_cast<uint32_t>(rng() % 5) - 2);
      ++near_halfway;
    }
    ASSERT_EQ(Bits(SumWithQuotient(a, b, c)), Bits(FpuSumWithQuotient(a, b, c)))
        << a << " + " << b << " / " << c;
    ASSERT_EQ(Bits(QuotientTimes(b, c, 360.0f)), Bits(FpuQuotientTimes(b, c, 360.0f))) << b;
    const float pixels = static_cast<float>(rng() % 5000), scale = std::fabs(field(rng)) / 40;
    ASSERT_EQ(Bits(ProductOver(pixels, scale, 3600.0f)), Bits(FpuProductOver(pixels, scale, 3600.0f)))
        << pixels << " * " << scale;
  }
  EXPECT_GT(near_halfway, 0);
}

TEST(ExtendedArithmeticAgainstTheFpu, ZerosInfinitiesAndOverflow) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  constexpr float kMax = std::numeric_limits<float>::max();
  EXPECT_EQ(Bits(SumWithQuotient(0.0f, 0.0f, 60.0f)), Bits(0.0f));
  EXPECT_EQ(Bits(SumWithQuotient(0.5f, -30.0f, 60.0f)), Bits(FpuSumWithQuotient(0.5f, -30.0f, 60.0f)));
  EXPECT_EQ(SumWithQuotient(1.0f, kInf, 3600.0f), kInf);
  EXPECT_THROW(SumWithQuotient(kMax, kMax, 1.0f), FloatOverflowError);
  EXPECT_THROW(SumWithQuotient(kInf, -kInf, 60.0f), FloatInvalidError);
  EXPECT_THROW(QuotientTimes(kMax, 24.0f, 360.0f), FloatOverflowError);
  EXPECT_THROW(ProductOver(0.0f, kInf, 3600.0f), FloatInvalidError);
  EXPECT_THROW(ProductOver(kMax, kMax, 3600.0f), FloatOverflowError);
  EXPECT_EQ(Bits(ProductOver(-0.0f, 1.5f, 3600.0f)), Bits(-0.0f));
}

}  // namespace
}  // namespace nocturo
