#pragma once
// The fixed message texts of the server-access layer: errors that concern configuration or use
// are plain exceptions with these texts.

#include <string_view>

namespace tervane::da_text {

inline constexpr std::string_view SOperationNotSupported = "Operation is not supported by the database";
inline constexpr std::string_view STransactionActive = "Can't perform operation on active transaction";
inline constexpr std::string_view STransactionInactive = "Can't perform operation on inactive transaction";
inline constexpr std::string_view SConnectionInTransactionNotActive =
    "One of the connections in the transaction is not active";
inline constexpr std::string_view SMTSIsolationNotSupported = "Transaction isolation level is not supported with MTS";
inline constexpr std::string_view SMTSNotSupported = "MS DTC transactions not supported";

// The metadata object and the bulk loader.
inline constexpr std::string_view SUnsupportedMetaDataKind = "Unsupported metadata kind";
inline constexpr std::string_view STableNameNotDefined = "TableName must be defined";
inline constexpr std::string_view SInvalidColumnNumber = "Invalid column number";
inline constexpr std::string_view SInvalidRowNumber = "Invalid row number";

}  // namespace tervane::da_text
