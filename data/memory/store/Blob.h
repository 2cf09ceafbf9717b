#pragma once
// TBlob: one large value of a record (binary data, 8-bit text in the ANSI code page, or UTF-16
// text), held outside the record buffer. Its bytes live in a TCRBlobData that clones share.
//
// A blob is a shared object: created with one reference (the creator's), it gains references as
// records and clones share it and is destroyed at its last release. With rollback enabled (the
// record store enables it on every blob of a record) the first change moves the old bytes aside
// into a rollback copy: Commit forgets it, Cancel returns to it, and the rollback view shows it for
// the length of one operation.

#include "data/memory/utilities/BlobData.h"
#include "data/memory/utilities/SharedObject.h"
#include "platform/core/Bytes.h"
#include "platform/core/Types.h"

namespace tervane {

class TStream;

class TBlob : public TSharedObject {
  TERVANE_CLASS(TBlob, TSharedObject)

 public:
  explicit TBlob(bool isUnicode = false);

  // A new empty plain blob with the same Unicode flag; the caller holds its one reference.
  virtual TBlob* CreateClone();
  // The data object of a new blob: a plain piece chain here.
  virtual TCRBlobData* CreateBlobData();
  // Hooks for descendants that keep their value elsewhere (a server-side large object).
  virtual void CheckValue() {}
  virtual void SaveToRollback();
  virtual Cardinal GetSize();
  // Resizes; a new size is a change, so it makes the rollback copy first, as a write does.
  virtual void SetSize(Cardinal size);
  // Exception "Cannot change IsUnicode if Size > 0" for a change on a non-empty blob.
  virtual void SetIsUnicode(bool value);
  // The length of a UTF-16 value in the ANSI code page / of an 8-bit value in UTF-16 bytes.
  virtual Cardinal GetSizeAnsi();
  virtual Cardinal GetSizeUnicode();
  virtual void CloseObject() {}
  virtual Cardinal Read(Cardinal position, Cardinal count, void* dest);
  virtual void Write(Cardinal position, Cardinal count, const void* source);
  virtual void Clear();
  virtual void Truncate(Cardinal size);
  virtual bool IsEmpty();
  virtual void Compact();
  virtual void LoadFromStream(TStream& stream);
  virtual void SaveToStream(TStream& stream);
  // Forgets the rollback copy / returns to it.
  virtual void Commit();
  virtual void Cancel();

  bool IsUnicode() const { return isUnicode_; }
  // Exception "Invalid BLOB" when the blob has been destroyed.
  void CheckValid() const;

  // A new blob (one reference, the caller's) sharing this blob's data: the rollback copy (when
  // there is one) with `withOld`, else the current data with `withCurrent`, else nothing.
  TBlob* Clone(bool withOld = false, bool withCurrent = true);
  // Copies the source's flag and bytes.
  void Assign(TBlob& source);
  void ShareData(TBlob& other) { SetData(other.GetData()); }
  // Uses `data` (adding a reference) instead of the current data object.
  void SetData(TCRBlobData* data);
  TCRBlobData* GetData() const { return data_; }

  Integer GetPieceSize() const { return data_->PieceSize(); }
  PieceHeader* GetFirstPiece() const { return data_->FirstPiece(); }
  static PieceHeader* AllocPiece(Integer capacity) { return TCRBlobData::AllocPiece(capacity); }
  // A piece for this blob's value, carved beside it when the blob lives in a value arena.
  PieceHeader* NewPiece(Integer capacity) { return data_->NewPiece(capacity); }
  void AppendPiece(PieceHeader* piece) { data_->AppendPiece(piece); }
  void DeletePiece(PieceHeader* piece) { data_->DeletePiece(piece); }
  void FreePiece(PieceHeader* piece) { DeletePiece(piece); }
  // Shrinks the piece to its used bytes; it may move (a piece with none is deleted: null).
  void ReallocPiece(PieceHeader*& piece) { piece = data_->TrimPiece(piece); }

  // Text and byte views; conversions between the forms go through the ANSI code page.
  AnsiString GetAsString();
  // GetAsString of a UTF-16 value straight into `dest` with one conversion, when the whole text fits
  // in `room` bytes: answers false when it does not (dest then holds nothing useful).
  bool TryReadAsString(void* dest, Cardinal room, Cardinal& written);
  void SetAsString(const AnsiString& text);
  AnsiString GetAsAnsiString() { return GetAsString(); }
  void SetAsAnsiString(const AnsiString& text) { SetAsString(text); }
  WideString GetAsWideString();
  void SetAsWideString(const WideString& text);
  TBytes GetAsBytes();
  void SetAsBytes(const TBytes& bytes);

  // An 8-bit position to the byte offset of the same place in this UTF-16 value, and a UTF-16 byte
  // offset to the position in this 8-bit value. Exception "Invalid BLOB position" for a place
  // inside a character or past the value.
  Cardinal TranslatePositionToUnicode(Cardinal position);
  Cardinal TranslatePositionToAnsi(Cardinal position);

  void EnableRollback() { rollbackEnabled_ = true; }
  bool RollbackEnabled() const { return rollbackEnabled_; }
  // For a caller that must change the value without a rollback copy (a line-end conversion).
  void SetRollbackEnabled(bool value) { rollbackEnabled_ = value; }
  // Exception "Blob must be in cached mode" unless rollback is enabled.
  void CheckCached() const;
  bool GetModified() const { return rollback_ != nullptr; }
  // Shows the rollback copy (when there is one) as the current data; off puts the data back.
  void SetUseRollback(bool value);
  bool GetUseRollback() const { return stored_ != nullptr; }
  TCRBlobData* GetRollback() const { return rollback_; }

  void AddCR();
  void RemoveCR();

 protected:
  // For descendants with their own data class: `data` is adopted with its one reference.
  TBlob(bool isUnicode, TCRBlobData* data);
  ~TBlob() override;

 private:
  static constexpr Byte kValid = 0xDD;

  // The rollback copy that a change needs, when rollback is enabled.
  void PrepareChange();
  // The whole value's bytes.
  AnsiString ReadAll();

  // The flags first: they fill the base's tail padding, so a blob takes one heap chunk size less
  // (a record store holds one per blob value).
  bool isUnicode_;
  bool rollbackEnabled_ = false;
  Byte valid_ = kValid;
  TCRBlobData* data_;
  TCRBlobData* rollback_ = nullptr;
  TCRBlobData* stored_ = nullptr;  // the live data while the rollback view is on
};

// Switches a blob's rollback view on for a scope (when asked) and always off again.
class TRollbackView {
 public:
  TRollbackView(TBlob& blob, bool on) : blob_(on ? &blob : nullptr) {
    if (blob_) blob_->SetUseRollback(true);
  }
  ~TRollbackView() {
    if (blob_) blob_->SetUseRollback(false);
  }
  TRollbackView(const TRollbackView&) = delete;
  TRollbackView& operator=(const TRollbackView&) = delete;

 private:
  TBlob* blob_;
};

}  // namespace tervane
