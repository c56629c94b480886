// The catalogue planned for one night: filters, order, and the CSV that
// `nocturo-url --plan --csv`, the window's "Save List..." and "Copy" write.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/catalog.h"
#include "planner/planner.h"
#include "planner/score.h"
#include "planner/zone.h"

namespace nocturo::planner {

struct Filters {
  std::vector<std::string> types;           // catalogue codes ("G", "OCl", ...); empty:
                                            // what people image (DefaultTypeCodes)
  std::optional<double> brighter_than;      // magnitude at most this: V, B where V is
                                            // missing; objects with neither are left out
  std::optional<double> larger_than_arcmin; // major axis
  std::vector<std::string> constellations;  // IAU abbreviations, any case; empty: all
  std::optional<double> min_moon_distance_deg;  // against the closest approach
  std::optional<double> min_hours;          // unset: any time above at all (> 0)
  // Leaves out objects that come closer to the Moon than the rule allows
  // on this night's phase (Visibility::moon_closest_deg).
  std::optional<MoonAvoidance> moon_avoid;
  bool showpieces = false;                  // Messier, Caldwell and named objects only
};

// What the `best` score reads besides the night: the frame, when known,
// and the Moon rule its Moon term uses (Filters::moon_avoid when given).
struct Ranking {
  FrameSize frame;
  MoonAvoidance moon;
};

// The codes an empty Filters::types stands for: galaxies, clusters and
// nebulae of every kind (not stars, double stars, "other", novae or
// nonexistent rows; the catalogue folds a repeating row into the object).
const std::vector<std::string>& DefaultTypeCodes();

// best: highest score first (score.h); hours: longest first; start, transit: earliest first; magnitude: brightest
// first; size: largest major axis first; name: by catalogue designation
// (IC before NGC, numbers in order). Ties: longest time above, then
// brightest, then catalogue order. Objects without the sorted value go last.
enum class SortBy { kBest, kHours, kStart, kTransit, kMagnitude, kSize, kName };

struct PlannedObject {
  catalog::Object object;
  Visibility visibility;
  int score = 0;  // 0..100 (score.h); halved for a row whose centre lies within a
                  // listed object twice its size or more (a cluster in its nebula,
                  // a region of a galaxy) of 3 degrees or less: it is imaged with
                  // that one. Globular clusters are never parts.
  Fit fit;        // Kind::kUnknown without a frame or a size
};

// The catalogue's real, positioned, non-repeating rows that pass `filters`,
// in `sort` order (hours: longest first, ties brightest first); at most
// `limit` (0: all).
// Every row carries its score and fit.
std::vector<PlannedObject> PlanCatalogue(const Night& night, const Filters& filters,
                                         SortBy sort, size_t limit, const Ranking& ranking = {});

// One object, whether or not it rises (hours 0, start and end empty). An
// object without a position gets an all-zero visibility.
PlannedObject PlanObject(const Night& night, catalog::Object object, const Ranking& ranking = {});

// The score's terms for one planned object (score.h), from the catalogue's
// magnitude, axes and names.
ScoreTerms TermsOf(const Night& night, const catalog::Object& object, const Visibility& v,
                   const Ranking& ranking);

// The type words `--find` prints ("open cluster"), the catalogue's codes
// ("OCl") and three groups ("galaxies", "clusters", "nebulae") to catalogue
// codes, in any letter case, and "all" to every code but NonEx (rows the
// catalogue marks as nonexistent: only by that code); nullopt for anything
// else.
std::optional<std::vector<std::string>> TypeCodes(std::string_view word_or_code);

// The CSV: header
// object,name,type,constellation,magnitude,size,start,end,hours,transit,
// transit-altitude,best,best-altitude,moon-distance,ra,dec,score,fit
// then one row per object; times ISO 8601 local with offset, degrees with
// two decimals, hours with two. object is the designation ("NGC 5194"),
// name the Messier number ("M 51"), else the first common name, else empty;
// type in words; magnitude V, else B, as the catalogue writes it; size the
// axes in arc-minutes as the catalogue writes them, "major x minor" joined
// by an "x" ("11.22x6.92"), the major alone where there is no minor.
// ra and dec J2000 as the catalogue writes them to a tenth of a second of
// time and a whole second of arc ("05:35:17.3", "-05:23:28"); score 0 to
// 100; fit as FitText. Cells with a comma, quote or line end are quoted.
// kPlanCsvHeader and PlanCsvRow have no line end; PlanCsv ends every line
// with "\n".
extern const char kPlanCsvHeader[];
std::string PlanCsvRow(const PlannedObject& p, const Zone& zone);
std::string PlanCsv(const std::vector<PlannedObject>& rows, const Zone& zone);
// The same text written to `out` a block at a time, for lists too long to
// hold at once.
void WritePlanCsv(const std::vector<PlannedObject>& rows, const Zone& zone, FILE* out);

// v to `decimals` places (0 to 3) at out (room for 24 characters), as
// printf's "%.*f" and std::to_chars write it, but a value that rounds to
// zero unsigned; returns the length. 0 where it cannot be sure: a value too
// large, not a number, or too near half a last place to tell which way it
// rounds; the caller writes those the general way. For the thousands of
// numbers in a plan.
size_t QuickFixed(double v, int decimals, char* out);

// v to `decimals` places, as std::to_chars writes it, but a value that
// rounds to zero unsigned; AppendFixed appends the same text, quickly where
// QuickFixed is sure.
std::string Fixed(double v, int decimals);
void AppendFixed(std::string& to, double v, int decimals);
// The same text written at `at`, which has room for kFixedRoom characters;
// returns its end.
inline constexpr size_t kFixedRoom = 48;
char* PutFixed(char* at, double v, int decimals);

}  // namespace nocturo::planner
