#include "query.h"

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

std::string SurveyQueryStart() {
  return std::string(kSurveySite) + "/cgi-bin/runquery.pl?coordinates=J2000.0";
}
std::string ChartQueryStart() {
  return std::string(kChartSite) + "/dr7/en/tools/chart/chart.asp?";
}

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

float Single(QueryFields& form, Field f) { return TextToSingle(form.FieldText(f)); }

}  // namespace

bool ComputeSkyPosition(QueryFields& form) {
  if (!IsIntegerText(form.FieldText(Field::Hr))) return false;
  if (!IsIntegerText(form.FieldText(Field::RaMin))) return false;
  if (!IsNumberText(form.FieldText(Field::RaSec))) return false;
  if (!IsIntegerText(form.FieldText(Field::Deg))) return false;
  if (!IsIntegerText(form.FieldText(Field::DecMin))) return false;
  if (!IsNumberText(form.FieldText(Field::DecSec))) return false;

  using L = long double;
  const float d = Single(form, Field::Deg);
  // A minus sign on a zero degrees entry still means south of the equator.
  const bool southern = std::signbit(d);
  float v = RoundToSingle(std::fabs(L{d}) + L{Single(form, Field::DecMin)} / 60.0L);
  v = RoundToSingle(L{Single(form, Field::DecSec)} / 3600.0L + L{v});
  if (southern) v = -v;

  form.ProcessPendingEvents();
  DecText = FixedText(v);

  float r = Single(form, Field::Hr);
  r = RoundToSingle(L{Single(form, Field::RaMin)} / 60.0L + L{r});
  r = RoundToSingle(L{Single(form, Field::RaSec)} / 3600.0L + L{r});
  const L hours_fraction = L{r} / 24.0L;
  r = RoundToSingle(hours_fraction * 360.0L);
  RaText = FixedText(r);
  return true;
}

std::string CheckSurveyInputs(QueryFields& form) {
  const std::string target = form.FieldText(Field::Target);
  if (!target.empty()) {
    PositionPart = "&Position=" + target;
  } else if (ComputeSkyPosition(form)) {
    PositionPart = "&Position=" + RaText + "+" + DecText;
  } else {
    return kPositionMessage;
  }

  std::string message;
  if (!IsIntegerText(form.FieldText(Field::ImageSize))) message = "Image Size is not numeric.";
  if (!IsNumberText(form.FieldText(Field::ImageScale))) message = "Image Scale is not numeric.";
  if (!IsNumberText(form.FieldText(Field::Rotation))) message = "Camera Rotation is not numeric.";
  if (IsNumberText(form.FieldText(Field::Rotation))) {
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
float AngularSize(float pixels, float scale) {
  const long double product = static_cast<long double>(pixels) * scale;
  if (std::isnan(product)) throw FloatInvalidError();  // zero times infinity
  return RoundToSingle(product / 3600.0L);
}

}  // namespace

std::string BuildSizePart(QueryFields& form) {
  const float width = Single(form, Field::ImageSize);
  const float scale = Single(form, Field::ImageScale);
  const float angular_width = AngularSize(width, scale);
  const float height = Single(form, Field::ImageHeight);
  const float angular_height = AngularSize(height, scale);
  return "&Size=" + FixedText(angular_width) + "," + FixedText(angular_height);
}

std::string BuildSurveyAddress(QueryFields& form) {
  std::string address = BaseAddress;
  for (int i = 0; i < kFilterCount; ++i) {
    if (!form.FilterChecked(i)) continue;
    address += "&SURVEY=";
    const std::string caption = form.FilterCaption(i);
    for (char c : Trimmed(caption)) address.push_back(c == ' ' ? '+' : c);
  }
  address += PositionPart;
  address += PixelsPart;
  address += SizePart;
  address += RotationPart;
  return address;
}

std::string CheckChartInputs(QueryFields& form) {
  if (!ComputeSkyPosition(form)) return kPositionMessage;
  PositionPart = "ra=" + RaText + "&dec=" + DecText;
  std::string message;
  if (!IsIntegerText(form.FieldText(Field::ImageSize))) message = "Image Size is not numeric.";
  if (!IsNumberText(form.FieldText(Field::ImageScale))) message = "Image Scale is not numeric.";
  return message;
}

namespace {

std::string TrimmedField(QueryFields& form, Field f) {
  return std::string(Trimmed(form.FieldText(f)));
}

}  // namespace

QueryOutcome RunSurveyQuery(QueryFields& form) {
  BaseAddress = SurveyQueryStart();
  std::string message = CheckSurveyInputs(form);
  if (!message.empty()) return QueryOutcome::DataError(std::move(message));
  PixelsPart = "&pixels=" + TrimmedField(form, Field::ImageSize) + "," +
               TrimmedField(form, Field::ImageHeight);
  SizePart = BuildSizePart(form);
  RotationPart = "&Rotation=-" + TrimmedField(form, Field::Rotation);
  return QueryOutcome::Address(BuildSurveyAddress(form));
}

QueryOutcome RunChartQuery(QueryFields& form) {
  BaseAddress = ChartQueryStart();
  std::string message = CheckChartInputs(form);
  if (!message.empty()) return QueryOutcome::DataError(std::move(message));
  PixelsPart = "&width=" + TrimmedField(form, Field::ImageSize) + "&height=" +
               TrimmedField(form, Field::ImageHeight);
  SizePart = "&scale=" + TrimmedField(form, Field::ImageScale);
  BaseAddress = BaseAddress + PositionPart + SizePart + PixelsPart;
  return QueryOutcome::Address(BaseAddress);
}

QueryOutcome RunQuery(QueryFields& form, bool separate_images) {
  return separate_images ? RunSurveyQuery(form) : RunChartQuery(form);
}

}  // namespace nocturo
