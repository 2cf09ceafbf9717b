/*
 * Holds a parameter's value and, when an encryptor is set, puts the encrypted form in place of the
 * plain data on its way in. Plain values pass through SetValue, which picks the bytes to encrypt
 * by the data type; blobs pass through SetObject, which encrypts a copy and refers to that. Both
 * use the encryptor and the data type as they stand at the call, so these must be set before the
 * value: changing them later leaves the stored value as it is.
 */
#include "data/access/server/ParamDescs.h"

#include <string>

#include "data/memory/store/Blob.h"
#include "data/memory/store/DataTypes.h"
#include "platform/core/Exceptions.h"
#include "platform/text/Locale.h"

namespace tervane {

namespace {

constexpr const char* kModule = "CRAccess";

[[noreturn]] void RaiseNotEncryptable(Word dataType) {
  throw Exception("Data type cannot be encrypted: " + std::to_string(dataType));
}

bool IsByteArrayVariant(const Variant& value) { return VarType(value) == (varArray | varByte); }

}  // namespace

// TParamDesc

TParamDesc::TParamDesc() = default;

TParamDesc::~TParamDesc() = default;

void TParamDesc::SetValue(const Variant& value) {
  // An empty or null value skips EncryptValue, so it raises nothing even for a data type that has
  // no encrypted form.
  value_ = encryptor_ && !VarIsEmpty(value) && !VarIsNull(value) ? EncryptValue(value) : value;
  // Read from the stored value, not from the argument: an encryptor that gives back an empty or
  // null result makes the parameter null.
  null_ = VarIsEmpty(value_) || VarIsNull(value_);
}

Variant TParamDesc::EncryptValue(const Variant& value) const {
  switch (dataType_) {
    case dtString:
    case dtHeapString: {
      const AnsiString text = value.AsString();
      return Encrypt(text.data(), dtString, static_cast<Cardinal>(text.size()), value);
    }
    case dtWideString:
    case dtHeapWideString: {
      const WideString text = value.AsWideString();
      // The size counts bytes, not characters: a text of 3 characters passes 3 * sizeof(WideChar).
      return Encrypt(text.data(), dtWideString, static_cast<Cardinal>(text.size() * sizeof(WideChar)), value);
    }
    case dtBytes:
    case dtVarBytes:
    case dtHeapVarBytes:
      if (IsByteArrayVariant(value)) {
        const TBytes bytes = value.AsBytes();
        return Encrypt(bytes.Data(), dtBytes, static_cast<Cardinal>(bytes.Length()), value);
      }
      // A value that is no byte array is read as text below and still handed over as dtBytes.
      [[fallthrough]];
    case dtBlob:
    case dtMemo:
    case dtWideMemo: {
      const AnsiString text = value.AsString();
      return Encrypt(text.data(), dtBytes, static_cast<Cardinal>(text.size()), value);
    }
    default:
      RaiseNotEncryptable(dataType_);
  }
}

Variant TParamDesc::Encrypt(const void* data, Word dataType, Cardinal size, const Variant& fallback) const {
  Variant result;
  encryptor_(data, dataType, size, result);
  // For size 0 the value goes back as it came, whatever the encryptor wrote into the result.
  return size == 0 ? fallback : result;
}

TSharedObject* TParamDesc::GetObject() const {
  if (VarIsEmpty(value_) || VarIsNull(value_)) return nullptr;
  Assert(VarType(value_) == varByRef, kModule, __LINE__, "The parameter's value is no object");
  TObject* object = VarToObject(value_);
  auto* shared = dynamic_cast<TSharedObject*>(object);
  Assert(object == nullptr || shared != nullptr, kModule, __LINE__, "The parameter's object is not shared");
  return shared;
}

void TParamDesc::SetObject(TSharedObject* object) {
  if (encryptor_ && object) {
    auto* blob = dynamic_cast<TBlob*>(object);
    if (!blob) RaiseNotEncryptable(dataType_);
    // The copy made before the previous one goes: a failure leaves the value as it was.
    encryptedBlob_ = EncryptBlob(*blob);
    object = encryptedBlob_.Get();
  }
  // The value only refers to the object; an encrypted copy is kept alive by encryptedBlob_.
  value_ = VarFromObject(object);
  null_ = object == nullptr;
}

TSharedRef<TBlob> TParamDesc::EncryptBlob(TBlob& blob) const {
  Assert(static_cast<bool>(encryptor_), kModule, __LINE__, "A blob is encrypted without an encryptor");
  if (dataType_ != dtBlob && dataType_ != dtMemo && dataType_ != dtWideMemo) RaiseNotEncryptable(dataType_);
  TSharedRef<TBlob> clone = TSharedRef<TBlob>::Adopt(blob.Clone(false, true));
  Variant result;
  Cardinal size = 0;
  if (dataType_ == dtBlob) {
    const TBytes bytes = blob.GetAsBytes();
    size = static_cast<Cardinal>(bytes.Length());
    encryptor_(bytes.Data(), dtBytes, size, result);
  } else if (blob.IsUnicode()) {
    const WideString text = blob.GetAsWideString();
    size = static_cast<Cardinal>(text.size() * sizeof(WideChar));
    encryptor_(text.data(), dtWideString, size, result);
  } else {
    const AnsiString text = blob.GetAsString();
    size = static_cast<Cardinal>(text.size());
    encryptor_(text.data(), dtString, size, result);
  }
  if (size == 0) return clone;
  // The clone shares the blob's bytes: it gets bytes of its own before the cipher text goes in,
  // so the caller's blob keeps its plain value.
  TSharedRef<TCRBlobData> own = TSharedRef<TCRBlobData>::Adopt(clone->CreateBlobData());
  clone->SetData(own.Get());
  // The form of the result decides: a byte array goes in as raw bytes, even into a text blob;
  // anything else is stored as text of the copy's own width.
  if (IsByteArrayVariant(result))
    clone->SetAsBytes(result.AsBytes());
  else if (clone->IsUnicode())
    clone->SetAsWideString(result.AsWideString());
  else
    clone->SetAsString(result.AsString());
  return clone;
}

void TParamDesc::SetNull(bool value) {
  null_ = value;
  // An object reference survives, so GetObject still returns it whatever the flag says.
  if (VarType(value_) != varByRef) value_ = Unassigned();
}

// TParamDescs

TParamDesc* TParamDescs::FindParam(const AnsiString& name) const {
  // Names may repeat: a text with ":a" twice has two descriptions, and only the first is found
  // here.
  for (Integer i = 0; i < Count(); ++i)
    if (AnsiSameText(GetItem(i)->GetName(), name)) return GetItem(i);
  return nullptr;
}

}  // namespace tervane
