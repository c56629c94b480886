#include "plan.h"

#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <ctime>
#include <vector>

#include "catalog/catalog.h"
#include "catalog/constellations.h"
#include "planner/plan_request.h"
#include "compose.h"
#include "list_export.h"
#include "planner/mosaic_time.h"
#include "planner/workers.h"
#include "settings/ini_file.h"
#include "settings/place.h"
#include "query/framing.h"
#include "table_fit.h"
#include "query/words.h"

namespace nocturo::cli {
namespace {


using planner::Twilight;

constexpr std::string_view kValueOptions[] = {
    "site", "tz", "date", "twilight", "min-alt", "min-hours", "type",
    "brighter", "larger", "constellation", "moon-distance", "sort", "horizon",
    "moon-avoid", "export", "output", "object-list"};

// The options that narrow or order the list, which --night and --object
// have no use for.
constexpr std::string_view kListOptions[] = {"min-hours", "type", "brighter", "larger",
                                             "constellation", "moon-distance", "sort", "limit",
                                             "moon-avoid", "showpieces"};

const char* TwilightWord(Twilight t) {
  switch (t) {
    case Twilight::kAstronomical: return "astronomical";
    case Twilight::kNautical: return "nautical";
    case Twilight::kCivil: return "civil";
  }
  return "";
}

// The frame's texts for the reader: --width, --height and --scale as given;
// a camera's options, or else a whole [camera] section, turned into them
// by Camera Framing's own arithmetic. Returns a camera's problem.
std::string FrameTexts(const PlanArgs& args, const SavedPlan& saved, planner::PlanTexts& given,
                       planner::PlanTexts& file) {
  const auto text = [&](const char* name) -> std::optional<std::string> {
    const auto it = args.frame.find(name);
    return it == args.frame.end() ? std::nullopt : std::optional<std::string>(it->second);
  };
  const auto set = [](planner::PlanTexts& to, const nocturo::Framing& f) {
    to.Set(planner::Input::kFrameWidth, std::to_string(f.width));
    to.Set(planner::Input::kFrameHeight, std::to_string(f.height));
    to.Set(planner::Input::kFrameScale, f.scale_text);
  };
  if (text("sensor") || text("pixel-size") || text("focal-length") || text("reducer") ||
      text("binning")) {
    if (!text("sensor") || !text("pixel-size") || !text("focal-length")) {
      std::string first;
      for (const char* name : {"sensor", "pixel-size", "focal-length", "reducer", "binning"})
        if (text(name) && first.empty()) first = std::string("--") + name;
      return first + " needs --sensor, --pixel-size and --focal-length together for the frame";
    }
    nocturo::Camera camera;
    std::string problem = nocturo::ReadCamera(*text("sensor"), *text("pixel-size"),
                                              *text("focal-length"), text("reducer").value_or(""),
                                              text("binning").value_or(""), camera);
    const nocturo::Framing f = problem.empty() ? nocturo::FrameCamera(camera, false) : nocturo::Framing{};
    if (problem.empty()) problem = f.problem;
    if (!problem.empty()) return "the camera: " + problem;
    set(given, f);
  }
  for (const auto& [name, input] : {std::pair{"width", planner::Input::kFrameWidth},
                                    std::pair{"height", planner::Input::kFrameHeight},
                                    std::pair{"scale", planner::Input::kFrameScale}})
    if (const auto t = text(name)) given.Set(input, *t);
  // A camera the window's Camera Framing kept; anything less is no frame.
  nocturo::Camera camera;
  if (!saved.sensor_width.empty() && !saved.sensor_height.empty() && !saved.pixel_size.empty() &&
      !saved.focal_length.empty() &&
      nocturo::ReadCamera(saved.sensor_width + "x" + saved.sensor_height, saved.pixel_size,
                          saved.focal_length, saved.reducer, saved.binning, camera)
          .empty()) {
    const nocturo::Framing f = nocturo::FrameCamera(camera, false);
    if (f.problem.empty()) set(file, f);
  }
  return "";
}

std::variant<PlanChoice, std::string> Check(const PlanArgs& args, const SavedPlan& saved,
                                            planner::UtcSeconds now) {
  const auto given = [&args](std::string_view name) { return args.values.count(name) > 0; };
  if (args.night && args.plan) return std::string("--night and --plan cannot be combined");
  for (std::string_view name : kListOptions) {
    if (!given(name)) continue;
    if (args.night) return "--" + std::string(name) + " goes with --plan, not --night";
    if (given("object")) return "--" + std::string(name) + " cannot be combined with --object";
  }
  if (args.night) {
    for (std::string_view name : {"min-alt", "object"}) {
      if (given(name)) return "--" + std::string(name) + " goes with --plan, not --night";
    }
  }
  planner::PlanTexts options, file;
  for (const auto& [name, value] : args.values)
    if (const auto input = planner::InputForOption(name)) options.Set(*input, value);
  file.file = saved.file;
  const std::pair<planner::Input, const std::string*> keys[] = {
      {planner::Input::kLatitude, &saved.latitude}, {planner::Input::kLongitude, &saved.longitude},
      {planner::Input::kHeight, &saved.height},     {planner::Input::kZone, &saved.zone},
      {planner::Input::kTwilight, &saved.twilight}, {planner::Input::kMinAltitude, &saved.min_altitude},
      {planner::Input::kHorizon, &saved.horizon}};
  for (const auto& [input, text] : keys) file.Set(input, *text);

  if (std::string problem = FrameTexts(args, saved, options, file); !problem.empty())
    return problem;
  planner::PlanReading reading = planner::ReadPlanRequest(options, file, now);
  if (!reading.Ok()) return reading.problems.front().message;
  planner::PlanRequest& r = reading.request;
  if (!r.site) {
    return "no site to plan for: give --site=LAT,LON[,HEIGHT] (decimal degrees, north and "
           "east positive; height in metres), or save one in the window's Plan Night dialog "
           "(" + saved.file + ")";
  }
  if (!r.zone.HasDate(r.date)) {
    char date[16];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", r.date.year, r.date.month, r.date.day);
    return std::string(given("date") ? "--date: " : "") + date + " does not exist in the zone " +
           r.zone.Name() + ": its clocks skipped that day; plan the day before or after";
  }
  PlanChoice c;
  c.site = *r.site;
  c.town = std::move(r.town);
  c.zone = std::move(r.zone);
  c.date = r.date;
  c.twilight = r.twilight;
  c.min_altitude_deg = r.min_altitude_deg;
  c.horizon = std::move(r.horizon);
  c.horizon_file = std::move(r.horizon_file);
  c.filters = std::move(r.filters);
  c.sort = r.sort;
  c.limit = r.limit;
  c.ranking = r.ranking;
  c.object_list = r.object_list;
  if (const auto it = args.values.find("object"); it != args.values.end()) c.object = it->second;
  return c;
}

// Tables: columns padded to their widest cell; numbers to the right. The
// cells lie in one flat list, and the text is written in one pass, so that
// the whole catalogue's table costs little beside planning it.
class Table {
 public:
  Table(std::vector<std::string_view> header, std::vector<bool> right)
      : right_(std::move(right)) {
    for (std::string_view h : header) cells_.emplace_back(h);
  }
  void Reserve(size_t rows) { cells_.reserve((rows + 1) * right_.size()); }
  void Add(std::string cell) { cells_.push_back(std::move(cell)); }
  std::string Text() const {
    const size_t columns = right_.size();
    std::vector<size_t> width(columns, 0);
    for (size_t i = 0; i < cells_.size(); ++i)
      width[i % columns] = std::max(width[i % columns], cells_[i].size());
    size_t line_length = 0;
    for (size_t w : width) line_length += w + 2;
    std::string out;
    out.reserve(cells_.size() / columns * line_length);
    for (size_t i = 0; i < cells_.size(); ++i) {
      const size_t c = i % columns;
      const size_t pad = width[c] - cells_[i].size();
      if (right_[c]) out.append(pad, ' ');
      out += cells_[i];
      if (c + 1 < columns) {
        out.append((right_[c] ? 0 : pad) + 2, ' ');
      } else {
        out.erase(out.find_last_not_of(' ') + 1);
        out += '\n';
      }
    }
    return out;
  }

 private:
  std::vector<bool> right_;
  std::vector<std::string> cells_;
};

using planner::Fixed;

std::string DateText(const planner::CivilDate& d) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", d.year, d.month, d.day);
  return text;
}

std::string SiteText(const planner::Site& s) {
  return Fixed(std::fabs(s.latitude_deg), 3) + (s.latitude_deg < 0 ? " S, " : " N, ") +
         Fixed(std::fabs(s.longitude_deg), 3) + (s.longitude_deg < 0 ? " W, " : " E, ") +
         Fixed(s.height_m, 0) + " m";
}

// The one line over the plan's table, kept about as wide as the table.
std::string FactsLine(const PlanChoice& c, const planner::NightFacts& f) {
  const planner::Site& s = c.site;
  std::string line = "Night of " + DateText(c.date) + ", " + (c.town.empty() ? "" : c.town + ", ") +
                     Fixed(std::fabs(s.latitude_deg), 2) +
                     (s.latitude_deg < 0 ? " S " : " N ") + Fixed(std::fabs(s.longitude_deg), 2) +
                     (s.longitude_deg < 0 ? " W, " : " E, ") + c.zone.Name() + ": dark ";
  if (f.darkness == planner::NightFacts::Darkness::kAllDay) {
    line += "all day";
  } else {
    line += c.zone.HoursMinutes(f.dusk) + "-" + c.zone.HoursMinutes(f.dawn);
  }
  line += std::string(" (") + TwilightWord(c.twilight) + "); Moon " +
          Fixed(f.moon_illumination_percent, 0) + "%";
  if (f.moon_rise) line += ", rises " + c.zone.HoursMinutes(*f.moon_rise);
  if (f.moon_set) line += ", sets " + c.zone.HoursMinutes(*f.moon_set);
  line += "; min. " + Fixed(c.min_altitude_deg, 1) + " deg";
  if (!c.horizon_file.empty()) line += ", horizon " + c.horizon_file;
  return line + "\n";
}

std::string NightText(const PlanChoice& c, const planner::NightFacts& f, bool csv) {
  const planner::Zone& z = c.zone;
  const bool all_day = f.darkness == planner::NightFacts::Darkness::kAllDay;
  if (csv) {
    std::string out = "fact,value\n";
    out += "dusk," + (all_day ? "" : z.Iso(f.dusk)) + "\n";
    out += "dawn," + (all_day ? "" : z.Iso(f.dawn)) + "\n";
    out += "moon-rise," + (f.moon_rise ? z.Iso(*f.moon_rise) : "") + "\n";
    out += "moon-set," + (f.moon_set ? z.Iso(*f.moon_set) : "") + "\n";
    out += "moon-illumination," + Fixed(f.moon_illumination_percent, 1) + "\n";
    return out;
  }
  const std::string where =
      c.town.empty() ? SiteText(c.site) : c.town + " (" + SiteText(c.site) + ")";
  std::string out = "Night of " + DateText(c.date) + " at " + where + ", " + z.Name() + "\n";
  const std::string kind = TwilightWord(c.twilight);
  std::vector<std::string> facts;
  if (all_day) {
    facts = {"Darkness (" + kind + ")", "all day, noon to noon"};
  } else {
    facts = {"Dusk (" + kind + ")", z.HoursMinutes(f.dusk), "Dawn (" + kind + ")",
             z.HoursMinutes(f.dawn)};
  }
  if (f.moon_rise) facts.insert(facts.end(), {"Moon rise", z.HoursMinutes(*f.moon_rise)});
  if (f.moon_set) facts.insert(facts.end(), {"Moon set", z.HoursMinutes(*f.moon_set)});
  facts.insert(facts.end(), {"Moon illumination", Fixed(f.moon_illumination_percent, 1) + "%"});
  Table t({facts[0], facts[1]}, {false, false});
  for (size_t i = 2; i < facts.size(); ++i) t.Add(facts[i]);
  return out + t.Text();
}

// The plan's table. Every row's cells go into one text as they are made,
// the columns' widths grow with them, and the lines are then laid out and
// written a block at a time: the whole catalogue's table costs little
// beside planning it.
constexpr int kPlanColumns = 16;
constexpr std::array<std::string_view, kPlanColumns> kPlanHeader = {
    "Object", "Name", "Type", "Constellation", "Mag", "Size'", "Start", "End",
    "Hours",  "Transit", "Alt", "Best", "Alt", "Moon", "Score", "Fit"};
constexpr std::array<bool, kPlanColumns> kPlanRight = {
    false, false, false, false, true, true,  false, false,
    true,  false, true,  false, true, true, true,  false};

// On a narrow terminal, in this order: Size', Moon and Fit go; Transit and
// its Alt; Name and Type are cut (to 12); Constellation goes; Mag; Type;
// Best and its Alt; Name. Object, Start, End, Hours and Score always stay.
constexpr std::array<FitColumn, kPlanColumns> kPlanFit = {{{0, 0, 0, 0},
                                                           {0, 8, 3, 12},  // Name
                                                           {0, 6, 3, 12},  // Type
                                                           {0, 4, 0, 0},   // Const
                                                           {0, 5, 0, 0},   // Mag
                                                           {0, 1, 0, 0},   // Size'
                                                           {0, 0, 0, 0},
                                                           {0, 0, 0, 0},
                                                           {0, 0, 0, 0},
                                                           {0, 2, 0, 0},   // Transit
                                                           {0, 2, 0, 0},   // its Alt
                                                           {0, 7, 0, 0},   // Best
                                                           {0, 7, 0, 0},   // its Alt
                                                           {0, 1, 0, 0},   // Moon
                                                           {0, 0, 0, 0},   // Score
                                                           {0, 1, 0, 0}}};  // Fit

using planner::AppendFixed;

// The table's cells in one text, each cell's length in a byte (a longer
// one as bytes of 255 then the rest), and each column's widest cell:
// small, so that little fresh memory is touched for thousands of rows.
class PlanCells {
 public:
  explicit PlanCells(size_t rows) {
    text_.reserve(rows * 80);
    lengths_.reserve((rows + 1) * kPlanColumns);
  }
  std::string& Text() { return text_; }
  void EndCell() {
    size_t length = text_.size() - cell_start_;
    cell_start_ = text_.size();
    width_[column_] = std::max(width_[column_], length);
    column_ = (column_ + 1) % kPlanColumns;
    ++count_;
    for (; length >= 255; length -= 255) lengths_.push_back(255);
    lengths_.push_back(static_cast<uint8_t>(length));
  }
  size_t Count() const { return count_; }
  size_t Width(size_t column) const { return width_[column]; }
  // The next cell, from the first on.
  std::string_view Next() {
    size_t length = 0;
    while (lengths_[next_length_] == 255) length += lengths_[next_length_++];
    length += lengths_[next_length_++];
    const std::string_view cell(text_.data() + read_at_, length);
    read_at_ += length;
    return cell;
  }

 private:
  std::string text_;
  std::vector<uint8_t> lengths_;
  std::array<size_t, kPlanColumns> width_{};
  size_t cell_start_ = 0, column_ = 0, count_ = 0, read_at_ = 0, next_length_ = 0;
};

// Zone::HoursMinutes, kept for each minute it was asked for: a plan's
// thousands of times fall on the few hundred minutes around one night, and
// the text depends on the minute alone.
class MinuteTexts {
 public:
  explicit MinuteTexts(const planner::Zone& z) : zone_(z) {}
  std::string_view At(planner::UtcSeconds t) {
    const double minute = std::floor(t / 60 + 0.5);
    if (!(minute - first_ >= 0 && minute - first_ < kMinutes)) {
      if (!std::isfinite(minute)) {
        spare_ = zone_.HoursMinutes(t);
        return spare_;
      }
      first_ = minute - kMinutes / 2;  // a new night, or far from the last
      known_.fill(false);
    }
    const auto i = static_cast<size_t>(minute - first_);
    if (!known_[i]) {
      const std::string text = zone_.HoursMinutes(t);  // "21:34"
      std::copy_n(text.data(), 5, texts_[i].data());
      known_[i] = true;
    }
    return std::string_view(texts_[i].data(), 5);
  }

 private:
  static constexpr size_t kMinutes = 4096;
  const planner::Zone& zone_;
  double first_ = -1e300;
  std::array<bool, kMinutes> known_{};
  std::array<std::array<char, 5>, kMinutes> texts_{};
  std::string spare_;
};

void AppendPlanCells(PlanCells& cells, const planner::PlannedObject& p, MinuteTexts& minutes,
                     catalog::RecordReader& r) {
  const planner::Visibility& v = p.visibility;
  r.Read(p.object.Index(), true);
  std::string& to = cells.Text();
  const auto end_cell = [&] { cells.EndCell(); };
  const auto time = [&](std::optional<planner::UtcSeconds> t) {
    if (t) {
      to += minutes.At(*t);
    } else {
      to += '-';
    }
    end_cell();
  };
  to += r.Designation();
  end_cell();
  to += r.MessierName().empty() ? r.CommonName() : r.MessierName();
  end_cell();
  to += r.TypeDescription();
  end_cell();
  to += catalog::ConstellationName(r.Constellation());
  end_cell();
  if (!r.VMagnitude().empty()) {
    to += r.VMagnitude();
  } else if (!r.BMagnitude().empty()) {
    to += r.BMagnitude();
    to += " B";
  }
  end_cell();
  to += r.MajorAxis();
  if (!r.MajorAxis().empty() && !r.MinorAxis().empty()) {
    to += 'x';
    to += r.MinorAxis();
  }
  end_cell();
  time(v.start);
  time(v.end);
  AppendFixed(to, v.hours_above, 2);
  end_cell();
  time(v.transit);
  AppendFixed(to, v.transit_altitude_deg, 1);
  end_cell();
  time(v.best);
  AppendFixed(to, v.best_altitude_deg, 1);
  end_cell();
  AppendFixed(to, v.moon_distance_deg, 1);
  end_cell();
  to += std::to_string(p.score);
  end_cell();
  to += planner::FitText(p.fit);
  end_cell();
}

void WritePlanTable(const std::vector<planner::PlannedObject>& rows, const planner::Zone& z,
                    size_t available, FILE* out) {
  PlanCells cells(rows.size());
  for (std::string_view h : kPlanHeader) {
    cells.Text() += h;
    cells.EndCell();
  }
  catalog::RecordReader reader;
  MinuteTexts minutes(z);
  for (const auto& p : rows) AppendPlanCells(cells, p, minutes, reader);

  std::vector<FitColumn> columns(kPlanFit.begin(), kPlanFit.end());
  for (size_t c = 0; c < kPlanColumns; ++c) columns[c].width = cells.Width(c);
  const TableFit fit = FitTable(columns, available);
  std::string cut;
  std::array<size_t, kPlanColumns> width{};
  for (size_t c = 0; c < kPlanColumns; ++c) width[c] = fit.width[c];
  size_t line_length = 1;
  for (size_t w : width) line_length += w + 2;
  // Lines are laid out in a blank block of modest size and written a block
  // at a time: a page for the whole catalogue would cost more in fresh
  // memory than in writing.
  const size_t block = std::max<size_t>(size_t{1} << 16, 2 * line_length);
  std::string page(block, ' ');
  char* o = page.data();
  for (size_t i = 0; i < cells.Count(); ++i) {
    const size_t c = i % kPlanColumns;
    std::string_view text = cells.Next();
    if (fit.keep[c]) {
      if (text.size() > width[c]) text = CutCell(text, width[c], cut);
      const size_t pad = width[c] - text.size();
      if (kPlanRight[c]) o += pad;  // the block is blank where nothing is written
      std::memcpy(o, text.data(), text.size());
      o += text.size() + (kPlanRight[c] ? 0 : pad) + kColumnGap;
    }
    if (c + 1 < kPlanColumns) continue;
    // A line ends at its last character, whichever column holds it.
    while (o > page.data() && o[-1] == ' ') --o;
    *o++ = '\n';
    if (static_cast<size_t>(page.data() + block - o) < line_length || i + 1 == cells.Count()) {
      std::fwrite(page.data(), 1, static_cast<size_t>(o - page.data()), out);
      std::fill(page.data(), o, ' ');
      o = page.data();
    }
  }
}

void Put(FILE* to, const std::string& text) { std::fwrite(text.data(), 1, text.size(), to); }

}  // namespace

bool IsFrameOption(std::string_view name) {
  for (std::string_view o : {"width", "height", "scale", "sensor", "pixel-size", "focal-length",
                             "reducer", "binning"})
    if (o == name) return true;
  return false;
}

bool IsPlanningOption(std::string_view name) {
  for (std::string_view o : kValueOptions)
    if (o == name) return true;
  return false;
}

std::string PlanSettingsFile() {
  char path[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  std::string folder = n > 0 ? std::string(path, static_cast<size_t>(n)) : "./";
  folder.erase(folder.rfind('/') + 1);
  return CurrentPlace(folder).settings_file;
}

SavedPlan ReadSavedPlan(const std::string& settings_file) {
  SavedPlan saved;
  saved.file = settings_file;
  TIniFile ini(settings_file);
  const std::pair<const char*, std::string*> keys[] = {
      {"latitude", &saved.latitude}, {"longitude", &saved.longitude},
      {"height", &saved.height},     {"zone", &saved.zone},
      {"twilight", &saved.twilight}, {"min_altitude", &saved.min_altitude},
      {"horizon", &saved.horizon}};
  for (const auto& [key, into] : keys) *into = ini.ReadString("plan", key, "");
  const std::pair<const char*, std::string*> camera[] = {
      {"sensor_width", &saved.sensor_width}, {"sensor_height", &saved.sensor_height},
      {"pixel_size", &saved.pixel_size},     {"focal_length", &saved.focal_length},
      {"reducer", &saved.reducer},           {"binning", &saved.binning}};
  for (const auto& [key, into] : camera) *into = ini.ReadString("camera", key, "");
  return saved;
}

std::variant<PlanChoice, std::string> CheckPlanArgs(const PlanArgs& args, const SavedPlan& saved,
                                                    planner::UtcSeconds now) {
  return Check(args, saved, now);
}

SavedPlan SavedPlanUnlessGiven(const PlanArgs& args, const std::string& settings_file) {
  // The night's facts need no minimum altitude nor horizon.
  for (const char* option : {"site", "tz", "twilight", "min-alt", "horizon"}) {
    const bool needed = args.plan || (std::string_view(option) != "min-alt" &&
                                      std::string_view(option) != "horizon");
    if (needed && args.values.count(option) == 0) return ReadSavedPlan(settings_file);
  }
  SavedPlan none;
  none.file = settings_file;
  return none;
}

int RunPlanning(const PlanArgs& args, const std::string& settings_file, FILE* out, FILE* err) {
  auto checked = CheckPlanArgs(args, SavedPlanUnlessGiven(args, settings_file),
                               static_cast<planner::UtcSeconds>(std::time(nullptr)));
  if (const auto* problem = std::get_if<std::string>(&checked)) {
    // Whole, whatever a saved value holds: a NUL would end a C string, and
    // other control characters would act on the terminal.
    std::string line = "nocturo-url: ";
    for (const char ch : *problem) {
      const auto c = static_cast<unsigned char>(ch);
      if (c < 32 || c == 127) {
        static constexpr char kHex[] = "0123456789abcdef";
        line += "\\x";
        line += kHex[c >> 4];
        line += kHex[c & 15];
      } else {
        line += ch;
      }
    }
    line += " (try --help)\n";
    std::fwrite(line.data(), 1, line.size(), err);
    return kExitUsage;
  }
  const PlanChoice& c = std::get<PlanChoice>(checked);
  ListOptions list_options;
  if (const std::string problem = CheckListOptions(args, list_options); !problem.empty()) {
    std::fprintf(err, "nocturo-url: %s (try --help)\n", problem.c_str());
    return kExitUsage;
  }
  std::optional<std::vector<catalog::Object>> list_objects;
  if (!c.object_list.empty()) {
    list_objects = ListObjects(c.object_list, err);
    if (!list_objects) return 66;
  }

  std::optional<catalog::Object> one;
  if (c.object) {
    const catalog::Resolution r = catalog::Resolve(*c.object);
    const std::string problem = catalog::ProblemText(r, *c.object);
    if (!problem.empty()) {
      std::fprintf(err, "nocturo-url: %s\n", problem.c_str());
      return kExitDataError;
    }
    one = r.objects.front();
  }

  // The catalogue is planned on the workers: they start while the night is made.
  if (!one && !list_objects && !args.night) planner::StartWorkers();
  const planner::Night night(c.site, c.zone.NightSpan(c.date), c.twilight, c.min_altitude_deg,
                             c.horizon);
  const planner::NightFacts& facts = night.Facts();
  if (facts.darkness == planner::NightFacts::Darkness::kNone) {
    const std::string kind = TwilightWord(c.twilight);
    std::string text = "no " + kind + " darkness on the night of " + DateText(c.date) + " at " +
                       SiteText(c.site) + ": the Sun stays less than " +
                       Fixed(-planner::SunLimitDeg(c.twilight), 0) + " deg below the horizon";
    if (c.twilight == Twilight::kAstronomical) text += "; try --twilight=nautical";
    if (c.twilight == Twilight::kNautical) text += "; try --twilight=civil";
    std::fprintf(err, "nocturo-url: %s\n", text.c_str());
    return kExitDataError;
  }
  if (args.night) {
    Put(out, NightText(c, facts, args.csv));
    return kExitOk;
  }

  std::vector<planner::PlannedObject> rows;
  if (one) {
    rows.push_back(planner::PlanObject(night, *one, c.ranking));
    rows.back().visibility = planner::PlanTogether(night, rows.back().visibility, args.mosaic_panels);
  } else if (list_objects) {
    rows = PlanListObjects(night, *list_objects, c.filters.min_hours, c.limit, c.ranking, err);
  } else {
    rows = planner::PlanCatalogue(night, c.filters, c.sort, c.limit, c.ranking);
  }
  if (list_options.export_format && !rows.empty()) {
    return WriteExport(rows, c.min_altitude_deg, list_options, out, err);
  }
  if (list_options.export_format) {
  } else if (args.csv) {
    planner::WritePlanCsv(rows, c.zone, out);
  } else {
    Put(out, FitClauses(FactsLine(c, facts), TableWidthFor(out)));
    if (!rows.empty()) WritePlanTable(rows, c.zone, TableWidthFor(out), out);
  }
  if (rows.empty()) {
    std::fprintf(err, "nocturo-url: no object of the catalogue meets these choices on that night"
                      "\n");
    return kExitDataError;
  }
  return kExitOk;
}

}  // namespace nocturo::cli
