#pragma once
// A record store for tests: its descriptors come from a list of plans, and it keeps one record,
// which is enough for the operations that read, put and update "the current record".

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "data/memory/store/DataTypes.h"
#include "data/memory/store/FieldDescs.h"
#include "data/memory/store/RecordStore.h"

namespace tervane::test {

struct FieldPlan {
  const char* name;
  Word type;
  Integer length = 0;
  TFieldDescKind kind = fdkData;
  bool fixed = false;
  Word scale = 0;
  Integer size = -1;  // -1: FieldSizeOf(type, length)
};

class TTestData : public TData {
 public:
  explicit TTestData(std::vector<FieldPlan> plans = {}) : plans_(std::move(plans)) {}
  ~TTestData() override {
    if (!stored_.empty()) FreeComplexFields(stored_.data(), true);
  }

  // Descriptors made after the plans (object fields and their sub-fields).
  std::function<void(TTestData&)> afterPlans;
  // Failures to inject and calls seen.
  bool failOpen = false;
  bool failClose = false;
  int openCalls = 0, closeCalls = 0, freeDataCalls = 0;
  bool convertEOL = false;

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
      desc->SetScale(plan.scale);
      desc->SetFieldNo(static_cast<Word>(FieldCount() + 1));
      Fields().Add(std::move(desc));
    }
    if (afterPlans) afterPlans(*this);
  }
  void InternalOpen(bool) override {
    ++openCalls;
    if (failOpen) throw Exception("open failed");
  }
  void InternalClose() override {
    ++closeCalls;
    if (failClose) throw Exception("close failed");
  }
  void FreeData() override {
    ++freeDataCalls;
    TData::FreeData();
  }
  bool GetConvertEOL() override { return convertEOL; }

  // The one stored record.
  Byte* Stored() { return stored_.data(); }
  void Store(const void* recBuf) {
    stored_.assign(static_cast<const Byte*>(recBuf), static_cast<const Byte*>(recBuf) + RecordSize());
  }
  void GetRecord(void* recBuf) override { std::memcpy(recBuf, stored_.data(), stored_.size()); }
  void GetNextRecord(void* recBuf) override { GetRecord(recBuf); }
  void GetPriorRecord(void* recBuf) override { GetRecord(recBuf); }
  void PutRecord(void* recBuf) override { Store(recBuf); }
  void AppendBlankRecord(void* recBuf) override { Store(recBuf); }
  void AppendRecord(void* recBuf) override { Store(recBuf); }
  void UpdateRecord(void* recBuf) override { Store(recBuf); }
  void DeleteRecord() override { stored_.clear(); }

 private:
  std::vector<FieldPlan> plans_;
  std::vector<Byte> stored_;
};

// A record buffer of a store, initialised, with its complex values released at the end.
class TestRecord {
 public:
  explicit TestRecord(TData& data, bool withBlobs = true) : data_(data), buffer_(data.AllocRecBuf()) {
    data_.InitRecord(buffer_);
    data_.CreateComplexFields(buffer_, withBlobs);
  }
  ~TestRecord() {
    data_.FreeComplexFields(buffer_, true);
    data_.FreeRecBuf(buffer_);
  }
  TestRecord(const TestRecord&) = delete;
  TestRecord& operator=(const TestRecord&) = delete;
  Byte* get() const { return buffer_; }
  operator void*() const { return buffer_; }

 private:
  TData& data_;
  Byte* buffer_;
};

}  // namespace tervane::test
