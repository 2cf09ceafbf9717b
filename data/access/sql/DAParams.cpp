/*
 * Keeps a parameter's value in one of two places: the platform's variant, or a reference-counted
 * blob for ftBlob and ftMemo. ValueBlob makes that choice for the accessors, which fall back to
 * the platform's TParam when it returns null. SetDataType creates and releases the blob, so
 * setters that fix a type call it before they store the value. Setters that write into the blob
 * finish with BlobChanged, because the platform does not see such writes. TDAParams, the owning
 * collection, turns item updates into the change watch.
 */
#include "data/access/sql/DAParams.h"

#include <limits>
#include <vector>

#include "data/memory/store/Blob.h"
#include "platform/classes/Streams.h"
#include "platform/classes/Strings.h"
#include "platform/core/Exceptions.h"
#include "platform/dataset/ValueFields.h"
#include "platform/text/CodePage.h"
#include "platform/text/FormatSettings.h"
#include "platform/values/DateTimeText.h"

namespace tervane {

namespace {

constexpr const char* kModule = "DBAccess";
constexpr const char* kDataTypeNotSupported = "Data type is not supported";
constexpr const char* kObjectMarker = "Object";

// Kinds of a stored integer, as form descriptions write them.
constexpr Byte kStoredInt8 = 2;
constexpr Byte kStoredInt16 = 3;
constexpr Byte kStoredInt32 = 4;

// Wider than IsObjectDataType: ftOraBlob and ftOraClob pass here, but this class creates no object
// for them, so LoadFromStream needs a descendant that supplies a TBlob.
bool IsLoadableBlobType(TFieldType type) {
  return type == ftBlob || type == ftMemo || type == ftOraBlob || type == ftOraClob;
}

bool IsByteArray(const Variant& value) { return VarType(value) == (varArray | varByte); }

}  // namespace

// TDAParam

TDAParam::TDAParam(TCollection* collection) : TParam(collection) { SetBound(true); }

// During destruction the virtual call resolves to this class's FreeObject; an override in a
// descendant is no longer reached.
TDAParam::~TDAParam() { FreeObject(); }

void TDAParam::SetParamObject(TSharedObject* object) {
  // The new reference first: the object may be the one held now, with no other owner.
  if (object) object->AddRef();
  FreeObject();
  object_ = object;
  // "Object" keeps a parameter with an object from reading as null through the platform; without
  // one the marker goes, so the parameter reads as null rather than set.
  if (object_) {
    // The platform setter is named explicitly because our own SetValue would write the text
    // "Object" into the blob just attached.
    TParam::SetValue(Variant(kObjectMarker));
  } else if (HoldsObjectMarker()) {
    // The bound flag is carried across the reset, so dropping an object does not decide whether
    // the parameter counts as bound.
    const bool bound = Bound();
    TParam::SetValue(Null());
    SetBound(bound);
  }
}

bool TDAParam::HoldsObjectMarker() const {
  const Variant value = TParam::Value();
  return VarType(value) == varString && value.AsString() == kObjectMarker;
}

bool TDAParam::IsObjectDataType(TFieldType type) const { return type == ftBlob || type == ftMemo; }

bool TDAParam::IsBlobDataType(TFieldType type) const { return type == ftBlob || type == ftMemo; }

void TDAParam::SetDataType(TFieldType type) {
  if (type == DataType()) return;
  // Must run while DataType() still names the old type. Going from ftBlob to ftMemo also passes
  // here, so the old contents are not carried over to the new blob.
  if (IsObjectDataType(DataType())) FreeObject();
  TParam::SetDataType(type);
  subDataType_ = 0;
  // CreateObject looks at DataType(), so the new type has to be stored before this call.
  if (IsObjectDataType(type)) CreateObject();
}

void TDAParam::CreateObject() {
  Assert(object_ == nullptr, kModule, __LINE__);
  // No AddRef: the reference the blob is born with becomes the parameter's own, and FreeObject
  // gives it back.
  if (DataType() == ftBlob || DataType() == ftMemo) object_ = new TBlob(false);
}

// Unlike SetParamObject, this adds no reference and leaves the platform value without the "Object"
// marker.
void TDAParam::AdoptObject(TSharedObject* object) {
  Assert(object_ == nullptr, kModule, __LINE__);
  object_ = object;
}

void TDAParam::FreeObject() {
  TSharedObject* object = object_;
  // The member is emptied before the release, so it never points at an object that is already
  // gone.
  object_ = nullptr;
  TSharedObject::Release(object);
}

void TDAParam::SetSize(Integer size) {
  daSize_ = size;
  Changed(false);
}

void TDAParam::SetNational(bool value) {
  national_ = value;
  Changed(false);
}

// Null has two meanings: the type is no blob type, or a blob type currently has no object. In both
// cases callers work on the platform value.
TBlob* TDAParam::ValueBlob() const {
  if (!IsBlob() || !object_) return nullptr;
  auto* blob = dynamic_cast<TBlob*>(object_);
  Assert(blob != nullptr, kModule, __LINE__);
  return blob;
}

void TDAParam::BlobChanged() {
  SetBound(true);
  Changed(false);
}

// An empty blob yields its empty text here rather than a Null variant, although IsNull answers
// true; callers that care about null must ask IsNull.
Variant TDAParam::Value() const {
  if (TBlob* blob = ValueBlob()) return Variant(blob->GetAsString());
  return TParam::Value();
}

void TDAParam::SetValue(const Variant& value) {
  // A byte array makes an untyped parameter a blob; the platform would type it without its object.
  if (DataType() == ftUnknown && IsByteArray(value)) SetDataType(ftBlob);
  // Fetched only after the possible type change above, which may just have created the blob.
  TBlob* blob = ValueBlob();
  if (!blob) {
    TParam::SetValue(value);
    SetBound(true);
    return;
  }
  if (IsByteArray(value)) {
    blob->SetAsBytes(value.AsBytes());
  } else {
    blob->SetAsString(VarToStr(value));
  }
  BlobChanged();
}

bool TDAParam::IsNull() const {
  if (TBlob* blob = ValueBlob()) return blob->GetSize() == 0;
  return TParam::IsNull();
}

void TDAParam::Clear() {
  if (TBlob* blob = ValueBlob()) {
    blob->Clear();
    // BlobChanged is not used here because it would mark the parameter bound; clearing a blob
    // leaves that flag alone. Parameters sharing the blob see it emptied too.
    Changed(false);
    return;
  }
  TParam::Clear();
}

AnsiString TDAParam::AsString() const {
  if (IsNull()) return {};
  if (TBlob* blob = ValueBlob()) return blob->GetAsString();
  if (DataType() == ftDate || DataType() == ftDateTime)
    return FormatDateTime(FormatSettings().ShortDateFormat, AsDateTime(), FormatSettings());
  return TParam::AsString();
}

void TDAParam::SetAsString(const AnsiString& value) {
  if (TBlob* blob = ValueBlob()) {
    blob->SetAsString(value);
    BlobChanged();
  } else if (DataType() == ftWideString || DataType() == ftFixedWideChar) {
    // SetAsWideString stores through SetValue, so the parameter keeps its wide type.
    SetAsWideString(AnsiToWide(value));
  } else {
    TParam::SetAsString(value);
  }
}

WideString TDAParam::AsWideString() const {
  if (IsNull()) return {};
  if (TBlob* blob = ValueBlob()) return blob->GetAsWideString();
  // Dates go through AsString so that the narrow and the wide text agree.
  if (DataType() == ftDate || DataType() == ftDateTime) return AnsiToWide(AsString());
  return VarToWideStr(TParam::Value());
}

void TDAParam::SetAsWideString(const WideString& value) {
  if (TBlob* blob = ValueBlob()) {
    blob->SetAsWideString(value);
    BlobChanged();
  } else {
    // The platform value only: the type (ftFixedWideChar, ftWideString...) stays.
    SetValue(Variant(value));
  }
}

Int64 TDAParam::AsLargeInt() const { return IsNull() ? 0 : TParam::Value().AsInt64(); }

void TDAParam::SetAsLargeInt(Int64 value) {
  // Comes first so that a former blob parameter drops its object; otherwise SetValue would write
  // the number into the blob as text.
  SetDataType(ftLargeint);
  SetValue(Variant(value));
}

// The type may already be ftBlob without an object (SetAsBlobRef(nullptr), a copy of such a
// parameter): the value then gets a blob of its own.
void TDAParam::EnsureBlobObject() {
  if (!object_) CreateObject();
}

// When the type is already ftBlob the existing object is kept and overwritten, so other holders of
// a shared blob see the new contents.
void TDAParam::SetAsBlob(const AnsiString& value) {
  SetDataType(ftBlob);
  EnsureBlobObject();
  ValueBlob()->SetAsString(value);
  BlobChanged();
}

void TDAParam::SetAsMemo(const AnsiString& value) {
  SetDataType(ftMemo);
  EnsureBlobObject();
  TBlob* blob = ValueBlob();
  Assert(blob != nullptr, kModule, __LINE__);
  blob->SetAsString(value);
  BlobChanged();
}

void TDAParam::SetText(const AnsiString& value) {
  if (TBlob* blob = ValueBlob()) {
    blob->SetAsString(value);
    BlobChanged();
  } else {
    TParam::SetText(value);
  }
}

// Only an untyped parameter is converted; an ftMemo parameter returns its memo blob. The caller
// gets no reference of its own, and writing through the pointer does not trigger BlobChanged.
TBlob* TDAParam::AsBlobRef() {
  if (DataType() == ftUnknown) SetDataType(ftBlob);
  return ValueBlob();
}

TBlob* TDAParam::AsMemoRef() {
  if (DataType() == ftUnknown) SetDataType(ftMemo);
  return ValueBlob();
}

void TDAParam::SetAsBlobRef(TBlob* blob) {
  FreeObject();
  // SetDataType would create an empty blob here, whereas a null `blob` has to leave the parameter
  // without an object.
  SetDataTypeValue(ftBlob);
  SetParamObject(blob);
}

void TDAParam::SetAsMemoRef(TBlob* blob) {
  FreeObject();
  SetDataTypeValue(ftMemo);
  SetParamObject(blob);
}

void TDAParam::Assign(const TPersistent* source) {
  if (source == this) return;
  // Tested before TParam, because a TDAParam is also a TParam and would lose its shared object and
  // extra settings in that branch.
  if (const auto* param = dynamic_cast<const TDAParam*>(source)) {
    CopyParam(*param);
    TParam::SetSize(param->TParam::Size());
    daSize_ = param->daSize_;
    // Replaces the empty blob that a type change in CopyParam may have created; from here on a
    // write through either parameter shows in both.
    SetParamObject(param->object_);
    national_ = param->national_;
    valueConverter_ = param->valueConverter_;
    encryptor_ = param->encryptor_;
    Changed(false);
  } else if (const auto* plain = dynamic_cast<const TParam*>(source)) {
    CopyParam(*plain);
  } else if (const auto* field = dynamic_cast<const TField*>(source)) {
    AssignFieldValue(field, field->Value());
    SetName(field->FieldName());
  } else if (const auto* strings = dynamic_cast<const TStrings*>(source)) {
    SetAsMemo(strings->Text());
  } else if (const auto* persistent = dynamic_cast<const IStreamPersist*>(source)) {
    // Checked before the source is asked to save, so an unsuitable type costs no work.
    // LoadFromStream rewinds the stream itself.
    if (!IsLoadableBlobType(DataType())) throw Exception(kDataTypeNotSupported);
    TMemoryStream stream;
    persistent->SaveToStream(stream);
    LoadFromStream(stream, DataType());
  } else {
    TParam::Assign(source);
  }
}

// A plain TParam's blob value has to be written into our own blob. From a TDAParam only the raw
// platform value is taken, possibly the "Object" marker, and Assign then shares the contents.
void TDAParam::CopyParam(const TParam& source) {
  SetDataType(source.DataType());
  if (source.IsNull()) {
    Clear();
  } else if (IsBlob() && !dynamic_cast<const TDAParam*>(&source)) {
    SetValue(source.Value());
  } else {
    TParam::SetValue(source.TParam::Value());
  }
  // Set after the value, since storing one can mark the parameter bound even when the source was
  // not.
  SetBound(source.Bound());
  SetName(source.Name());
  if (ParamType() == ptUnknown) SetParamType(source.ParamType());
}

void TDAParam::AssignTo(TPersistent* dest) const {
  if (auto* field = dynamic_cast<TField*>(dest)) {
    // Value() hands over a blob's contents instead of the marker.
    field->SetValue(Value());
    return;
  }
  TParam::AssignTo(dest);
}

void TDAParam::AssignFieldValue(const TField* field, const Variant& value) {
  if (!field) return;
  // The platform maps fixed-length and long memo fields and binds through our SetDataType and
  // SetValue, so blob types get their object.
  TParam::AssignFieldValue(field, value);
  if (const auto* text = dynamic_cast<const TStringField*>(field);
      field->DataType() == ftWideString && text && text->FixedChar())
    SetDataType(ftFixedWideChar);
  // The size only grows: with 10 set, a field of size 20 makes it 20, while one of size 5 leaves
  // 10.
  if (daSize_ < field->Size()) daSize_ = field->Size();
  Changed(false);
}

void TDAParam::LoadFromStream(TStream& stream, TFieldType blobType) {
  if (!IsLoadableBlobType(blobType)) throw Exception(kDataTypeNotSupported);
  SetDataType(blobType);
  stream.SetPosition(0);
  // Uses object_ directly instead of ValueBlob, so a missing object fails the assertion just as
  // one of the wrong class does.
  auto* blob = dynamic_cast<TBlob*>(object_);
  Assert(blob != nullptr, kModule, __LINE__, kDataTypeNotSupported);
  const Int64 size = stream.Size();
  // Blob positions are 32-bit; a larger (or nonsensical) size is refused before any read.
  if (size < 0 || size > static_cast<Int64>(std::numeric_limits<Cardinal>::max()))
    throw EReadError("Stream read error");
  blob->Clear();
  try {
    std::vector<Byte> chunk(static_cast<std::size_t>(blob->GetPieceSize()));
    Int64 position = 0;
    while (position < size) {
      // With 1000-byte pieces, a 2500-byte stream is written as 1000, 1000 and 500 bytes at
      // positions 0, 1000 and 2000.
      const Int64 wanted = std::min<Int64>(static_cast<Int64>(chunk.size()), size - position);
      stream.ReadBuffer(chunk.data(), wanted);
      blob->Write(static_cast<Cardinal>(position), static_cast<Cardinal>(wanted), chunk.data());
      position += wanted;
    }
  } catch (...) {
    // A stream shorter than it claims leaves no partial value behind.
    blob->Clear();
    Changed(false);
    throw;
  }
  BlobChanged();
}

bool TDAParam::StoresDataType() const { return DataType() <= ftFMTBcd; }

bool TDAParam::StoresValue() const { return Bound() && !VarIsArray(Value()); }

// ftFixedWideChar (52) becomes the bytes 2, 52. A value of 200 exceeds the signed 8-bit limit of
// 127 and becomes 3, 200, 0.
void TDAParam::WriteExtDataType(TStream& stream) const {
  const Integer value = DataType();
  Byte bytes[5];
  std::size_t length;
  if (value <= std::numeric_limits<signed char>::max()) {
    bytes[0] = kStoredInt8;
    bytes[1] = static_cast<Byte>(value);
    length = 2;
  } else {
    bytes[0] = kStoredInt16;
    bytes[1] = static_cast<Byte>(value & 0xFF);
    bytes[2] = static_cast<Byte>((value >> 8) & 0xFF);
    length = 3;
  }
  stream.WriteBuffer(bytes, static_cast<Int64>(length));
}

void TDAParam::ReadExtDataType(TStream& stream) {
  Byte kind = 0;
  stream.ReadBuffer(&kind, 1);
  Byte bytes[4] = {};
  Int64 value = 0;
  switch (kind) {
    case kStoredInt8:
      stream.ReadBuffer(bytes, 1);
      value = static_cast<signed char>(bytes[0]);
      break;
    case kStoredInt16:
      stream.ReadBuffer(bytes, 2);
      value = static_cast<SmallInt>(static_cast<Word>(bytes[0] | (bytes[1] << 8)));
      break;
    case kStoredInt32:
      stream.ReadBuffer(bytes, 4);
      // Each byte is widened to unsigned before shifting, so a high top byte cannot overflow a
      // signed integer.
      value = static_cast<Integer>(static_cast<Cardinal>(bytes[0]) | (static_cast<Cardinal>(bytes[1]) << 8) |
                                   (static_cast<Cardinal>(bytes[2]) << 16) | (static_cast<Cardinal>(bytes[3]) << 24));
      break;
    default:
      throw EReadError("Invalid property value");
  }
  // The stored kinds are signed, so an 8-bit 0xFF arrives as -1 and is refused. The type is set
  // only after this check.
  if (value < 0 || value > std::numeric_limits<Byte>::max()) throw EReadError("Invalid property value");
  SetDataType(static_cast<TFieldType>(value));
}

// TDAParams

TDAParams::TDAParams(TPersistent* owner) : TParams(owner, TCollectionItemClass::Of<TDAParam>()) {}

TDAParams::TDAParams(TPersistent* owner, TCollectionItemClass itemClass) : TParams(owner, itemClass) {}

void TDAParams::DisconnectObjects() {
  for (Integer i = 0; i < Count(); ++i)
    if (TSharedObject* object = Items(i)->ParamObject()) object->Disconnect();
}

void TDAParams::Update(TCollectionItem* item) {
  // Only an armed watch reacts, and it stays at Changed until set again. It works even while
  // updateItems_ holds back the platform update.
  if (changeWatch_ == TParamsChangeWatch::Armed) changeWatch_ = TParamsChangeWatch::Changed;
  if (updateItems_) TParams::Update(item);
}

void RestoreParamNames(TDAParams& params) {
  for (Integer i = 0; i < params.Count(); ++i) {
    TDAParam* param = params.Items(i);
    // Expects a saved name on every parameter: an empty one, as after a second call, would blank
    // the current name.
    param->SetName(param->SavedName());
    param->SetSavedName({});
  }
}

}  // namespace tervane
