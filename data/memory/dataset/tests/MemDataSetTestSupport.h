#pragma once
// A memory dataset over a record set of given columns and rows, for tests. The record set makes
// its descriptors and loads its rows at every open, as a provider reads a result; rows are written
// as Variants (text for blobs and memos, Null for null). Persistent, calculated and lookup fields
// can be added before the dataset opens.

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "data/memory/dataset/MemDataSet.h"
#include "data/memory/memstore/MemData.h"
#include "data/memory/store/FieldDescs.h"
#include "platform/core/Exceptions.h"

namespace tervane::test {

struct ColumnPlan {
  const char* name;
  Word type;
  Integer length = 0;
  Word scale = 0;
  bool required = false;
  bool readOnly = false;
  bool hidden = false;
  bool fixed = false;
};

using Row = std::vector<Variant>;

class TRowsMemData : public TMemData {
 public:
  TRowsMemData(std::vector<ColumnPlan> columnPlans, std::vector<Row> rowValues)
      : columns(std::move(columnPlans)), rows(std::move(rowValues)) {}

  // What the next open reads; tests may change both between opens.
  std::vector<ColumnPlan> columns;
  std::vector<Row> rows;
  // Descriptors made after the columns (object fields and their sub-fields).
  std::function<void(TRowsMemData&)> afterColumns;

  void InternalInitFields() override {
    for (const ColumnPlan& plan : columns) {
      std::unique_ptr<TFieldDesc> desc = GetFieldDescClass().Create();
      desc->SetName(plan.name);
      desc->SetActualName(plan.name);
      desc->SetDataType(plan.type);
      desc->SetLength(static_cast<Word>(plan.length));
      desc->SetScale(plan.scale);
      desc->SetSize(FieldSizeOf(plan.type, plan.length));
      desc->SetRequired(plan.required);
      desc->SetReadOnly(plan.readOnly);
      desc->SetHidden(plan.hidden);
      desc->SetFixed(plan.fixed);
      desc->SetFieldNo(static_cast<Word>(FieldCount() + 1));
      Fields().Add(std::move(desc));
    }
    if (afterColumns) afterColumns(*this);
  }
  void InternalPrepare() override { InitFields(); }
  void InternalOpen(bool) override {
    InitFields();
    for (const Row& row : rows) LoadRow(row);
    SetToBegin();
  }

  // Adds a record at the end without going through the hooks or the update cache.
  void LoadRow(const Row& row) {
    Byte* record = AllocRecBuf();
    try {
      InitRecord(record);
      CreateComplexFields(record, true);
      Integer fieldNo = 1;
      for (const Variant& value : row) {
        try {
          if (!VarIsNull(value) && !VarIsEmpty(value)) PutFieldAsVariant(fieldNo, record, value, false);
        } catch (const Exception& error) {
          throw Exception(FieldByNumber(fieldNo)->Name() + ": " + error.Message());
        }
        ++fieldNo;
      }
      SetToEnd();
      InsertRecord(record);  // the store owns the record's complex values from here
    } catch (...) {
      FreeComplexFields(record, true);
      FreeRecBuf(record);
      throw;
    }
    FreeRecBuf(record);
  }
};

// A memory dataset over a TRowsMemData, with the protected members tests look at made public.
class TTestMemDataSet : public TMemDataSet {
 public:
  explicit TTestMemDataSet(std::vector<ColumnPlan> columns, std::vector<Row> rows = {}, TComponent* owner = nullptr)
      : TTestMemDataSet(std::make_unique<TRowsMemData>(std::move(columns), std::move(rows)), owner) {}
  // Over a record set of a TRowsMemData descendant.
  explicit TTestMemDataSet(std::unique_ptr<TRowsMemData> data, TComponent* owner = nullptr) : TMemDataSet(owner) {
    data_ = data.get();
    SetIRecordSet(std::move(data));
  }

  TRowsMemData& Data() const { return *data_; }

  using TDataSet::ActiveBuffer;
  using TDataSet::BufferCount;
  using TDataSet::Buffers;
  using TDataSet::CalcBuffer;
  using TDataSet::RestoreState;
  using TDataSet::SetTempState;
  using TDataSet::SetUniDirectional;
  using TDataSet::TempBuffer;
  using TMemDataSet::AllocRecordBuffer;
  using TMemDataSet::CreateFieldDefs;
  using TMemDataSet::FreeRecordBuffer;
  using TMemDataSet::GetFieldDefSize;
  using TMemDataSet::GetObjectFieldDefName;
  using TMemDataSet::GetRecord;
  using TMemDataSet::SetDataSetService;

  // Persistent fields for every definition ("add all fields").
  void AddDataFields() {
    FieldDefs().Update();
    for (Integer i = 0; i < FieldDefs().Count(); ++i) FieldDefs()[i]->CreateField(this);
  }

  // A persistent field of class F owned by the dataset: calculated, lookup or data.
  template <class F>
  F* AddField(const AnsiString& name, TFieldKind kind, Integer size = 0) {
    auto* field = new F(this);  // owned by the dataset (component ownership)
    field->SetFieldName(name);
    if (size > 0) field->SetSize(size);
    field->SetFieldKind(kind);
    field->SetDataSet(this);
    return field;
  }

 private:
  TRowsMemData* data_ = nullptr;
};

// The message of the exception of class E that `action` raises; "<none>" when it raises nothing.
template <class E, class Action>
AnsiString MessageOf(Action action) {
  try {
    action();
  } catch (const E& error) {
    return error.Message();
  }
  return "<none>";
}

}  // namespace tervane::test
