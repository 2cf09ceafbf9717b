#pragma once
// The internal data type codes: the one vocabulary of value kinds of the data-access framework
// (field descriptors, parameters, mapping rules, converters). Codes 100 and above are the
// providers' own.
//
// "Inline" values lie in the record buffer; "reference" values are a pointer-sized slot in the
// record that refers to a shared object or a string-heap chunk (complex fields). The exchange form
// is the form the field accessors hand values in and out (see TData::GetFieldData).
//
//  code  kind                                  record                              exchange form
//   1    8-bit text                            inline, zero-terminated, length+1   as stored
//   2    8-bit signed integer                  1 byte                              as stored
//   3    16-bit signed integer                 2 bytes                             as stored
//   4    32-bit signed integer                 4 bytes                             as stored
//   5    double                                8 bytes                             as stored
//   6    date                                  date-time double                    int32 day number (0001-01-01 = 1)
//   7    time                                  date-time double                    int32 milliseconds of the day
//   8    date and time                         date-time double                    double: day number * 86400000 + ms
//   9    16-bit unsigned integer               2 bytes                             as stored
//  10    boolean                               16-bit word, 0 false                as stored
//  11    64-bit signed integer                 8 bytes                             as stored
//  12    money                                 double                              as stored
//  13    binary large object                   reference to a TBlob                the reference
//  14    text large object (8-bit)             reference to a TBlob                the reference
//  15    object                                reference to a TDBObject            through sub-fields
//  17    array                                 reference to a TDBObject            through sub-fields
//  18    nested table                          reference to a TDBObject            through sub-fields
//  19    Variant                               reference to a TVariantObject       a Variant
//  20    8-bit text on the string heap         reference to a zero-terminated chunk  zero-terminated text
//  21    fixed-length bytes                    length bytes                        as stored
//  22    variable-length bytes                 uint16 count, then length bytes     as stored
//  23    variable-length bytes on the heap     reference to a chunk: count, bytes  uint16 count and the bytes
//  24    32-bit unsigned integer               4 bytes                             64-bit, zero-extended
//  25    UTF-16 text                           inline, zero-terminated, even offset  as stored
//  26    UTF-16 text on the string heap        reference to a zero-terminated chunk  zero-terminated text
//  27    currency                              int64: value * 10000                as stored
//  28    BCD number                            34 bytes                            as stored
//  29    GUID                                  braced text, zero-terminated        as stored
//  30    UTF-16 large object                   reference to a TBlob                the reference
//  31    SQL time stamp                        16 bytes                            as stored
//  32    cursor                                provider-defined                    provider-defined
//  34    8-bit unsigned integer                1 byte                              as stored

#include "platform/core/Types.h"

namespace tervane {

using InternalDataType = Word;

constexpr Word dtUnknown = 0;
constexpr Word dtString = 1;
constexpr Word dtInt8 = 2;
constexpr Word dtInt16 = 3;
constexpr Word dtInt32 = 4;
constexpr Word dtFloat = 5;
constexpr Word dtDate = 6;
constexpr Word dtTime = 7;
constexpr Word dtDateTime = 8;
constexpr Word dtUInt16 = 9;
constexpr Word dtBoolean = 10;
constexpr Word dtInt64 = 11;
constexpr Word dtMoney = 12;
constexpr Word dtBlob = 13;
constexpr Word dtMemo = 14;
constexpr Word dtObject = 15;
constexpr Word dtArray = 17;
constexpr Word dtTable = 18;
constexpr Word dtVariant = 19;
constexpr Word dtHeapString = 20;
constexpr Word dtBytes = 21;
constexpr Word dtVarBytes = 22;
constexpr Word dtHeapVarBytes = 23;
constexpr Word dtUInt32 = 24;
constexpr Word dtWideString = 25;
constexpr Word dtHeapWideString = 26;
constexpr Word dtCurrency = 27;
constexpr Word dtBcd = 28;
constexpr Word dtGuid = 29;
constexpr Word dtWideMemo = 30;
constexpr Word dtSQLTimeStamp = 31;
constexpr Word dtCursor = 32;
constexpr Word dtUInt8 = 34;
// The first of the providers' codes.
constexpr Word dtProviderBase = 100;

// The size of a reference slot in a record: a pointer.
constexpr Integer RefFieldSize = static_cast<Integer>(sizeof(void*));
// The most element sub-fields an array field gets.
constexpr Integer MaxArrayItems = 100;

// The bytes a field of the type takes in a record buffer, for the types whose size follows from
// the code and the length (characters for text, bytes for byte types); 0 for the others (cursor
// and the providers' codes).
Integer FieldSizeOf(Word dataType, Integer length);

}  // namespace tervane
