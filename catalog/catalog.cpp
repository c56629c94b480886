#include "catalog.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "normalise.h"
#include "tables.h"

namespace nocturo::catalog {
namespace {

namespace t = tables;

const char* KeyText(uint32_t row) { return t::kKeyPool + t::kKeys[row].key; }
uint32_t KeyObject(uint32_t row) { return t::kKeys[row].packed & ((1u << t::kObjectBits) - 1); }
bool KeyIsDesignation(uint32_t row) { return t::kKeys[row].packed & t::kDesignationBit; }
uint32_t KeyName(uint32_t row) { return t::kKeys[row].packed >> t::kNameShift; }
std::string_view NameText(uint32_t name) { return t::kPool + (t::kNames[name] & t::kOffsetMask); }

// The rows whose key is `key`, designations first.
std::pair<uint32_t, uint32_t> KeyRange(const std::string& key) {
  uint32_t lo = 0, hi = t::kKeyCount;
  while (lo < hi) {
    const uint32_t mid = lo + (hi - lo) / 2;
    if (std::strcmp(KeyText(mid), key.c_str()) < 0) lo = mid + 1; else hi = mid;
  }
  uint32_t end = lo;
  while (end < t::kKeyCount && t::kKeys[end].key == t::kKeys[lo].key &&
         std::strcmp(KeyText(end), key.c_str()) == 0) {
    ++end;
  }
  return {lo, end};
}

constexpr size_t kLongestSuggestable = 64;

// Optimal string alignment distance from `a` to `b`, or one more than the
// distance to the nearest beginning of `b` when that is smaller ("Adromeda"
// is near "Andromeda Galaxy"). Given up, returning limit + 1, as soon as the
// answer must exceed `limit`.
int Distance(std::string_view a, std::string_view b, int limit) {
  const size_t n = a.size(), m = b.size();
  if (m + limit < n) return limit + 1;
  std::array<int, kLongestSuggestable + 1> rows[3];
  auto* before = &rows[0];
  auto* previous = &rows[1];
  auto* current = &rows[2];
  for (size_t j = 0; j <= n; ++j) (*previous)[j] = static_cast<int>(j);
  int best = limit + 1;
  for (size_t i = 1; i <= m; ++i) {
    (*current)[0] = static_cast<int>(i);
    int smallest = (*current)[0];
    for (size_t j = 1; j <= n; ++j) {
      const int cost = a[j - 1] == b[i - 1] ? 0 : 1;
      int d = std::min({(*previous)[j] + 1, (*current)[j - 1] + 1, (*previous)[j - 1] + cost});
      if (i > 1 && j > 1 && a[j - 1] == b[i - 2] && a[j - 2] == b[i - 1])
        d = std::min(d, (*before)[j - 2] + 1);
      (*current)[j] = d;
      smallest = std::min(smallest, d);
    }
    if (smallest > limit) return best;
    if (i < m) best = std::min(best, (*current)[n] + 1);
    std::swap(before, previous);
    std::swap(previous, current);
  }
  return std::min(best, (*previous)[n]);
}

size_t CommonPrefix(std::string_view a, std::string_view b) {
  size_t k = 0;
  while (k < a.size() && k < b.size() && a[k] == b[k]) ++k;
  return k;
}

std::string Quoted(std::string_view name) {
  std::string q = "'";
  for (char c : name) q += static_cast<unsigned char>(c) < 32 || c == 127 ? '?' : c;
  return q + "'";
}

struct TypeName {
  std::string_view code, words;
};
constexpr TypeName kTypeNames[] = {
    {"*", "star"},
    {"**", "double star"},
    {"*Ass", "association of stars"},
    {"OCl", "open cluster"},
    {"GCl", "globular cluster"},
    {"Cl+N", "star cluster and nebula"},
    {"G", "galaxy"},
    {"GPair", "galaxy pair"},
    {"GTrpl", "galaxy triplet"},
    {"GGroup", "group of galaxies"},
    {"PN", "planetary nebula"},
    {"HII", "HII region"},
    {"DrkN", "dark nebula"},
    {"EmN", "emission nebula"},
    {"Neb", "nebula"},
    {"RfN", "reflection nebula"},
    {"SNR", "supernova remnant"},
    {"Nova", "nova star"},
    {"NonEx", "nonexistent object"},
    {"Other", "other object"},
};

}  // namespace

std::string_view Object::Field(int n) const {
  const char* p = t::kPool + t::kObjects[index_].record;
  for (int k = 0; k < n; ++k) p += std::strlen(p) + 1;
  return p;
}

std::string_view Object::Name() const { return Field(0); }
std::string_view Object::Type() const { return Field(1); }
std::string_view Object::Constellation() const { return Field(2); }
std::string_view Object::Ra() const { return Field(3); }
std::string_view Object::Dec() const { return Field(4); }
std::string_view Object::MajorAxis() const { return Field(5); }
std::string_view Object::MinorAxis() const { return Field(6); }
std::string_view Object::BMagnitude() const { return Field(7); }
std::string_view Object::VMagnitude() const { return Field(8); }
std::string_view Object::Messier() const { return Field(9); }

std::vector<Object::NamedAs> Object::Names() const {
  std::vector<NamedAs> names;
  for (uint32_t n = t::kObjects[index_].names_begin; n < t::kObjects[index_ + 1].names_begin; ++n) {
    names.push_back({static_cast<NameKind>(t::kNames[n] >> t::kKindShift), NameText(n)});
  }
  return names;
}

std::string_view Object::TypeDescription() const {
  const std::string_view code = Type();
  for (const auto& type : kTypeNames)
    if (type.code == code) return type.words;
  return code;
}

uint32_t ObjectCount() { return t::kObjectCount; }

Resolution Resolve(std::string_view name) {
  Resolution r;
  const std::string key = NormaliseName(name);
  const auto [begin, end] = key.empty() ? std::pair<uint32_t, uint32_t>{0, 0} : KeyRange(key);
  if (begin == end) {
    r.outcome = Resolution::Outcome::Unknown;
    r.suggestions = Suggest(name);
    return r;
  }
  r.matched = NameText(KeyName(begin));
  // A designation is one object's alone; other names may be shared.
  const uint32_t last = KeyIsDesignation(begin) ? begin + 1 : end;
  for (uint32_t row = begin; row < last; ++row) r.objects.emplace_back(KeyObject(row));
  if (r.objects.size() > 1) {
    r.outcome = Resolution::Outcome::Shared;
  } else {
    r.outcome = r.objects[0].IsReal() ? Resolution::Outcome::Found : Resolution::Outcome::NotReal;
  }
  return r;
}

std::vector<std::string_view> Suggest(std::string_view name, size_t limit) {
  const std::string key = NormaliseName(name);
  if (key.empty() || key.size() > kLongestSuggestable || limit == 0) return {};
  const int most = key.size() <= 2 ? 1 : key.size() <= 4 ? 2 : key.size() <= 8 ? 3 : 4;

  struct Candidate {
    int distance;
    size_t prefix, length;
    uint32_t row;
    bool operator<(const Candidate& o) const {
      if (distance != o.distance) return distance < o.distance;
      if (prefix != o.prefix) return prefix > o.prefix;
      if (length != o.length) return length < o.length;
      return row < o.row;
    }
  };
  std::vector<Candidate> best;  // sorted, one per object, at most `limit`
  for (uint32_t row = 0; row < t::kKeyCount; ++row) {
    if (row > 0 && t::kKeys[row].key == t::kKeys[row - 1].key) continue;
    const std::string_view candidate = KeyText(row);
    const int limit_now = best.size() < limit ? most : best.back().distance;
    const int d = Distance(key, candidate, limit_now);
    if (d > limit_now) continue;
    const Candidate c{d, CommonPrefix(key, candidate), candidate.size(), row};
    auto same = std::find_if(best.begin(), best.end(),
                             [&](const Candidate& b) { return KeyObject(b.row) == KeyObject(row); });
    if (same != best.end()) {
      if (!(c < *same)) continue;
      best.erase(same);
    }
    best.insert(std::upper_bound(best.begin(), best.end(), c), c);
    if (best.size() > limit) best.pop_back();
  }
  std::vector<std::string_view> names;
  for (const auto& c : best) names.push_back(NameText(KeyName(c.row)));
  return names;
}

std::vector<FindMatch> Find(std::string_view text, size_t limit) {
  const std::string key = NormaliseName(text);
  if (key.empty() || limit == 0) return {};
  struct Best {
    int rank = 3;
    size_t length = 0;
  };
  std::vector<Best> best(t::kObjectCount);
  int rank = 3;
  size_t length = 0;
  for (uint32_t row = 0; row < t::kKeyCount; ++row) {
    if (row == 0 || t::kKeys[row].key != t::kKeys[row - 1].key) {
      const char* candidate = KeyText(row);
      length = std::strlen(candidate);
      const char* at = std::strstr(candidate, key.c_str());
      rank = !at ? 3 : at != candidate ? 2 : length == key.size() ? 0 : 1;
    }
    if (rank == 3) continue;
    Best& b = best[KeyObject(row)];
    if (rank < b.rank || (rank == b.rank && length < b.length)) b = {rank, length};
  }
  std::vector<uint32_t> found;
  for (uint32_t i = 0; i < t::kObjectCount; ++i)
    if (best[i].rank < 3) found.push_back(i);
  std::stable_sort(found.begin(), found.end(), [&](uint32_t a, uint32_t b) {
    if (best[a].rank != best[b].rank) return best[a].rank < best[b].rank;
    return best[a].length < best[b].length;
  });
  if (found.size() > limit) found.resize(limit);
  std::vector<FindMatch> matches;
  for (uint32_t i : found) matches.push_back({Object(i), static_cast<FindMatch::Rank>(best[i].rank)});
  return matches;
}

std::string ProblemText(const Resolution& r, std::string_view name) {
  using Outcome = Resolution::Outcome;
  switch (r.outcome) {
    case Outcome::Found:
      if (r.objects[0].HasPosition()) return "";
      return Quoted(name) + " has no position in the catalogue";
    case Outcome::NotReal:
      return Quoted(name) + " is not a real object: the catalogue lists " +
             std::string(r.objects[0].Name()) + " as nonexistent";
    case Outcome::Shared: {
      std::string text = Quoted(name) + " is the name of " + std::to_string(r.objects.size()) +
                         " objects in the catalogue: ";
      for (size_t i = 0; i < r.objects.size(); ++i) {
        const Object& o = r.objects[i];
        if (i > 0) text += ", ";
        text += std::string(o.Names().front().text) + " (" + std::string(o.TypeDescription());
        if (!o.Constellation().empty()) text += " in " + std::string(o.Constellation());
        text += ")";
      }
      return text + "; give one of these names";
    }
    case Outcome::Unknown: {
      std::string text = "no object named " + Quoted(name) + " in the catalogue";
      for (size_t i = 0; i < r.suggestions.size(); ++i)
        text += (i == 0 ? "; did you mean: " : ", ") + std::string(r.suggestions[i]);
      return text;
    }
  }
  return "";
}

PositionLookUp LookUpPosition(std::string_view name) {
  PositionLookUp result;
  const Resolution found = Resolve(name);
  result.problem = ProblemText(found, name);
  if (!result.problem.empty()) return result;
  // The build checked every position for the hh:mm:ss and +dd:mm:ss forms.
  const auto split = [&](std::string_view text, size_t first_field) {
    for (size_t k = 0; k < 3; ++k) {
      const size_t colon = k < 2 ? text.find(':') : text.size();
      result.texts[first_field + k] = text.substr(0, colon);
      text.remove_prefix(k < 2 ? colon + 1 : text.size());
    }
  };
  split(found.objects.front().Ra(), 0);
  split(found.objects.front().Dec(), 3);
  return result;
}

std::vector<std::string_view> AllNames() {
  std::vector<std::string_view> names;
  names.reserve(t::kNameCount);
  for (uint32_t n = 0; n < t::kNameCount; ++n) names.push_back(NameText(n));
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

}  // namespace nocturo::catalog
