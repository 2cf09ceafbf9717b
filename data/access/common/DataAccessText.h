#pragma once
// The fixed message texts of the server-access layer and the components: errors that concern
// configuration or use are plain exceptions (or database errors) with these texts.

#include <string_view>

namespace tervane::da_text {

inline constexpr std::string_view SOperationNotSupported = "Operation is not supported by the database";
inline constexpr std::string_view STransactionActive = "Can't perform operation on active transaction";
inline constexpr std::string_view STransactionInactive = "Can't perform operation on inactive transaction";
inline constexpr std::string_view SConnectionInTransactionNotActive =
    "One of the connections in the transaction is not active";
inline constexpr std::string_view SMTSIsolationNotSupported = "Transaction isolation level is not supported with MTS";
inline constexpr std::string_view SMTSNotSupported = "MS DTC transactions not supported";
inline constexpr std::string_view SMultipleTransactionsNotSupported =
    "Multiple transactions are not supported by the database";
inline constexpr std::string_view SConnectionNotDefined = "Connection is not defined";
inline constexpr std::string_view SCannotConnect = "Cannot connect to database";
inline constexpr std::string_view STransactionNotAssigned = "Transaction not assigned";
// The assertion of a class-level operation that a descendant must provide.
inline constexpr const char* SMustBeOverrided = "Must be overrided";

// The metadata object and the bulk loader.
inline constexpr std::string_view SUnsupportedMetaDataKind = "Unsupported metadata kind";
inline constexpr std::string_view STableNameNotDefined = "TableName must be defined";
inline constexpr std::string_view SInvalidColumnNumber = "Invalid column number";
inline constexpr std::string_view SInvalidRowNumber = "Invalid row number";

// The provider registry, the provider base and typed provider options.
inline constexpr std::string_view SProviderNotDefined = "Provider is not defined";
inline constexpr std::string_view SInvalidProviderName = "%s is not a valid provider name";
inline constexpr std::string_view SProviderNotRegistered =
    "%s provider is not registered. You should add the %s unit to the uses clause of any unit in your "
    "project or place the %s component on the form.";
inline constexpr std::string_view SUnknownDataType = "Unknown data type";
inline constexpr std::string_view SEventsNotSupported = "Event notification is not supported by DBMS or provider";
inline constexpr std::string_view SInvalidOptionValue = "Invalid value: %s for option %s";

// The connection pool.
inline constexpr std::string_view SMaxConnectionsReached = "Maximum connections reached in pool";

}  // namespace tervane::da_text
