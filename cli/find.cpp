#include "find.h"

#include <array>
#include <vector>

#include "catalog/catalog.h"
#include "table_fit.h"
#include "catalog/constellations.h"

namespace nocturo::cli {
namespace {

using catalog::Object;
constexpr int kColumns = 8;
using Row = std::array<std::string, kColumns>;

// On a narrow terminal, in this order: Size' goes; Mag; Constellation;
// Other names and Type are cut (to 16 and 12); Type goes; Other names.
// Name, RA and Dec always stay.
constexpr std::array<FitColumn, kColumns> kFit = {{{0, 0, 0, 0},
                                                   {0, 6, 4, 16},  // Other names
                                                   {0, 5, 4, 12},  // Type
                                                   {0, 3, 0, 0},   // Const
                                                   {0, 0, 0, 0},
                                                   {0, 0, 0, 0},
                                                   {0, 1, 0, 0},   // Size'
                                                   {0, 2, 0, 0}}};  // Mag

// Messier first, then the common names.
std::string OtherNames(const Object& o) {
  std::string joined;
  for (auto kind : {Object::NameKind::Messier, Object::NameKind::Common}) {
    for (const auto& n : o.Names()) {
      if (n.kind != kind) continue;
      if (!joined.empty()) joined.append(", ");
      joined.append(n.text);
    }
  }
  return joined;
}

// "NGC 224", as every other message and table writes it; the record's own
// "NGC0224" is the catalogue's file format.
std::string Designation(const Object& o) { return std::string(o.Names().front().text); }

std::string Size(const Object& o) {
  if (o.MajorAxis().empty()) return "";
  if (o.MinorAxis().empty()) return std::string(o.MajorAxis());
  return std::string(o.MajorAxis()) + "x" + std::string(o.MinorAxis());
}

std::string CsvField(const std::string& s) {
  if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
  std::string q = "\"";
  for (char c : s) q += c == '"' ? std::string("\"\"") : std::string(1, c);
  return q + "\"";
}

}  // namespace

std::string FindListing(std::string_view text, size_t limit, bool csv, size_t available) {
  const auto matches = catalog::Find(text, limit);
  if (matches.empty()) return "";
  std::string out;
  if (csv) {
    out = "name,other_names,type,constellation,ra,dec,size_arcmin,magnitude,band\n";
    for (const auto& m : matches) {
      const Object& o = m.object;
      const bool v = !o.VMagnitude().empty();
      const std::string magnitude(v ? o.VMagnitude() : o.BMagnitude());
      const std::array<std::string, 9> fields = {
          Designation(o), OtherNames(o), std::string(o.Type()),
          std::string(o.Constellation()), std::string(o.Ra()), std::string(o.Dec()), Size(o),
          magnitude, magnitude.empty() ? "" : v ? "V" : "B"};
      for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) out += ',';
        out += CsvField(fields[i]);
      }
      out += '\n';
    }
    return out;
  }
  std::vector<Row> rows = {
      {"Name", "Other names", "Type", "Constellation", "RA", "Dec", "Size'", "Mag"}};
  for (const auto& m : matches) {
    const Object& o = m.object;
    std::string magnitude(o.VMagnitude());
    if (magnitude.empty() && !o.BMagnitude().empty()) magnitude = std::string(o.BMagnitude()) + " B";
    rows.push_back({Designation(o), OtherNames(o), std::string(o.TypeDescription()),
                    std::string(catalog::ConstellationName(o.Constellation())), std::string(o.Ra()), std::string(o.Dec()),
                    Size(o), magnitude});
  }
  out += FittedTable(rows, std::vector<FitColumn>(kFit.begin(), kFit.end()), available);
  return out;
}

}  // namespace nocturo::cli
