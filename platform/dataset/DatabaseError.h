/*
 * Gives dataset code one way to raise EDatabaseError, from a ready message or from a format string
 * with its arguments, and holds the texts to pass in. The formatting function fills the
 * placeholders and hands the result to the plain one, so both prefix the component's name alike.
 * Texts without placeholders suit the plain function, and those with %s or %d the formatting one,
 * whose arguments must match them in number, order and type.
 */
#pragma once
// Errors of the dataset classes: DatabaseError raises EDatabaseError, prefixed with the name of
// the component it concerns ("Query1: Field 'ID' not found") when that component has one. The
// message texts are the platform's resource strings, shared with the data-access library.

#include <initializer_list>
#include <string_view>

#include "platform/core/Exceptions.h"
#include "platform/core/Types.h"
#include "platform/text/Format.h"

namespace tervane {

class TComponent;

// Being noreturn, a call can serve as a guard: TFieldDefs::Find uses its index after the check
// without an else branch.
[[noreturn]] void DatabaseError(const AnsiString& message, const TComponent* component = nullptr);
[[noreturn]] void DatabaseErrorFmt(std::string_view format, std::initializer_list<TVarRec> args,
                                   const TComponent* component = nullptr);

// Resource strings.
namespace db_text {
// The constants are views, so a caller of DatabaseError wraps them first, as in
// AnsiString(SFieldIndexError); DatabaseErrorFmt takes them directly.
inline constexpr std::string_view SDataSetClosed = "Cannot perform this operation on a closed dataset";
inline constexpr std::string_view SDataSetOpen = "Cannot perform this operation on an open dataset";
inline constexpr std::string_view SDataSetEmpty = "Cannot perform this operation on an empty dataset";
inline constexpr std::string_view SDataSetReadOnly = "Cannot modify a read-only dataset";
inline constexpr std::string_view SDataSetUnidirectional = "Operation not allowed on a unidirectional dataset";
inline constexpr std::string_view SNotEditing = "Dataset not in edit or insert mode";
inline constexpr std::string_view SRecordNotFound = "Record not found";
inline constexpr std::string_view SCircularDataLink = "Circular datalinks are not allowed";
inline constexpr std::string_view SDataSourceChange = "DataSource cannot be changed";
inline constexpr std::string_view SFieldNotFound = "Field '%s' not found";
inline constexpr std::string_view SFieldRequired = "Field '%s' must have a value";
inline constexpr std::string_view SFieldReadOnly = "Field '%s' cannot be modified";
inline constexpr std::string_view SFieldAccessError = "Cannot access field '%s' as type %s";
// Takes four strings, value before field name: "300", "AGE", "0", "255" give "300 is not a valid
// value for field 'AGE'. The allowed range is 0 to 255". Numeric bounds must be turned into text
// first.
inline constexpr std::string_view SFieldRangeError =
    "%s is not a valid value for field '%s'. The allowed range is %s to %s";
inline constexpr std::string_view SFieldTypeMismatch = "Type mismatch for field '%s', expecting: %s actual: %s";
// The sizes are passed as integers, unlike the type names in the text above.
inline constexpr std::string_view SFieldSizeMismatch = "Size mismatch for field '%s', expecting: %d actual: %d";
inline constexpr std::string_view SDuplicateFieldName = "Duplicate field name '%s'";
inline constexpr std::string_view SFieldNameMissing = "Field name missing";
inline constexpr std::string_view SFieldIndexError = "Field index out of range";
inline constexpr std::string_view SInvalidFieldSize = "Invalid field size";
inline constexpr std::string_view SInvalidFieldKind = "Invalid FieldKind";
inline constexpr std::string_view SUnknownFieldType = "Field '%s' is of an unknown type";
inline constexpr std::string_view SDataSetMissing = "Field '%s' has no dataset";
inline constexpr std::string_view SLookupInfoError = "Lookup information for field '%s' is incomplete";
// In this text and the next two the rejected value comes first and the field name second; swapped
// arguments would still format, but mislead.
inline constexpr std::string_view SInvalidIntegerValue = "'%s' is not a valid integer value for field '%s'";
inline constexpr std::string_view SInvalidFloatValue = "'%s' is not a valid floating point value for field '%s'";
inline constexpr std::string_view SInvalidBoolValue = "'%s' is not a valid boolean value for field '%s'";
inline constexpr std::string_view SProviderExecuteNotSupported = "The dataset cannot execute a command";
inline constexpr std::string_view SProviderSQLNotSupported = "The dataset does not run SQL statements";
inline constexpr std::string_view SParameterNotFound = "Parameter '%s' not found";
inline constexpr std::string_view STextTrue = "True";
inline constexpr std::string_view STextFalse = "False";
}  // namespace db_text

}  // namespace tervane
