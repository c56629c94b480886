// A sky position pasted as one text (from a catalogue page, an encyclopaedia,
// a paper) read into the six texts of the position fields. Plain C++; does
// not throw.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace nocturo {

// The same shape as the catalogue's look-up, so that both fill the fields
// through one path: `problem` empty and six texts (hours, minutes, seconds;
// degrees, minutes, seconds), or a one-line problem and no texts.
struct PastedPosition {
  std::string problem;
  std::array<std::string, 6> texts;
  // Numbers and position marks only, at least two numbers: the text was
  // meant as a position, so a refusal is worth saying rather than pasting
  // the text as it is.
  bool meant_as_position = false;
};

// Reads UTF-8 text in the forms people paste:
//   10 45 03.6 +13 42 00        10:45:03.6 -00:42:00      10h45m03.6s +13d42m00s
//   10ʰ45ᵐ03.6ˢ +13°42′00″      161.265 13.7              161.265, +13.7
//   10.751h +13.7d              J104503.6+134200
// with footnote markers ([1]), labels (RA, Dec, α, δ, J2000), line breaks and
// non-breaking blanks around the numbers. Sexagesimal input keeps its own
// digits, so the address is the one those digits typed give; decimal input
// is rounded to 0.01 s of time and 0.1" of arc.
PastedPosition ReadPositionText(std::string_view text);

}  // namespace nocturo
