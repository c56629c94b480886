// A list that arrives at most `step` bytes per read, so that the CSV reader
// meets every buffer boundary: for its tests and its fuzz target.
#pragma once

#include <algorithm>
#include <string_view>

#include "cli/csv_reader.h"

namespace nocturo::cli {

class TricklingSource : public ByteSource {
 public:
  TricklingSource(std::string_view bytes, size_t step) : bytes_(bytes), step_(step) {}
  long Read(char* into, size_t size) override {
    const size_t n = std::min({size, step_, bytes_.size()});
    std::copy_n(bytes_.data(), n, into);
    bytes_.remove_prefix(n);
    return static_cast<long>(n);
  }

 private:
  std::string_view bytes_;
  size_t step_;
};

}  // namespace nocturo::cli
