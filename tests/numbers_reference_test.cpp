// The number rules against their first, literal implementation: every float
// through FixedText, and texts of every shape through the tests and
// TextToSingle, bit for bit and failure for failure.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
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
  for (uint32_t j = 1; j < (1u << 24); j += 2) {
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
  for (int whole = 0; whole < 1000; ++whole) {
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
  for (int i = 0; i < 1500000; ++i) {
    std::string t(rng() % 4 == 0 ? rng() % 3 : 0, ' ');
    switch (rng() % 4) {
      case 0: t += '-'; break;
      case 1: t += '+'; break;
      default: break;
    }
    const int digits = static_cast<int>(rng() % 31);
    std::string m = RandomDigits(rng, digits);
    if (rng() % 8 == 0) m.insert(0, std::string(rng() % 25, '0'));
    const int point = static_cast<int>(rng() % (m.size() + 2)) - 1;  // -1: none
    if (point >= 0) m.insert(static_cast<size_t>(point), ".");
    t += m;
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
  for (int i = 0; i < 1000000; ++i) {
    const float f = FromBits(static_cast<uint32_t>(rng() % 0x7F000000u) + 0x00800000u);
    const double halfway = (static_cast<double>(f) + std::nextafter(f, 1e39f)) / 2;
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
  for (int i = 0; i < 1500000; ++i) {
    const size_t length = rng() % 24;
    std::string t;
    for (size_t k = 0; k < length; ++k) t.push_back(kAlphabet[rng() % (sizeof kAlphabet - 1)]);
    ExpectSame(t);
  }
}

}  // namespace
}  // namespace nocturo
