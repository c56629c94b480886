#include "query.h"

#include <algorithm>
#include <cmath>

// The sites are build settings, with their defaults in one place (CMakeLists.txt).
#if !defined(NOCTURO_SURVEY_SITE) || !defined(NOCTURO_CHART_SITE)
#error "NOCTURO_SURVEY_SITE and NOCTURO_CHART_SITE come from the build"
#endif

namespace nocturo {

const char* const kFilterCaptions[kFilterCount] = {
    "DSS",      "DSS1 Blue", "DSS1 Red", "DSS2 Blue", "DSS2 Red", "DSS2 IR",
    "SDSSdr7g", "SDSSdr7i",  "SDSSdr7r", "SDSSdr7u",  "SDSSdr7z"};

const char* const kSurveySite = NOCTURO_SURVEY_SITE;
const char* const kChartSite = NOCTURO_CHART_SITE;

namespace {
constexpr std::string_view kSurveyPath = "/cgi-bin/runquery.pl?coordinates=J2000.0";
constexpr std::string_view kChartPath = "/dr7/en/tools/chart/chart.asp?";
}  // namespace

std::string SurveyQueryStart() { return std::string(kSurveySite).append(kSurveyPath); }
std::string ChartQueryStart() { return std::string(kChartSite).append(kChartPath); }

std::string BaseAddress;
std::string PositionPart;
std::string PixelsPart;
std::string SizePart;
std::string RotationPart;
std::string RaText;
std::string DecText;

const char* const kPositionMessage =
    "Error in RA and/or DEC data.\r\n\r\nNote:\r\n"
    "Only sec's may be a decimal all others must be an integer.";

namespace {

// A field's text as read at this moment: the owner's own string when it
// offers one, else a copy.
class Reading {
 public:
  Reading(QueryFields& form, Field f) : held_(form.HeldText(f)) {
    if (!held_) copy_ = form.FieldText(f);
  }
  std::string_view text() const { return held_ ? std::string_view(*held_) : copy_; }

 private:
  const std::string* held_;
  std::string copy_;
};

float Single(QueryFields& form, Field f) { return TextToSingle(Reading(form, f).text()); }

}  // namespace

bool ComputeSkyPosition(QueryFields& form) {
  if (!IsIntegerText(Reading(form, Field::Hr).text())) return false;
  if (!IsIntegerText(Reading(form, Field::RaMin).text())) return false;
  if (!IsNumberText(Reading(form, Field::RaSec).text())) return false;
  if (!IsIntegerText(Reading(form, Field::Deg).text())) return false;
  if (!IsIntegerText(Reading(form, Field::DecMin).text())) return false;
  if (!IsNumberText(Reading(form, Field::DecSec).text())) return false;

  const float d = Single(form, Field::Deg);
  // A minus sign on a zero degrees entry still means south of the equator.
  const bool southern = std::signbit(d);
  float v = SumWithQuotient(std::fabs(d), Single(form, Field::DecMin), 60.0f);
  v = SumWithQuotient(v, Single(form, Field::DecSec), 3600.0f);
  if (southern) v = -v;

  form.ProcessPendingEvents();
  DecText.clear();
  AppendFixedText(DecText, v);

  float r = Single(form, Field::Hr);
  r = SumWithQuotient(r, Single(form, Field::RaMin), 60.0f);
  r = SumWithQuotient(r, Single(form, Field::RaSec), 3600.0f);
  r = QuotientTimes(r, 24.0f, 360.0f);
  RaText.clear();
  AppendFixedText(RaText, r);
  return true;
}

std::string CheckSurveyInputs(QueryFields& form) {
  // Fragments are assigned in place, so that their storage serves run after run.
  const Reading target_reading(form, Field::Target);
  const std::string_view target = target_reading.text();
  if (!target.empty()) {
    PositionPart.assign("&Position=").append(target);
  } else if (ComputeSkyPosition(form)) {
    PositionPart.assign("&Position=").append(RaText).append("+").append(DecText);
  } else {
    return kPositionMessage;
  }

  std::string message;
  if (!IsIntegerText(Reading(form, Field::ImageSize).text())) message = "Image Size is not numeric.";
  if (!IsNumberText(Reading(form, Field::ImageScale).text())) message = "Image Scale is not numeric.";
  // Nothing runs between the two looks at the rotation, so one test serves both.
  const bool rotation_is_number = IsNumberText(Reading(form, Field::Rotation).text());
  if (!rotation_is_number) message = "Camera Rotation is not numeric.";
  if (rotation_is_number) {
    const float rotation = Single(form, Field::Rotation);
    if (!(rotation >= 0.0f && rotation <= 360.0f)) message = "Camera Rotation is out of range.";
  }
  bool any_filter = false;
  for (int i = 0; i < kFilterCount; ++i) any_filter = any_filter || form.FilterChecked(i);
  if (!any_filter) message = "No filter(s) selected.";
  return message;
}

namespace {

// width-or-height x scale / 3600, at extended precision, rounded once.
float AngularSize(float pixels, float scale) { return ProductOver(pixels, scale, 3600.0f); }

void AssignSizePart(QueryFields& form, std::string& part) {
  const float width = Single(form, Field::ImageSize);
  const float scale = Single(form, Field::ImageScale);
  const float angular_width = AngularSize(width, scale);
  const float height = Single(form, Field::ImageHeight);
  const float angular_height = AngularSize(height, scale);
  part.assign("&Size=");
  AppendFixedText(part, angular_width);
  part.push_back(',');
  AppendFixedText(part, angular_height);
}

}  // namespace

std::string BuildSizePart(QueryFields& form) {
  std::string part;
  AssignSizePart(form, part);
  return part;
}

namespace {

void AppendSurveyAddress(QueryFields& form, std::string& address) {
  // Room for the fragments and a few filters, so that the address is
  // usually allocated once.
  constexpr size_t kUsualFilters = 4 * sizeof("&SURVEY=SDSSdr7g");
  address.reserve(address.size() + BaseAddress.size() + kUsualFilters + PositionPart.size() +
                  PixelsPart.size() + SizePart.size() + RotationPart.size());
  address += BaseAddress;
  for (int i = 0; i < kFilterCount; ++i) {
    if (!form.FilterChecked(i)) continue;
    address += "&SURVEY=";
    const std::string caption = form.FilterCaption(i);
    const size_t at = address.size();
    address += Trimmed(caption);
    std::replace(address.begin() + static_cast<std::ptrdiff_t>(at), address.end(), ' ', '+');
  }
  address += PositionPart;
  address += PixelsPart;
  address += SizePart;
  address += RotationPart;
}

}  // namespace

std::string BuildSurveyAddress(QueryFields& form) {
  std::string address;
  AppendSurveyAddress(form, address);
  return address;
}

std::string CheckChartInputs(QueryFields& form) {
  if (!ComputeSkyPosition(form)) return kPositionMessage;
  PositionPart.assign("ra=").append(RaText).append("&dec=").append(DecText);
  std::string message;
  if (!IsIntegerText(Reading(form, Field::ImageSize).text())) message = "Image Size is not numeric.";
  if (!IsNumberText(Reading(form, Field::ImageScale).text())) message = "Image Scale is not numeric.";
  return message;
}

namespace {

// Appends the field's text, trimmed.
std::string& AppendTrimmed(std::string& to, QueryFields& form, Field f) {
  return to.append(Trimmed(Reading(form, f).text()));
}

}  // namespace

namespace {

// The two branches, writing the address or the message into `text`.
bool RunSurveyInto(QueryFields& form, std::string& text) {
  BaseAddress.assign(kSurveySite).append(kSurveyPath);
  std::string message = CheckSurveyInputs(form);
  if (!message.empty()) {
    text = std::move(message);
    return false;
  }
  PixelsPart.assign("&pixels=");
  AppendTrimmed(PixelsPart, form, Field::ImageSize).append(",");
  AppendTrimmed(PixelsPart, form, Field::ImageHeight);
  AssignSizePart(form, SizePart);
  RotationPart.assign("&Rotation=-");
  AppendTrimmed(RotationPart, form, Field::Rotation);
  text.clear();
  AppendSurveyAddress(form, text);
  return true;
}

bool RunChartInto(QueryFields& form, std::string& text) {
  BaseAddress.assign(kChartSite).append(kChartPath);
  std::string message = CheckChartInputs(form);
  if (!message.empty()) {
    text = std::move(message);
    return false;
  }
  PixelsPart.assign("&width=");
  AppendTrimmed(PixelsPart, form, Field::ImageSize).append("&height=");
  AppendTrimmed(PixelsPart, form, Field::ImageHeight);
  SizePart.assign("&scale=");
  AppendTrimmed(SizePart, form, Field::ImageScale);
  BaseAddress.append(PositionPart).append(SizePart).append(PixelsPart);
  text.assign(BaseAddress);
  return true;
}

QueryOutcome Outcome(bool (*run)(QueryFields&, std::string&), QueryFields& form) {
  QueryOutcome outcome;
  outcome.ok = run(form, outcome.text);
  return outcome;
}

}  // namespace

QueryOutcome RunSurveyQuery(QueryFields& form) { return Outcome(RunSurveyInto, form); }
QueryOutcome RunChartQuery(QueryFields& form) { return Outcome(RunChartInto, form); }

QueryOutcome RunQuery(QueryFields& form, bool separate_images) {
  return separate_images ? RunSurveyQuery(form) : RunChartQuery(form);
}

bool RunQueryInto(QueryFields& form, bool separate_images, std::string& text) {
  return separate_images ? RunSurveyInto(form, text) : RunChartInto(form, text);
}

}  // namespace nocturo
