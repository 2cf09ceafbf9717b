/*
 * Builds rows for a record store in one reusable buffer: allocate it, then initialise, set fields
 * and append for each row, while pendingRow_ tracks whether the buffer still holds complex values
 * to free.
 */
#include "data/access/server/DataHelper.h"

#include "data/memory/store/RecordStore.h"
#include "platform/core/Exceptions.h"

namespace tervane {

namespace {
constexpr const char* kModule = "CRAccess";
}

TDataHelper::~TDataHelper() { FreeBuffer(); }

void TDataHelper::AllocBuffer() {
  FreeBuffer();
  buffer_ = data_.AllocRecBuf();
}

void TDataHelper::FreeBuffer() {
  if (!buffer_) return;
  // The complex values are reached through the buffer, so they must be freed before it is.
  ReleasePendingRow();
  data_.FreeRecBuf(buffer_);
  buffer_ = nullptr;
}

void TDataHelper::InitRecord() {
  RequireBuffer();
  ReleasePendingRow();
  data_.InitRecord(buffer_);
  if (data_.HasComplexFields()) {
    data_.CreateComplexFields(buffer_, true);
    pendingRow_ = true;
  }
}

void TDataHelper::SetFieldValue(Integer fieldNo, const Variant& value) {
  RequireBuffer();
  data_.PutFieldAsVariant(fieldNo, buffer_, value, false);
  // Heap text allocated for a value belongs to the row from now on.
  if (data_.HasComplexFields()) pendingRow_ = true;
}

void TDataHelper::AppendRecord() {
  RequireBuffer();
  data_.AppendBlankRecord(buffer_);
  // Clearing the flag keeps the next InitRecord or FreeBuffer from freeing complex values that
  // went with the appended row.
  pendingRow_ = false;
}

void TDataHelper::RequireBuffer() const { Assert(buffer_ != nullptr, kModule, __LINE__, "No record buffer"); }

void TDataHelper::ReleasePendingRow() {
  if (!pendingRow_) return;
  pendingRow_ = false;
  data_.FreeComplexFields(buffer_, true);
}

}  // namespace tervane
