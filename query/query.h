// The sky position and the two query builders. Field texts are read through
// QueryFields at the moment each step needs them, never parsed in advance.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "numbers.h"

namespace nocturo {

enum class Field {
  Target,       // ed_Target
  Hr,           // ed_Hr
  RaMin,        // ed_RaMin
  RaSec,        // ed_RaSec
  Deg,          // ed_Deg
  DecMin,       // ed_DecMin
  DecSec,       // Ed_DecSec
  ImageSize,    // ed_ImageSize (width in pixels)
  ImageHeight,  // Ed_imageHeight
  ImageScale,   // ed_ImageScale
  Rotation,     // ed_Rotation
};

// The six fields of the sky position, in the window's order.
inline constexpr Field kPositionFields[] = {Field::Hr,  Field::RaMin,  Field::RaSec,
                                            Field::Deg, Field::DecMin, Field::DecSec};

constexpr int kFilterCount = 11;

// The eleven filter captions in list order (CheckBox1 .. CheckBox11).
extern const char* const kFilterCaptions[kFilterCount];

// Every field's text, indexed by Field.
using FieldTextViews = std::array<std::string_view, static_cast<int>(Field::Rotation) + 1>;

// What a query reads from its owner: the window, the command line or a test.
class QueryFields {
 public:
  virtual ~QueryFields() = default;
  virtual std::string FieldText(Field f) = 0;
  // The same text when the owner holds it where it stays as it is for the
  // whole run, so that it can be read without a copy; else nothing.
  virtual std::optional<std::string_view> HeldText(Field) { return std::nullopt; }
  // All of them at once when the owner holds every one so; else nullptr.
  virtual const FieldTextViews* HeldTexts() { return nullptr; }
  // index 0..10 in list order
  virtual bool FilterChecked(int index) = 0;
  virtual std::string FilterCaption(int index) = 0;
  // The same caption when the owner holds it unchanged for the whole run.
  virtual std::optional<std::string_view> HeldCaption(int) { return std::nullopt; }
  // Every filter's tick at once, when the owner holds them unchanged for the
  // whole run and its captions are kFilterCaptions; else nullptr. With
  // HeldTexts as well, a run composes straight into its result and leaves
  // the module-level texts, which are the window's, as they were.
  virtual const std::array<bool, kFilterCount>* HeldChecks() { return nullptr; }
  // Called once between the declination and the right ascension.
  virtual void ProcessPendingEvents() {}
};

// Sites of the two services (scheme and host), fixed at build time.
extern const char* const kSurveySite;
extern const char* const kChartSite;
std::string SurveyQueryStart();
std::string ChartQueryStart();

// Module-level texts, shared by both output types; each run overwrites the
// ones it uses before reading them.
extern std::string BaseAddress;
extern std::string PositionPart;
extern std::string PixelsPart;
extern std::string SizePart;
extern std::string RotationPart;
extern std::string RaText;
extern std::string DecText;

extern const char* const kPositionMessage;

bool ComputeSkyPosition(QueryFields& form);
std::string CheckSurveyInputs(QueryFields& form);
std::string BuildSizePart(QueryFields& form);
std::string BuildSurveyAddress(QueryFields& form);
std::string CheckChartInputs(QueryFields& form);

// What one Run produced: the complete address, or the Data Error message.
struct QueryOutcome {
  bool ok = false;
  std::string text;  // the address when ok, else the message

  static QueryOutcome Address(std::string a) { return {true, std::move(a)}; }
  static QueryOutcome DataError(std::string m) { return {false, std::move(m)}; }
  bool operator==(const QueryOutcome&) const = default;
};

// The two branches of the Run command. The caller opens the address or shows
// the message; FloatingPointError escapes to the caller, which reports it.
QueryOutcome RunSurveyQuery(QueryFields& form);
QueryOutcome RunChartQuery(QueryFields& form);
QueryOutcome RunQuery(QueryFields& form, bool separate_images);
// The same, the address (true) or the message (false) written into `text`,
// whose storage serves run after run.
bool RunQueryInto(QueryFields& form, bool separate_images, std::string& text);

}  // namespace nocturo
