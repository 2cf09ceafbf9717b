#pragma once
// TGUID and its registry text form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (upper-case when
// written; either case when read).

#include <string_view>

#include "platform/core/Types.h"

namespace tervane {

struct TGUID {
  LongWord D1 = 0;
  Word D2 = 0;
  Word D3 = 0;
  Byte D4[8] = {};

  bool operator==(const TGUID&) const = default;
};
static_assert(sizeof(TGUID) == 16, "TGUID is a stored 16-byte record");

constexpr TGUID GUID_NULL{};

AnsiString GUIDToString(const TGUID& guid);
// Exactly the braced form, 38 characters; EConvertError "'<text>' is not a valid GUID value".
TGUID StringToGUID(std::string_view text);
bool TryStringToGUID(std::string_view text, TGUID& guid);
bool IsEqualGUID(const TGUID& a, const TGUID& b);

}  // namespace tervane
