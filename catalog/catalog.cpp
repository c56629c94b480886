#include "catalog.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <limits>
#include <mutex>

#include "constellations.h"
#include "normalise.h"
#include "tables.h"

namespace nocturo::catalog {
namespace {

namespace t = tables;

uint32_t KeyObject(uint32_t row) { return t::kKeys[row] & ((1u << t::kObjectBits) - 1); }
uint32_t KeyOrdinal(uint32_t row) {
  return (t::kKeys[row] >> t::kOrdinalShift) & ((1u << t::kOrdinalBits) - 1);
}
bool KeyIsDesignation(uint32_t row) { return t::kKeys[row] & t::kDesignationBit; }
bool KeyRepeats(uint32_t row) { return t::kKeys[row] & t::kSameKeyBit; }

// What each code stands for: a character for itself, a token for all the
// characters it expands to, worked out once, each in a slot of fixed size
// so that it is copied whole.
class Expansions {
 public:
  static const Expansions& Get() {
    static const Expansions expansions;
    return expansions;
  }
  const char* Slot(uint8_t code) const { return slot_[code]; }
  size_t Length(uint8_t code) const { return length_[code]; }

 private:
  Expansions() {
    for (int code = 0; code < 256; ++code) {
      std::string text;
      Expand(static_cast<uint8_t>(code), text);
      std::memcpy(slot_[code], text.data(), std::min(text.size(), t::kLongestToken));
      length_[code] = static_cast<uint8_t>(std::min(text.size(), t::kLongestToken));
    }
  }
  static void Expand(uint8_t code, std::string& text) {
    if (t::kTokens[code][0] == 0) {
      text.push_back(static_cast<char>(code));
      return;
    }
    Expand(t::kTokens[code][0], text);
    Expand(t::kTokens[code][1], text);
  }
  char slot_[256][t::kLongestToken] = {};
  uint8_t length_[256];
};

// Where the coded text from p ends: at the next separator, or at `end`.
const uint8_t* TextEnd(const uint8_t* p, const uint8_t* end) {
  while (p != end && *p >= t::kNameMark + t::kNameKinds) ++p;
  return p;
}

// Writes the characters of coded text from p at o, which has room for
// kLongestToken characters per code, while `more(p)`; returns where it
// stopped, `o` moved to the end of its characters.
template <class More>
inline const uint8_t* DecodeWhile(const Expansions& expansions, const uint8_t* p, char*& o,
                                  const More& more) {
  for (; more(p); ++p) {
    const uint8_t code = *p;
    if (code == t::kEscape) {
      *o++ = static_cast<char>(*++p);
      continue;
    }
    std::memcpy(o, expansions.Slot(code), t::kLongestToken);
    o += expansions.Length(code);
  }
  return p;
}

// Coded text [p, stop) at o; returns the end of its characters.
char* DecodeTo(const uint8_t* p, const uint8_t* stop, char* o) {
  DecodeWhile(Expansions::Get(), p, o, [stop](const uint8_t* q) { return q != stop; });
  return o;
}

// DecodeTo up to the next separator in one pass, for the reader that
// spells thousands of rows: returns where the text stopped, `o` moved to the
// end of its characters.
inline const uint8_t* DecodeText(const Expansions& expansions, const uint8_t* p,
                                 const uint8_t* end, char*& o) {
  return DecodeWhile(expansions, p, o, [end](const uint8_t* q) {
    return q != end && *q >= t::kNameMark + t::kNameKinds;
  });
}

// Appends the characters that coded text [p, end) stands for, up to the
// first separator; returns where it stopped.
const uint8_t* Decode(const uint8_t* p, const uint8_t* end, std::string& out) {
  const uint8_t* const stop = TextEnd(p, end);
  const size_t at = out.size();
  out.resize(at + static_cast<size_t>(stop - p) * t::kLongestToken);
  out.resize(static_cast<size_t>(DecodeTo(p, stop, out.data() + at) - out.data()));
  return stop;
}

constexpr int kRecordFields = 11;

// An object's texts as plain characters, made the first time they are
// asked for and kept until the program ends: the eleven record texts, then
// the names, each ending in a NUL and each name after its kind plus
// kNameMark; and where each starts, and where the last one ends.
struct ObjectTexts {
  std::string plain;
  std::vector<uint32_t> starts;

  std::string_view Text(size_t k) const {
    return std::string_view(plain.data() + starts[k], starts[k + 1] - starts[k] - 1);
  }
  size_t NameCount() const { return starts.size() - 1 - kRecordFields; }
  std::string_view Name(size_t k) const { return Text(kRecordFields + k).substr(1); }
  uint8_t NameKind(size_t k) const {
    return static_cast<uint8_t>(plain[starts[kRecordFields + k]] - t::kNameMark);
  }
};

const ObjectTexts& Texts(uint32_t object) {
  static std::atomic<const ObjectTexts*>* const made =
      new std::atomic<const ObjectTexts*>[t::kObjectCount]();
  static std::mutex making;
  const ObjectTexts* texts = made[object].load(std::memory_order_acquire);
  if (texts) return *texts;
  std::lock_guard<std::mutex> lock(making);
  texts = made[object].load(std::memory_order_relaxed);
  if (texts) return *texts;
  // Spelled in scratch space (guarded by `making`) and kept at its exact
  // size: decoding reserves room for the longest token per code.
  static ObjectTexts scratch;
  scratch.plain.clear();
  scratch.starts.clear();
  const uint8_t* p = t::kPool + t::kObjects[object];
  const uint8_t* const end = t::kPool + t::kObjects[object + 1];
  scratch.starts.push_back(0);
  while (p != end) {
    if (*p >= t::kNameMark && *p < t::kNameMark + t::kNameKinds) scratch.plain.push_back(static_cast<char>(*p++));
    p = Decode(p, end, scratch.plain);
    scratch.plain.push_back('\0');
    scratch.starts.push_back(static_cast<uint32_t>(scratch.plain.size()));
    if (p != end && *p == t::kFieldEnd) ++p;
  }
  auto* m = new ObjectTexts{scratch.plain, scratch.starts};
  made[object].store(m, std::memory_order_release);
  return *m;
}

// The text of the name a key row was made from.
std::string_view NameText(uint32_t row) { return Texts(KeyObject(row)).Name(KeyOrdinal(row)); }

// The key rows in order, each with its key made once, for the look-ups
// that go through all of them.
class KeyList {
 public:
  static const KeyList& Get() {
    static const KeyList list;
    return list;
  }
  const char* Text(uint32_t row) const { return text_.data() + at_[row]; }

 private:
  KeyList() {
    // Every name's key, object by object, straight from the codes.
    std::vector<uint32_t> first_name(t::kObjectCount + 1);
    std::vector<uint32_t> name_key;
    name_key.reserve(t::kNameCount);
    std::string plain;
    text_.reserve(size_t{1} << 20);
    for (uint32_t i = 0; i < t::kObjectCount; ++i) {
      first_name[i] = static_cast<uint32_t>(name_key.size());
      const uint8_t* p = t::kPool + t::kObjects[i];
      const uint8_t* const end = t::kPool + t::kObjects[i + 1];
      // Only characters above ASCII are escaped: no separator follows one.
      for (int k = 0; k < kRecordFields; ++k) p = std::find(p, end, t::kFieldEnd) + 1;
      while (p != end) {
        const uint8_t* const stop = TextEnd(p + 1, end);  // past the kind
        const size_t room = static_cast<size_t>(stop - p) * t::kLongestToken;
        if (plain.size() < room) plain.resize(room);
        const std::string_view name(plain.data(),
                                    static_cast<size_t>(DecodeTo(p + 1, stop, plain.data()) - plain.data()));
        p = stop;
        name_key.push_back(static_cast<uint32_t>(text_.size()));
        const size_t at = text_.size();
        text_.resize(at + name.size() + 1);
        text_.resize(at + NormaliseName(name, text_.data() + at));
        text_.push_back('\0');
      }
    }
    at_.resize(t::kKeyCount);
    for (uint32_t row = 0; row < t::kKeyCount; ++row) {
      at_[row] = name_key[first_name[KeyObject(row)] + KeyOrdinal(row)];
    }
  }
  std::string text_;
  std::vector<uint32_t> at_;
};

// The first row whose key is `key`, or kKeyCount.
uint32_t FindKey(const std::string& key) {
  const uint32_t hash = t::KeyHash(key);
  const uint32_t bucket = t::KeyBucket(hash);
  const uint32_t tag = t::KeyTag(hash);
  for (uint32_t i = t::kBuckets[bucket]; i < t::kBuckets[bucket + 1]; ++i) {
    const uint32_t entry = t::kKeyIndex[i];
    if (entry >> t::kRowBits != tag) continue;
    const uint32_t row = entry & t::kRowMask;
    thread_local std::string normalised;
    NormaliseName(NameText(row), normalised);
    if (normalised == key) return row;
  }
  return t::kKeyCount;
}

// The rows whose key is `key`, designations first.
std::pair<uint32_t, uint32_t> KeyRange(const std::string& key) {
  const uint32_t first = FindKey(key);
  if (first == t::kKeyCount) return {0, 0};
  uint32_t end = first + 1;
  while (end < t::kKeyCount && KeyRepeats(end)) ++end;
  return {first, end};
}

constexpr size_t kLongestSuggestable = 64;

// Optimal string alignment distances from one name to each key in sorted
// order. Neighbouring keys share beginnings ("2MASXJ", "PGC"), so the rows
// of the table for a shared beginning are kept from one key to the next, and
// keys below a beginning already too far from the name are passed over.
class Distances {
 public:
  explicit Distances(std::string_view name) : a_(name) { Row(0); }

  // The distance from the name to `b`, or one more than the distance to the
  // nearest beginning of `b` when that is smaller ("Adromeda" is near
  // "Andromeda Galaxy"); any value above `limit` when both exceed it.
  int To(const char* b, int limit) {
    const size_t n = a_.size();
    size_t p = 0;
    while (p < computed_ && b[p] && b[p] == previous_[p]) ++p;
    if (dead_ && p >= dead_) return std::min(nearest_beginning_[dead_ - 1], limit + 1);
    dead_ = 0;
    previous_.assign(b);
    const size_t m = previous_.size();
    for (size_t i = p + 1; i <= m; ++i) {
      auto& row = Row(i);
      const auto& up = rows_[i - 1];
      row[0] = static_cast<int>(i);
      int smallest = row[0];
      for (size_t j = 1; j <= n; ++j) {
        const int cost = a_[j - 1] == b[i - 1] ? 0 : 1;
        int d = std::min({up[j] + 1, row[j - 1] + 1, up[j - 1] + cost});
        if (i > 1 && j > 1 && a_[j - 1] == b[i - 2] && a_[j - 2] == b[i - 1])
          d = std::min(d, rows_[i - 2][j - 2] + 1);
        row[j] = d;
        smallest = std::min(smallest, d);
      }
      nearest_beginning_[i] = std::min(nearest_beginning_[i - 1], row[n] + 1);
      if (smallest > limit) {
        dead_ = i;
        computed_ = i;
        return std::min(nearest_beginning_[i - 1], limit + 1);
      }
    }
    computed_ = m;
    return std::min(nearest_beginning_[m - 1], rows_[m][n]);
  }

 private:
  std::array<int, kLongestSuggestable + 1>& Row(size_t i) {
    if (rows_.size() <= i) {
      rows_.resize(i + 1);
      nearest_beginning_.resize(i + 1, 1 << 20);
    }
    if (i == 0) {
      for (size_t j = 0; j <= a_.size(); ++j) rows_[0][j] = static_cast<int>(j);
    }
    return rows_[i];
  }

  std::string_view a_;
  std::vector<std::array<int, kLongestSuggestable + 1>> rows_;
  std::vector<int> nearest_beginning_;  // per row: the beginnings' best, plus one
  std::string previous_;  // the last key measured; rows 0..computed_ are its
  size_t computed_ = 0;
  size_t dead_ = 0;       // the row where the last key went beyond the limit
};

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

void RecordReader::Read(uint32_t index, bool names, uint16_t fields) {
  const Expansions& expansions = Expansions::Get();
  const uint8_t* p = t::kPool + t::kObjects[index];
  const uint8_t* const end = t::kPool + t::kObjects[index + 1];
  // Room for the longest spelling, grown only; never cleared, as every
  // character read is written first.
  const size_t room = static_cast<size_t>(end - p) * t::kLongestToken;
  if (plain_.size() < room) plain_.resize(room);
  char* o = plain_.data();
  field_.fill({});
  name_.fill({});
  for (int k = 0; k < kRecordFields && p != end; ++k) {
    if (fields & (1u << k)) {
      char* const from = o;
      p = DecodeText(expansions, p, end, o);
      field_[k] = std::string_view(from, static_cast<size_t>(o - from));
    } else {
      p = TextEnd(p, end);
    }
    if (p != end && *p == t::kFieldEnd) ++p;
    // Nothing wanted beyond this text.
    if (!names && (fields >> (k + 1)) == 0) return;
  }
  if (!names || p == end) return;
  // The first name; then the first Messier and common names, found by their
  // marks: no text holds a byte below kNameMark + kNameKinds, so these are
  // where TextEnd would stop, without passing over every name between.
  const uint8_t first_kind = static_cast<uint8_t>(*p - t::kNameMark);
  char* const from = o;
  const uint8_t* const rest = DecodeText(expansions, p + 1, end, o);
  name_[0] = std::string_view(from, static_cast<size_t>(o - from));
  if (first_kind == t::kMessier) name_[1] = name_[0];
  if (first_kind == t::kCommonName) name_[2] = name_[0];
  const auto first_of = [&](uint8_t kind) {
    for (const uint8_t* q = rest; q != end;) {
      const void* at = std::memchr(q, t::kNameMark + kind, static_cast<size_t>(end - q));
      if (!at) break;
      char* const text = o;
      q = DecodeText(expansions, static_cast<const uint8_t*>(at) + 1, end, o);
      if (o != text) return std::string_view(text, static_cast<size_t>(o - text));
    }
    return std::string_view();
  };
  if (name_[1].empty()) name_[1] = first_of(t::kMessier);
  if (name_[2].empty()) name_[2] = first_of(t::kCommonName);
}

std::string_view RecordReader::TypeDescription() const {
  for (const auto& type : kTypeNames)
    if (type.code == Type()) return type.words;
  return Type();
}

std::string_view Object::Field(int n) const { return Texts(index_).Text(static_cast<size_t>(n)); }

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
std::string_view Object::PositionAngle() const { return Field(10); }

std::vector<Object::NamedAs> Object::Names() const {
  const ObjectTexts& texts = Texts(index_);
  std::vector<NamedAs> names;
  names.reserve(texts.NameCount());
  for (size_t k = 0; k < texts.NameCount(); ++k) {
    names.push_back({static_cast<NameKind>(texts.NameKind(k)), texts.Name(k)});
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

SkyNumbers Sky(uint32_t index) {
  const uint64_t w = t::kSky[index];
  const auto bits = [w](int from, int count) {
    return static_cast<double>((w >> from) & ((uint64_t{1} << count) - 1));
  };
  SkyNumbers n;
  n.plannable = (w & t::kSkyPlannable) != 0;
  // Whole hundredths over a hundred round as the decimal text does.
  n.ra = {bits(19, 5), bits(13, 6), bits(0, 13) / 100};
  n.dec_negative = (w >> 47) & 1;
  n.dec = {bits(40, 7), bits(34, 6), bits(24, 10) / 10};
  const double magnitude = bits(t::kSkyMagnitudeShift, 14);
  n.magnitude = magnitude == t::kSkyNoMagnitude ? std::numeric_limits<double>::quiet_NaN()
                                                : magnitude / 100;
  return n;
}

Resolution Resolve(std::string_view name) {
  Resolution r;
  thread_local std::string key;  // its storage serves look-up after look-up
  NormaliseName(name, key);
  const auto [begin, end] = key.empty() ? std::pair<uint32_t, uint32_t>{0, 0} : KeyRange(key);
  if (begin == end) {
    r.outcome = Resolution::Outcome::Unknown;
    r.suggestions = Suggest(name);
    return r;
  }
  r.matched = NameText(begin);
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
  Distances distances(key);
  const KeyList& keys = KeyList::Get();
  for (uint32_t row = 0; row < t::kKeyCount; ++row) {
    if (KeyRepeats(row)) continue;
    const std::string_view candidate = keys.Text(row);
    const int limit_now = best.size() < limit ? most : best.back().distance;
    if (candidate.size() + limit_now < key.size()) continue;
    const int d = distances.To(candidate.data(), limit_now);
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
  for (const auto& c : best) names.push_back(NameText(c.row));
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
  const KeyList& keys = KeyList::Get();
  for (uint32_t row = 0; row < t::kKeyCount; ++row) {
    if (!KeyRepeats(row)) {
      const char* candidate = keys.Text(row);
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
        if (!o.Constellation().empty())
          text += " in " + std::string(ConstellationName(o.Constellation()));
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
  for (uint32_t i = 0; i < t::kObjectCount; ++i) {
    const ObjectTexts& texts = Texts(i);
    for (size_t k = 0; k < texts.NameCount(); ++k) names.push_back(texts.Name(k));
  }
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

}  // namespace nocturo::catalog
