#pragma once
// TDataHelper: appends rows to a record store value by value, through one record buffer of its
// own. The metadata object builds its local answers with it.
//
//   TDataHelper writer(data);
//   writer.AllocBuffer();
//   for (...) { writer.InitRecord(); writer.SetFieldValue(1, name); writer.AppendRecord(); }
//
// An appended row takes over the value objects (blobs, heap text) its buffer holds; those of a
// row that is initialised but never appended are released by the next InitRecord, AllocBuffer or
// FreeBuffer, so an abandoned row leaks nothing.

#include "platform/core/ClassInfo.h"
#include "platform/core/Types.h"
#include "platform/values/Variant.h"

namespace tervane {

class TData;

class TDataHelper : public TObject {
  TERVANE_CLASS(TDataHelper, TObject)

 public:
  // The store is not owned and must outlive the writer.
  explicit TDataHelper(TData& data) : data_(data) {}
  TDataHelper(const TDataHelper&) = delete;
  TDataHelper& operator=(const TDataHelper&) = delete;
  ~TDataHelper() override;

  // A new buffer of the store's current record size (the store's fields must be laid out).
  void AllocBuffer();
  void FreeBuffer();
  // Every field null; the store's value objects created for the row (blobs included).
  void InitRecord();
  // `fieldNo` from 1; a Null or Empty value leaves the field null.
  void SetFieldValue(Integer fieldNo, const Variant& value);
  // The store moves to its end and adds a copy of the buffer as its last row.
  void AppendRecord();

  TData& Data() const { return data_; }
  void* Buffer() const { return buffer_; }

 private:
  void RequireBuffer() const;
  // Releases the value objects of a row that was initialised and not appended.
  void ReleasePendingRow();

  TData& data_;
  Byte* buffer_ = nullptr;
  // The buffer holds value objects that no appended row has taken over.
  bool pendingRow_ = false;
};

}  // namespace tervane
