/*
 * Moves a blob's contents between a dataset and its callers as whole values. Byte reads come
 * together in ReadBlobFieldValue, and writes go through a bmWrite stream opened by WriteAll or
 * LoadFromStream; the string, byte, variant and file methods are built on these. The memo classes
 * change how the stored bytes are presented: TWideMemoField treats them as UTF-16 and converts for
 * 8-bit callers. The modified_ flag, set through BlobChanged or SetModified, decides how IsNull
 * answers and whether FreeBuffers closes the blob.
 */
#include "platform/dataset/BlobFields.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

#include "platform/classes/Streams.h"
#include "platform/dataset/DataSet.h"
#include "platform/text/CodePage.h"

namespace tervane {

using namespace db_text;

// TBlobField

namespace {

constexpr std::size_t kMaxBlobFieldRead = std::numeric_limits<Integer>::max();

// The field's whole value as stored bytes.
AnsiString ReadBlobFieldValue(const TBlobField& field) {
  if (!field.DataSet()) DatabaseErrorFmt(SDataSetMissing, {field.DisplayName()});
  // The dataset may hand over the value directly; true is final even for an empty value, and only
  // false leads on to a stream.
  if (AnsiString value; field.DataSet()->ReadBlobValue(const_cast<TBlobField*>(&field), value)) return value;
  std::unique_ptr<TStream> stream = field.DataSet()->CreateBlobStream(const_cast<TBlobField*>(&field), bmRead);
  if (!stream) return {};
  // One read of the whole value: each read of a blob held in the other character width converts the
  // whole value, so reading in small blocks would convert it once per block.
  AnsiString value(static_cast<std::size_t>(std::max<Int64>(stream->Size(), 0)), '\0');
  std::size_t filled = 0;
  // A read may deliver less than asked, and Read counts in Integer, so larger values take several
  // rounds. The loop stops early at a read of zero or less, and the resize then drops the unfilled
  // tail.
  while (filled < value.size()) {
    const Integer read = stream->Read(value.data() + filled,
                                      static_cast<Integer>(std::min<std::size_t>(value.size() - filled, kMaxBlobFieldRead)));
    if (read <= 0) break;
    filled += static_cast<std::size_t>(read);
  }
  value.resize(filled);
  return value;
}

}  // namespace

TBlobField::TBlobField(TComponent* owner) : TField(owner) { SetDataTypeValue(ftBlob); }

void TBlobField::SetFieldType(TFieldType type) {
  // The text types are ignored without an error, and the field keeps its present type.
  if (IsBlobFieldType(type) && type != ftMemo && type != ftFmtMemo && type != ftOraClob) SetDataTypeValue(type);
}

void TBlobField::CheckTypeSize(Integer size) const {
  if (size < 0) DatabaseError(AnsiString(SInvalidFieldSize));
}

// Calls ReadBlobFieldValue rather than the virtual AsString, so a descendant's text conversion
// never touches the stored bytes.
TBytes TBlobField::ReadAll() const {
  const AnsiString value = ReadBlobFieldValue(*this);
  return TBytes(value.data(), value.size());
}

// A length of zero still opens the write stream; Clear relies on that to empty the blob.
void TBlobField::WriteAll(const void* data, std::size_t length) {
  if (!DataSet()) DatabaseErrorFmt(SDataSetMissing, {DisplayName()});
  std::unique_ptr<TStream> stream = DataSet()->CreateBlobStream(this, bmWrite);
  if (!stream) AccessError("Blob");
  stream->WriteBuffer(data, static_cast<Int64>(length));
}

bool TBlobField::IsNull() const {
  if (modified_) return BlobSize() == 0;
  return TField::IsNull();
}

// Without a dataset the size is 0, whereas reading the value raises an error.
Integer TBlobField::BlobSize() const {
  if (!DataSet()) return 0;
  std::unique_ptr<TStream> stream = DataSet()->CreateBlobStream(const_cast<TBlobField*>(this), bmRead);
  return stream ? static_cast<Integer>(stream->Size()) : 0;
}

AnsiString TBlobField::AsString() const { return ReadBlobFieldValue(*this); }
void TBlobField::SetAsString(const AnsiString& value) { WriteAll(value.data(), value.size()); }
TBytes TBlobField::AsBytes() const { return ReadAll(); }
void TBlobField::SetAsBytes(const TBytes& value) { WriteAll(value.Data(), value.Length()); }
void TBlobField::Clear() { WriteAll(nullptr, 0); }

void TBlobField::LoadFromStream(TStream& stream) {
  if (!DataSet()) DatabaseErrorFmt(SDataSetMissing, {DisplayName()});
  std::unique_ptr<TStream> blob = DataSet()->CreateBlobStream(this, bmWrite);
  if (!blob) AccessError("Blob");
  // A count of 0 asks for the whole source from its start, wherever its position was.
  blob->CopyFrom(stream, 0);
}

void TBlobField::SaveToStream(TStream& stream) const {
  TBytes data = ReadAll();
  stream.WriteBuffer(data.Data(), static_cast<Int64>(data.Length()));
}

void TBlobField::LoadFromFile(const AnsiString& fileName) {
  TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(file);
}

void TBlobField::SaveToFile(const AnsiString& fileName) const {
  TFileStream file(fileName, fmCreate);
  SaveToStream(file);
}

Variant TBlobField::GetAsVariant() const {
  // Tested first, because an empty byte array would otherwise come back as a value that is not
  // null.
  if (IsNull()) return Null();
  return Variant(ReadAll());
}

void TBlobField::SetVarValue(const Variant& value) {
  // Byte arrays are stored as they are; other variants go through their string form.
  if (VarIsArray(value)) {
    SetAsBytes(value.AsBytes());
  } else {
    SetAsString(value.AsString());
  }
}

void TBlobField::FreeBuffers() {
  if (!modified_) return;
  if (DataSet()) DataSet()->CloseBlob(this);
  modified_ = false;
}

void TBlobField::GetText(AnsiString& text, bool displayText) const { text = displayText ? ClassDesc() : AsString(); }

// TMemoField

TMemoField::TMemoField(TComponent* owner) : TBlobField(owner) { SetDataTypeValue(ftMemo); }

void TMemoField::SetFieldType(TFieldType type) {
  if (type == ftMemo || type == ftFmtMemo || type == ftOraClob) SetDataTypeValue(type);
}

Variant TMemoField::GetAsVariant() const {
  if (IsNull()) return Null();
  return Variant(AsString());
}

void TMemoField::SetVarValue(const Variant& value) { SetAsString(value.AsString()); }

// Asking for UTF-16 first avoids the ANSI code page, which would lose characters it cannot
// represent.
WideString TMemoField::AsWideString() const {
  if (!DataSet()) DatabaseErrorFmt(SDataSetMissing, {DisplayName()});
  if (WideString value; DataSet()->ReadBlobWideValue(const_cast<TMemoField*>(this), value)) return value;
  return TBlobField::AsWideString();
}

// TWideMemoField

TWideMemoField::TWideMemoField(TComponent* owner) : TMemoField(owner) {}

// Must read the bytes itself: AsString calls this method, so going through AsString would recurse.
WideString TWideMemoField::AsWideString() const {
  TBytes data = ReadAll();
  // An odd last byte is dropped: 7 bytes give 3 characters. The copy uses memcpy because a byte
  // buffer promises no alignment for 16-bit units.
  WideString text(data.Length() / 2, u'\0');
  if (!text.empty()) std::memcpy(text.data(), data.Data(), text.size() * 2);
  return text;
}

// The length is in bytes and includes no terminator: 3 characters store 6 bytes.
void TWideMemoField::SetAsWideString(const WideString& value) { WriteAll(value.data(), value.size() * 2); }
AnsiString TWideMemoField::AsString() const { return WideToAnsi(AsWideString()); }
void TWideMemoField::SetAsString(const AnsiString& value) { SetAsWideString(AnsiToWide(value)); }

Variant TWideMemoField::GetAsVariant() const {
  if (IsNull()) return Null();
  return Variant(AsWideString());
}

void TWideMemoField::SetVarValue(const Variant& value) { SetAsWideString(value.AsWideString()); }

}  // namespace tervane
