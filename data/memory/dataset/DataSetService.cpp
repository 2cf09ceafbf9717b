/*
 * Holds the neutral service and updater of a memory dataset. The service makes its updater while
 * it is constructed and replaces it through SetDataSetUpdater. Its main work is SetNumberRange,
 * which turns a descriptor's length and scale into the smallest and largest value of a numeric
 * field; it needs the dataset's fields and record set to exist already. Property access is refused
 * with an exception here and is left to descendants.
 */
#include "data/memory/dataset/DataSetService.h"

#include <cmath>
#include <limits>

#include "data/memory/dataset/MemDataSet.h"
#include "platform/core/Exceptions.h"

namespace tervane {

namespace {

constexpr const char* kModule = "MemDS";

// 10^digits - 1, the largest number of that many decimal digits; false when it exceeds `limit`
// (the field type could not hold the range, so the type's own range stands).
bool DigitsMaximum(Integer digits, Int64 limit, Int64& maximum) {
  // The limit is tested before each multiplication, so the value cannot overflow. With the Integer
  // limit, 5 digits give 99999 and 9 digits give 999999999; for 10 digits, 1000000000 exceeds
  // 214748364 and the result is false.
  Int64 value = 1;
  for (Integer i = 0; i < digits; ++i) {
    if (value > limit / 10) return false;
    value *= 10;
  }
  maximum = value - 1;
  return true;
}

}  // namespace

// TDataSetUpdater ----------------------------------------------------------------------------------

TDataSetUpdater::TDataSetUpdater(TDataSetService* service)
    : dataSetService_(service), dataSet_(service ? service->DataSet() : nullptr) {
  // The initializers run before this check, which is why they test the service for null
  // themselves.
  Assert(service != nullptr, kModule, __LINE__, "DataSetService cannot be nil");
}

// TDataSetService ----------------------------------------------------------------------------------

TDataSetService::TDataSetService(TMemDataSet* dataSet) : dataSet_(dataSet) { TDataSetService::CreateDataSetUpdater(); }

TDataSetService::~TDataSetService() = default;

void TDataSetService::CreateDataSetUpdater() { SetDataSetUpdater(std::make_unique<TDataSetUpdater>(this)); }

void TDataSetService::SetDataSetUpdater(std::unique_ptr<TDataSetUpdater> updater) {
  // The old updater goes first: it may still refer to the service while it is destroyed.
  updater_.reset();
  updater_ = std::move(updater);
}

void TDataSetService::SetNumberRange(TFieldDef* fieldDef) {
  const TFieldType type = fieldDef->DataType();
  if (type != ftSmallint && type != ftInteger && type != ftFloat && type != ftLargeint) return;
  TField* field = dataSet_->FindField(fieldDef->Name());
  // A definition without a field object has nothing to put a range on.
  if (!field) return;
  dataSet_->CheckFieldCompatibility(field, fieldDef);
  TData* recordSet = dataSet_->RecordSet();
  Assert(recordSet != nullptr, kModule, __LINE__, "FIRecordSet must be setted to this time");
  TFieldDesc* desc = recordSet->FieldByName(fieldDef->Name());
  const Integer length = desc->Length();
  const Integer scale = desc->Scale();

  switch (type) {
    case ftSmallint:
    case ftInteger: {
      auto* integerField = dynamic_cast<TIntegerField*>(field);
      Assert(integerField != nullptr, kModule, __LINE__, "TIntegerField expected");
      Int64 maximum = 0;
      // Too many digits for the type: the field keeps the range it had.
      if (!DigitsMaximum(length, std::numeric_limits<Integer>::max(), maximum)) return;
      integerField->SetMaxValue(static_cast<Integer>(maximum));
      integerField->SetMinValue(static_cast<Integer>(-maximum));
      break;
    }
    case ftLargeint: {
      auto* largeintField = dynamic_cast<TLargeintField*>(field);
      Assert(largeintField != nullptr, kModule, __LINE__, "TLargeintField expected");
      Int64 maximum = 0;
      if (!DigitsMaximum(length, std::numeric_limits<Int64>::max(), maximum)) return;
      largeintField->SetMaxValue(maximum);
      largeintField->SetMinValue(-maximum);
      break;
    }
    default: {  // ftFloat
      auto* floatField = dynamic_cast<TFloatField*>(field);
      Assert(floatField != nullptr, kModule, __LINE__, "TFloatField expected");
      // A double holds at most 15 decimal digits reliably, so longer lengths get neither a
      // precision nor a range.
      if (length < 1 || length > 15) return;
      floatField->SetPrecision(length);
      // The largest number with that many digits in all and `scale` of them after the point:
      // length 5 and scale 2 give 1000 - 0.01 = 999.99.
      const double maximum = std::pow(10.0, length - scale) - std::pow(10.0, -scale);
      floatField->SetMaxValue(maximum);
      floatField->SetMinValue(-maximum);
      break;
    }
  }
}

TFieldClass TDataSetService::GetFieldClass(TFieldType fieldType) { return DefaultFieldClass(fieldType); }

// Throws for any id, so a descendant must handle its own ids before falling back to this one.
bool TDataSetService::SetProp(Integer, const Variant&) {
  throw EAssertionFailed("Unknown property", kModule, __LINE__);
}

bool TDataSetService::GetProp(Integer, Variant&) { throw EAssertionFailed("Unknown property", kModule, __LINE__); }

}  // namespace tervane
