#include "compose.h"

#include "catalog/catalog.h"
#include "shell/services.h"

namespace nocturo::cli {
namespace {

const struct {
  std::string_view option;
  Field field;
} kFieldOptions[] = {
    {"target", Field::Target},      {"hr", Field::Hr},
    {"ra-min", Field::RaMin},       {"ra-sec", Field::RaSec},
    {"deg", Field::Deg},            {"dec-min", Field::DecMin},
    {"dec-sec", Field::DecSec},     {"width", Field::ImageSize},
    {"height", Field::ImageHeight}, {"scale", Field::ImageScale},
    {"rotation", Field::Rotation},
};

class OptionFields : public QueryFields {
 public:
  OptionFields(const FieldTexts& texts, const std::array<bool, kFilterCount>& checked)
      : texts_(texts), checked_(checked) {}
  std::string FieldText(Field f) override { return std::string(texts_[static_cast<int>(f)]); }
  std::optional<std::string_view> HeldText(Field f) override {
    return texts_[static_cast<int>(f)];
  }
  const FieldTextViews* HeldTexts() override { return &texts_; }
  bool FilterChecked(int index) override { return checked_[index]; }
  std::string FilterCaption(int index) override { return kFilterCaptions[index]; }
  std::optional<std::string_view> HeldCaption(int index) override {
    return std::string_view(kFilterCaptions[index]);
  }
  const std::array<bool, kFilterCount>* HeldChecks() override { return &checked_; }

 private:
  const FieldTexts& texts_;
  const std::array<bool, kFilterCount>& checked_;
};

}  // namespace

void ComposeInto(const FieldTexts& texts, const std::array<bool, kFilterCount>& checked,
                 bool separate_images, Result& result) {
  OptionFields fields(texts, checked);
  try {
    const bool ok = RunQueryInto(fields, separate_images, result.text);
    result.status = ok ? Status::Ok : Status::InputError;
  } catch (const FloatingPointError& failure) {
    result = {Status::FloatError, ErrorReportText(failure.what())};
  }
}

void ComposeInto(const RunOptions& options, Result& result) {
  FieldTexts texts;
  for (int f = 0; f < kFieldCount; ++f) texts[f] = options.texts[f];
  ComposeInto(texts, options.checked, options.separate_images, result);
}

Result Compose(const RunOptions& options) {
  Result result;
  ComposeInto(options, result);
  return result;
}

std::string OpenAddress(const std::string& address) {
  const OpenResult opened = OpenWithDesktop(address);
  return opened.started() ? std::string() : "nocturo-url: " + OpenFailureReason(opened);
}

const Field* FieldForOption(std::string_view name) {
  for (const auto& option : kFieldOptions) {
    if (name == option.option) return &option.field;
  }
  return nullptr;
}

int FilterIndex(std::string_view caption) {
  static const auto captions = [] {
    std::array<std::string_view, kFilterCount> views;
    for (int k = 0; k < kFilterCount; ++k) views[k] = kFilterCaptions[k];
    return views;
  }();
  for (int k = 0; k < kFilterCount; ++k) {
    if (caption == captions[k]) return k;
  }
  return -1;
}

std::string FillPositionFromCatalogue(RunOptions& options, std::string_view name) {
  catalog::PositionLookUp found = catalog::LookUpPosition(name);
  if (!found.problem.empty()) return found.problem;
  for (size_t k = 0; k < found.texts.size(); ++k) {
    options.Text(kPositionFields[k]) = std::move(found.texts[k]);
  }
  return "";
}

}  // namespace nocturo::cli
