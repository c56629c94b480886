#include "position_text.h"

#include <cstdint>
#include <cstdio>
#include <vector>
#include "query/numbers.h"
#include "query/words.h"

namespace nocturo {
namespace {

using nocturo::AsciiLower;

// Marks stand in for the typeset symbols once the text is cleaned.
constexpr char kDegreeMark = '\x01';

enum class Mark { None, Hours, Degrees, Minutes, Seconds };

const char* MarkName(Mark m) {
  switch (m) {
    case Mark::Hours: return "hours";
    case Mark::Degrees: return "degrees";
    case Mark::Minutes: return "minutes";
    case Mark::Seconds: return "seconds";
    case Mark::None: break;
  }
  return "nothing";
}

struct Number {
  std::string text;  // as typed, with an ASCII sign
  bool sign = false;
  bool negative = false;
  bool point = false;
  Mark mark = Mark::None;
};

// Avoids "'" + std::string(...), which GCC 12 warns about wrongly.
std::string Quoted(std::string_view w) {
  std::string q(1, '\'');
  q.append(w);
  q.push_back('\'');
  return q;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// What a code point beyond ASCII becomes; nullptr when it has no place in a
// position.
const char* Replacement(uint32_t cp) {
  if (cp == 0xA0 || (cp >= 0x2000 && cp <= 0x200B) || cp == 0x202F || cp == 0x205F ||
      cp == 0x3000 || cp == 0xFEFF)
    return " ";
  if (cp == 0x2212 || cp == 0x2010 || cp == 0x2011 || cp == 0x2012 || cp == 0x2013) return "-";
  if (cp == 0xB0 || cp == 0xBA || cp == 0x2DA) return "\x01";
  if (cp == 0x2032 || cp == 0x2019 || cp == 0xB4) return "'";
  if (cp == 0x2033 || cp == 0x201D) return "\"";
  if (cp == 0x2B0) return "h";   // modifier letter small h
  if (cp == 0x1D50) return "m";  // modifier letter small m
  if (cp == 0x2E2) return "s";   // modifier letter small s
  if (cp == 0x1D48) return "d";  // modifier letter small d
  if (cp == 0x3B1) return " ra ";   // alpha
  if (cp == 0x3B4) return " dec ";  // delta
  return nullptr;
}

// The pasted text as plain ASCII: every kind of blank a blank, the minus
// sign a hyphen, the typeset marks their letters; footnote markers gone.
bool Clean(std::string_view in, std::string& out, std::string& problem) {
  out.clear();
  out.reserve(in.size());
  for (size_t i = 0; i < in.size();) {
    const unsigned char c = static_cast<unsigned char>(in[i]);
    if (c < 0x80) {
      if (c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') {
        out.push_back(' ');
      } else if (c < 0x20 || c == 0x7F) {
        problem = "a control character (code " + std::to_string(c) + ") is no part of a position";
        return false;
      } else {
        out.push_back(static_cast<char>(c));
      }
      ++i;
      continue;
    }
    int length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
    if (c >= 0xF8 || length == 0 || i + length > in.size()) {
      problem = "the text is not UTF-8";
      return false;
    }
    uint32_t cp = c & (0x7F >> length);
    for (int k = 1; k < length; ++k) {
      const unsigned char next = static_cast<unsigned char>(in[i + k]);
      if ((next & 0xC0) != 0x80) {
        problem = "the text is not UTF-8";
        return false;
      }
      cp = (cp << 6) | (next & 0x3F);
    }
    const char* r = Replacement(cp);
    if (!r) {
      problem = Quoted(in.substr(i, length)) + " is no part of a position";
      return false;
    }
    out += r;
    i += length;
  }
  // Footnote markers such as [1] or [note 2].
  std::string kept;
  kept.reserve(out.size());
  for (size_t i = 0; i < out.size(); ++i) {
    if (out[i] == ']') {
      problem = "a ']' without its '['";
      return false;
    }
    if (out[i] != '[') {
      kept.push_back(out[i]);
      continue;
    }
    const size_t close = out.find_first_of("[]", i + 1);
    if (close == std::string::npos || out[close] != ']') {
      problem = "a '[' without its ']'";
      return false;
    }
    kept.push_back(' ');
    i = close;
  }
  out.swap(kept);
  return true;
}

bool IsLabel(const std::string& w) {
  static const char* const kLabels[] = {
      "ra",    "r.a",         "dec",   "decl",  "de",  "right", "ascension", "declination",
      "alpha", "delta",       "j2000", "j2000.0", "icrs", "fk5", "equinox", "epoch"};
  for (const char* label : kLabels) {
    if (w == label) return true;
  }
  return false;
}

struct Tokens {
  std::vector<Number> numbers;
  std::string problem;
};

// J104503.6+134200: HHMMSS[.s] and a signed DDMMSS[.s]. `at` is on the J.
bool ReadCompact(const std::string& s, size_t& at, Tokens& t) {
  const size_t start = at;
  size_t i = at + 1;
  auto part = [&](std::string& digits, std::string& fraction) {
    while (i < s.size() && IsDigit(s[i])) digits.push_back(s[i++]);
    if (i < s.size() && s[i] == '.') {
      fraction.push_back(s[i++]);
      while (i < s.size() && IsDigit(s[i])) fraction.push_back(s[i++]);
    }
  };
  std::string ra, ra_fraction, dec, dec_fraction;
  part(ra, ra_fraction);
  if (i >= s.size() || (s[i] != '+' && s[i] != '-')) return false;
  const char sign = s[i++];
  part(dec, dec_fraction);
  at = i;
  if (ra.size() != 6 || dec.size() != 6 || ra_fraction == "." || dec_fraction == "." ||
      (at < s.size() && (IsLetter(s[at]) || IsDigit(s[at]) || s[at] == '.'))) {
    size_t end = at;
    while (end < s.size() && s[end] != ' ') ++end;
    t.problem = Quoted(std::string_view(s).substr(start, end - start)) +
                " is not a compact position, which reads JHHMMSS.s+DDMMSS (J104503.6+134200)";
    return true;
  }
  auto add = [&](std::string text, bool signed_number) {
    Number n;
    n.text = std::move(text);
    n.sign = signed_number;
    n.negative = signed_number && n.text[0] == '-';
    n.point = n.text.find('.') != std::string::npos;
    t.numbers.push_back(std::move(n));
  };
  add(ra.substr(0, 2), false);
  add(ra.substr(2, 2), false);
  add(ra.substr(4) + ra_fraction, false);
  add(std::string(1, sign) + dec.substr(0, 2), true);
  add(dec.substr(2, 2), false);
  add(dec.substr(4) + dec_fraction, false);
  return true;
}

bool CompactAhead(const std::string& s, size_t i) {
  if (i + 1 >= s.size() || (s[i] != 'J' && s[i] != 'j') || !IsDigit(s[i + 1])) return false;
  ++i;
  while (i < s.size() && (IsDigit(s[i]) || s[i] == '.')) ++i;
  return i < s.size() && (s[i] == '+' || s[i] == '-');
}

std::string Shown(char c) {
  if (c == kDegreeMark) return "\u00B0";
  return std::string(1, c);
}

Tokens Tokenise(const std::string& s) {
  Tokens t;
  size_t i = 0;
  auto digits = [&](std::string& into) {
    while (i < s.size() && IsDigit(s[i])) into.push_back(s[i++]);
  };
  while (i < s.size() && t.problem.empty()) {
    const char c = s[i];
    if (c == ' ' || c == ',' || c == ';' || c == ':' || c == '=' || c == '(' || c == ')') {
      ++i;
      continue;
    }
    const bool sign = c == '+' || c == '-';
    const size_t body = sign ? i + 1 : i;
    const bool number = body < s.size() &&
                        (IsDigit(s[body]) ||
                         (s[body] == '.' && body + 1 < s.size() && IsDigit(s[body + 1])));
    if (number) {
      Number n;
      if (sign) {
        n.sign = true;
        n.negative = c == '-';
        n.text.push_back(c);
        ++i;
      }
      digits(n.text);
      if (i < s.size() && s[i] == '.') {
        n.point = true;
        n.text.push_back(s[i++]);
        digits(n.text);
      }
      size_t j = i;
      while (j < s.size() && s[j] == ' ') ++j;
      if (j < s.size()) {
        const char m = s[j];
        if (m == kDegreeMark) {
          n.mark = Mark::Degrees;
          i = j + 1;
        } else if (m == '\'') {
          const bool twice = j + 1 < s.size() && s[j + 1] == '\'';
          n.mark = twice ? Mark::Seconds : Mark::Minutes;
          i = j + (twice ? 2 : 1);
        } else if (m == '"') {
          n.mark = Mark::Seconds;
          i = j + 1;
        } else if (IsLetter(m) && (j + 1 == s.size() || !IsLetter(s[j + 1]))) {
          switch (AsciiLower(m)) {
            case 'h': n.mark = Mark::Hours; break;
            case 'd': n.mark = Mark::Degrees; break;
            case 'm': n.mark = Mark::Minutes; break;
            case 's': n.mark = Mark::Seconds; break;
            default: break;
          }
          if (n.mark != Mark::None) i = j + 1;
        }
      }
      // Typeset pages put the decimals after the mark: 03ˢ.6, 13°.7.
      if (n.mark != Mark::None && !n.point && i + 1 < s.size() && s[i] == '.' &&
          IsDigit(s[i + 1])) {
        n.point = true;
        n.text.push_back(s[i++]);
        digits(n.text);
      }
      t.numbers.push_back(std::move(n));
      continue;
    }
    if (CompactAhead(s, i)) {
      if (!ReadCompact(s, i, t)) break;
      continue;
    }
    if (IsLetter(c)) {
      const size_t from = i;
      while (i < s.size() && (IsLetter(s[i]) || IsDigit(s[i]) || s[i] == '.')) ++i;
      std::string word = s.substr(from, i - from);
      std::string lower;
      for (char w : word) lower.push_back(AsciiLower(w));
      while (!lower.empty() && lower.back() == '.') lower.pop_back();
      if (IsLabel(lower)) continue;
      // A catalogue's prefix before its compact designation: SDSS J104503.6+134200.
      size_t next = i;
      while (next < s.size() && s[next] == ' ') ++next;
      if (next > i && CompactAhead(s, next)) continue;
      t.problem = Quoted(word) + " is no part of a position";
      break;
    }
    if (sign) {
      t.problem = "a '" + std::string(1, c) + "' without a number after it";
    } else if (c == kDegreeMark || c == '\'' || c == '"') {
      t.problem = "a '" + Shown(c) + "' without a number before it";
    } else {
      t.problem = Quoted(std::string_view(&c, 1)) + " is no part of a position";
    }
  }
  return t;
}

// A decimal text's exact value: mantissa over 10^decimals.
struct Exact {
  unsigned __int128 mantissa = 0;
  int decimals = 0;
};

constexpr int kMostDecimals = 30;

unsigned __int128 Pow10(int k) {
  unsigned __int128 p = 1;
  while (k-- > 0) p *= 10;
  return p;
}

// False when the value has more decimals than can be carried exactly, or an
// integer part beyond `most_whole` (which no range admits anyway).
bool ReadExact(const std::string& text, unsigned most_whole, Exact& e, bool& too_large) {
  too_large = false;
  size_t i = text[0] == '+' || text[0] == '-' ? 1 : 0;
  unsigned __int128 whole = 0;
  for (; i < text.size() && text[i] != '.'; ++i) {
    whole = whole * 10 + static_cast<unsigned>(text[i] - '0');
    if (whole > most_whole) {
      too_large = true;
      return false;
    }
  }
  std::string fraction = i < text.size() ? text.substr(i + 1) : std::string();
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  if (fraction.size() > kMostDecimals) return false;
  e.decimals = static_cast<int>(fraction.size());
  e.mantissa = whole;
  for (char c : fraction) e.mantissa = e.mantissa * 10 + static_cast<unsigned>(c - '0');
  return true;
}

// value * per_unit rounded to a whole number, halves away from zero.
uint64_t RoundedUnits(const Exact& e, unsigned per_unit) {
  const unsigned __int128 scaled = e.mantissa * per_unit;
  const unsigned __int128 divisor = Pow10(e.decimals);
  unsigned __int128 q = scaled / divisor;
  if ((scaled % divisor) * 2 >= divisor) ++q;
  return static_cast<uint64_t>(q);
}

template <typename... Values>
std::string Printed(const char* format, Values... values) {
  char buf[48];
  std::snprintf(buf, sizeof buf, format, static_cast<unsigned long long>(values)...);
  return buf;
}

PastedPosition Refused(std::string problem, bool meant) {
  PastedPosition r;
  r.problem = std::move(problem);
  r.meant_as_position = meant;
  return r;
}

PastedPosition FromDecimal(const Number& ra, const Number& dec) {
  if (ra.mark != Mark::None && ra.mark != Mark::Hours && ra.mark != Mark::Degrees)
    return Refused("the RA '" + ra.text + "' is marked as " + MarkName(ra.mark), true);
  if (dec.mark != Mark::None && dec.mark != Mark::Degrees)
    return Refused("the Dec '" + dec.text + "' is marked as " + MarkName(dec.mark), true);
  if (ra.negative) return Refused("a negative RA: " + ra.text, true);
  const bool hours = ra.mark == Mark::Hours;
  const unsigned ra_limit = hours ? 24 : 360;
  const std::string ra_unit = hours ? " hours" : " degrees";

  Exact r, d;
  bool too_large = false;
  if (!ReadExact(ra.text, ra_limit, r, too_large)) {
    if (too_large)
      return Refused("an RA of " + std::to_string(ra_limit) + ra_unit + " or more: " + ra.text,
                     true);
    return Refused("more than 30 decimals in '" + ra.text + "'", true);
  }
  if (r.mantissa >= ra_limit * Pow10(r.decimals))
    return Refused("an RA of " + std::to_string(ra_limit) + ra_unit + " or more: " + ra.text,
                   true);
  if (!ReadExact(dec.text, 90, d, too_large)) {
    if (too_large) return Refused("a Dec beyond 90 degrees: " + dec.text, true);
    return Refused("more than 30 decimals in '" + dec.text + "'", true);
  }
  if (d.mantissa > 90 * Pow10(d.decimals))
    return Refused("a Dec beyond 90 degrees: " + dec.text, true);

  PastedPosition p;
  // Hundredths of a second of time; a value that rounds up to 24 h is 0 h.
  uint64_t cs = RoundedUnits(r, hours ? 360000 : 24000);
  if (cs >= 24ull * 360000) cs -= 24ull * 360000;
  p.texts[0] = Printed("%02llu", cs / 360000);
  p.texts[1] = Printed("%02llu", cs / 6000 % 60);
  p.texts[2] = Printed("%02llu.%02llu", cs / 100 % 60, cs % 100);
  // Tenths of a second of arc; "-00" keeps a Dec just south of the equator south.
  const uint64_t ts = RoundedUnits(d, 36000);
  p.texts[3] = Printed(dec.negative && ts > 0 ? "-%02llu" : "+%02llu", ts / 36000);
  p.texts[4] = Printed("%02llu", ts / 600 % 60);
  p.texts[5] = Printed("%02llu.%llu", ts / 10 % 60, ts % 10);
  return p;
}

// Value of a whole number text, saturating at a million.
uint32_t Whole(const std::string& text) {
  uint32_t v = 0;
  for (char c : text) {
    if (c == '.') break;
    if (!IsDigit(c)) continue;
    v = v * 10 + static_cast<uint32_t>(c - '0');
    if (v > 1'000'000) v = 1'000'000;
  }
  return v;
}

bool AnyDigitBut0(const std::string& text) {
  for (char c : text) {
    if (c >= '1' && c <= '9') return true;
  }
  return false;
}

PastedPosition FromSexagesimal(const std::vector<Number>& n) {
  static const char* const kNames[6] = {"RA hours",    "RA minutes",  "RA seconds",
                                        "Dec degrees", "Dec minutes", "Dec seconds"};
  static const Mark kMarks[6] = {Mark::Hours,   Mark::Minutes, Mark::Seconds,
                                 Mark::Degrees, Mark::Minutes, Mark::Seconds};
  for (int k = 0; k < 6; ++k) {
    const Number& x = n[k];
    const std::string name = kNames[k];
    if (x.mark != Mark::None && x.mark != kMarks[k])
      return Refused("the " + name + " '" + x.text + "' are marked as " + MarkName(x.mark), true);
    if (k == 0 && x.negative) return Refused("negative RA hours: " + x.text, true);
    if (k != 0 && k != 3 && x.sign) return Refused("a sign before the " + name + ": " + x.text, true);
    if (k != 2 && k != 5 && x.point)
      return Refused("the " + name + " must be a whole number, not " + x.text, true);
    const uint32_t v = Whole(x.text);
    if (k == 0 && v >= 24) return Refused("RA hours of 24 or more: " + x.text, true);
    if (k != 0 && k != 3 && v >= 60) return Refused(name + " of 60 or more: " + x.text, true);
    // Run reads the seconds in single precision: 59.99999999 would be 60 there.
    if ((k == 2 || k == 5) && TextToSingle(x.text) >= 60)
      return Refused(name + " that round to 60: " + x.text, true);
    if (k == 3 && v > 90) return Refused("a Dec beyond 90 degrees: " + x.text, true);
  }
  if (Whole(n[3].text) == 90 && (AnyDigitBut0(n[4].text) || AnyDigitBut0(n[5].text)))
    return Refused("a Dec beyond 90 degrees: " + n[3].text + " " + n[4].text + " " + n[5].text,
                   true);
  PastedPosition p;
  for (int k = 0; k < 6; ++k) p.texts[k] = n[k].text;
  if (p.texts[0][0] == '+') p.texts[0].erase(0, 1);
  return p;
}

}  // namespace

PastedPosition ReadPositionText(std::string_view text) {
  std::string cleaned, problem;
  if (!Clean(text, cleaned, problem)) return Refused(problem, false);
  Tokens t = Tokenise(cleaned);
  if (!t.problem.empty()) return Refused(t.problem, false);
  switch (t.numbers.size()) {
    case 0:
      return Refused("no numbers: not a position", false);
    case 1:
      return Refused("one number is not a position, which needs an RA and a Dec", false);
    case 2:
      return FromDecimal(t.numbers[0], t.numbers[1]);
    case 6:
      return FromSexagesimal(t.numbers);
    default:
      return Refused(std::to_string(t.numbers.size()) +
                         " numbers: a position is two (RA and Dec in degrees, or RA in hours "
                         "marked h) or six (hours, minutes, seconds; degrees, minutes, seconds)",
                     true);
  }
}

}  // namespace nocturo
