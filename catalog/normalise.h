// The one form in which names are compared, shared by the build-time table
// generator and the look-up, so both sides always agree.
#pragma once

#include <string>
#include <string_view>

namespace nocturo::catalog {

// Upper-case ASCII; blanks, other white space and apostrophes dropped;
// leading zeros of each number dropped (not after a decimal point, where
// they matter); "Messier", "Caldwell", "Melotte" and "Collinder" before a
// number shortened to M, C, Mel and Cl. "m 031" and "Messier31" both give "M31".
std::string NormaliseName(std::string_view name);
// The same into `out`, whose storage serves call after call.
void NormaliseName(std::string_view name, std::string& out);
// The same at `out`, which has room for name.size() characters; returns
// the length.
size_t NormaliseName(std::string_view name, char* out);

}  // namespace nocturo::catalog
