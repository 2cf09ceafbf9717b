#pragma once
// A memory dataset over a test record store, for the search, filter and master/detail tests and
// the dataset benchmark: the store's fields come from plans; rows go straight into the open
// store, then the dataset shows them from the first one.

#include <memory>
#include <vector>

#include "data/memory/MemDataSet.h"
#include "data/memory/tests/MemDataTestSupport.h"

namespace tervane::test {

// Counts the record store's key comparisons, to tell a binary search from a scan.
class TCountingMemData : public TTestMemData {
 public:
  using TTestMemData::TTestMemData;
  int compares = 0;
  int CompareFields(const void* key, Word keyType, Byte flags, void* recBuf, TFieldDesc* field) override {
    ++compares;
    return TTestMemData::CompareFields(key, keyType, flags, recBuf, field);
  }
};

class TTestMemDataSet : public TMemDataSet {
 public:
  explicit TTestMemDataSet(std::vector<FieldPlan> plans, TComponent* owner = nullptr) : TMemDataSet(owner) {
    SetIRecordSet(std::make_unique<TCountingMemData>(std::move(plans)));
  }
  ~TTestMemDataSet() override {
    Destroying();
    Close();
  }

  TCountingMemData& Data() const { return static_cast<TCountingMemData&>(*RecordSet()); }

  // Opens (when closed), appends the rows and goes to the first record.
  void Fill(const std::vector<std::vector<Variant>>& rows) {
    if (!Active()) Open();
    TestRecord record(Data());
    for (const auto& row : rows) {
      Data().InitRecord(record);
      Integer fieldNo = 1;
      for (const Variant& value : row) Data().PutFieldAsVariant(fieldNo++, record, value, false);
      Data().AppendBlankRecord(record);
    }
    First();
  }

  // The values of a field over the records the dataset shows, first to last; the cursor returns
  // to the first record.
  std::vector<Variant> Column(const AnsiString& name) {
    std::vector<Variant> values;
    for (First(); !Eof(); Next()) values.push_back(FieldByName(name)->Value());
    First();
    return values;
  }

  int refreshes = 0;
  using TMemDataSet::DetailTimer;
  using TMemDataSet::FindRecordByFields;
  using TMemDataSet::VariantToValueBuffer;

 protected:
  void RefreshDetail(TObject* sender) override {
    ++refreshes;
    TMemDataSet::RefreshDetail(sender);
  }
};

}  // namespace tervane::test
