// One nocturo-url run, apart from reading the command line: the options as
// the window's fields, and what composing them gives.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "paste_options.h"
#include "query/query.h"

namespace nocturo::cli {

constexpr int kExitOk = 0;
constexpr int kExitDataError = 1;
constexpr int kExitFloatingPoint = 2;
constexpr int kExitUsage = 64;
constexpr int kExitNoOpener = 69;  // --open: printed, but nothing could open it

constexpr int kFieldCount = 11;

struct RunOptions {
  std::array<std::string, kFieldCount> texts;  // indexed by Field; empty when not given
  std::array<bool, kFilterCount> checked{};
  bool separate_images = true;
  // Lists only: the command line's camera, framed again for each row.
  FramingTexts framing;

  std::string& Text(Field f) { return texts[static_cast<int>(f)]; }
};

enum class Status { Ok, InputError, FloatError };

struct Result {
  Status status = Status::Ok;
  std::string text;  // the address, the Data Error message or the error report text
};

// Runs the window's Run code on the options.
Result Compose(const RunOptions& options);
// The same into `result`, whose text's storage serves run after run.
void ComposeInto(const RunOptions& options, Result& result);

// The field texts of one composition, indexed by Field, where the caller
// keeps them unchanged until it returns (a list's cells, read in place).
using FieldTexts = std::array<std::string_view, kFieldCount>;
void ComposeInto(const FieldTexts& texts, const std::array<bool, kFilterCount>& checked,
                 bool separate_images, Result& result);

// Hands a composed address to the desktop's opener. Empty when the opener
// started, else the one line for stderr that says why it could not.
std::string OpenAddress(const std::string& address);

// The field an option name stands for ("hr", "width", ...), or nullptr.
const Field* FieldForOption(std::string_view name);

// The list index of a filter caption, or -1; captions are matched exactly.
int FilterIndex(std::string_view caption);

// Fills the six position fields of `options` from the catalogue entry for
// `name`, with the catalogue's own texts split at the colons ("-00" stays).
// Returns "" on success, else the one-line problem text (unknown name with
// suggestions, a name several objects share, an object that is not real).
std::string FillPositionFromCatalogue(RunOptions& options, std::string_view name);

}  // namespace nocturo::cli
