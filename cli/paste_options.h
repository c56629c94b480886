// nocturo-url's camera and pasted-position options, shared by single runs
// and lists: --sensor, --pixel-size, --focal-length, --reducer, --binning
// set width, height and scale; --position fills the six position fields.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace nocturo::cli {

struct RunOptions;

// The camera as given; reducer and binning default to 1.
struct FramingTexts {
  std::optional<std::string> sensor, pixel_size, focal_length, reducer, binning;

  bool Any() const { return sensor || pixel_size || focal_length || reducer || binning; }
  // The text an option or list column stands for ("pixel-size", ...), or nullptr.
  std::optional<std::string>* For(std::string_view name);
};

struct FramingResult {
  std::string problem;  // empty when width, height and scale were set
  bool unreadable = false;  // a text that is no number, or a missing one: a usage error
  std::string note;     // the binning was raised for the colour chart
};

// Sets the width, height and scale texts of `options` from the camera, for
// the output type `options` asks for.
FramingResult ApplyFraming(const FramingTexts& camera, RunOptions& options);

// Fills the six position fields from a pasted text; "" or what is wrong.
std::string FillPositionFromText(RunOptions& options, std::string_view text);

// The command line's camera and --position, applied once every option is
// read. Returns -1 to go on, else the exit status, the message written.
struct PasteOptions {
  FramingTexts camera;
  std::optional<std::string> position;
  // The first option of each group given, for the messages; empty: none.
  std::string position_field_option, size_option;
  bool object = false, batch = false;
};
int ApplyPasteOptions(const PasteOptions& given, RunOptions& options);

}  // namespace nocturo::cli
