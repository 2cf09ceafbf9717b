#pragma once
// TFieldType: the kinds of value a dataset field or a parameter holds.
//
// The ordinals are printed in messages and stored in form descriptions, so the order below is
// fixed for good: never insert, remove or reorder a value. A library may use values from 38 up
// for types of its own (they travel as the number, static_cast<TFieldType>(52)); the underlying
// type keeps every such value representable.

#include "platform/core/Types.h"
#include "platform/values/Variant.h"

namespace tervane {

enum TFieldType : Byte {
  ftUnknown,      // 0
  ftString,       // 1
  ftSmallint,     // 2
  ftInteger,      // 3
  ftWord,         // 4
  ftBoolean,      // 5
  ftFloat,        // 6
  ftCurrency,     // 7
  ftBCD,          // 8
  ftDate,         // 9
  ftTime,         // 10
  ftDateTime,     // 11
  ftBytes,        // 12
  ftVarBytes,     // 13
  ftAutoInc,      // 14
  ftBlob,         // 15
  ftMemo,         // 16
  ftGraphic,      // 17
  ftFmtMemo,      // 18
  ftParadoxOle,   // 19
  ftDBaseOle,     // 20
  ftTypedBinary,  // 21
  ftCursor,       // 22
  ftFixedChar,    // 23
  ftWideString,   // 24
  ftLargeint,     // 25
  ftADT,          // 26
  ftArray,        // 27
  ftReference,    // 28
  ftDataSet,      // 29
  ftOraBlob,      // 30
  ftOraClob,      // 31
  ftVariant,      // 32
  ftInterface,    // 33
  ftIDispatch,    // 34
  ftGuid,         // 35
  ftTimeStamp,    // 36
  ftFMTBcd,       // 37
};

// The number of the platform's own field types (ftUnknown .. ftFMTBcd).
constexpr int FieldTypeCount = 38;

// The type's name without its prefix ("String", "LargeInt", "FMTBcd"); "Unknown(<ordinal>)" for
// a value beyond the platform's own types.
AnsiString FieldTypeName(TFieldType type);

// Types whose values are read and written as streams of bytes.
bool IsBlobFieldType(TFieldType type);
// Types whose fields hold other fields or a dataset (object, array, reference, nested dataset).
bool IsObjectFieldType(TFieldType type);

// The Variant kind that holds values of the type; varEmpty for types without one (binary,
// blob, object and the unknown type).
TVarType FieldTypeVarType(TFieldType type);

}  // namespace tervane
