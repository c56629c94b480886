#include "planner/plan_list.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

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

// What an order reads besides the visibility: magnitudes from the
// catalogue's numbers; for their own orders only, sizes (the major axis,
// NaN for none) and names (where each starts in one text, and its length),
// read beforehand by catalogue index.
struct OrderData {
  SortBy sort;
  const std::vector<double>& sizes;
  const std::string& name_text;
  const std::vector<std::pair<uint32_t, uint32_t>>& names;

  std::string_view Name(const Object& o) const {
    const auto [at, length] = names[o.Index()];
    return std::string_view(name_text).substr(at, length);
  }
};

double MagnitudeOf(const Object& o) { return catalog::Sky(o.Index()).magnitude; }

// Brightest first, objects without a magnitude last; equal ones neither.
int Brightness(const Object& a, const Object& b) {
  const double ma = MagnitudeOf(a), mb = MagnitudeOf(b);
  if (std::isnan(ma) != std::isnan(mb)) return std::isnan(mb) ? -1 : 1;
  return ma < mb ? -1 : mb < ma ? 1 : 0;
}

bool Before(const PlannedObject& a, const PlannedObject& b, const OrderData& d) {
  const Visibility &va = a.visibility, &vb = b.visibility;
  switch (d.sort) {
    case SortBy::kHours: break;
    case SortBy::kStart:
      if (va.start.has_value() != vb.start.has_value()) return va.start.has_value();
      if (va.start && *va.start != *vb.start) return *va.start < *vb.start;
      break;
    case SortBy::kTransit:
      if (va.transit != vb.transit) return va.transit < vb.transit;
      break;
    case SortBy::kMagnitude:
      if (const int c = Brightness(a.object, b.object)) return c < 0;
      break;
    case SortBy::kSize: {
      const double sa = d.sizes[a.object.Index()], sb = d.sizes[b.object.Index()];
      if (std::isnan(sa) != std::isnan(sb)) return std::isnan(sb);
      if (sa != sb && !std::isnan(sa)) return sa > sb;
      break;
    }
    case SortBy::kName:
      if (d.Name(a.object) != d.Name(b.object)) return d.Name(a.object) < d.Name(b.object);
      break;
  }
  if (va.hours_above != vb.hours_above) return va.hours_above > vb.hours_above;
  if (const int c = Brightness(a.object, b.object)) return c < 0;
  return a.object.Index() < b.object.Index();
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

}  // namespace

const char kPlanCsvHeader[] =
    "object,name,type,constellation,magnitude,size,start,end,hours,transit,transit-altitude,"
    "best,best-altitude,moon-distance";

std::optional<std::vector<std::string>> TypeCodes(std::string_view word_or_code) {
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

PlannedObject PlanObject(const Night& night, catalog::Object object) {
  PlannedObject p{object, {}};
  if (object.HasPosition()) p.visibility = night.Plan(Position(object));
  return p;
}

std::vector<PlannedObject> PlanCatalogue(const Night& night, const Filters& filters, SortBy sort,
                                         size_t limit) {
  if (night.Facts().darkness == NightFacts::Darkness::kNone) return {};
  // The kept objects are gathered straight into the list that is returned:
  // a second copy of thousands of them costs more in fresh memory than
  // reading their magnitudes again while sorting.
  std::vector<PlannedObject> kept;
  kept.reserve(catalog::ObjectCount());
  std::vector<double> sizes;
  if (sort == SortBy::kSize) sizes.assign(catalog::ObjectCount(), kNaN);
  std::string name_text;
  std::vector<std::pair<uint32_t, uint32_t>> names;
  if (sort == SortBy::kName) names.resize(catalog::ObjectCount());
  // The texts are spelled only for the filters and the order that read
  // them; position and magnitude come as numbers.
  const bool texts = !filters.types.empty() || !filters.constellations.empty() ||
                     filters.larger_than_arcmin || sort == SortBy::kSize;
  // Objects that never rise to the minimum have no time above, and only a
  // minimum of zero hours keeps those.
  const bool skip_low = !(filters.min_hours && *filters.min_hours <= 0);
  catalog::RecordReader o;
  for (uint32_t i = 0; i < catalog::ObjectCount(); ++i) {
    const catalog::SkyNumbers sky = catalog::Sky(i);
    if (!sky.plannable) continue;
    const double dec = Sexagesimal(sky.dec, sky.dec_negative, 1);
    if (skip_low && night.NeverReachesMinimum(dec)) continue;
    if (filters.brighter_than && !(sky.magnitude <= *filters.brighter_than)) continue;
    double size = kNaN;
    if (texts) {
      o.Read(i);
      if (!filters.types.empty() &&
          std::find(filters.types.begin(), filters.types.end(), o.Type()) == filters.types.end())
        continue;
      if (!filters.constellations.empty()) {
        const std::string_view constellation = o.Constellation();
        if (std::none_of(filters.constellations.begin(), filters.constellations.end(),
                         [&](const std::string& c) { return SameLetters(c, constellation); }))
          continue;
      }
      size = Number(o.MajorAxis());
      if (filters.larger_than_arcmin && !(size >= *filters.larger_than_arcmin)) continue;
    }

    const Visibility v = night.Plan({Sexagesimal(sky.ra, false, 15), dec});
    if (filters.min_hours ? !(v.hours_above >= *filters.min_hours) : !(v.hours_above > 0))
      continue;
    if (filters.min_moon_distance_deg && !(v.moon_distance_deg >= *filters.min_moon_distance_deg))
      continue;
    if (!sizes.empty()) sizes[i] = size;
    if (!names.empty()) {
      if (!texts) o.Read(i);
      names[i] = {static_cast<uint32_t>(name_text.size()), static_cast<uint32_t>(o.Name().size())};
      name_text += o.Name();
    }
    kept.push_back({Object(i), v});
  }
  const OrderData order{sort, sizes, name_text, names};
  const auto before = [&order](const PlannedObject& a, const PlannedObject& b) {
    return Before(a, b, order);
  };
  const size_t n = limit == 0 ? kept.size() : std::min(limit, kept.size());
  if (n == kept.size()) {
    std::sort(kept.begin(), kept.end(), before);
  } else {
    std::partial_sort(kept.begin(), kept.begin() + n, kept.end(), before);
    kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(n), kept.end());
    kept.shrink_to_fit();
  }
  return kept;
}

size_t QuickFixed(double v, int decimals, char* out) {
  static constexpr double kScale[] = {1, 10, 100, 1000};
  if (decimals < 0 || decimals > 3) return 0;
  const double scaled = std::fabs(v) * kScale[decimals];
  // Below 2^31 the product is within 2^-23 of the exact one, so a fraction
  // a millionth or more from a half rounds as the exact value does.
  if (!(scaled < 2147483648.0)) return 0;
  const double whole = std::floor(scaled);
  const double fraction = scaled - whole;
  if (std::fabs(fraction - 0.5) < 1e-6) return 0;
  uint64_t n = static_cast<uint64_t>(whole) + (fraction > 0.5 ? 1 : 0);
  size_t length = 0;
  if (std::signbit(v) && n != 0) out[length++] = '-';
  char digits[16];
  int count = 0;
  for (; n != 0 || count <= decimals; n /= 10) digits[count++] = static_cast<char>('0' + n % 10);
  for (int i = count - 1; i >= 0; --i) {
    out[length++] = digits[i];
    if (i == decimals && decimals > 0) out[length++] = '.';
  }
  return length;
}

std::string Fixed(double v, int decimals) {
  char text[48];
  const auto end = std::to_chars(text, text + sizeof text, v, std::chars_format::fixed, decimals);
  std::string s(text, end.ec == std::errc() ? end.ptr : text);
  // "-0.0" reads as a sign that is not there.
  if (s.find_first_not_of("-0.") == std::string::npos && s[0] == '-') s.erase(0, 1);
  return s;
}

void AppendFixed(std::string& to, double v, int decimals) {
  char text[32];
  const size_t n = QuickFixed(v, decimals, text);
  if (n != 0) {
    to.append(text, n);
  } else {
    to += Fixed(v, decimals);
  }
}

namespace {

void AppendCell(std::string& to, std::string_view s) {
  if (s.find_first_of(",\"\r\n") == std::string_view::npos) {
    to += s;
  } else {
    to += Cell(s);
  }
}

// One row, without its line end; `r` is scratch space for the object's texts.
void AppendCsvRow(std::string& to, const PlannedObject& p, const Zone& zone,
                  catalog::RecordReader& r) {
  const Visibility& v = p.visibility;
  r.Read(p.object.Index(), true);
  const std::string_view name = r.MessierName().empty() ? r.CommonName() : r.MessierName();
  AppendCell(to, r.Designation());
  to += ',';
  AppendCell(to, name);
  to += ',';
  AppendCell(to, r.TypeDescription());
  to += ',';
  AppendCell(to, r.Constellation());
  to += ',';
  AppendCell(to, r.VMagnitude().empty() ? r.BMagnitude() : r.VMagnitude());
  to += ',';
  if (!r.MajorAxis().empty()) {
    if (r.MinorAxis().empty()) {
      AppendCell(to, r.MajorAxis());
    } else {
      AppendCell(to, std::string(r.MajorAxis()) + "x" + std::string(r.MinorAxis()));
    }
  }
  to += ',';
  if (v.start) to += zone.Iso(*v.start);
  to += ',';
  if (v.end) to += zone.Iso(*v.end);
  to += ',';
  AppendFixed(to, v.hours_above, 2);
  to += ',';
  to += zone.Iso(v.transit);
  to += ',';
  AppendFixed(to, v.transit_altitude_deg, 2);
  to += ',';
  to += zone.Iso(v.best);
  to += ',';
  AppendFixed(to, v.best_altitude_deg, 2);
  to += ',';
  AppendFixed(to, v.moon_distance_deg, 2);
}

}  // namespace

std::string PlanCsvRow(const PlannedObject& p, const Zone& zone) {
  std::string row;
  catalog::RecordReader r;
  AppendCsvRow(row, p, zone, r);
  return row;
}

std::string PlanCsv(const std::vector<PlannedObject>& rows, const Zone& zone) {
  std::string out = std::string(kPlanCsvHeader) + "\n";
  out.reserve(out.size() + rows.size() * 160);
  catalog::RecordReader r;
  for (const PlannedObject& p : rows) {
    AppendCsvRow(out, p, zone, r);
    out += '\n';
  }
  return out;
}

void WritePlanCsv(const std::vector<PlannedObject>& rows, const Zone& zone, FILE* out) {
  constexpr size_t kBlock = size_t{1} << 16;
  std::string block = std::string(kPlanCsvHeader) + "\n";
  block.reserve(kBlock + 1024);
  catalog::RecordReader r;
  for (const PlannedObject& p : rows) {
    AppendCsvRow(block, p, zone, r);
    block += '\n';
    if (block.size() >= kBlock) {
      std::fwrite(block.data(), 1, block.size(), out);
      block.clear();
    }
  }
  std::fwrite(block.data(), 1, block.size(), out);
}

}  // namespace nocturo::planner
