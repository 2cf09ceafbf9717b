#pragma once
// TBlobStream: a stream over a blob field of a memory dataset, in the record buffer of the
// dataset's state when the stream was made. Text blobs read and write as 8-bit text.

#include "platform/classes/Streams.h"
#include "platform/core/Types.h"
#include "platform/dataset/DataSet.h"

namespace tervane {

class TMemDataSet;

class TBlobStream : public TStream {
  TERVANE_CLASS(TBlobStream, TStream)

 public:
  // For writing, unless the field was written already: "Field '<name>' cannot be modified" for a
  // read-only field, "Dataset not in edit or insert mode" outside the edit, insert and new-value
  // states. bmWrite empties the blob. Without a record buffer the stream stays closed: it reads
  // and writes nothing.
  TBlobStream(TBlobField* field, TBlobStreamMode mode);
  // A written blob flags its field modified and tells the dataset the field changed.
  ~TBlobStream() override;

  Integer Read(void* buffer, Integer count) override;
  // Nothing on a stream opened for reading only.
  Integer Write(const void* buffer, Integer count) override;
  Int64 Seek(Int64 offset, TSeekOrigin origin) override;
  // The blob's size; in the old-value state, its rollback copy's.
  Int64 Size() override;
  void SetSize(Int64 size) override;
  // Cuts the blob at the current position.
  void Truncate();

  bool Opened() const { return opened_; }
  bool Modified() const { return modified_; }

 private:
  bool FromRollback() const;

  TBlobField* field_;
  TMemDataSet* dataSet_;
  TRecordBuffer buffer_ = nullptr;
  Byte mode_;
  Word fieldNo_ = 0;
  bool opened_ = false;
  bool modified_ = false;
  Integer position_ = 0;
};

}  // namespace tervane
