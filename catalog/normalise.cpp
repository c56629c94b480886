/*
 * Builds the key under which names are compared, in one pass over the bytes. A 256-entry table
 * gives each byte's class, and the switch copies, upper-cases or skips the byte, or handles it as
 * part of a number. The two string overloads end in the one that fills a char buffer, so the rules
 * stand there alone. After the pass, a long catalogue prefix before a digit is cut to its short
 * form.
 */
#include "normalise.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace nocturo::catalog {
namespace {

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// U+2018 and U+2019 in UTF-8: typographic apostrophes typed or pasted.
size_t QuoteLength(std::string_view s, size_t i) {
  if (static_cast<unsigned char>(s[i]) == '\'' || s[i] == '`') return 1;
  // The length test makes a sequence cut off by the end of the text count as no quote.
  if (i + 2 < s.size() && static_cast<unsigned char>(s[i]) == 0xE2 &&
      static_cast<unsigned char>(s[i + 1]) == 0x80 &&
      (static_cast<unsigned char>(s[i + 2]) == 0x98 ||
       static_cast<unsigned char>(s[i + 2]) == 0x99)) {
    return 3;
  }
  return 0;
}

enum CharClass : uint8_t { kKept, kLower, kDropped, kQuoteStart, kDigit };

constexpr std::array<CharClass, 256> MakeClasses() {
  std::array<CharClass, 256> classes{};
  for (int c = 0; c < 256; ++c) {
    if (c <= ' ' || c == '\'' || c == '`') {
      classes[c] = kDropped;
    } else if (c >= 'a' && c <= 'z') {
      classes[c] = kLower;
    } else if (c >= '0' && c <= '9') {
      classes[c] = kDigit;
    } else if (c == 0xE2) {
      // This byte also starts other characters, so QuoteLength must look at the next two.
      classes[c] = kQuoteStart;
    } else {
      classes[c] = kKept;
    }
  }
  return classes;
}
constexpr std::array<CharClass, 256> kClasses = MakeClasses();

const struct {
  std::string_view long_form, short_form;
} kPrefixes[] = {
    {"MESSIER", "M"}, {"CALDWELL", "C"}, {"MELOTTE", "MEL"}, {"COLLINDER", "CL"}};

}  // namespace

std::string NormaliseName(std::string_view name) {
  std::string out;
  NormaliseName(name, out);
  return out;
}

void NormaliseName(std::string_view name, std::string& out) {
  // Never longer than the name: written in place, then cut to length.
  out.resize(name.size());
  out.resize(NormaliseName(name, out.data()));
}

size_t NormaliseName(std::string_view name, char* o) {
  size_t n = 0;
  bool in_number = false;   // inside a run of digits of the text as given
  bool stripping = false;   // still at the run's leading zeros
  const size_t size = name.size();
  for (size_t i = 0; i < size;) {
    const auto c = static_cast<unsigned char>(name[i]);
    switch (kClasses[c]) {
      case kKept:
        in_number = false;
        o[n++] = static_cast<char>(c);
        ++i;
        continue;
      case kLower:
        in_number = false;
        o[n++] = static_cast<char>(c - 'a' + 'A');
        ++i;
        continue;
      case kDropped:  // blanks, other white space, control characters, apostrophes
        in_number = false;
        ++i;
        continue;
      case kQuoteStart:
        if (const size_t quote = QuoteLength(name, i)) {
          in_number = false;
          i += quote;
          continue;
        }
        in_number = false;
        o[n++] = static_cast<char>(c);
        ++i;
        continue;
      case kDigit: {
        if (!in_number) {
          in_number = true;
          // The output is tested, not the input: in "1.05" the 0 follows a point and stays, in "M
          // 05" it follows M and goes.
          stripping = n == 0 || o[n - 1] != '.';
        }
        const bool digit_follows = i + 1 < size && IsDigit(name[i + 1]);
        ++i;
        // The last digit of a run stays even if it is 0, so "000" gives "0".
        if (stripping && c == '0' && digit_follows) continue;
        stripping = false;
        o[n++] = static_cast<char>(c);
        continue;
      }
    }
  }
  if (n == 0 || (o[0] != 'M' && o[0] != 'C')) return n;  // no long prefix starts otherwise
  const std::string_view out(o, n);
  for (const auto& prefix : kPrefixes) {
    const size_t l = prefix.long_form.size();
    // n > l is tested first, so that out[l] exists; a bare "MESSIER" stays whole.
    if (n > l && out.substr(0, l) == prefix.long_form && IsDigit(out[l])) {
      // The short form is shorter: the rest moves up.
      std::memcpy(o, prefix.short_form.data(), prefix.short_form.size());
      // For "MESSIER31", n is 9 and l is 7: "31" moves from 7 to 1 and the length is 9 - 7 + 1 =
      // 3. A long rest overlaps its new place, hence memmove.
      std::memmove(o + prefix.short_form.size(), o + l, n - l);
      return n - l + prefix.short_form.size();
    }
  }
  return n;
}

}  // namespace nocturo::catalog
