#pragma once
// Blob fields: values of any length, read and written through the dataset's blob streams
// (TDataSet::CreateBlobStream) rather than through a record buffer.
//
// TBlobField holds bytes (its Variant is a byte array), TMemoField 8-bit text (a string Variant),
// TWideMemoField UTF-16 text (a wide string Variant; the platform has no field type of its own for
// it, so it reports ftMemo). A dataset that offers no blob stream reads as an empty blob and refuses
// writes with the access error.

#include "platform/dataset/Fields.h"

namespace tervane {

class TStream;

class TBlobField : public TField {
  TERVANE_CLASS(TBlobField, TField)

 public:
  explicit TBlobField(TComponent* owner);

  // The blob types (ftBlob, ftGraphic, ftOraBlob...); TMemoField takes the text ones.
  void SetFieldType(TFieldType type) override;
  bool IsBlob() const override { return true; }
  // A changed blob is null when it is empty; otherwise the dataset says.
  bool IsNull() const override;
  // The blob's size in bytes.
  Integer BlobSize() const;
  TFieldType BlobType() const { return DataType(); }
  // Set when the blob was written since the record was read; datasets that post blobs use it.
  bool Modified() const { return modified_; }
  void SetModified(bool value) { modified_ = value; }

  AnsiString AsString() const override;
  void SetAsString(const AnsiString& value) override;
  TBytes AsBytes() const override;
  void SetAsBytes(const TBytes& value) override;
  // Empties the blob.
  void Clear() override;

  // The whole of a stream (from its start) as the contents, and the contents into a stream.
  void LoadFromStream(TStream& stream);
  void SaveToStream(TStream& stream) const;
  void LoadFromFile(const AnsiString& fileName);
  void SaveToFile(const AnsiString& fileName) const;

  // Blob streams report writes here.
  void BlobChanged() { modified_ = true; }

 protected:
  Variant GetAsVariant() const override;
  void SetVarValue(const Variant& value) override;
  // The display text is the class description ("(BLOB)"); the edit text the contents.
  void GetText(AnsiString& text, bool displayText) const override;
  void CheckTypeSize(Integer size) const override;
  // A written blob is closed with the dataset (CloseBlob) and counts as unmodified again.
  void FreeBuffers() override;
  TBytes ReadAll() const;
  void WriteAll(const void* data, std::size_t length);

 private:
  bool modified_ = false;
};

class TMemoField : public TBlobField {
  TERVANE_CLASS(TMemoField, TBlobField)

 public:
  explicit TMemoField(TComponent* owner);
  // ftMemo, ftFmtMemo or ftOraClob.
  void SetFieldType(TFieldType type) override;
  // The dataset's UTF-16 text where it holds one, otherwise the 8-bit text widened.
  WideString AsWideString() const override;

 protected:
  Variant GetAsVariant() const override;
  void SetVarValue(const Variant& value) override;
};

class TWideMemoField : public TMemoField {
  TERVANE_CLASS(TWideMemoField, TMemoField)

 public:
  explicit TWideMemoField(TComponent* owner);

  // The text through the ANSI code page.
  AnsiString AsString() const override;
  void SetAsString(const AnsiString& value) override;
  WideString AsWideString() const override;
  void SetAsWideString(const WideString& value) override;

 protected:
  Variant GetAsVariant() const override;
  void SetVarValue(const Variant& value) override;
};

}  // namespace tervane
