#include "normalise.h"

namespace nocturo::catalog {
namespace {

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool IsBlank(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// U+2018 and U+2019 in UTF-8: typographic apostrophes typed or pasted.
size_t QuoteLength(std::string_view s, size_t i) {
  if (static_cast<unsigned char>(s[i]) == '\'' || s[i] == '`') return 1;
  if (i + 2 < s.size() && static_cast<unsigned char>(s[i]) == 0xE2 &&
      static_cast<unsigned char>(s[i + 1]) == 0x80 &&
      (static_cast<unsigned char>(s[i + 2]) == 0x98 ||
       static_cast<unsigned char>(s[i + 2]) == 0x99)) {
    return 3;
  }
  return 0;
}

const struct {
  std::string_view long_form, short_form;
} kPrefixes[] = {
    {"MESSIER", "M"}, {"CALDWELL", "C"}, {"MELOTTE", "MEL"}, {"COLLINDER", "CL"}};

}  // namespace

std::string NormaliseName(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  bool in_number = false;   // inside a run of digits of the text as given
  bool stripping = false;   // still at the run's leading zeros
  for (size_t i = 0; i < name.size();) {
    const auto c = static_cast<unsigned char>(name[i]);
    if (const size_t quote = QuoteLength(name, i)) {
      in_number = false;
      i += quote;
      continue;
    }
    if (IsBlank(c) || c < 32) {
      in_number = false;
      ++i;
      continue;
    }
    if (IsDigit(c)) {
      if (!in_number) {
        in_number = true;
        stripping = out.empty() || out.back() != '.';
      }
      const bool digit_follows = i + 1 < name.size() && IsDigit(name[i + 1]);
      if (stripping && c == '0' && digit_follows) {
        ++i;
        continue;
      }
      stripping = false;
      out += static_cast<char>(c);
    } else {
      in_number = false;
      out += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    }
    ++i;
  }
  for (const auto& prefix : kPrefixes) {
    const size_t n = prefix.long_form.size();
    if (out.size() > n && out.compare(0, n, prefix.long_form) == 0 && IsDigit(out[n])) {
      out.replace(0, n, prefix.short_form);
      break;
    }
  }
  return out;
}

}  // namespace nocturo::catalog
