// The catalogue against its own CSV, read here independently of the build's
// generator, and the position it gives against the same six texts typed.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "catalog/catalog.h"
#include "catalog/normalise.h"
#include "cli/compose.h"

namespace nocturo {
namespace {

using catalog::Resolution;
using catalog::Resolve;
using Outcome = catalog::Resolution::Outcome;
using cli::Compose;
using cli::FillPositionFromCatalogue;
using cli::RunOptions;

// Fields stay text as the CSV spells them, so comparisons see signs and leading zeros. The last
// three are the cross-reference columns that a duplicate row uses to name its object.
struct Row {
  std::string name, type, ra, dec, messier, ngc, ic;
};

// Empty parts are kept: "a;;b" gives "a", "", "b", an empty string gives one empty part, and a
// trailing separator adds an empty part at the end. The column numbers used in CsvRows depend on
// that.
std::vector<std::string> SplitAt(const std::string& s, char c) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t at = s.find(c, start);
    parts.push_back(s.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) return parts;
    start = at + 1;
  }
}

// The file is read on the first call and kept for the rest of the run, so callers may hold
// references to its rows. A file that cannot be opened gives an empty list rather than an error;
// the row count asserted in EveryRowOfTheCatalogue catches that.
const std::vector<Row>& CsvRows() {
  static const std::vector<Row> rows = [] {
    std::vector<Row> r;
    std::ifstream in(NOCTURO_CATALOG_CSV);
    std::string line;
    // The first line is read and dropped, so it does not become a Row.
    std::getline(in, line);
    while (std::getline(in, line)) {
      const auto f = SplitAt(line, ';');
      // Columns 4 to 9 are skipped. at() throws on a line with fewer than 13 columns, so a short
      // line stops the test instead of passing with missing fields.
      r.push_back({f.at(0), f.at(1), f.at(2), f.at(3), f.at(10), f.at(11), f.at(12)});
    }
    return r;
  }();
  return rows;
}

// A name that is unknown, shared or not real gives the placeholder text, so a table comparison
// fails with a readable message and at(0) is reached just for a found object.
std::string CatalogueName(std::string_view name) {
  const Resolution r = Resolve(name);
  if (r.outcome != Outcome::Found) return "(not found)";
  return std::string(r.objects.at(0).Name());
}

TEST(CatalogueNames, EveryKindOfNameResolves) {
  const struct {
    const char* name;
    const char* object;
  } cases[] = {
      {"M 31", "NGC0224"}, {"M31", "NGC0224"}, {"m031", "NGC0224"}, {"Messier 31", "NGC0224"},
      {"messier031", "NGC0224"}, {"  M   31 ", "NGC0224"}, {"M 40", "M040"},
      {"NGC 224", "NGC0224"}, {"NGC0224", "NGC0224"}, {"ngc224", "NGC0224"},
      {"NGC 00224", "NGC0224"}, {"IC 434", "IC0434"}, {"ic0434", "IC0434"},
      {"NGC 3690A", "NGC3690A"}, {"ngc3690 a", "NGC3690A"}, {"IC 715NW", "IC0715NW"},
      {"NGC 190 NED01", "NGC0190 NED01"}, {"NGC 190 NED1", "NGC0190 NED01"},
      {"Mel 22", "Mel022"}, {"Melotte 22", "Mel022"}, {"M 45", "Mel022"}, {"Pleiades", "Mel022"},
      {"Cl 399", "Cl399"}, {"Collinder 399", "Cl399"}, {"C 14", "C014"}, {"Caldwell 14", "C014"},
      {"C14", "C014"}, {"ESO 56-115", "ESO056-115"}, {"eso056-115", "ESO056-115"},
      {"UGC 5470", "UGC05470"}, {"B 33", "B033"}, {"HCG 92", "HCG092"},
      // identifiers
      {"PGC 2557", "NGC0224"}, {"PGC 002557", "NGC0224"}, {"UGC 454", "NGC0224"},
      {"MCG +07-02-016", "NGC0224"}, {"mcg+7-2-16", "NGC0224"},
      {"2MASX J00424433+4116074", "NGC0224"}, {"IRAS 00400+4059", "NGC0224"},
      {"Cl 50", "C041"}, {"Mel 25", "C041"},
      // common names
      {"Andromeda Galaxy", "NGC0224"}, {"andromeda galaxy", "NGC0224"},
      {"ANDROMEDAGALAXY", "NGC0224"}, {"Brocchi's Cluster", "Cl399"},
      {"Brocchis Cluster", "Cl399"}, {"Brocchi\xE2\x80\x99s Cluster", "Cl399"},
      {"Horsehead Nebula", "B033"}, {"Double Cluster", "C014"}, {"h & chi Persei", "C014"},
      {"Stephan's Quintet", "HCG092"}, {"Triangulum Galaxy", "NGC0598"},
  };
  // EXPECT rather than ASSERT, so one run reports every wrong entry of the table, each with the
  // name that was typed.
  for (const auto& c : cases) EXPECT_EQ(CatalogueName(c.name), c.object) << c.name;
}

// Pins the form in which names are compared: ASCII letters in capitals, spaces and apostrophes
// gone, leading zeros dropped, long catalogue words shortened when a number follows. "Messier"
// alone and "Messierx1" therefore keep the word. Zeros go before the spaces do: "UCAC2 0123"
// becomes UCAC2123, whereas joining first would bury the zero inside 20123. Bytes outside ASCII,
// such as those of a small e acute, pass unchanged.
TEST(CatalogueNames, NormalisedForm) {
  // The literal with the opening quotation mark is written in two pieces because a hex escape
  // takes as many hex digits as follow it, and the letter b is one.
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"m 031", "M31"}, {"Messier\t31", "M31"}, {"Caldwell 014", "C14"}, {"melotte 22", "MEL22"},
      {"Collinder 0399", "CL399"}, {"Messier", "MESSIER"}, {"Messierx1", "MESSIERX1"},
      {"NGC 0", "NGC0"}, {"NGC 000", "NGC0"}, {"IC 0434 ", "IC434"},
      // zeros after a decimal point matter; each number loses its own
      {"SDSS J001206.08-002454.7", "SDSSJ1206.08-2454.7"}, {"UCAC2 0123", "UCAC2123"},
      {"Al Sufi's Cluster", "ALSUFISCLUSTER"}, {"a\xE2\x80\x98" "b", "AB"},
      {"\xC3\xA9t\xC3\xA9", "\xC3\xA9T\xC3\xA9"}, {"", ""}, {" \t ", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(catalog::NormaliseName(c.in), c.out) << c.in;
}

TEST(CatalogueNames, DuplicateRowsGiveTheObjectTheyRepeat) {
  const struct {
    const char* name;
    const char* object;
  } cases[] = {
      {"IC 11", "NGC0281"},    // names its primary in the NGC column
      {"M 102", "NGC5457"},    // names M 101, itself a Messier number of NGC 5457
      {"IC 843", "NGC4913"},   // names an NGC object and another duplicate row
      {"IC 4088", "NGC4913"},
      {"NGC 5620", "NGC5607"},
  };
  for (const auto& c : cases) {
    const Resolution r = Resolve(c.name);
    // ASSERT, because the next line reads the first object and would throw on an empty list.
    ASSERT_EQ(r.outcome, Outcome::Found) << c.name;
    EXPECT_EQ(r.objects.at(0).Name(), c.object) << c.name;
    // The matched name is the duplicate's own, not that of the object it leads to. Both sides are
    // normalised since the catalogue may space the name or pad its number differently from the
    // table.
    EXPECT_EQ(catalog::NormaliseName(r.matched), catalog::NormaliseName(c.name));
  }
  // A column with several numbers ("0843,4088") names each of them.
  std::vector<std::string> all_names;
  for (const auto& n : Resolve("NGC 4913").objects.at(0).Names()) all_names.emplace_back(n.text);
  // The whole list is compared, so the order counts too: the object's own designation, then its
  // duplicate entries, then the other identifiers.
  EXPECT_EQ(all_names, (std::vector<std::string>{
                           "NGC 4913", "IC 843", "IC 4088", "2MASX J13014338+2902407",
                           "MCG +05-31-102", "PGC 044921", "SDSS J130143.36+290240.9",
                           "SDSS J130143.37+290240.7", "SDSS J130143.37+290240.8", "UGC 08140"}));
  // ... and the object lists the duplicate among its names.
  const auto names = Resolve("NGC 281").objects.at(0).Names();
  EXPECT_TRUE(std::any_of(names.begin(), names.end(), [](const auto& n) {
    return n.kind == catalog::Object::NameKind::DuplicateEntry && n.text == "IC 11";
  }));
}

TEST(CatalogueNames, NonexistentRowsAreNeverGivenAPosition) {
  // With a position in the catalogue (IC 67) and without one (IC 1064).
  for (const char* name : {"IC 67", "IC0067", "IC 1064", "ic1326"}) {
    const Resolution r = Resolve(name);
    EXPECT_EQ(r.outcome, Outcome::NotReal) << name;
    // Fresh options for each name, so a text written for one name cannot be mistaken for
    // another's.
    RunOptions options;
    const std::string problem = FillPositionFromCatalogue(options, name);
    EXPECT_NE(problem.find("is not a real object"), std::string::npos) << problem;
    EXPECT_EQ(problem.find('\n'), std::string::npos);
    // A refusal must leave all texts empty; a half-filled position could otherwise be composed
    // into an address.
    for (const auto& text : options.texts) EXPECT_EQ(text, "") << name;
  }
  // The message quotes the name as typed, then gives the catalogue's own spelling. The options
  // come through a pointer because the function fills them by reference, and a plain temporary
  // would not bind to it.
  EXPECT_EQ(cli::FillPositionFromCatalogue(*std::make_unique<RunOptions>(), "IC 1064"),
            "'IC 1064' is not a real object: the catalogue lists IC1064 as nonexistent");
}

TEST(CatalogueNames, SharedNamesGiveEveryObjectAndDesignationsOutrankThem) {
  const struct {
    const char* name;
    std::vector<std::string> objects;
  } cases[] = {
      {"Eagle Nebula", {"IC4703", "NGC6611"}},
      {"antennae galaxies", {"NGC4038", "NGC4039"}},
      {"IRAS 18583-3657", {"NGC6726", "NGC6727"}},
      // a catalogue designation is one object's, whatever other rows cross-reference
      {"IC 1459", {"IC1459"}},
      {"NGC 554", {"NGC0554"}},
  };
  for (const auto& c : cases) {
    const Resolution r = Resolve(c.name);
    std::vector<std::string> got;
    // Objects are collected in the order given, so the comparison also pins that order.
    for (const auto& o : r.objects) got.emplace_back(o.Name());
    EXPECT_EQ(got, c.objects) << c.name;
    // The expected outcome follows from the table: two objects listed mean Shared, one means
    // Found.
    EXPECT_EQ(r.outcome, c.objects.size() > 1 ? Outcome::Shared : Outcome::Found) << c.name;
  }
  RunOptions options;
  // The objects are offered by their spaced names, "IC 4703" rather than IC4703, and each of these
  // is a name to type instead.
  EXPECT_EQ(FillPositionFromCatalogue(options, "Eagle Nebula"),
            "'Eagle Nebula' is the name of 2 objects in the catalogue: IC 4703 (nebula in Serpens Cauda), "
            "NGC 6611 (nebula in Serpens Cauda); give one of these names");
  EXPECT_EQ(options.Text(Field::Hr), "");
}

TEST(CatalogueNames, UnknownNamesGetTheNearestNamesFirst) {
  const struct {
    const char* name;
    const char* first;
  } cases[] = {
      {"M 311", "M 31"}, {"Andromeda Galxy", "Andromeda Galaxy"}, {"Adromeda", "Andromeda Galaxy"},
      {"Pleaides", "Pleiades"},  // two letters swapped
      {"Horshead Nebula", "Horsehead Nebula"}, {"Brochi's Cluster", "Brocchi's Cluster"},
      {"NGC 2244x", "NGC 2244"}, {"whirlpool", "Whirlpool Galaxy"},
  };
  for (const auto& c : cases) {
    const Resolution r = Resolve(c.name);
    // However near the misspelling is, it must stay Unknown: a near name is suggested, not taken
    // as the answer.
    ASSERT_EQ(r.outcome, Outcome::Unknown) << c.name;
    ASSERT_FALSE(r.suggestions.empty()) << c.name;
    EXPECT_EQ(r.suggestions.front(), c.first) << c.name;
    EXPECT_LE(r.suggestions.size(), 5u);
    std::set<std::string> objects;  // one suggestion per object
    // Each suggestion is resolved again, which also proves that it is a usable name, since at(0)
    // throws if it leads to no object. Two suggestions for one object would fall together in the
    // set and make it smaller than the list.
    for (auto s : r.suggestions) objects.emplace(Resolve(s).objects.at(0).Name());
    EXPECT_EQ(objects.size(), r.suggestions.size()) << c.name;
  }
  RunOptions options;
  // Normalised, the text is M311. M31 and M11 are one deletion away, while M3, M30 and M32 take
  // two edits, so they follow.
  EXPECT_EQ(FillPositionFromCatalogue(options, "M 311"),
            "no object named 'M 311' in the catalogue; did you mean: M 31, M 11, M 3, M 30, M 32");
  // With nothing near enough, the message ends after the catalogue instead of offering an empty
  // list.
  EXPECT_EQ(FillPositionFromCatalogue(options, "qqqqqqqqqqqq"),
            "no object named 'qqqqqqqqqqqq' in the catalogue");
  // The line break in the typed name comes back as a question mark, which keeps the message on one
  // line.
  EXPECT_EQ(FillPositionFromCatalogue(options, "x\nqqqqqqqqqqqq"),
            "no object named 'x?qqqqqqqqqqqq' in the catalogue");
  EXPECT_EQ(FillPositionFromCatalogue(options, ""), "no object named '' in the catalogue");
  // A text far longer than a name gives an empty list.
  EXPECT_TRUE(catalog::Suggest(std::string(500, 'M')).empty());
}

// The edit distance written the slow, obvious way: adjacent letters swapped
// count as one edit, and a near beginning of a name counts one more.
int PlainDistance(const std::string& a, const std::string& b) {
  // d[i][j]: from the first j letters of a to the first i letters of b.
  static std::vector<std::vector<int>> d;
  // The table is shared between calls and grows but does not shrink, which saves allocating it for
  // every name of the catalogue. Values left from an earlier call do no harm: each cell up to the
  // current sizes is written before it is read. Being static, it must not be used from two threads
  // at once.
  if (d.size() < b.size() + 1) d.resize(b.size() + 1);
  for (auto& row : d) row.resize(std::max(row.size(), a.size() + 1));
  for (size_t i = 0; i <= b.size(); ++i) {
    for (size_t j = 0; j <= a.size(); ++j) {
      // Against an empty beginning, the distance is the number of letters on the other side; one
      // of i and j is zero here, so the sum is that number.
      if (i == 0 || j == 0) {
        d[i][j] = static_cast<int>(i + j);
        continue;
      }
      // The cheapest of three steps: one letter more in b, one letter more in a, or the two last
      // letters matched, free when equal and one edit when not.
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1,
                          d[i - 1][j - 1] + (a[j - 1] == b[i - 1] ? 0 : 1)});
      // The tests for i and j above 1 keep the indices two back within range. With this step
      // PLEAIDES is one edit from PLEIADES; by single letters it would be two.
      if (i > 1 && j > 1 && a[j - 1] == b[i - 2] && a[j - 2] == b[i - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  }
  int best = d[b.size()][a.size()];
  // Row i holds the distance from all of a to the first i letters of b, so the last column gives
  // every beginning of the name without further work. WHIRLPOOL against WHIRLPOOLGALAXY costs 0 +
  // 1 = 1 instead of 6 insertions. The full name is left out of the loop because it carries no
  // extra edit.
  for (size_t i = 1; i < b.size(); ++i) best = std::min(best, d[i][a.size()] + 1);
  return best;
}

// No object nearer than the ones suggested is left out, and they come
// nearest first: checked against every name of the catalogue.
TEST(CatalogueNames, SuggestionsAreTheNearestOfAllNames) {
  // Normalised once up front, since each misspelling below is measured against the entire list.
  std::vector<std::pair<std::string, uint32_t>> keys;  // normalised name, object
  for (std::string_view name : catalog::AllNames()) {
    const Resolution r = Resolve(name);
    keys.emplace_back(catalog::NormaliseName(name), r.objects.at(0).Index());
  }
  for (const char* misspelt : {"M 311", "Adromeda", "Orion Nebul", "ic 43a4", "Owl"}) {
    const std::string key = catalog::NormaliseName(misspelt);
    std::map<uint32_t, int> nearest;  // per object
    for (const auto& [name, object] : keys) {
      const int d = PlainDistance(key, name);
      // emplace leaves an existing entry alone and reports that nothing was added; the smaller
      // distance is then kept, so an object counts by its nearest name.
      auto [at, added] = nearest.emplace(object, d);
      if (!added) at->second = std::min(at->second, d);
    }
    std::vector<int> all;
    for (const auto& [object, d] : nearest) all.push_back(d);
    std::sort(all.begin(), all.end());
    const auto suggestions = catalog::Suggest(misspelt);
    ASSERT_FALSE(suggestions.empty()) << misspelt;
    std::vector<int> got;
    for (auto s : suggestions) got.push_back(PlainDistance(key, catalog::NormaliseName(s)));
    // The sorted distances are cut to the number of suggestions, and distances are compared rather
    // than names, so objects equally far away may be suggested in either order. Equality also
    // shows that the suggestions come nearest first.
    all.resize(got.size());
    EXPECT_EQ(got, all) << misspelt;
  }
}

// Every row of the CSV by its own name: a real object gives exactly its
// texts split at the colons, a duplicate row the object its columns name,
// a nonexistent one no position.
TEST(CatalogueNames, EveryRowOfTheCatalogue) {
  // Without this floor, an unread or cut-off file would leave the loop below with little or
  // nothing to check.
  ASSERT_GT(CsvRows().size(), 14000u);
  int real = 0, duplicates = 0, nonexistent = 0, southern_zero = 0;
  for (const Row& row : CsvRows()) {
    const Resolution r = Resolve(row.name);
    RunOptions options;
    const std::string problem = FillPositionFromCatalogue(options, row.name);
    if (row.type == "NonEx") {
      ++nonexistent;
      EXPECT_EQ(r.outcome, Outcome::NotReal) << row.name;
      EXPECT_NE(problem, "") << row.name;
      continue;
    }
    ASSERT_EQ(r.outcome, Outcome::Found) << row.name;
    ASSERT_EQ(problem, "") << row.name;
    const catalog::Object& o = r.objects.at(0);
    if (row.type == "Dup") {
      ++duplicates;
      EXPECT_NE(o.Name(), row.name);
      // One matching column is enough, since a row may also name another duplicate. Empty columns
      // are skipped before anything is resolved: the bare prefix "NGC" is no object's number, and
      // at(0) would throw on an empty result.
      const bool named = (!row.ngc.empty() && Resolve("NGC" + row.ngc).objects.at(0) == o) ||
                         (!row.ic.empty() && Resolve("IC" + row.ic).objects.at(0) == o) ||
                         (!row.messier.empty() && Resolve("M" + row.messier).objects.at(0) == o);
      EXPECT_TRUE(named) << row.name << " gave " << o.Name();
      continue;
    }
    ++real;
    EXPECT_EQ(o.Name(), row.name);
    EXPECT_EQ(o.Type(), row.type);
    const auto ra = SplitAt(row.ra, ':'), dec = SplitAt(row.dec, ':');
    // Compared as text, not as numbers, so "-00" keeps its sign and the seconds keep their written
    // digits. at(2) throws if a coordinate has fewer than three parts.
    const std::vector<std::string> want = {ra.at(0), ra.at(1), ra.at(2), dec.at(0), dec.at(1), dec.at(2)};
    const std::vector<std::string> got = {options.Text(Field::Hr), options.Text(Field::RaMin),
                                          options.Text(Field::RaSec), options.Text(Field::Deg),
                                          options.Text(Field::DecMin), options.Text(Field::DecSec)};
    EXPECT_EQ(got, want) << row.name;
    // Counts the rows whose sign would be lost if the degrees became an integer, as -00 is then
    // just 0. The floor below makes sure that the case really occurs.
    if (row.dec.rfind("-00", 0) == 0) ++southern_zero;
  }
  EXPECT_GT(duplicates, 600);
  EXPECT_EQ(nonexistent, 10);
  EXPECT_GT(southern_zero, 100);
}

// The reader that passes over the whole catalogue spells every field as the
// objects do, whatever the record read before it (its buffer grows and
// shrinks from one object to the next).
TEST(CatalogueRecords, ReaderGivesTheObjectsOwnTexts) {
  // One reader serves all objects on purpose: text left over from the previous record would show
  // up as a mismatch.
  catalog::RecordReader reader;
  // The test comes before the decrement, so the body sees the last index down to 0 and the
  // unsigned counter is not used after it wraps.
  for (uint32_t i = catalog::ObjectCount(); i-- > 0;) {
    reader.Read(i);
    const catalog::Object o(i);
    const std::vector<std::string_view> got = {reader.Name(), reader.Type(),
                                               reader.Constellation(), reader.Ra(),
                                               reader.Dec(), reader.MajorAxis(),
                                               reader.BMagnitude(), reader.VMagnitude()};
    const std::vector<std::string_view> want = {o.Name(), o.Type(), o.Constellation(), o.Ra(),
                                                o.Dec(), o.MajorAxis(), o.BMagnitude(),
                                                o.VMagnitude()};
    ASSERT_EQ(got, want) << o.Name();
  }
  catalog::Object m31 = Resolve("M31").objects.at(0);
  reader.Read(m31.Index());
  EXPECT_EQ(reader.Ra(), "00:42:44.35");
  EXPECT_EQ(reader.Type(), "G");
}

// Read with names gives what a printed row shows: the first name, the first
// Messier name and the first common name, as Names() lists them, and the
// type in words; the record texts stay as they were.
TEST(CatalogueRecords, ReaderGivesTheNamesARowShows) {
  catalog::RecordReader reader;
  size_t messier = 0, common = 0;
  for (uint32_t i = catalog::ObjectCount(); i-- > 0;) {
    reader.Read(i, true);
    const catalog::Object o(i);
    const auto names = o.Names();
    // Empty means not found yet, so later names of the same kind do not replace the first; an
    // object without such a name must give an empty text from the reader as well.
    std::string_view first_messier, first_common;
    for (const auto& n : names) {
      if (n.kind == catalog::Object::NameKind::Messier && first_messier.empty())
        first_messier = n.text;
      if (n.kind == catalog::Object::NameKind::Common && first_common.empty())
        first_common = n.text;
    }
    messier += !first_messier.empty();
    common += !first_common.empty();
    const std::vector<std::string_view> got = {reader.Designation(), reader.MessierName(),
                                               reader.CommonName(), reader.TypeDescription(),
                                               reader.MinorAxis(), reader.Dec()};
    const std::vector<std::string_view> want = {names.front().text, first_messier, first_common,
                                                o.TypeDescription(), o.MinorAxis(), o.Dec()};
    ASSERT_EQ(got, want) << o.Name();
  }
  // These floors show that the loop met objects with such names, and did not merely compare empty
  // texts.
  EXPECT_GT(messier, 100u);
  EXPECT_GT(common, 100u);
  // The same reader has just read with names, so this also checks that the earlier designation is
  // cleared.
  reader.Read(Resolve("M31").objects.at(0).Index());
  EXPECT_EQ(reader.Designation(), "");  // without names, none
}

// Read with only some texts spelled: those asked for as a whole read gives
// them, the rest empty, the names alike, whatever was read before; the
// texts asked for may be any, first, last, none.
TEST(CatalogueRecords, ReaderSpellsOnlyTheTextsAskedFor) {
  using R = catalog::RecordReader;
  const uint16_t masks[] = {0,
                            R::kNameField,
                            R::kPositionAngleField,
                            R::kTypeField | R::kConstellationField | R::kMajorAxisField |
                                R::kMinorAxisField | R::kBMagnitudeField | R::kVMagnitudeField,
                            R::kRaField | R::kDecField | R::kMessierField,
                            R::kAllFields & ~R::kNameField};
  // Two readers, because the views taken from the whole read must stay valid while the other one
  // reads the same object again and again.
  R whole, part;
  for (uint32_t i = 0; i < catalog::ObjectCount(); ++i) {
    whole.Read(i, true);
    // The order matters: element k must be the text that bit k of the mask asks for, because the
    // loop below tests the mask by position. Ra stands at index 3, so it is expected when bit 3 is
    // set. A new text needs its place here and in the array below.
    const std::array<std::string_view, 11> all = {
        whole.Name(),      whole.Type(),       whole.Constellation(), whole.Ra(),
        whole.Dec(),       whole.MajorAxis(),  whole.MinorAxis(),     whole.BMagnitude(),
        whole.VMagnitude(), whole.Messier(),   whole.PositionAngle()};
    for (const uint16_t mask : masks) {
      // Both settings are tried with every mask, because names and texts are asked for separately:
      // the designation must come even when the mask leaves out the name field.
      for (const bool names : {false, true}) {
        part.Read(i, names, mask);
        const std::array<std::string_view, 11> got = {
            part.Name(),      part.Type(),       part.Constellation(), part.Ra(),
            part.Dec(),       part.MajorAxis(),  part.MinorAxis(),     part.BMagnitude(),
            part.VMagnitude(), part.Messier(),   part.PositionAngle()};
        for (size_t k = 0; k < all.size(); ++k)
          ASSERT_EQ(got[k], (mask >> k) & 1 ? all[k] : "") << whole.Name() << " text " << k;
        const std::array<std::string_view, 3> names_got = {part.Designation(), part.MessierName(),
                                                           part.CommonName()};
        const std::array<std::string_view, 3> names_want = {
            names ? whole.Designation() : "", names ? whole.MessierName() : "",
            names ? whole.CommonName() : ""};
        ASSERT_EQ(names_got, names_want) << whole.Name() << " mask " << mask;
      }
    }
  }
}

// The numbers kept beside the texts are, bit for bit, what reading the
// texts gives, and say which objects are real and placed.
TEST(CatalogueRecords, SkyNumbersAreTheTextsRead) {
  // An empty or unreadable text gives NaN. from_chars ignores the locale and yields the nearest
  // double, which is what makes exact comparison with the stored numbers fair.
  const auto number = [](std::string_view text) {
    double v = std::nan("");
    if (!text.empty()) std::from_chars(text.data(), text.data() + text.size(), v);
    return v;
  };
  // Splits a coordinate into three numbers without its sign: "-00:49:23.9" gives 0, 49, 23.9. The
  // sign is checked apart, through dec_negative, since it would be easy to lose on zero degrees. A
  // missing part becomes NaN, which equals nothing and so fails the comparison.
  const auto parts = [&](std::string_view text) {
    std::array<double, 3> p{};
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) text.remove_prefix(1);
    for (double& v : p) {
      const size_t colon = std::min(text.find(':'), text.size());
      v = number(text.substr(0, colon));
      // The last part has no colon after it, so the step is capped at the remaining length;
      // remove_prefix beyond the end is undefined.
      text.remove_prefix(std::min(colon + 1, text.size()));
    }
    return p;
  };
  size_t placed = 0, without_magnitude = 0;
  for (uint32_t i = 0; i < catalog::ObjectCount(); ++i) {
    const catalog::Object o(i);
    const catalog::SkyNumbers sky = catalog::Sky(i);
    ASSERT_EQ(sky.plannable, o.IsReal() && o.HasPosition()) << o.Name();
    // The V magnitude is preferred, and B stands in when V is empty.
    const double magnitude =
        o.VMagnitude().empty() ? number(o.BMagnitude()) : number(o.VMagnitude());
    // NaN does not equal itself, so a missing magnitude needs its own test. This comes before the
    // skip below, so magnitudes are checked for objects that cannot be planned too.
    if (std::isnan(magnitude)) {
      ++without_magnitude;
      ASSERT_TRUE(std::isnan(sky.magnitude)) << o.Name();
    } else {
      ASSERT_EQ(sky.magnitude, magnitude) << o.Name();
    }
    if (!sky.plannable) continue;
    ++placed;
    ASSERT_EQ(sky.ra, parts(o.Ra())) << o.Name() << " " << o.Ra();
    ASSERT_EQ(sky.dec, parts(o.Dec())) << o.Name() << " " << o.Dec();
    ASSERT_EQ(sky.dec_negative, o.Dec()[0] == '-') << o.Name() << " " << o.Dec();
  }
  EXPECT_GT(placed, 13000u);
  EXPECT_GT(without_magnitude, 1000u);
  const catalog::SkyNumbers m31 = catalog::Sky(Resolve("M31").objects.at(0).Index());
  EXPECT_EQ(m31.ra, (std::array<double, 3>{0, 42, 44.35}));
  EXPECT_EQ(m31.dec, (std::array<double, 3>{41, 16, 8.6}));
}

// --object gives exactly the address of the six texts typed, in both output
// types, for objects of every type spread over the whole sky.
TEST(CatalogueNames, ObjectPositionComposesAsTheSameTextsTyped) {
  std::set<std::string> types_seen;
  int compared = 0;
  for (size_t i = 0; i < CsvRows().size(); ++i) {
    const Row& row = CsvRows()[i];
    if (row.type == "Dup" || row.type == "NonEx") continue;
    // The type is recorded before the row may be skipped, so types_seen ends up with every type
    // met among the real rows.
    const bool first_of_type = types_seen.insert(row.type).second;
    // Composing every row twice over would be slow, so a sample is taken: the first row of each
    // type, every 97th row, and all rows with declination -00, where the sign is at risk.
    if (!first_of_type && i % 97 != 0 && row.dec.rfind("-00", 0) != 0) continue;
    for (bool separate : {true, false}) {
      RunOptions by_name;
      by_name.separate_images = separate;
      by_name.Text(Field::ImageSize) = "800";
      by_name.Text(Field::ImageHeight) = "600";
      by_name.Text(Field::ImageScale) = "0.8";
      by_name.Text(Field::Rotation) = "15";
      by_name.checked[4] = true;
      // Copied before the position is filled in, so both sides share the image settings and the
      // typed side gets its coordinates from the CSV alone.
      RunOptions typed = by_name;
      ASSERT_EQ(FillPositionFromCatalogue(by_name, row.name), "");
      const auto ra = SplitAt(row.ra, ':'), dec = SplitAt(row.dec, ':');
      // Plain indexing relies on three parts in each coordinate of a real row, which
      // EveryRowOfTheCatalogue checks with at().
      typed.Text(Field::Hr) = ra[0];
      typed.Text(Field::RaMin) = ra[1];
      typed.Text(Field::RaSec) = ra[2];
      typed.Text(Field::Deg) = dec[0];
      typed.Text(Field::DecMin) = dec[1];
      typed.Text(Field::DecSec) = dec[2];
      const cli::Result a = Compose(by_name), b = Compose(typed);
      ASSERT_EQ(a.status, cli::Status::Ok) << row.name;
      EXPECT_EQ(a.text, b.text) << row.name;
      // A declination just south of the equator stays south.
      if (row.dec[0] == '-') {
        // The minus sign follows a plus in one output type and "&dec=" in the other, so each is
        // searched for in its own form.
        EXPECT_NE(a.text.find(separate ? "+-" : "&dec=-"), std::string::npos) << a.text;
      }
      ++compared;
    }
  }
  EXPECT_GT(types_seen.size(), 15u);
  EXPECT_GT(compared, 500);
}

TEST(CatalogueNames, M2JustSouthOfTheEquator) {
  RunOptions options;
  options.separate_images = false;
  options.Text(Field::ImageSize) = "800";
  options.Text(Field::ImageHeight) = "600";
  options.Text(Field::ImageScale) = "0.8";
  ASSERT_EQ(FillPositionFromCatalogue(options, "M 2"), "");
  EXPECT_EQ(options.Text(Field::Deg), "-00");
  EXPECT_EQ(options.Text(Field::DecMin), "49");
  EXPECT_EQ(options.Text(Field::DecSec), "23.9");
  // Worked by hand: 49/60 + 23.9/3600 = 0.81667 + 0.00664 = 0.8233, negative because of the sign
  // on "-00". The right ascension is in degrees, 15 to the hour: 323.3625 / 15 = 21.5575 hours, or
  // 21h 33m 27s.
  EXPECT_EQ(Compose(options).text, std::string(kChartSite) +
                                        "/dr7/en/tools/chart/chart.asp?ra=323.3625&dec=-0.8233"
                                        "&scale=0.8&width=800&height=600");
}

TEST(CatalogueFind, ExactThenPrefixThenSubstring) {
  const auto names = [](std::string_view text, size_t limit) {
    std::vector<std::string> got;
    for (const auto& m : catalog::Find(text, limit)) got.emplace_back(m.object.Name());
    return got;
  };
  // M 3 itself, then M 30 to M 39
  auto m3 = catalog::Find("m 3", 20);
  // One exact match and ten by prefix.
  ASSERT_EQ(m3.size(), 11u);
  EXPECT_EQ(m3[0].object.Name(), "NGC5272");
  EXPECT_EQ(m3[0].rank, catalog::FindMatch::Rank::Exact);
  for (size_t i = 1; i < m3.size(); ++i) {
    EXPECT_EQ(m3[i].rank, catalog::FindMatch::Rank::Prefix);
    // Messier() gives three digits, so 030 to 039 all begin with "03", while M 3 itself would
    // begin with "00".
    EXPECT_EQ(m3[i].object.Messier().substr(0, 2), "03");
  }
  const auto ngc22 = catalog::Find("ngc 22", 40);
  ASSERT_EQ(ngc22.size(), 40u);
  EXPECT_EQ(ngc22[0].object.Name(), "NGC0022");
  // Ranks are declared from best to worst, so a list in order has ranks that do not fall.
  for (size_t i = 1; i < ngc22.size(); ++i) EXPECT_GE(ngc22[i].rank, ngc22[i - 1].rank);
  // "Veil Nebula" begins with it, "Eastern Veil" only contains it
  EXPECT_EQ(names("VEIL", 20), (std::vector<std::string>{"NGC6960", "NGC6992", "NGC6995"}));
  EXPECT_EQ(catalog::Find("veil", 20).back().rank, catalog::FindMatch::Rank::Substring);
  EXPECT_EQ(names("andromeda", 20), std::vector<std::string>{"NGC0224"});
  EXPECT_EQ(names("m 3", 3).size(), 3u);
  EXPECT_TRUE(names("qqqq", 20).empty());
  // An empty text is a beginning of every name, yet must find nothing.
  EXPECT_TRUE(names("", 20).empty());
  // one row per object, however many of its names match
  const auto nebula = names("nebula", 1000);
  // The set drops repeats, so equal sizes mean that no object came twice.
  EXPECT_EQ(std::set<std::string>(nebula.begin(), nebula.end()).size(), nebula.size());
}

}  // namespace
}  // namespace nocturo
