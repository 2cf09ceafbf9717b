#pragma once
// Property identifiers: options cross from the components to the server objects as a 32-bit id
// and a variant value (SetProp), and values come back the same way (GetProp). Each server class
// handles the ids it knows and passes the others to its parent; the base of each family raises
// EAssertionFailed whose text is the id in decimal.

#include "platform/Types.h"

namespace tervane {

using TPropId = Integer;

constexpr TPropId prUsername = 1;
constexpr TPropId prAutoCommit = 5;
constexpr TPropId prConvertEOL = 28;
constexpr TPropId prDisconnectedMode = 31;
constexpr TPropId prIsolationLevel = 35;
constexpr TPropId prTransactionReadOnly = 37;
constexpr TPropId prDatabase = 38;
constexpr TPropId prPort = 39;
// The size of a string parameter whose value gives none.
constexpr TPropId prMaxStringSize = 40;
constexpr TPropId prEnableBCD = 41;
constexpr TPropId prEnableFMTBCD = 42;
constexpr TPropId prDefaultSortType = 48;
// A 64-bit value the dataset reads after each execution (the last inserted row's id).
constexpr TPropId prLastInsertId = 49;
constexpr TPropId prHttpUrl = 57;
constexpr TPropId prHttpUsername = 58;
constexpr TPropId prHttpPassword = 59;
constexpr TPropId prProxyHostname = 60;
constexpr TPropId prProxyPort = 61;
constexpr TPropId prProxyUsername = 62;
constexpr TPropId prProxyPassword = 63;

// Raises EAssertionFailed for an id no class of a family handled; the message is the id.
[[noreturn]] void UnknownPropId(TPropId id, const char* module, int line);

}  // namespace tervane
