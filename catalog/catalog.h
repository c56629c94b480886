// The built-in catalogue of deep-sky objects (OpenNGC): names to objects,
// offline. Plain C++; the tables are compiled in (catalog/tables.h).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace nocturo::catalog {

// One object of the catalogue; a small handle onto the compiled tables.
class Object {
 public:
  explicit Object(uint32_t index) : index_(index) {}

  // The catalogue's own texts; empty where the catalogue gives none.
  std::string_view Name() const;           // "NGC0224"
  std::string_view Type() const;           // "G", "OCl", "NonEx", ...
  std::string_view Constellation() const;  // "And"
  std::string_view Ra() const;             // "00:42:44.35"
  std::string_view Dec() const;            // "+41:16:08.6"
  std::string_view MajorAxis() const;      // arc-minutes
  std::string_view MinorAxis() const;
  std::string_view BMagnitude() const;
  std::string_view VMagnitude() const;
  std::string_view Messier() const;        // "031"
  std::string_view PositionAngle() const;  // of the major axis, degrees north through east

  bool IsReal() const { return Type() != "NonEx"; }
  bool HasPosition() const { return !Ra().empty() && !Dec().empty(); }

  enum class NameKind { Catalogue, Messier, DuplicateEntry, CrossIdentification, Identifier,
                        Common };
  struct NamedAs {
    NameKind kind;
    std::string_view text;  // "NGC 224", "M 31", "Andromeda Galaxy", ...
  };
  // Every name of the object: its designation first, then Messier, the rows
  // that repeat it, cross-identifications, identifiers, common names.
  std::vector<NamedAs> Names() const;

  // The type code in words: "galaxy", "open cluster", ...
  std::string_view TypeDescription() const;

  uint32_t Index() const { return index_; }
  bool operator==(const Object& other) const { return index_ == other.index_; }

 private:
  std::string_view Field(int n) const;
  uint32_t index_;
};

uint32_t ObjectCount();

// An object's record texts (those of Object, names aside) spelled out into
// a buffer of its own and kept by no one: for passes over the whole
// catalogue that read a few fields of every object and print few of them.
// The views stay valid until the next Read.
class RecordReader {
 public:
  // Which record texts Read spells: one bit per text, in the order below
  // (Name() first); the others read as empty. A list that prints a few
  // texts of thousands of rows need not spell the rest.
  enum FieldBit : uint16_t {
    kNameField = 1 << 0, kTypeField = 1 << 1, kConstellationField = 1 << 2,
    kRaField = 1 << 3, kDecField = 1 << 4, kMajorAxisField = 1 << 5,
    kMinorAxisField = 1 << 6, kBMagnitudeField = 1 << 7, kVMagnitudeField = 1 << 8,
    kMessierField = 1 << 9, kPositionAngleField = 1 << 10,
  };
  static constexpr uint16_t kAllFields = (1 << 11) - 1;
  // With `names`, also the three names a printed row shows (the others are
  // skipped, not spelled).
  void Read(uint32_t index, bool names = false, uint16_t fields = kAllFields);
  std::string_view Name() const { return field_[0]; }
  std::string_view Type() const { return field_[1]; }
  std::string_view Constellation() const { return field_[2]; }
  std::string_view Ra() const { return field_[3]; }
  std::string_view Dec() const { return field_[4]; }
  std::string_view MajorAxis() const { return field_[5]; }
  std::string_view MinorAxis() const { return field_[6]; }
  std::string_view BMagnitude() const { return field_[7]; }
  std::string_view VMagnitude() const { return field_[8]; }
  std::string_view Messier() const { return field_[9]; }
  std::string_view PositionAngle() const { return field_[10]; }
  std::string_view TypeDescription() const;  // as Object's
  // Read with names only: Names().front(), and the first Messier and
  // common names, empty when there is none.
  std::string_view Designation() const { return name_[0]; }  // "NGC 224"
  std::string_view MessierName() const { return name_[1]; }   // "M 31"
  std::string_view CommonName() const { return name_[2]; }    // "Andromeda Galaxy"

 private:
  std::string plain_;
  std::array<std::string_view, 11> field_{};
  std::array<std::string_view, 3> name_{};
};

// An object's position and magnitude as numbers, without spelling a text:
// each exactly the double that std::from_chars reads from its text. For
// passes over the whole catalogue.
struct SkyNumbers {
  bool plannable = false;         // real (not "NonEx") and with a position
  std::array<double, 3> ra{};     // hours, minutes, seconds
  bool dec_negative = false;      // the Dec's text starts with '-' ("-00:30:00" too)
  std::array<double, 3> dec{};    // degrees, minutes, seconds
  double magnitude = 0;           // V, else B; NaN without either
};
SkyNumbers Sky(uint32_t index);

struct Resolution {
  enum class Outcome {
    Found,    // one object (a duplicate row gives the object it repeats)
    NotReal,  // the name is that of a row the catalogue marks as nonexistent
    Shared,   // several objects carry the name; none is chosen
    Unknown,  // no such name; see suggestions
  };
  Outcome outcome = Outcome::Unknown;
  std::vector<Object> objects;          // one for Found and NotReal, all for Shared
  std::string_view matched;             // the name as the catalogue writes it
  std::vector<std::string_view> suggestions;  // Unknown only: nearest first, at most five
};

// Letter case, blanks, apostrophes, leading zeros and a blank between prefix
// and number do not count; "Messier 31" is M 31 and "Caldwell 14" is C 14.
// Catalogue designations (NGC, IC, Messier, the addendum's names and the
// rows that repeat them) outrank identifiers and common names.
Resolution Resolve(std::string_view name);

// Up to `limit` names nearest to `name` by edit distance (adjacent letters
// swapped count as one edit), one per object, nearest first.
std::vector<std::string_view> Suggest(std::string_view name, size_t limit = 5);

struct FindMatch {
  enum class Rank { Exact, Prefix, Substring };
  Object object;
  Rank rank;
};
// The objects with a name containing `text` (compared as Resolve compares),
// exact matches first, then prefixes, then the rest; at most `limit`.
std::vector<FindMatch> Find(std::string_view text, size_t limit);

// The one-line problem text for a Resolution that gave no position, or for a
// found object without one; empty when `r` gives a position. `name` is the
// name as the user gave it.
std::string ProblemText(const Resolution& r, std::string_view name);

// A name to the six texts of the position fields: the catalogue's RA and Dec
// split at the colons, exactly as written ("-00" keeps its sign). `problem`
// is empty on success, else the one-line problem text of ProblemText.
struct PositionLookUp {
  std::string problem;
  std::array<std::string, 6> texts;  // hours, minutes, seconds; degrees, minutes, seconds
};
PositionLookUp LookUpPosition(std::string_view name);

// An object near a point of the sky, and how far from it.
struct Neighbour {
  Object object;
  double separation_deg;
};

// The real objects whose position lies within `radius_deg` of (ra_deg,
// dec_deg), J2000.0 degrees, in catalogue order, into `out` (cleared first;
// its storage serves call after call). The first call indexes every
// position by declination; later ones look only at the band the circle
// spans, so a frame's neighbourhood can be asked for at every redraw.
void ObjectsWithin(double ra_deg, double dec_deg, double radius_deg, std::vector<Neighbour>& out);
std::vector<Neighbour> ObjectsWithin(double ra_deg, double dec_deg, double radius_deg);

// An object's position in degrees (J2000.0), from the numbers of Sky();
// false for an object that is not real or has no position.
bool PositionDeg(uint32_t index, double& ra_deg, double& dec_deg);

// Every name the catalogue knows, as written, each once.
std::vector<std::string_view> AllNames();

}  // namespace nocturo::catalog
