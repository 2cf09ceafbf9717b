/*
 * Translates between the record store's type codes and the platform's field types with one switch
 * for each direction. The two are not exact inverses: several codes share a field type, and the
 * way back yields just one of them. An unknown code throws, while a field type without a code
 * gives dtUnknown.
 */
#include "data/memory/dataset/FieldTypeMap.h"

#include "platform/core/Exceptions.h"

namespace tervane {

namespace {

constexpr const char* kModule = "MemDS";
// Stands as a case label beside the store's codes, so it must differ from each of them; a
// duplicate label does not compile.
constexpr Word dtReference = 16;

}  // namespace

TFieldType TFieldTypeMap::GetFieldType(Word dataType) {
  switch (dataType) {
    case dtUnknown: return ftUnknown;
    case dtString:
    case dtHeapString: return ftString;
    // The 8-bit codes share the 16-bit field type, which holds both -128 and 255.
    case dtInt8:
    case dtInt16:
    case dtUInt8: return ftSmallint;
    case dtInt32: return ftInteger;
    case dtFloat: return ftFloat;
    case dtDate: return ftDate;
    case dtTime: return ftTime;
    case dtDateTime: return ftDateTime;
    case dtUInt16: return ftWord;
    case dtBoolean: return ftBoolean;
    // An unsigned 32-bit value can reach 4294967295, beyond a signed 32-bit integer, so it takes
    // the 64-bit field type.
    case dtInt64:
    case dtUInt32: return ftLargeint;
    case dtMoney: return ftCurrency;
    case dtBlob: return ftBlob;
    case dtMemo:
    case dtWideMemo: return ftMemo;
    case dtObject: return ftADT;
    case dtReference: return ftReference;
    case dtArray: return ftArray;
    case dtTable: return ftDataSet;
    case dtVariant: return ftVariant;
    case dtBytes: return ftBytes;
    case dtVarBytes:
    case dtHeapVarBytes: return ftVarBytes;
    case dtWideString:
    case dtHeapWideString: return ftWideString;
    // The names cross here: dtCurrency pairs with ftBCD and dtMoney with ftCurrency. GetDataType
    // keeps the same pairs.
    case dtCurrency: return ftBCD;
    case dtBcd: return ftFMTBcd;
    case dtGuid: return ftGuid;
    case dtSQLTimeStamp: return ftTimeStamp;
    case dtCursor: return ftCursor;
    default: throw EAssertionFailed("Unknown data type", kModule, __LINE__);
  }
}

// A round trip can change the code: dtInt8 becomes ftSmallint and returns as dtInt16, and
// dtWideMemo returns as dtMemo.
Word TFieldTypeMap::GetDataType(TFieldType fieldType) {
  switch (fieldType) {
    case ftString:
    case ftFixedChar: return dtString;
    case ftSmallint: return dtInt16;
    case ftInteger:
    case ftAutoInc: return dtInt32;
    case ftWord: return dtUInt16;
    case ftBoolean: return dtBoolean;
    case ftFloat: return dtFloat;
    case ftCurrency: return dtMoney;
    case ftBCD: return dtCurrency;
    case ftDate: return dtDate;
    case ftTime: return dtTime;
    case ftDateTime: return dtDateTime;
    case ftBytes: return dtBytes;
    case ftVarBytes: return dtVarBytes;
    case ftBlob: return dtBlob;
    case ftMemo: return dtMemo;
    case ftCursor: return dtCursor;
    case ftWideString: return dtWideString;
    case ftLargeint: return dtInt64;
    case ftADT: return dtObject;
    case ftArray: return dtArray;
    case ftReference: return dtReference;
    case ftDataSet: return dtTable;
    case ftVariant: return dtVariant;
    case ftGuid: return dtGuid;
    case ftTimeStamp: return dtSQLTimeStamp;
    case ftFMTBcd: return dtBcd;
    default: return dtUnknown;
  }
}

}  // namespace tervane
