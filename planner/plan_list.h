// The catalogue planned for one night: filters, order, and the CSV that
// `nocturo-url --plan --csv`, the window's "Save List..." and "Copy" write.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/catalog.h"
#include "planner/planner.h"
#include "planner/zone.h"

namespace nocturo::planner {

struct Filters {
  std::vector<std::string> types;           // catalogue codes ("G", "OCl", ...); empty: all
  std::optional<double> brighter_than;      // V magnitude, B where V is missing
  std::optional<double> larger_than_arcmin; // major axis
  std::vector<std::string> constellations;  // IAU abbreviations, any case; empty: all
  std::optional<double> min_moon_distance_deg;
  std::optional<double> min_hours;          // unset: any time above at all (> 0)
};

enum class SortBy { kHours, kStart, kTransit, kMagnitude, kSize, kName };

struct PlannedObject {
  catalog::Object object;
  Visibility visibility;
};

// The catalogue's real, positioned, non-repeating rows that pass `filters`,
// in `sort` order (hours: longest first, ties brightest first); at most
// `limit` (0: all).
std::vector<PlannedObject> PlanCatalogue(const Night& night, const Filters& filters,
                                         SortBy sort, size_t limit);

// One object, whether or not it rises (hours 0, start and end empty).
PlannedObject PlanObject(const Night& night, catalog::Object object);

// The type words `--find` prints (and the window's groups) to catalogue
// codes; nullopt for a word that is neither a word nor a code.
std::optional<std::vector<std::string>> TypeCodes(std::string_view word_or_code);

// The CSV: header
// object,name,type,constellation,magnitude,size,start,end,hours,transit,
// transit-altitude,best,best-altitude,moon-distance
// then one row per object; times ISO 8601 local with offset, degrees with
// two decimals, hours with two.
extern const char kPlanCsvHeader[];
std::string PlanCsvRow(const PlannedObject& p, const Zone& zone);
std::string PlanCsv(const std::vector<PlannedObject>& rows, const Zone& zone);

}  // namespace nocturo::planner
