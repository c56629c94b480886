#include "planner/plan_list.h"

#include "catalog/caldwell.h"
#include "planner/workers.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>

namespace nocturo::planner {
namespace {

using catalog::Object;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

double Number(std::string_view text) {
  double value = kNaN;
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size() ? value : kNaN;
}

// Hours or degrees, minutes and seconds to degrees (hours times fifteen).
// Texts and the catalogue's numbers go through this same sum, so that an
// object planned from either lands on the same double.
double Sexagesimal(const std::array<double, 3>& parts, bool negative, double scale) {
  double value = 0, unit = 1;
  for (int k = 0; k < 3; ++k, unit /= 60) value += parts[k] * unit;
  return (negative ? -value : value) * scale;
}

// "hh:mm:ss.s" or "+dd:mm:ss.s" (the build checked every position's form).
double Sexagesimal(std::string_view text, double scale) {
  const bool negative = !text.empty() && text.front() == '-';
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
  std::array<double, 3> parts{};
  for (int k = 0; k < 3 && !text.empty(); ++k) {
    const size_t colon = std::min(text.find(':'), text.size());
    parts[k] = Number(text.substr(0, colon));
    text.remove_prefix(std::min(colon + 1, text.size()));
  }
  return Sexagesimal(parts, negative, scale);
}

Target Position(const Object& o) { return {Sexagesimal(o.Ra(), 15), Sexagesimal(o.Dec(), 1)}; }

bool SameLetters(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

std::string Cell(std::string_view s) {
  if (s.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(s);
  std::string q = "\"";
  for (char c : s) q += c == '"' ? std::string("\"\"") : std::string(1, c);
  return q + "\"";
}


struct TypeGroup {
  std::string_view word;
  std::vector<std::string> codes;
};

const std::vector<TypeGroup>& Groups() {
  static const std::vector<TypeGroup> groups = {
      {"galaxies", {"G", "GPair", "GTrpl", "GGroup"}},
      {"clusters", {"OCl", "GCl", "Cl+N", "*Ass"}},
      {"nebulae", {"PN", "HII", "DrkN", "EmN", "Neb", "RfN", "SNR", "Cl+N"}},
  };
  return groups;
}

double Axis(std::string_view text) {
  const double v = Number(text);
  return v > 0 ? v : kNaN;
}

// Within the Magellanic Clouds and their like a region is a target of its
// own: only objects up to this size have parts.
constexpr double kLargestWholeArcmin = 180;

// The objects of the imaged types from 8' to kLargestWholeArcmin across, by
// declination, for finding what a smaller row is a part of.
struct Whole {
  double dec_deg;
  std::array<double, 3> unit;  // the centre's direction
  double cos_radius;
  double major_arcmin;
  uint32_t index;
};

std::array<double, 3> UnitVector(double ra_deg, double dec_deg) {
  constexpr double kRad = 3.14159265358979323846 / 180;
  const double c = std::cos(dec_deg * kRad);
  return {c * std::cos(ra_deg * kRad), c * std::sin(ra_deg * kRad), std::sin(dec_deg * kRad)};
}

const std::vector<Whole>& Wholes() {
  // Every record is read for its type and size: on the plan's workers, a
  // block of the catalogue each, joined in order before sorting.
  static const std::vector<Whole> wholes = [] {
    constexpr double kRad = 3.14159265358979323846 / 180;
    constexpr uint32_t kBlock = 256;
    const uint32_t count = catalog::ObjectCount();
    std::vector<std::vector<Whole>> blocks((count + kBlock - 1) / kBlock);
    const std::vector<std::string>& types = DefaultTypeCodes();
    ForEachBlock(blocks.size(), [&](size_t b) {
      catalog::RecordReader r;
      const uint32_t end = std::min<uint32_t>(count, static_cast<uint32_t>((b + 1) * kBlock));
      for (uint32_t i = static_cast<uint32_t>(b * kBlock); i < end; ++i) {
        const catalog::SkyNumbers sky = catalog::Sky(i);
        if (!sky.plannable) continue;
        r.Read(i, false, catalog::RecordReader::kTypeField | catalog::RecordReader::kMajorAxisField);
        const double major = Number(r.MajorAxis());
        if (!(major >= 8 && major <= kLargestWholeArcmin) ||
            std::find(types.begin(), types.end(), r.Type()) == types.end())
          continue;
        const double dec = Sexagesimal(sky.dec, sky.dec_negative, 1);
        blocks[b].push_back({dec, UnitVector(Sexagesimal(sky.ra, false, 15), dec),
                             std::cos(major / 120 * kRad), major, i});
      }
    });
    std::vector<Whole> w;
    for (const std::vector<Whole>& block : blocks) w.insert(w.end(), block.begin(), block.end());
    std::sort(w.begin(), w.end(), [](const Whole& a, const Whole& b) { return a.dec_deg < b.dec_deg; });
    return w;
  }();
  return wholes;
}

// Whether the row lies within a larger object of the list that is at least
// twice its size: a cluster in its nebula, a nebula in its cluster, a
// region of a galaxy. It is imaged with that one.
bool PartOfLarger(const Object& o, std::string_view type, double major_arcmin) {
  // A globular cluster stands apart from what lies behind it.
  if (type == "GCl") return false;
  const catalog::SkyNumbers sky = catalog::Sky(o.Index());
  if (!sky.plannable) return false;
  const double dec = Sexagesimal(sky.dec, sky.dec_negative, 1);
  const std::array<double, 3> p = UnitVector(Sexagesimal(sky.ra, false, 15), dec);
  const double own = major_arcmin > 0 ? major_arcmin : 0;
  const std::vector<Whole>& w = Wholes();
  constexpr double kLargestRadius = kLargestWholeArcmin / 120;  // degrees
  auto it = std::lower_bound(w.begin(), w.end(), dec - kLargestRadius,
                             [](const Whole& a, double d) { return a.dec_deg < d; });
  for (; it != w.end() && it->dec_deg <= dec + kLargestRadius; ++it) {
    if (it->index == o.Index() || it->major_arcmin < 2 * own) continue;
    const double dot = p[0] * it->unit[0] + p[1] * it->unit[1] + p[2] * it->unit[2];
    if (dot >= it->cos_radius) return true;
  }
  return false;
}

bool Showpiece(const catalog::RecordReader& r, const Object& o) {
  return !r.Messier().empty() || !r.CommonName().empty() || catalog::CaldwellNumber(o) != 0;
}

// `r` read with names.
// `fit` is FitInFrame of the row's axes, worked out once by the caller.
ScoreTerms TermsOf(const Night& night, const catalog::RecordReader& r, const Object& o,
                   const Visibility& v, const Ranking& ranking, double major, double minor,
                   const Fit& fit) {
  const NightFacts& f = night.Facts();
  const double magnitude = catalog::Sky(o.Index()).magnitude;
  ScoreTerms t;
  t.visibility = VisibilityTerm(v.hours_above, v.best_altitude_deg, night.MinAltitudeDeg());
  const std::string_view type = r.Type();
  t.brightness = BrightnessTerm(magnitude, major, minor, type == "OCl" || type == "*Ass");
  if (!ranking.frame.Known())
    t.fit = TypicalFitTerm(major, minor);
  else  // no size to hold against the frame: middling, as an unknown brightness is
    t.fit = fit.kind == Fit::Kind::kUnknown ? 0.5 : FitTerm(fit);
  t.moon = MoonTerm(f.moon_illumination_percent, f.moon_age_days, v.moon_closest_deg,
                    ranking.moon);
  t.fame = FameTerm(!r.Messier().empty(), catalog::CaldwellNumber(o) != 0,
                    !r.CommonName().empty());
  return t;
}

void Rank(PlannedObject& p, const Night& night, const catalog::RecordReader& r,
          const Ranking& ranking) {
  const double major = Axis(r.MajorAxis()), minor = Axis(r.MinorAxis());
  p.fit = FitInFrame(major, minor, ranking.frame);
  p.score = Score(TermsOf(night, r, p.object, p.visibility, ranking, major, minor, p.fit));
  if (PartOfLarger(p.object, r.Type(), major)) p.score /= 2;
}

}  // namespace

const char kPlanCsvHeader[] =
    "object,name,type,constellation,magnitude,size,start,end,hours,transit,transit-altitude,"
    "best,best-altitude,moon-distance,ra,dec,score,fit";

static const std::vector<std::string>& AllTypeCodes() {
  static const std::vector<std::string> codes = [] {
    std::vector<std::string> all;
    for (uint32_t i = 0; i < catalog::ObjectCount(); ++i) {
      const std::string type(Object(i).Type());
      if (type != "NonEx" && std::find(all.begin(), all.end(), type) == all.end())
        all.push_back(type);
    }
    return all;
  }();
  return codes;
}

const std::vector<std::string>& DefaultTypeCodes() {
  static const std::vector<std::string> codes = {
      "G", "GPair", "GTrpl", "GGroup", "OCl", "GCl", "Cl+N", "*Ass",
      "PN", "HII", "DrkN", "EmN", "Neb", "RfN", "SNR"};
  return codes;
}

std::optional<std::vector<std::string>> TypeCodes(std::string_view word_or_code) {
  if (SameLetters(word_or_code, "all")) return AllTypeCodes();
  for (const TypeGroup& g : Groups())
    if (SameLetters(word_or_code, g.word)) return g.codes;
  // The catalogue itself says which codes exist and how they read in words.
  for (uint32_t i = 0; i < catalog::ObjectCount(); ++i) {
    const Object o(i);
    if (SameLetters(word_or_code, o.Type()) || SameLetters(word_or_code, o.TypeDescription()))
      return std::vector<std::string>{std::string(o.Type())};
  }
  return std::nullopt;
}

ScoreTerms TermsOf(const Night& night, const catalog::Object& object, const Visibility& v,
                   const Ranking& ranking) {
  catalog::RecordReader r;
  r.Read(object.Index(), true);
  const double major = Axis(r.MajorAxis()), minor = Axis(r.MinorAxis());
  return TermsOf(night, r, object, v, ranking, major, minor,
                 FitInFrame(major, minor, ranking.frame));
}

PlannedObject PlanObject(const Night& night, catalog::Object object, const Ranking& ranking) {
  PlannedObject p{object, {}};
  if (object.HasPosition()) p.visibility = night.Plan(Position(object));
  catalog::RecordReader r;
  r.Read(object.Index(), true);
  Rank(p, night, r, ranking);
  return p;
}

std::vector<PlannedObject> PlanCatalogue(const Night& night, const Filters& filters, SortBy sort,
                                         size_t limit, const Ranking& ranking) {
  if (night.Facts().darkness == NightFacts::Darkness::kNone) return {};
  const uint32_t count = catalog::ObjectCount();
  std::vector<double> sizes;
  if (sort == SortBy::kSize) sizes.assign(count, kNaN);
  const std::vector<std::string>& types =
      filters.types.empty() ? DefaultTypeCodes() : filters.types;
  const bool wants = [&](std::string_view code) {
    return std::find(types.begin(), types.end(), code) != types.end();
  }("NonEx");
  // The score reads names; for an order other than best it is worked out
  // for the rows that are returned only.
  const bool rank_all = sort == SortBy::kBest || filters.showpieces;
  // Objects that never rise to the minimum have no time above, and only a
  // minimum of zero hours keeps those.
  const bool skip_low = !(filters.min_hours && *filters.min_hours <= 0);

  // The catalogue in blocks of consecutive objects, each planned into its
  // own slot, so that joining the slots in order gives the list one thread
  // would make.
  constexpr uint32_t kBlock = 64;  // small, so that the last blocks even out the threads
  std::vector<std::vector<PlannedObject>> blocks((count + kBlock - 1) / kBlock);
  const auto plan_block = [&](size_t b) {
    std::vector<PlannedObject>& planned = blocks[b];
    catalog::RecordReader o;
    const uint32_t end = std::min<uint32_t>(count, static_cast<uint32_t>((b + 1) * kBlock));
    for (uint32_t i = static_cast<uint32_t>(b * kBlock); i < end; ++i) {
      const catalog::SkyNumbers sky = catalog::Sky(i);
      Target position;
      if (sky.plannable) {
        position = {Sexagesimal(sky.ra, false, 15), Sexagesimal(sky.dec, sky.dec_negative, 1)};
      } else {
        // Rows the catalogue marks as nonexistent, only when asked for.
        if (!wants || !Object(i).HasPosition() || Object(i).Type() != "NonEx") continue;
        position = Position(Object(i));
      }
      if (skip_low && night.NeverReachesMinimum(position.dec_deg)) continue;
      if (filters.brighter_than && !(sky.magnitude <= *filters.brighter_than)) continue;
      o.Read(i, rank_all);
      if (std::find(types.begin(), types.end(), o.Type()) == types.end()) continue;
      if (!filters.constellations.empty()) {
        const std::string_view constellation = o.Constellation();
        if (std::none_of(filters.constellations.begin(), filters.constellations.end(),
                         [&](const std::string& c) { return SameLetters(c, constellation); }))
          continue;
      }
      const double size = Number(o.MajorAxis());
      if (filters.larger_than_arcmin && !(size >= *filters.larger_than_arcmin)) continue;
      if (filters.showpieces && !Showpiece(o, Object(i))) continue;

      const Visibility v = night.Plan(position);
      if (filters.min_hours ? !(v.hours_above >= *filters.min_hours) : !(v.hours_above > 0))
        continue;
      if (filters.min_moon_distance_deg &&
          !(v.moon_closest_deg >= *filters.min_moon_distance_deg))
        continue;
      if (filters.moon_avoid &&
          v.moon_closest_deg < MoonAvoidanceDeg(*filters.moon_avoid, night.Facts().moon_age_days))
        continue;
      if (!sizes.empty()) sizes[i] = size;
      planned.push_back({Object(i), v, 0, {}});
      if (rank_all) Rank(planned.back(), night, o, ranking);
    }
  };
  // Built before the workers start, so that none waits on another's.
  if (rank_all) Wholes();
  ForEachBlock(blocks.size(), plan_block);

  // The rows are sorted where they lie, by reference (they are large to
  // move), and copied once into the list returned; the order is total, so
  // the result is the one a single thread would give.
  std::vector<const PlannedObject*> at;
  for (const std::vector<PlannedObject>& block : blocks)
    for (const PlannedObject& p : block) at.push_back(&p);
  // The order's numbers, each row's in a small key compared in turn; what
  // goes last as +infinity. Names are ranked among the rows first.
  struct Key {
    double first, minus_hours, magnitude;
    uint32_t index;
    const PlannedObject* row;
  };
  constexpr double kLast = std::numeric_limits<double>::infinity();
  const auto last_if_nan = [](double v) { return std::isnan(v) ? kLast : v; };
  std::vector<double> name_rank;
  if (sort == SortBy::kName) {
    const auto name = [](const PlannedObject* p) { return p->object.Name(); };
    std::vector<uint32_t> by_name(at.size());
    for (uint32_t k = 0; k < by_name.size(); ++k) by_name[k] = k;
    std::sort(by_name.begin(), by_name.end(),
              [&](uint32_t a, uint32_t b) { return name(at[a]) < name(at[b]); });
    name_rank.resize(at.size());
    for (size_t k = 0; k < by_name.size(); ++k)
      name_rank[by_name[k]] = k > 0 && name(at[by_name[k]]) == name(at[by_name[k - 1]])
                                  ? name_rank[by_name[k - 1]]
                                  : static_cast<double>(k);
  }
  std::vector<Key> keys;
  keys.reserve(at.size());
  for (size_t k = 0; k < at.size(); ++k) {
    const PlannedObject* p = at[k];
    const uint32_t i = p->object.Index();
    const Visibility& v = p->visibility;
    const double magnitude = last_if_nan(catalog::Sky(i).magnitude);
    double first = 0;
    switch (sort) {
      case SortBy::kBest: first = -p->score; break;
      case SortBy::kHours: break;
      case SortBy::kStart: first = v.start ? *v.start : kLast; break;
      case SortBy::kTransit: first = v.transit; break;
      case SortBy::kMagnitude: first = magnitude; break;
      case SortBy::kSize: first = last_if_nan(-sizes[i]); break;
      case SortBy::kName: first = name_rank[k]; break;
    }
    keys.push_back({first, -v.hours_above, magnitude, i, p});
  }
  // Ties: longest time above, then brightest, then catalogue order.
  const auto before = [](const Key& a, const Key& b) {
    if (a.first != b.first) return a.first < b.first;
    if (a.minus_hours != b.minus_hours) return a.minus_hours < b.minus_hours;
    if (a.magnitude != b.magnitude) return a.magnitude < b.magnitude;
    return a.index < b.index;
  };
  const size_t n = limit == 0 ? keys.size() : std::min(limit, keys.size());
  if (n == keys.size()) {
    // A whole list in runs sorted on the workers, merged pairwise here.
    constexpr size_t kRun = 1024;
    const size_t runs = (keys.size() + kRun - 1) / kRun;
    const auto run_begin = [&](size_t r) {
      return keys.begin() + static_cast<std::ptrdiff_t>(std::min(keys.size(), r * kRun));
    };
    ForEachBlock(runs, [&](size_t r) { std::sort(run_begin(r), run_begin(r + 1), before); });
    for (size_t width = 1; width < runs; width *= 2)
      for (size_t r = 0; r + width < runs; r += 2 * width)
        std::inplace_merge(run_begin(r), run_begin(r + width), run_begin(r + 2 * width), before);
  } else {
    std::partial_sort(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(n), keys.end(),
                      before);
  }
  std::vector<PlannedObject> kept;
  kept.reserve(n);
  for (size_t k = 0; k < n; ++k) kept.push_back(*keys[k].row);
  if (!rank_all) {
    Wholes();
    ForEachBlock((kept.size() + kBlock - 1) / kBlock, [&](size_t b) {
      catalog::RecordReader r;
      const size_t end = std::min(kept.size(), (b + 1) * kBlock);
      for (size_t k = b * kBlock; k < end; ++k) {
        r.Read(kept[k].object.Index(), true);
        Rank(kept[k], night, r, ranking);
      }
    });
  }
  return kept;
}

namespace {

constexpr char kTwoDigits[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// v's decimal digits at `at`; returns the end.
inline char* PutDigits(char* at, uint64_t v) {
  if (v < 10) {
    *at = static_cast<char>('0' + v);
    return at + 1;
  }
  if (v < 100) {
    std::memcpy(at, kTwoDigits + 2 * v, 2);
    return at + 2;
  }
  int count = 2;
  for (uint64_t rest = v / 100; rest != 0 && count < 20; rest /= 10) ++count;
  char* const end = at + count;
  char* d = end;
  for (; v >= 100; v /= 100) {
    d -= 2;
    std::memcpy(d, kTwoDigits + 2 * (v % 100), 2);
  }
  if (v >= 10) {
    std::memcpy(d - 2, kTwoDigits + 2 * v, 2);
  } else {
    d[-1] = static_cast<char>('0' + v);
  }
  return end;
}

// At least two digits, as printf's "%02lld" writes them.
char* PutTwoDigits(char* at, uint64_t v) {
  if (v >= 100) return PutDigits(at, v);
  std::memcpy(at, kTwoDigits + 2 * v, 2);
  return at + 2;
}

// As std::to_string writes it.
char* PutInt(char* at, long long v) {
  if (v < 0) *at++ = '-';
  return PutDigits(at, v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v));
}

}  // namespace

namespace {

// QuickFixed, for PutFixed to have in place.
[[gnu::always_inline]] inline size_t Quick(double v, int decimals, char* out) {
  static constexpr double kScale[] = {1, 10, 100, 1000};
  static constexpr uint32_t kPower[] = {1, 10, 100, 1000};
  if (decimals < 0 || decimals > 3) return 0;
  const double scaled = std::fabs(v) * kScale[decimals];
  // Below 2^31 the product is within 2^-23 of the exact one, so a fraction
  // a millionth or more from a half rounds as the exact value does.
  if (!(scaled < 2147483648.0)) return 0;
  const auto whole = static_cast<uint32_t>(scaled);  // the floor: scaled is not negative
  const double fraction = scaled - whole;
  if (std::fabs(fraction - 0.5) < 1e-6) return 0;
  const uint32_t n = whole + (fraction > 0.5 ? 1 : 0);
  char* o = out;
  if (std::signbit(v) && n != 0) *o++ = '-';
  o = PutDigits(o, n / kPower[decimals]);
  const uint32_t places = n % kPower[decimals];
  switch (decimals) {
    case 1:
      o[0] = '.';
      o[1] = static_cast<char>('0' + places);
      o += 2;
      break;
    case 2:
      o[0] = '.';
      std::memcpy(o + 1, kTwoDigits + 2 * places, 2);
      o += 3;
      break;
    case 3:
      o[0] = '.';
      o[1] = static_cast<char>('0' + places / 100);
      std::memcpy(o + 2, kTwoDigits + 2 * (places % 100), 2);
      o += 4;
      break;
  }
  return static_cast<size_t>(o - out);
}

}  // namespace

size_t QuickFixed(double v, int decimals, char* out) { return Quick(v, decimals, out); }

std::string Fixed(double v, int decimals) {
  char text[48];
  const auto end = std::to_chars(text, text + sizeof text, v, std::chars_format::fixed, decimals);
  std::string s(text, end.ec == std::errc() ? end.ptr : text);
  // "-0.0" reads as a sign that is not there.
  if (s.find_first_not_of("-0.") == std::string::npos && s[0] == '-') s.erase(0, 1);
  return s;
}

char* PutFixed(char* at, double v, int decimals) {
  if (const size_t n = Quick(v, decimals, at)) return at + n;
  const std::string text = Fixed(v, decimals);
  std::memcpy(at, text.data(), text.size());
  return at + text.size();
}

void AppendFixed(std::string& to, double v, int decimals) {
  char text[kFixedRoom];
  to.append(text, static_cast<size_t>(PutFixed(text, v, decimals) - text));
}

namespace {

// A cell as Cell writes it (at most twice its length and two quotes);
// false where it needs quotes.
bool PutPlain(char*& at, std::string_view s) {
  char* o = at;
  for (const char c : s) {
    if (c == ',' || c == '"' || c == '\r' || c == '\n') return false;
    *o++ = c;
  }
  at = o;
  return true;
}

char* PutCell(char* at, std::string_view s) {
  if (PutPlain(at, s)) return at;
  const std::string quoted = Cell(s);
  std::memcpy(at, quoted.data(), quoted.size());
  return at + quoted.size();
}

constexpr size_t kSexagesimalRoom = 64;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// "hh:mm:ss.s" (Decimals 1) or "+dd:mm:ss" (0) from the catalogue's text,
// rounded half up on its decimal digits (not on a binary double, which
// would round some halves down), the carry taken into minutes and hours.
template <int Decimals>
char* PutSexagesimal(char* at, std::string_view text, bool sign) {
  if (text.empty()) return at;
  const bool negative = text.front() == '-';
  if (text.front() == '-' || text.front() == '+') text.remove_prefix(1);
  long long parts[3] = {0, 0, 0}, thousandths = 0;
  for (int k = 0; k < 3 && !text.empty(); ++k) {
    size_t i = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i) parts[k] = parts[k] * 10 + (text[i] - '0');
    if (k == 2 && i < text.size() && text[i] == '.') {
      long long scale = 100;
      for (++i; i < text.size() && IsDigit(text[i]); ++i) {
        thousandths += (text[i] - '0') * scale;
        scale /= 10;
      }
    }
    text.remove_prefix(std::min(i + 1, text.size()));
  }
  constexpr long long per_unit = Decimals == 1 ? 100 : 1000;  // thousandths of a second
  constexpr long long units_per_second = 1000 / per_unit;
  long long total = ((parts[0] * 60 + parts[1]) * 60 + parts[2]) * units_per_second +
                    (thousandths + per_unit / 2) / per_unit;
  constexpr long long per_minute = 60 * units_per_second;
  const long long minutes = total / per_minute;
  total %= per_minute;
  if (sign) *at++ = negative ? '-' : '+';
  if (minutes < 0 || total < 0) {  // digits beyond a long long's: as printf writes them
    const int n = Decimals == 1
                      ? std::snprintf(at, kSexagesimalRoom - 1, "%02lld:%02lld:%02lld.%lld",
                                      minutes / 60, minutes % 60, total / 10, total % 10)
                      : std::snprintf(at, kSexagesimalRoom - 1, "%02lld:%02lld:%02lld",
                                      minutes / 60, minutes % 60, total);
    return at + std::max(n, 0);
  }
  at = PutTwoDigits(at, static_cast<uint64_t>(minutes / 60));
  *at++ = ':';
  std::memcpy(at, kTwoDigits + 2 * (minutes % 60), 2);
  at[2] = ':';
  at += 3;
  if (Decimals == 1) {
    std::memcpy(at, kTwoDigits + 2 * (total / 10), 2);
    at[2] = '.';
    at[3] = static_cast<char>('0' + total % 10);
    return at + 4;
  }
  std::memcpy(at, kTwoDigits + 2 * total, 2);
  return at + 2;
}

int64_t FloorDiv(int64_t a, int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

// Zone::Iso for the thousands of times of a plan, kept by the minute: with
// an offset of whole minutes, the times of one minute differ in their
// seconds alone. The offset is looked up for every time, so that a switch
// of the clocks reads as Iso reads it.
class IsoTexts {
 public:
  static constexpr size_t kRoom = 32;
  explicit IsoTexts(const Zone& zone) : zone_(zone), entries_(kEntries) {}

  char* Put(char* at, UtcSeconds t) {
    const double half_up = t + 0.5;
    if (!(std::fabs(half_up) < 1e15)) return Whole(at, t);
    // The floor without a call to the library: below 2^53 the cast is exact.
    auto s = static_cast<int64_t>(half_up);
    if (static_cast<double>(s) > half_up) --s;
    const double rounded = static_cast<double>(s);
    const int offset = zone_.OffsetSeconds(rounded);
    if (offset % 60 != 0) return Whole(at, t);  // local mean time of old dates
    const int64_t minute = FloorDiv(s, 60);
    Entry& e = entries_[static_cast<uint64_t>(minute) % kEntries];
    if (!e.known || e.minute != minute || e.offset != offset) {
      const std::string text = zone_.Iso(rounded);
      if (text.size() != sizeof e.text && !text.empty()) return Whole(at, t);
      e.known = true;
      e.minute = minute;
      e.offset = offset;
      e.length = static_cast<uint8_t>(text.size());
      std::memcpy(e.text, text.data(), text.size());
    }
    if (e.length == 0) return at;
    std::memcpy(at, e.text, sizeof e.text);
    std::memcpy(at + 17, kTwoDigits + 2 * (s - minute * 60), 2);
    return at + sizeof e.text;
  }

 private:
  static constexpr size_t kEntries = 2048;  // a night and more, by the minute
  struct Entry {
    int64_t minute = 0;
    int offset = 0;
    bool known = false;
    uint8_t length = 0;  // 0: the year has no such text
    char text[25];       // "2026-12-15T21:34:10+01:00"
  };
  char* Whole(char* at, UtcSeconds t) const {
    const std::string text = zone_.Iso(t);
    std::memcpy(at, text.data(), std::min(text.size(), kRoom));
    return at + std::min(text.size(), kRoom);
  }
  const Zone& zone_;
  std::vector<Entry> entries_;
};

// Characters written in place, grown as rows need room; unlike a string's
// resize, growing writes nothing.
class TextBuffer {
 public:
  explicit TextBuffer(size_t capacity) : data_(new char[capacity]), capacity_(capacity) {}
  char* Room(size_t n) {
    if (capacity_ - size_ < n) {
      capacity_ = std::max(2 * capacity_, size_ + n);
      std::unique_ptr<char[]> more(new char[capacity_]);
      std::memcpy(more.get(), data_.get(), size_);
      data_ = std::move(more);
    }
    return data_.get() + size_;
  }
  void End(const char* at) { size_ = static_cast<size_t>(at - data_.get()); }
  void Append(std::string_view s) { End(static_cast<char*>(std::memcpy(Room(s.size()), s.data(), s.size())) + s.size()); }
  std::string_view Text() const { return {data_.get(), size_}; }
  void Clear() { size_ = 0; }

 private:
  std::unique_ptr<char[]> data_;
  size_t capacity_, size_ = 0;
};

// The CSV's rows, each read from the catalogue without the texts it does
// not print, and written straight into the text.
class CsvRows {
 public:
  explicit CsvRows(const Zone& zone) : iso_(zone) {}

  // p's row and its line end.
  void Append(TextBuffer& to, const PlannedObject& p) {
    using R = catalog::RecordReader;
    r_.Read(p.object.Index(), true,
            R::kTypeField | R::kConstellationField | R::kRaField | R::kDecField |
                R::kMajorAxisField | R::kMinorAxisField | R::kBMagnitudeField |
                R::kVMagnitudeField);
    const Visibility& v = p.visibility;
    const std::string_view name = r_.MessierName().empty() ? r_.CommonName() : r_.MessierName();
    const std::string_view type = r_.TypeDescription();
    const std::string_view magnitude = r_.VMagnitude().empty() ? r_.BMagnitude() : r_.VMagnitude();
    const std::string_view major = r_.MajorAxis(), minor = r_.MinorAxis();
    const std::string fit = FitText(p.fit);
    const size_t texts = r_.Designation().size() + name.size() + type.size() +
                         r_.Constellation().size() + magnitude.size() + major.size() + 1 +
                         minor.size();
    char* o = to.Room(2 * texts + 6 * 2 + 4 * IsoTexts::kRoom + 4 * kFixedRoom +
                      2 * kSexagesimalRoom + 24 + fit.size() + 18);
    o = PutCell(o, r_.Designation());
    *o++ = ',';
    o = PutCell(o, name);
    *o++ = ',';
    o = PutCell(o, type);
    *o++ = ',';
    o = PutCell(o, r_.Constellation());
    *o++ = ',';
    o = PutCell(o, magnitude);
    *o++ = ',';
    if (!major.empty()) {
      char* const size = o;
      if (minor.empty()) {
        o = PutCell(o, major);
      } else if (!PutPlain(o, major) || (*o++ = 'x', !PutPlain(o, minor))) {
        o = PutCell(size, std::string(major) + "x" + std::string(minor));
      }
    }
    *o++ = ',';
    if (v.start) o = iso_.Put(o, *v.start);
    *o++ = ',';
    if (v.end) o = iso_.Put(o, *v.end);
    *o++ = ',';
    o = PutFixed(o, v.hours_above, 2);
    *o++ = ',';
    o = iso_.Put(o, v.transit);
    *o++ = ',';
    o = PutFixed(o, v.transit_altitude_deg, 2);
    *o++ = ',';
    o = iso_.Put(o, v.best);
    *o++ = ',';
    o = PutFixed(o, v.best_altitude_deg, 2);
    *o++ = ',';
    o = PutFixed(o, v.moon_distance_deg, 2);
    *o++ = ',';
    o = PutSexagesimal<1>(o, r_.Ra(), false);
    *o++ = ',';
    o = PutSexagesimal<0>(o, r_.Dec(), true);
    *o++ = ',';
    o = PutInt(o, p.score);
    *o++ = ',';
    std::memcpy(o, fit.data(), fit.size());
    o += fit.size();
    *o++ = '\n';
    to.End(o);
  }

 private:
  catalog::RecordReader r_;
  IsoTexts iso_;
};

}  // namespace

std::string PlanCsvRow(const PlannedObject& p, const Zone& zone) {
  TextBuffer row(256);
  CsvRows(zone).Append(row, p);
  return std::string(row.Text().substr(0, row.Text().size() - 1));
}

std::string PlanCsv(const std::vector<PlannedObject>& rows, const Zone& zone) {
  TextBuffer text(rows.size() * 160 + 256);
  text.Append(kPlanCsvHeader);
  text.Append("\n");
  CsvRows csv(zone);
  for (const PlannedObject& p : rows) csv.Append(text, p);
  return std::string(text.Text());
}

void WritePlanCsv(const std::vector<PlannedObject>& rows, const Zone& zone, FILE* out) {
  constexpr size_t kBlock = size_t{1} << 16;
  TextBuffer block(kBlock + 2048);
  block.Append(kPlanCsvHeader);
  block.Append("\n");
  CsvRows csv(zone);
  for (const PlannedObject& p : rows) {
    csv.Append(block, p);
    if (block.Text().size() >= kBlock) {
      std::fwrite(block.Text().data(), 1, block.Text().size(), out);
      block.Clear();
    }
  }
  std::fwrite(block.Text().data(), 1, block.Text().size(), out);
}

}  // namespace nocturo::planner
