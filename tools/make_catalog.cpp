// Build step: turns the catalogue CSV into compiled tables (catalog/tables.h
// describes them), so that no program parses CSV when it runs. Fails the
// build, naming the line, on any row it cannot take as it is.
//
//   make_catalog CSV OUT.cpp
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <functional>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "catalog/normalise.h"
#include "catalog/tables.h"

namespace {

using nocturo::catalog::NormaliseName;
namespace t = nocturo::catalog::tables;

enum Column { kName, kType, kRa, kDec, kConst, kMajAx, kMinAx, kPosAng, kBMag, kVMag, kM,
              kNgc, kIc, kIdentifiers, kCommonNames, kColumnCount };
const char kHeader[] =
    "Name;Type;RA;Dec;Const;MajAx;MinAx;PosAng;B-Mag;V-Mag;M;NGC;IC;Identifiers;Common names";

[[noreturn]] void Fail(const std::string& why) {
  std::fprintf(stderr, "make_catalog: %s\n", why.c_str());
  std::exit(1);
}

std::vector<std::string> Split(const std::string& line, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(line);
  while (std::getline(in, part, separator)) parts.push_back(part);
  if (!line.empty() && line.back() == separator) parts.emplace_back();
  return parts;
}

std::string Trim(const std::string& s) {
  const size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

bool Digits(const std::string& s, size_t at, size_t n) {
  if (at + n > s.size()) return false;
  for (size_t i = at; i < at + n; ++i)
    if (s[i] < '0' || s[i] > '9') return false;
  return true;
}

// hh:mm:ss with an optional fraction; the declination with its sign first.
bool SexagesimalText(const std::string& s, bool is_signed) {
  const size_t b = is_signed ? 1 : 0;
  if (is_signed && (s.empty() || (s[0] != '+' && s[0] != '-'))) return false;
  if (!Digits(s, b, 2) || s.size() < b + 8 || s[b + 2] != ':' || !Digits(s, b + 3, 2) ||
      s[b + 5] != ':' || !Digits(s, b + 6, 2)) {
    return false;
  }
  if (s.size() == b + 8) return true;
  return s[b + 8] == '.' && s.size() > b + 9 && Digits(s, b + 9, s.size() - b - 9);
}

std::string WithoutLeadingZeros(const std::string& number) {
  size_t i = 0;
  while (i + 1 < number.size() && number[i] == '0' && number[i + 1] >= '0' &&
         number[i + 1] <= '9') {
    ++i;
  }
  return number.substr(i);
}

// "NGC0224" -> "NGC 224", "ESO056-115" -> "ESO 56-115": how people write them.
std::string Readable(const std::string& name) {
  size_t letters = 0;
  while (letters < name.size() && std::isalpha(static_cast<unsigned char>(name[letters])))
    ++letters;
  if (letters == 0 || letters == name.size() || !std::isdigit(static_cast<unsigned char>(name[letters])))
    return name;
  return name.substr(0, letters) + " " + WithoutLeadingZeros(name.substr(letters));
}

struct Name {
  uint32_t kind;
  std::string text;
  bool designation;
};

struct Object {
  std::vector<std::string> row;
  std::vector<Name> names;
};

class Pool {
 public:
  Pool() { bytes_.push_back('\0'); }  // offset 0: the empty text
  uint32_t Add(const std::string& s) {
    if (s.empty()) return 0;
    auto [it, added] = offsets_.emplace(s, 0);
    if (added) {
      it->second = Append(s);
    }
    return it->second;
  }
  uint32_t Append(const std::string& s) {
    const auto at = static_cast<uint32_t>(bytes_.size());
    bytes_.insert(bytes_.end(), s.begin(), s.end());
    bytes_.push_back('\0');
    return at;
  }
  const std::vector<char>& Bytes() const { return bytes_; }

 private:
  std::vector<char> bytes_;
  std::unordered_map<std::string, uint32_t> offsets_;
};

void WriteCharArray(std::ostream& out, const char* name, const std::vector<char>& bytes) {
  out << "extern const char " << name << "[] =\n\"";
  size_t column = 0;
  for (char c : bytes) {
    if (c == '\0') {
      out << "\\000";
    } else if (c == '"' || c == '\\') {
      out << '\\' << c;
    } else if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\%03o", static_cast<unsigned char>(c));
      out << escaped;
    } else {
      out << c;
    }
    if (++column >= 100 && c == '\0') {
      out << "\"\n\"";
      column = 0;
    }
  }
  out << "\";\n";  // the literal's own NUL ends the last text a second time
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) Fail("usage: make_catalog CSV OUT.cpp");
  std::ifstream csv(argv[1], std::ios::binary);
  if (!csv) Fail(std::string("cannot read ") + argv[1]);

  std::string line;
  if (!std::getline(csv, line) || Trim(line) != kHeader) Fail("unexpected header: " + line);

  std::vector<std::vector<std::string>> rows;
  for (int number = 2; std::getline(csv, line); ++number) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    auto row = Split(line, ';');
    const std::string where = "line " + std::to_string(number) + ": ";
    if (row.size() != kColumnCount) Fail(where + "expected 15 columns: " + line);
    if (row[kName].empty() || row[kType].empty()) Fail(where + "no name or type");
    if (row[kRa].empty() != row[kDec].empty()) Fail(where + "only half a position");
    if (!row[kRa].empty() && (!SexagesimalText(row[kRa], false) || !SexagesimalText(row[kDec], true)))
      Fail(where + "position not in hh:mm:ss / +dd:mm:ss form");
    if (row[kRa].empty() && row[kType] != "NonEx") Fail(where + "a real object without a position");
    rows.push_back(std::move(row));
  }

  // Every row but the duplicates is an object, in the catalogue's order.
  std::vector<Object> objects;
  std::map<std::string, int> designations;  // normalised -> object
  std::map<std::string, int> rows_by_key;
  for (size_t r = 0; r < rows.size(); ++r) {
    const auto& row = rows[r];
    const std::string key = NormaliseName(row[kName]);
    if (!rows_by_key.emplace(key, static_cast<int>(r)).second) Fail("name twice: " + row[kName]);
    if (row[kType] == "Dup") continue;
    Object o;
    o.row = row;
    o.names.push_back({t::kCatalogueName, Readable(row[kName]), true});
    if (!row[kM].empty()) o.names.push_back({t::kMessier, "M " + WithoutLeadingZeros(row[kM]), true});
    objects.push_back(std::move(o));
    const int index = static_cast<int>(objects.size()) - 1;
    designations[key] = index;
    if (!row[kM].empty()) {
      const auto [at, added] = designations.emplace(NormaliseName("M" + row[kM]), index);
      if (!added && at->second != index) Fail("Messier number twice: " + row[kM]);
    }
  }
  if (objects.size() >= (1u << t::kObjectBits)) Fail("too many objects for the key format");

  // A duplicate row names the object it repeats in its NGC, IC or M column;
  // that name may itself be a duplicate row.
  std::function<int(const std::vector<std::string>&, int)> target =
      [&](const std::vector<std::string>& row, int depth) -> int {
    if (depth > 8) return -1;
    // The columns may hold several numbers: "0843,4088".
    std::vector<std::string> names;
    for (auto [column, prefix] : {std::pair{kNgc, "NGC"}, {kIc, "IC"}, {kM, "M"}}) {
      for (const std::string& number : Split(row[column], ','))
        if (!Trim(number).empty()) names.push_back(prefix + Trim(number));
    }
    for (const std::string& name : names) {
      const std::string key = NormaliseName(name);
      if (auto d = designations.find(key); d != designations.end()) return d->second;
      if (auto r = rows_by_key.find(key); r != rows_by_key.end() && rows[r->second][kType] == "Dup" &&
                                          &rows[r->second] != &row) {
        const int found = target(rows[r->second], depth + 1);
        if (found >= 0) return found;
      }
    }
    return -1;
  };
  for (const auto& row : rows) {
    if (row[kType] != "Dup") continue;
    const int found = target(row, 0);
    if (found < 0) Fail("duplicate row " + row[kName] + " names no object of the catalogue");
    objects[found].names.push_back({t::kDuplicateEntry, Readable(row[kName]), true});
  }

  int skipped = 0;
  for (auto& o : objects) {
    const auto& row = o.row;
    for (auto [column, prefix] : {std::pair{kNgc, "NGC "}, {kIc, "IC "}}) {
      for (const std::string& number : Split(row[column], ','))
        if (!Trim(number).empty())
          o.names.push_back({t::kCrossIdentification, prefix + WithoutLeadingZeros(Trim(number)), false});
    }
    for (const std::string& id : Split(row[kIdentifiers], ',')) {
      const std::string text = Trim(id);
      // A bare prefix such as "HD " names nothing.
      if (text.find_first_of("0123456789") == std::string::npos) {
        if (!text.empty()) ++skipped;
        continue;
      }
      o.names.push_back({t::kIdentifier, text, false});
    }
    for (const std::string& common : Split(row[kCommonNames], ',')) {
      const std::string text = Trim(common);
      if (!text.empty()) o.names.push_back({t::kCommonName, text, false});
    }
    // One entry per key and object, the first (most authoritative) kept.
    std::set<std::string> seen;
    std::vector<Name> unique;
    for (auto& n : o.names)
      if (seen.insert(NormaliseName(n.text)).second) unique.push_back(std::move(n));
    o.names = std::move(unique);
  }

  Pool pool;
  std::vector<t::ObjectRow> object_rows;
  std::vector<uint32_t> names;
  struct Key {
    std::string text;
    uint32_t object, name;
    bool designation;
  };
  std::vector<Key> keys;
  for (size_t i = 0; i < objects.size(); ++i) {
    const auto& row = objects[i].row;
    std::string record;
    for (int c : {kName, kType, kConst, kRa, kDec, kMajAx, kMinAx, kBMag, kVMag, kM}) {
      record += row[c];
      record += '\0';
    }
    record.pop_back();  // Append ends it
    object_rows.push_back({pool.Append(record), static_cast<uint32_t>(names.size())});
    for (const auto& n : objects[i].names) {
      const uint32_t offset = pool.Add(n.text);
      keys.push_back({NormaliseName(n.text), static_cast<uint32_t>(i),
                      static_cast<uint32_t>(names.size()), n.designation});
      names.push_back((n.kind << t::kKindShift) | offset);
    }
  }
  if (pool.Bytes().size() > t::kOffsetMask) Fail("text pool too large for the name format");
  if (names.size() >= (1u << (32 - t::kNameShift))) Fail("too many names for the key format");
  std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
    if (a.text != b.text) return a.text < b.text;
    if (a.designation != b.designation) return a.designation;
    return a.object < b.object;
  });
  for (size_t i = 1; i < keys.size(); ++i) {
    if (keys[i].designation && keys[i - 1].designation && keys[i].text == keys[i - 1].text)
      Fail("two objects with the designation " + keys[i].text);
  }

  std::vector<char> key_pool;
  std::vector<t::KeyRow> key_rows;
  for (size_t i = 0; i < keys.size(); ++i) {
    uint32_t at;
    if (i > 0 && keys[i].text == keys[i - 1].text) {
      at = key_rows.back().key;
    } else {
      at = static_cast<uint32_t>(key_pool.size());
      key_pool.insert(key_pool.end(), keys[i].text.begin(), keys[i].text.end());
      key_pool.push_back('\0');
    }
    key_rows.push_back({at, keys[i].object | (keys[i].designation ? t::kDesignationBit : 0) |
                                (keys[i].name << t::kNameShift)});
  }

  const std::string out_path = argv[2];
  const std::string temporary = out_path + ".part";
  {
    std::ofstream out(temporary, std::ios::binary);
    out << "// Generated by tools/make_catalog from catalog/data/openngc-objects.csv\n"
           "// (OpenNGC, CC-BY-SA-4.0; see catalog/data/README.md). Do not edit.\n"
           "#include \"catalog/tables.h\"\n\nnamespace nocturo::catalog::tables {\n\n";
    WriteCharArray(out, "kPool", pool.Bytes());
    WriteCharArray(out, "kKeyPool", key_pool);
    out << "extern const ObjectRow kObjects[] = {\n";
    for (const auto& o : object_rows) out << '{' << o.record << ',' << o.names_begin << "},\n";
    out << "{0," << names.size() << "}};\n";
    out << "extern const uint32_t kObjectCount = " << object_rows.size() << ";\n";
    out << "extern const uint32_t kNames[] = {\n";
    for (size_t i = 0; i < names.size(); ++i) out << names[i] << (i % 12 == 11 ? ",\n" : ",");
    out << "};\nextern const uint32_t kNameCount = " << names.size() << ";\n";
    out << "extern const KeyRow kKeys[] = {\n";
    for (size_t i = 0; i < key_rows.size(); ++i)
      out << '{' << key_rows[i].key << ',' << key_rows[i].packed << (i % 6 == 5 ? "},\n" : "},");
    out << "};\nextern const uint32_t kKeyCount = " << key_rows.size() << ";\n\n}\n";
    if (!out) Fail("cannot write " + temporary);
  }
  if (std::rename(temporary.c_str(), out_path.c_str()) != 0) Fail("cannot write " + out_path);
  std::printf("make_catalog: %zu objects, %zu names, %zu keys, %zu + %zu bytes of text%s\n",
              object_rows.size(), names.size(), key_rows.size(), pool.Bytes().size(),
              key_pool.size(),
              skipped ? (", " + std::to_string(skipped) + " bare identifier prefixes left out").c_str()
                      : "");
  return 0;
}
