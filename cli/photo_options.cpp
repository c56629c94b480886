#include "photo_options.h"

#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cmath>
#include <vector>

#include "batch.h"
#include "catalog/catalog.h"
#include "compose.h"
#include "photo/field.h"
#include "photo/field_texts.h"
#include "photo/in_field.h"
#include "photo/solve.h"
#include "table_fit.h"

namespace nocturo::cli {

namespace {

struct Read {
  int status = -1;
  std::string problem;
  photo::Field field;
};

std::atomic<bool> cancelled{false};

void Cancel(int) { cancelled = true; }

Read ReadPhoto(const std::string& path, const SolveRequest& solve) {
  Read r;
  photo::FieldReading reading = photo::ReadField(path);
  if (reading.failure == photo::Failure::None) {
    r.field = std::move(reading.field);
    return r;
  }
  r.status = reading.failure == photo::Failure::Unreadable ? kExitNoInput : kExitDataError;
  r.problem = path + ": " + reading.problem;
  if (reading.failure == photo::Failure::Unreadable) return r;
  if (!solve.allowed) {
    if (reading.problem.find("no WCS") != std::string::npos) r.problem += " (--solve solves it)";
    return r;
  }

  photo::SolveOptions options;
  options.hint = photo::HintFromFile(path);
  if (solve.scale > 0) options.hint.scale = solve.scale;
  options.cancel = &cancelled;
  // Progress only for a person watching: a script's stderr stays quiet.
  if (isatty(2)) {
    options.progress = [&path](const std::string& line, int seconds) {
      std::fprintf(stderr, "\rnocturo-url: solving %s, %d s: %.50s\033[K", path.c_str(),
                   seconds, line.c_str());
    };
  }
  const photo::SolveResult solved = photo::Solve(path, options);
  if (isatty(2)) std::fputs("\r\033[K", stderr);
  if (solved.outcome == photo::SolveOutcome::Solved) {
    r.status = -1;
    r.problem.clear();
    r.field = solved.reading.field;
    return r;
  }
  r.status = solved.outcome == photo::SolveOutcome::Cancelled ? 130 : kExitDataError;
  r.problem = path + ": " + solved.problem;
  return r;
}

std::string CsvField(const std::string& s) {
  if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
  std::string q = "\"";
  for (char c : s) q += c == '"' ? std::string("\"\"") : std::string(1, c);
  return q + "\"";
}

std::string OneDecimal(double x) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", x);
  return text;
}

std::string OtherNames(const catalog::Object& o) {
  std::string joined;
  for (auto kind : {catalog::Object::NameKind::Messier, catalog::Object::NameKind::Common}) {
    for (const auto& n : o.Names()) {
      if (n.kind != kind) continue;
      if (!joined.empty()) joined.append(", ");
      joined.append(n.text);
    }
  }
  return joined;
}

std::string Size(const catalog::Object& o) {
  if (o.MajorAxis().empty()) return "";
  if (o.MinorAxis().empty()) return std::string(o.MajorAxis());
  return std::string(o.MajorAxis()) + "x" + std::string(o.MinorAxis());
}

}  // namespace

void CancelSolvingOnSignals() {
  struct sigaction action {};
  action.sa_handler = Cancel;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

ImageApplied ApplyFromImage(const std::string& path, const ImageFill& fill,
                            const SolveRequest& solve, RunOptions& options) {
  ImageApplied applied;
  Read read = ReadPhoto(path, solve);
  if (read.status >= 0) {
    applied.status = read.status;
    applied.problem = read.problem;
    return applied;
  }
  const photo::FieldTexts texts = photo::TextsFor(read.field, !options.separate_images);
  if (fill.position) {
    for (size_t k = 0; k < texts.position.size(); ++k)
      options.Text(kPositionFields[k]) = texts.position[k];
  }
  if (fill.width) options.Text(Field::ImageSize) = texts.width;
  if (fill.height) options.Text(Field::ImageHeight) = texts.height;
  if (fill.scale) options.Text(Field::ImageScale) = texts.scale;
  if (fill.rotation) options.Text(Field::Rotation) = texts.rotation;
  if (!texts.note.empty()) applied.note = path + ": " + texts.note;
  return applied;
}

int RunInImage(const std::string& path, bool csv, const SolveRequest& solve, FILE* out,
               FILE* err) {
  Read read = ReadPhoto(path, solve);
  if (read.status >= 0) {
    std::fprintf(err, "nocturo-url: %s\n", read.problem.c_str());
    return read.status;
  }
  const std::vector<photo::FieldObject> found = photo::ObjectsInField(read.field);
  std::string text;
  if (csv) {
    text = "name,other_names,type,ra,dec,magnitude,size_arcmin,x,y,centre\n";
    for (const photo::FieldObject& f : found) {
      const catalog::Object o(f.index);
      const std::array<std::string, 10> cells = {
          std::string(o.Names().front().text), OtherNames(o), std::string(o.TypeDescription()),
          std::string(o.Ra()), std::string(o.Dec()),
          std::isnan(f.magnitude) ? "" : OneDecimal(f.magnitude), Size(o), OneDecimal(f.pixel.x),
          OneDecimal(f.pixel.y), f.centre_inside ? "in" : "out"};
      for (size_t k = 0; k < cells.size(); ++k) {
        if (k) text += ',';
        text += CsvField(cells[k]);
      }
      text += '\n';
    }
  } else if (found.empty()) {
    std::fprintf(err, "nocturo-url: %s: no catalogue object lies in the field\n", path.c_str());
  } else {
    constexpr int kColumns = 7;
    using Row = std::array<std::string, kColumns>;
    std::vector<Row> rows = {{"Name", "Other names", "Type", "Mag", "Size'", "x", "y"}};
    for (const photo::FieldObject& f : found) {
      const catalog::Object o(f.index);
      rows.push_back({std::string(o.Names().front().text) + (f.centre_inside ? "" : " (edge)"),
                      OtherNames(o), std::string(o.TypeDescription()),
                      std::isnan(f.magnitude) ? "" : OneDecimal(f.magnitude), Size(o),
                      OneDecimal(f.pixel.x), OneDecimal(f.pixel.y)});
    }
    // On a terminal the table fits its width as --find's does: other names and
    // the type are cut first, then the size and magnitude dropped; the name
    // and the pixel position always stay.
    std::vector<FitColumn> columns = {{0, 0, 0, 0}, {0, 4, 3, 16}, {0, 3, 2, 12},
                                      {0, 1, 0, 0}, {0, 2, 0, 0},  {0, 0, 0, 0},
                                      {0, 0, 0, 0}};
    text += FittedTable(rows, std::move(columns), TableWidthFor(out));
  }
  if (std::fwrite(text.data(), 1, text.size(), out) != text.size() || std::fflush(out) != 0)
    return kExitOutputFailed;
  return kExitOk;
}

}  // namespace nocturo::cli
