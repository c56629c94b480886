#include "plan.h"

#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <ctime>
#include <utility>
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

// Gives the words that TwilightNamed reads, so a printed word can be typed back as --twilight.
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
  // `right` sets the number of columns, so it needs one entry for each header cell and must not be
  // empty. The header becomes the first row of cells_, is measured like the others, and is copied,
  // so its views may end afterwards.
  Table(std::vector<std::string_view> header, std::vector<bool> right)
      : right_(std::move(right)) {
    for (std::string_view h : header) cells_.emplace_back(h);
  }
  void Reserve(size_t rows) { cells_.reserve((rows + 1) * right_.size()); }
  void Add(std::string cell) { cells_.push_back(std::move(cell)); }
  // Cells are taken row by row, cell i belonging to column i % columns; Add must therefore be
  // called for whole rows, or later cells slip into the wrong column.
  std::string Text() const {
    const size_t columns = right_.size();
    std::vector<size_t> width(columns, 0);
    for (size_t i = 0; i < cells_.size(); ++i)
      width[i % columns] = std::max(width[i % columns], cells_[i].size());
    // An upper bound for one line: each column's width plus a gap of two. The last column has no
    // gap, which leaves room for the newline.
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
        // Removes the blanks left by an empty last cell. The search cannot eat into the line
        // before, since that one ends in a newline.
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

// The sign becomes a letter, so the number is printed without it: -33.87 reads "33.870 S". Zero
// counts as north or east.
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

// The plan's table. Every row's cells go into its block's text as they
// are made (blocks of rows on the plan's workers), the columns' widths grow
// with them, and the lines are then laid out in order and written a block
// at a time: the whole catalogue's table costs little beside planning it.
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

// A short text's characters at `at`; returns the end. Cells are mostly a
// few characters, which the library's memcpy costs more to call for than
// to copy; the copies of 4 and 8 bytes may overlap, never pass the end.
[[gnu::always_inline]] inline char* Put(char* at, std::string_view text) {
  const char* from = text.data();
  const size_t n = text.size();
  if (n > 16) {
    std::memcpy(at, from, n);
  } else if (n >= 8) {
    uint64_t head, tail;
    std::memcpy(&head, from, 8);
    std::memcpy(&tail, from + n - 8, 8);
    std::memcpy(at, &head, 8);
    std::memcpy(at + n - 8, &tail, 8);
  } else if (n >= 4) {
    uint32_t head, tail;
    std::memcpy(&head, from, 4);
    std::memcpy(&tail, from + n - 4, 4);
    std::memcpy(at, &head, 4);
    std::memcpy(at + n - 4, &tail, 4);
  } else {
    for (size_t i = 0; i < n; ++i) at[i] = from[i];
  }
  return at + n;
}

// The table's cells in one text, each cell's length in a byte (a longer
// one as bytes of 255 then the rest), and each column's widest cell:
// small, so that little fresh memory is touched for thousands of rows.
// Cells are written in place, into room asked for a row at a time.
class PlanCells {
 public:
  explicit PlanCells(size_t rows)
      : capacity_(rows * 80 + 1024),
        text_(new char[capacity_]),
        length_capacity_((rows + 1) * kPlanColumns),
        lengths_(new uint8_t[length_capacity_]) {}
  // Room for n more characters from the end of the last cell.
  char* Room(size_t n) {
    if (capacity_ - end_ < n) {
      capacity_ = std::max(2 * capacity_, end_ + n);
      std::unique_ptr<char[]> more(new char[capacity_]);
      std::memcpy(more.get(), text_.get(), end_);
      text_ = std::move(more);
    }
    return text_.get() + end_;
  }
  // A row's cells, ending at `ends`, in the room last asked for. A row at a
  // time, so that what is kept here is read once per row, not after every
  // character written.
  void EndRow(const std::array<const char*, kPlanColumns>& ends) {
    Reserve(kPlanColumns);
    const char* const text = text_.get();
    uint8_t* const lengths = lengths_.get();
    size_t start = end_, count = length_count_;
    for (size_t c = 0; c < kPlanColumns; ++c) {
      const auto end = static_cast<size_t>(ends[c] - text);
      size_t length = end - start;
      start = end;
      width_[c] = std::max(width_[c], length);
      if (length >= 255) {
        length_count_ = count;
        for (; length >= 255; length -= 255) Length(255);
        Length(static_cast<uint8_t>(length));
        Reserve(kPlanColumns - c - 1);
        EndRest(ends, c + 1, start);
        return;
      }
      lengths[count++] = static_cast<uint8_t>(length);
    }
    length_count_ = count;
    end_ = start;
  }
  size_t Width(size_t column) const { return width_[column]; }

  // The cells from the first on, each as it was written.
  class Cursor {
   public:
    explicit Cursor(const PlanCells& cells)
        : text_(cells.text_.get()),
          length_(cells.lengths_.get()),
          end_(cells.lengths_.get() + cells.length_count_) {}
    bool AtEnd() const { return length_ == end_; }
    [[gnu::always_inline]] std::string_view Next() {
      size_t length = *length_++;
      if (length == 255) {
        while (*length_ == 255) length += *length_++;
        length += *length_++;
      }
      const std::string_view cell(text_, length);
      text_ += length;
      return cell;
    }

   private:
    const char* text_;
    const uint8_t* length_;
    const uint8_t* end_;
  };

 private:
  // The row's cells from `column` on, the long way.
  void EndRest(const std::array<const char*, kPlanColumns>& ends, size_t column, size_t start) {
    for (size_t c = column; c < kPlanColumns; ++c) {
      const auto end = static_cast<size_t>(ends[c] - text_.get());
      size_t length = end - start;
      start = end;
      width_[c] = std::max(width_[c], length);
      for (; length >= 255; length -= 255) Length(255);
      Length(static_cast<uint8_t>(length));
    }
    end_ = start;
  }
  void Reserve(size_t n) {
    if (length_capacity_ - length_count_ >= n) return;
    length_capacity_ = std::max(2 * length_capacity_, length_count_ + n);
    std::unique_ptr<uint8_t[]> more(new uint8_t[length_capacity_]);
    std::memcpy(more.get(), lengths_.get(), length_count_);
    lengths_ = std::move(more);
  }
  void Length(uint8_t length) {
    Reserve(1);
    lengths_[length_count_++] = length;
  }
  size_t capacity_;
  std::unique_ptr<char[]> text_;
  size_t end_ = 0;
  size_t length_capacity_, length_count_ = 0;
  std::unique_ptr<uint8_t[]> lengths_;
  std::array<size_t, kPlanColumns> width_{};
};

// floor(x) for |x| < 2^52, without a call to the library.
double Floor(double x) {
  const double whole = static_cast<double>(static_cast<int64_t>(x));
  return whole > x ? whole - 1 : whole;
}

// Zone::HoursMinutes, kept for each minute it was asked for: a plan's
// thousands of times fall on the few hundred minutes around one night, and
// the text depends on the minute alone. Shared by the threads that make the
// cells: each minute's text is one word, written whole by whichever thread
// needs it first (the same text whoever writes it).
class MinuteTexts {
 public:
  MinuteTexts(const planner::Zone& z, planner::UtcSeconds around)
      : zone_(z),
        first_(std::fabs(around) < 1e15
                   ? Floor(around / 60 + 0.5) - static_cast<double>(kMinutes / 2)
                   : 0) {}
  // The text at `at`, which has room for 5 characters; returns the end.
  char* Put(char* at, planner::UtcSeconds t) {
    const double scaled = t / 60 + 0.5;
    if (!(std::fabs(scaled) < 1e15)) return Whole(at, t);
    const double minute = Floor(scaled);
    if (!(minute - first_ >= 0 && minute - first_ < kMinutes)) return Whole(at, t);
    std::atomic<uint64_t>& slot = texts_[static_cast<size_t>(minute - first_)];
    uint64_t word = slot.load(std::memory_order_relaxed);
    if (word == 0) {
      // The text's characters in the word's first bytes, a mark in its last.
      char bytes[8] = {0, 0, 0, 0, 0, 0, 0, 1};
      std::memcpy(bytes, zone_.HoursMinutes(t).data(), 5);  // "21:34"
      std::memcpy(&word, bytes, 8);
      slot.store(word, std::memory_order_relaxed);
    }
    std::memcpy(at, &word, 5);
    return at + 5;
  }

 private:
  char* Whole(char* at, planner::UtcSeconds t) const {
    const std::string text = zone_.HoursMinutes(t);
    std::memcpy(at, text.data(), std::min<size_t>(text.size(), 5));
    return at + std::min<size_t>(text.size(), 5);
  }
  static constexpr size_t kMinutes = 4096;
  const planner::Zone& zone_;
  const double first_;
  std::array<std::atomic<uint64_t>, kMinutes> texts_{};
};

// The words for a short code (a type, a constellation), kept by the code:
// thousands of rows share a few dozen codes.
class CodeWords {
 public:
  template <typename Words>
  std::string_view For(std::string_view code, Words words) {
    if (code.size() > 7) return words();
    uint64_t key = code.size();
    for (size_t i = 0; i < code.size(); ++i)
      key |= uint64_t{static_cast<unsigned char>(code[i])} << (8 * (i + 1));
    Slot& slot = slots_[(key * 0x9E3779B97F4A7C15u) >> 58];
    if (slot.key != key) {
      const std::string_view w = words();
      if (w.size() > sizeof slot.words) return w;
      slot.key = key;
      slot.length = static_cast<uint8_t>(w.size());
      std::memcpy(slot.words, w.data(), w.size());
    }
    return {slot.words, slot.length};
  }

 private:
  struct Slot {
    uint64_t key = ~uint64_t{0};  // none: a code's length, in the low byte, is at most 7
    uint8_t length = 0;
    char words[31];
  };
  std::array<Slot, 64> slots_{};
};

// What the table's cells are made from besides the row.
// What one thread makes the table's cells with besides the rows.
struct CellMaking {
  explicit CellMaking(MinuteTexts& m) : minutes(m) {}
  catalog::RecordReader reader;
  MinuteTexts& minutes;
  CodeWords types, constellations;
};

void AppendPlanCells(PlanCells& cells, const planner::PlannedObject& p, CellMaking& m) {
  using R = catalog::RecordReader;
  const planner::Visibility& v = p.visibility;
  R& r = m.reader;
  r.Read(p.object.Index(), true,
         R::kTypeField | R::kConstellationField | R::kMajorAxisField | R::kMinorAxisField |
             R::kBMagnitudeField | R::kVMagnitudeField);
  const std::string_view name = r.MessierName().empty() ? r.CommonName() : r.MessierName();
  const std::string_view type = m.types.For(r.Type(), [&] { return r.TypeDescription(); });
  const std::string_view constellation = m.constellations.For(
      r.Constellation(), [&] { return catalog::ConstellationName(r.Constellation()); });
  const std::string fit = planner::FitText(p.fit);
  const size_t texts = r.Designation().size() + name.size() + type.size() +
                       constellation.size() + r.VMagnitude().size() + r.BMagnitude().size() +
                       2 + r.MajorAxis().size() + 1 + r.MinorAxis().size() + fit.size();
  char* o = cells.Room(texts + 4 * 5 + 4 * planner::kFixedRoom + 16);
  std::array<const char*, kPlanColumns> ends;
  const auto time = [&](std::optional<planner::UtcSeconds> t) {
    if (t) return m.minutes.Put(o, *t);
    *o = '-';
    return o + 1;
  };
  o = Put(o, r.Designation());
  ends[0] = o;
  o = Put(o, name);
  ends[1] = o;
  o = Put(o, type);
  ends[2] = o;
  o = Put(o, constellation);
  ends[3] = o;
  if (!r.VMagnitude().empty()) {
    o = Put(o, r.VMagnitude());
  } else if (!r.BMagnitude().empty()) {
    o = Put(o, r.BMagnitude());
    o = Put(o, " B");
  }
  ends[4] = o;
  o = Put(o, r.MajorAxis());
  if (!r.MajorAxis().empty() && !r.MinorAxis().empty()) {
    *o++ = 'x';
    o = Put(o, r.MinorAxis());
  }
  ends[5] = o;
  o = time(v.start);
  ends[6] = o;
  o = time(v.end);
  ends[7] = o;
  o = planner::PutFixed(o, v.hours_above, 2);
  ends[8] = o;
  o = time(v.transit);
  ends[9] = o;
  o = planner::PutFixed(o, v.transit_altitude_deg, 1);
  ends[10] = o;
  o = time(v.best);
  ends[11] = o;
  o = planner::PutFixed(o, v.best_altitude_deg, 1);
  ends[12] = o;
  o = planner::PutFixed(o, v.moon_distance_deg, 1);
  ends[13] = o;
  o = std::to_chars(o, o + 16, p.score).ptr;  // as std::to_string
  ends[14] = o;
  o = Put(o, fit);
  ends[15] = o;
  cells.EndRow(ends);
}

void Put(FILE* to, const std::string& text) { std::fwrite(text.data(), 1, text.size(), to); }

}  // namespace

void WritePlanTable(const std::vector<planner::PlannedObject>& rows, const planner::Zone& z,
                    size_t available, FILE* out) {
  // The cells are made a block of rows at a time on the plan's workers,
  // each block into its own part; the parts are laid out in order after the
  // header's, so the text is the same whichever thread made what.
  constexpr size_t kBlockRows = 512;
  const size_t blocks = (rows.size() + kBlockRows - 1) / kBlockRows;
  std::vector<PlanCells> parts;
  parts.reserve(blocks + 1);
  parts.emplace_back(0);
  {
    std::array<const char*, kPlanColumns> ends;
    char* o = parts[0].Room(64 * kPlanColumns);
    for (size_t c = 0; c < kPlanColumns; ++c) ends[c] = o = Put(o, kPlanHeader[c]);
    parts[0].EndRow(ends);
  }
  for (size_t b = 0; b < blocks; ++b)
    parts.emplace_back(std::min(kBlockRows, rows.size() - b * kBlockRows));
  MinuteTexts minutes(z, rows.empty() ? 0 : rows.front().visibility.transit);
  planner::ForEachBlock(blocks, [&](size_t b) {
    CellMaking making(minutes);
    const size_t end = std::min(rows.size(), (b + 1) * kBlockRows);
    for (size_t i = b * kBlockRows; i < end; ++i) AppendPlanCells(parts[b + 1], rows[i], making);
  });

  std::vector<FitColumn> columns(kPlanFit.begin(), kPlanFit.end());
  for (size_t c = 0; c < kPlanColumns; ++c)
    for (const PlanCells& part : parts) columns[c].width = std::max(columns[c].width, part.Width(c));
  const TableFit fit = FitTable(columns, available);
  std::string cut;
  std::array<size_t, kPlanColumns> width{};
  std::array<bool, kPlanColumns> keep{};
  for (size_t c = 0; c < kPlanColumns; ++c) {
    width[c] = fit.width[c];
    keep[c] = fit.keep[c];
  }
  size_t line_length = 1;
  for (size_t w : width) line_length += w + 2;
  // Lines are laid out in a blank block of modest size and written a block
  // at a time: a page for the whole catalogue would cost more in fresh
  // memory than in writing.
  const size_t block = std::max<size_t>(size_t{1} << 16, 2 * line_length);
  std::string page(block, ' ');
  char* o = page.data();
  for (const PlanCells& part : parts) {
    for (PlanCells::Cursor cells(part); !cells.AtEnd();) {
      char* last = o;  // after the last character written; blanks from there on
      // Column by column, each with its own code: which side it is padded
      // on is known where it is written.
      const auto cell = [&](auto column) {
        constexpr size_t c = decltype(column)::value;
        std::string_view text = cells.Next();
        if (!keep[c]) return;
        if (text.size() > width[c]) text = CutCell(text, width[c], cut);
        const size_t pad = width[c] - text.size();
        if constexpr (kPlanRight[c]) o += pad;  // the block is blank where nothing is written
        if (!text.empty()) last = o = Put(o, text);
        o += (kPlanRight[c] ? 0 : pad) + kColumnGap;
      };
      [&]<size_t... C>(std::index_sequence<C...>) {
        (cell(std::integral_constant<size_t, C>{}), ...);
      }(std::make_index_sequence<kPlanColumns>{});
      // A line ends at its last character, whichever column holds it.
      o = last;
      while (o > page.data() && o[-1] == ' ') --o;
      *o++ = '\n';
      if (static_cast<size_t>(page.data() + block - o) < line_length) {
        std::fwrite(page.data(), 1, static_cast<size_t>(o - page.data()), out);
        std::fill(page.data(), o, ' ');
        o = page.data();
      }
    }
  }
  std::fwrite(page.data(), 1, static_cast<size_t>(o - page.data()), out);
}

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

// Looks up the settings by the folder of the running program and not the current directory, so the
// result does not depend on where the command is started.
std::string PlanSettingsFile() {
  char path[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  // readlink adds no terminator, so the string is built from the returned length. If the link
  // cannot be read, "./" stands in. The erase keeps the last slash: "/opt/bin/x" becomes
  // "/opt/bin/".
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
  // The whole catalogue is planned on the workers: they start while the
  // options, files and night are read and made.
  if (args.plan && !args.values.count("object") && !args.values.count("object-list"))
    planner::StartWorkers();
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
