/*
 * Turns the camera's texts and a pasted position into text fields of a RunOptions.
 * ApplyPasteOptions takes the position first and the camera second, prints its own messages to
 * stderr and returns an exit status, or -1 to go on. It works through ApplyFraming and
 * FillPositionFromText, which print nothing and write to the options only once their input has
 * been read without a problem.
 */
#include "paste_options.h"

#include <cstdio>

#include "compose.h"
#include "query/framing.h"
#include "query/position_text.h"

namespace nocturo::cli {

// The pointer leads into this object, so storing through it fills the camera. Even an empty text
// stored there makes Any() true.
std::optional<std::string>* FramingTexts::For(std::string_view name) {
  if (name == "sensor") return &sensor;
  if (name == "pixel-size") return &pixel_size;
  if (name == "focal-length") return &focal_length;
  if (name == "reducer") return &reducer;
  if (name == "binning") return &binning;
  return nullptr;
}

// On failure `options` is untouched. `unreadable` tells a missing or unreadable text from a camera
// that was read but could not be framed; ApplyPasteOptions turns the first into a usage error and
// the second into a data error.
FramingResult ApplyFraming(const FramingTexts& camera, RunOptions& options) {
  FramingResult result;
  if (!camera.sensor || !camera.pixel_size || !camera.focal_length) {
    result.unreadable = true;
    result.problem = "the camera needs its sensor, pixel-size and focal-length";
    return result;
  }
  Camera c;
  result.problem = ReadCamera(*camera.sensor, *camera.pixel_size, *camera.focal_length,
                              camera.reducer.value_or(""), camera.binning.value_or(""), c);
  if (!result.problem.empty()) {
    result.unreadable = true;
    return result;
  }
  const Framing f = FrameCamera(c, !options.separate_images);
  if (!f.problem.empty()) {
    result.problem = f.problem;
    return result;
  }
  options.Text(Field::ImageSize) = std::to_string(f.width);
  options.Text(Field::ImageHeight) = std::to_string(f.height);
  options.Text(Field::ImageScale) = f.scale_text;
  result.note = f.note;
  return result;
}

std::string FillPositionFromText(RunOptions& options, std::string_view text) {
  PastedPosition found = ReadPositionText(text);
  if (!found.problem.empty()) return found.problem;
  // Texts and fields are paired by index alone, so kPositionFields must keep the order in which
  // ReadPositionText returns its texts.
  for (size_t k = 0; k < found.texts.size(); ++k) {
    options.Text(kPositionFields[k]) = std::move(found.texts[k]);
  }
  return "";
}

namespace {

int Usage(const std::string& problem) {
  std::fprintf(stderr, "nocturo-url: %s (try --help)\n", problem.c_str());
  return kExitUsage;
}

}  // namespace

// A camera error can come after the position has been stored, so `options` is complete only when
// -1 is returned.
int ApplyPasteOptions(const PasteOptions& given, RunOptions& options) {
  if (given.position) {
    if (!given.position_field_option.empty())
      return Usage("--position cannot be combined with --" + given.position_field_option);
    if (given.object) return Usage("--position cannot be combined with --object");
    const std::string problem = FillPositionFromText(options, *given.position);
    if (!problem.empty()) {
      std::fprintf(stderr, "nocturo-url: %s\n", problem.c_str());
      return kExitDataError;
    }
  }
  if (!given.camera.Any()) return -1;
  if (!given.size_option.empty())
    return Usage("--" + given.size_option + " cannot be combined with the camera's options");
  // A list frames each row for its own output type; here the camera is only read.
  RunOptions framed = options;
  const FramingResult f = ApplyFraming(given.camera, framed);
  if (f.unreadable) return Usage(f.problem);
  // For a list only an unreadable camera is an error: a framing problem or note found here is
  // dropped along with `framed`.
  if (given.batch) {
    options.framing = given.camera;
    return -1;
  }
  if (!f.problem.empty()) {
    std::fprintf(stderr, "nocturo-url: %s\n", f.problem.c_str());
    return kExitDataError;
  }
  if (!f.note.empty()) std::fprintf(stderr, "nocturo-url: %s\n", f.note.c_str());
  options = std::move(framed);
  return -1;
}

}  // namespace nocturo::cli
