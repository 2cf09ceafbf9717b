#pragma once
// A memory record store for tests: descriptors from a list of plans, records written and read as
// Variants.

#include <cstring>
#include <memory>
#include <vector>

#include "data/memory/memstore/MemData.h"
#include "data/memory/store/tests/RecordStoreTestSupport.h"

namespace tervane::test {

class TTestMemData : public TMemData {
 public:
  explicit TTestMemData(std::vector<FieldPlan> plans) : plans_(std::move(plans)) {}

  void InternalInitFields() override {
    for (const FieldPlan& plan : plans_) {
      std::unique_ptr<TFieldDesc> desc = GetFieldDescClass().Create();
      desc->SetName(plan.name);
      desc->SetActualName(plan.name);
      desc->SetDataType(plan.type);
      desc->SetLength(static_cast<Word>(plan.length));
      desc->SetSize(plan.size >= 0 ? plan.size : FieldSizeOf(plan.type, plan.length));
      desc->SetFieldDescKind(plan.kind);
      desc->SetFixed(plan.fixed);
      desc->SetFieldNo(static_cast<Word>(FieldCount() + 1));
      Fields().Add(std::move(desc));
    }
  }

  // Opens with the plans' fields.
  void Start() {
    InitFields();
    Open();
  }

  // Appends (at the end) or inserts (before the cursor) a record of these values.
  void Add(std::initializer_list<Variant> values, bool append = true) {
    TestRecord record(*this);
    Integer fieldNo = 1;
    for (const Variant& value : values) PutFieldAsVariant(fieldNo++, record, value, false);
    if (append) AppendBlankRecord(record);
    else InsertRecord(record);
  }

  // The current record's value of a field (Null without one).
  Variant Value(Integer fieldNo) {
    if (!CurrentItem()) return Null();
    return GetFieldAsVariant(fieldNo, BlockManager().GetRecordPtr(CurrentItem()));
  }

  // Replaces one field of the current record (stores of inline fields only).
  void Update(Integer fieldNo, const Variant& value) {
    std::vector<Byte> record(static_cast<std::size_t>(RecordSize()));
    std::memcpy(record.data(), BlockManager().GetRecordPtr(CurrentItem()), record.size());
    PutFieldAsVariant(fieldNo, record.data(), value, false);
    UpdateRecord(record.data());
  }

  // The values of a field over the visible records, in order.
  std::vector<Variant> Column(Integer fieldNo) {
    std::vector<Variant> values;
    for (TItemHeader* item = FirstItem(); item; item = item->Next)
      if (!OmitRecord(item)) values.push_back(GetFieldAsVariant(fieldNo, BlockManager().GetRecordPtr(item)));
    return values;
  }

  int fetchCalls = 0;
  bool Fetch(bool backwards) override {
    ++fetchCalls;
    return TMemData::Fetch(backwards);
  }

 private:
  std::vector<FieldPlan> plans_;
};

}  // namespace tervane::test
