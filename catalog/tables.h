// The compiled catalogue, written at build time by tools/make_catalog from
// catalog/data/openngc-objects.csv. Only integers and characters: no
// pointers, so nothing is relocated when a program starts, and pages are
// read only when a look-up touches them.
#pragma once

#include <cstdint>

namespace nocturo::catalog::tables {

// Per object: the offset in kPool of its record, ten texts one after the
// other, each ending in a NUL: name, type, constellation, RA, Dec, major
// axis, minor axis, B magnitude, V magnitude, Messier number. And the first
// of its names in kNames; the next object's first ends the list.
struct ObjectRow {
  uint32_t record;
  uint32_t names_begin;
};
constexpr int kRecordFields = 10;

// Where a name comes from, in the top four bits of a kNames entry; the rest
// is the offset of its text in kPool.
enum NameKind : uint32_t {
  kCatalogueName = 0,
  kMessier = 1,
  kDuplicateEntry = 2,  // the name of a row that repeats this object
  kCrossIdentification = 3,
  kIdentifier = 4,
  kCommonName = 5,
};
constexpr int kKindShift = 28;
constexpr uint32_t kOffsetMask = (1u << kKindShift) - 1;

// The look-up keys, sorted by their normalised text (in kKeyPool, each
// ending in a NUL). `packed` holds the object (low 14 bits), whether the key
// is a catalogue designation that outranks identifiers and common names
// (bit 14), and the kNames entry the key was made from (bits 15 and up).
struct KeyRow {
  uint32_t key;
  uint32_t packed;
};
constexpr int kObjectBits = 14;
constexpr uint32_t kDesignationBit = 1u << kObjectBits;
constexpr int kNameShift = kObjectBits + 1;

extern const char kPool[];
extern const char kKeyPool[];
extern const ObjectRow kObjects[];
extern const uint32_t kObjectCount;
extern const uint32_t kNames[];
extern const uint32_t kNameCount;
extern const KeyRow kKeys[];
extern const uint32_t kKeyCount;

}  // namespace nocturo::catalog::tables
