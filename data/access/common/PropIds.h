#pragma once
// Property identifiers: options cross from the components to the server objects as a 32-bit id
// and a variant value (SetProp), and values come back the same way (GetProp). Each server class
// handles the ids it knows and passes the others to its parent; the base of each family raises
// EAssertionFailed whose text is the id in decimal.

#include "platform/core/Types.h"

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

// Commands and record sets.
// Whether the command scans its SQL for parameters; switching it on parses the SQL again.
constexpr TPropId prScanParams = 11;
// The number of rows the last execution affected (providers).
constexpr TPropId prRowsAffected = 13;
constexpr TPropId prUniDirectional = 20;
// Rows per fetched block.
constexpr TPropId prFetchRows = 21;
constexpr TPropId prFetchAll = 22;
// The rows fetched from the server since the record set opened.
constexpr TPropId prRowsFetched = 23;
// Whether a statement is running.
constexpr TPropId prExecuting = 24;
constexpr TPropId prLongStrings = 25;
constexpr TPropId prFlatBuffers = 27;
constexpr TPropId prIndexFieldNames = 29;
constexpr TPropId prCompressBlobMode = 30;
constexpr TPropId prDisableParamScan = 32;
// Sent by the statement component; no server object of the base acts on it.
constexpr TPropId prStatementOption33 = 33;
constexpr TPropId prQuoteNames = 34;
// Output parameter values wait to be copied back to the component's parameters.
constexpr TPropId prOutParamsPending = 43;
constexpr TPropId prReadOnly = 44;
// The statement calls a stored procedure.
constexpr TPropId prStoredProcCall = 45;
// Whether an execution that returned rows also left a count of affected rows (prRowsAffected).
constexpr TPropId prRowsAffectedKnown = 46;
// While set, prFetchAll is ignored.
constexpr TPropId prFetchAllLocked = 47;
constexpr TPropId prExtendedFieldsInfo = 51;
constexpr TPropId prDefaultValues = 52;
constexpr TPropId prFieldsOrigin = 53;
// Whether preparing described the parameters.
constexpr TPropId prParamsDescribed = 54;
constexpr TPropId prRefreshOptions = 55;
// The names of the encrypted fields, separated by "," or ";".
constexpr TPropId prEncryptedFields = 56;

// Raises EAssertionFailed for an id no class of a family handled; the message is the id.
[[noreturn]] void UnknownPropId(TPropId id, const char* module, int line);

}  // namespace tervane
