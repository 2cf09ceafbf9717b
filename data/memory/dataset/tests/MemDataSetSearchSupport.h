#pragma once
// A memory dataset for the search, filter and master/detail tests and the dataset benchmark: a
// TRowsMemData that counts its key comparisons (to tell a binary search from a scan), and a
// dataset over it that counts its detail refreshes.

#include <memory>
#include <vector>

#include "data/memory/dataset/MemDataSet.h"
#include "data/memory/dataset/tests/MemDataSetTestSupport.h"

namespace tervane::test {

class TCountingMemData : public TRowsMemData {
 public:
  using TRowsMemData::TRowsMemData;
  int compares = 0;
  int CompareFields(const void* key, Word keyType, Byte flags, void* recBuf, TFieldDesc* field) override {
    ++compares;
    return TRowsMemData::CompareFields(key, keyType, flags, recBuf, field);
  }
};

class TSearchDataSet : public TTestMemDataSet {
 public:
  explicit TSearchDataSet(std::vector<ColumnPlan> columns, std::vector<Row> rows = {})
      : TTestMemDataSet(std::make_unique<TCountingMemData>(std::move(columns), std::move(rows))) {}

  TCountingMemData& Data() const { return static_cast<TCountingMemData&>(*RecordSet()); }

  // (Re)opens over these rows, on the first record.
  void Fill(std::vector<Row> rows) {
    Close();
    Data().rows = std::move(rows);
    Open();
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
  using TMemDataSet::VariantToValueBuffer;

 protected:
  void RefreshDetail(TObject* sender) override {
    ++refreshes;
    TMemDataSet::RefreshDetail(sender);
  }
};

}  // namespace tervane::test
