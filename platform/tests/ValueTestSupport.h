#pragma once
// Shared helpers of the runtime value tests. The same table tests run on host with the pinned
// Korean settings and under Wine with the locale's own (TestSettings answers which).

#include <string>

#include "platform/text/FormatSettings.h"
#include "platform/values/Variant.h"

namespace tervane::testing {

const TFormatSettings& TestSettings();

// Builds a fixture's variant from its kind and text: doubles and dates in C hexadecimal form,
// currency as its raw integer, BCD as text, SQL time stamps as "y m d h n s ms", booleans as 1/0.
Variant MakeVariant(TVarType kind, const char* text);

// The ASCII text widened (fixtures hold ASCII only).
WideString Widen(const std::string& text);

}  // namespace tervane::testing
