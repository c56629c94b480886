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
  explicit OptionFields(const RunOptions& o) : options_(o) {}
  std::string FieldText(Field f) override { return options_.texts[static_cast<int>(f)]; }
  bool FilterChecked(int index) override { return options_.checked[index]; }
  std::string FilterCaption(int index) override { return kFilterCaptions[index]; }

 private:
  const RunOptions& options_;
};

}  // namespace

Result Compose(const RunOptions& options) {
  OptionFields fields(options);
  try {
    QueryOutcome outcome = RunQuery(fields, options.separate_images);
    return {outcome.ok ? Status::Ok : Status::InputError, std::move(outcome.text)};
  } catch (const FloatingPointError& failure) {
    return {Status::FloatError, ErrorReportText(failure.what())};
  }
}

const Field* FieldForOption(std::string_view name) {
  for (const auto& option : kFieldOptions) {
    if (name == option.option) return &option.field;
  }
  return nullptr;
}

int FilterIndex(std::string_view caption) {
  for (int k = 0; k < kFilterCount; ++k) {
    if (caption == kFilterCaptions[k]) return k;
  }
  return -1;
}

std::string FillPositionFromCatalogue(RunOptions& options, std::string_view name) {
  const catalog::Resolution found = catalog::Resolve(name);
  std::string problem = catalog::ProblemText(found, name);
  if (!problem.empty()) return problem;
  const catalog::Object& object = found.objects.front();
  const auto split = [](std::string_view text, std::string& a, std::string& b, std::string& c) {
    const size_t first = text.find(':');
    const size_t second = text.find(':', first + 1);
    a = text.substr(0, first);
    b = text.substr(first + 1, second - first - 1);
    c = text.substr(second + 1);
  };
  split(object.Ra(), options.Text(Field::Hr), options.Text(Field::RaMin),
        options.Text(Field::RaSec));
  split(object.Dec(), options.Text(Field::Deg), options.Text(Field::DecMin),
        options.Text(Field::DecSec));
  return "";
}

}  // namespace nocturo::cli
