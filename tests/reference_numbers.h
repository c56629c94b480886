// The number rules as first written, for comparison in the tests only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "query/numbers.h"  // the exception types

namespace nocturo::reference {

bool IsIntegerText(std::string_view text, int32_t* value = nullptr);
bool IsNumberText(std::string_view text);
float TextToSingle(std::string_view text);
std::string FixedText(float x);
// One rounding from extended to single; throws as the code under test does.
float RoundToSingle(long double x);

}  // namespace nocturo::reference
