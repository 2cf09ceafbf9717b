#pragma once
// TParamDesc: one parameter of a server command as the command sees it: name, internal data type,
// direction, size and value, with the value optionally encrypted on its way in. TParamDescs: the
// command's list of them, which owns its items.
//
// An object-valued parameter (a blob, a cursor) holds the object by reference in its value; the
// parameter does not own it, except for the encrypted copy of a blob, of which it holds one
// reference.

#include <memory>

#include "data/access/common/ValueEncryption.h"
#include "data/memory/utilities/SharedObject.h"
#include "platform/classes/List.h"
#include "platform/core/ClassInfo.h"
#include "platform/core/Types.h"
#include "platform/dataset/Params.h"
#include "platform/values/Variant.h"

namespace tervane {

class TBlob;
class TOnDemandConverter;

class TParamDesc : public TObject {
  TERVANE_CLASS(TParamDesc, TObject)

 public:
  TParamDesc();
  TParamDesc(const TParamDesc&) = delete;
  TParamDesc& operator=(const TParamDesc&) = delete;
  // Releases the encrypted blob.
  ~TParamDesc() override;

  const AnsiString& GetName() const { return name_; }
  void SetName(const AnsiString& name) { name_ = name; }
  Word GetDataType() const { return dataType_; }
  virtual void SetDataType(Word value) { dataType_ = value; }
  Word GetSubDataType() const { return subDataType_; }
  virtual void SetSubDataType(Word value) { subDataType_ = value; }
  TParamType GetParamType() const { return paramType_; }
  virtual void SetParamType(TParamType value) { paramType_ = value; }
  Integer GetSize() const { return size_; }
  virtual void SetSize(Integer value) { size_ = value; }

  virtual Variant GetValue() const { return value_; }
  // With an encryptor the value is stored encrypted (an empty or null value as it is); the null
  // flag follows the stored value. "Data type cannot be encrypted: <code>" for a type that has no
  // encrypted form.
  virtual void SetValue(const Variant& value);
  // The object a by-reference value holds; null for an empty or null value. EAssertionFailed for
  // any other value.
  virtual TSharedObject* GetObject() const;
  // Holds the object by reference (the encrypted copy of the blob when an encryptor is set); the
  // null flag says whether there is one.
  virtual void SetObject(TSharedObject* object);
  virtual bool GetNull() const { return null_; }
  // Stores the flag; a value that is not an object becomes empty.
  virtual void SetNull(bool value);
  bool GetIsBound() const { return bound_; }
  virtual void SetIsBound(bool value) { bound_ = value; }
  virtual bool GetNational() const { return national_; }
  virtual void SetNational(bool value) { national_ = value; }

  bool GetConvertEOL() const { return convertEOL_; }
  void SetConvertEOL(bool value) { convertEOL_ = value; }
  // The mapping converter of the field the value came from; not owned, may be null.
  TOnDemandConverter* GetValueConverter() const { return valueConverter_; }
  void SetValueConverter(TOnDemandConverter* converter) { valueConverter_ = converter; }
  const TEncryptValueProc& GetEncryptor() const { return encryptor_; }
  void SetEncryptor(const TEncryptValueProc& encryptor) { encryptor_ = encryptor; }
  // The encrypted copy of a blob value, or null.
  TBlob* EncryptedBlob() const { return encryptedBlob_.Get(); }

 private:
  // The value as the encryptor gives it back for the parameter's data type.
  Variant EncryptValue(const Variant& value) const;
  // What the encryptor makes of `size` bytes of kind `dataType`; `fallback` when it makes nothing.
  Variant Encrypt(const void* data, Word dataType, Cardinal size, const Variant& fallback) const;
  // A copy of the blob holding its encrypted contents; the blob itself is left as it is.
  TSharedRef<TBlob> EncryptBlob(TBlob& blob) const;

  AnsiString name_;
  Word dataType_ = 0;
  Word subDataType_ = 0;
  TParamType paramType_ = ptUnknown;
  Integer size_ = 0;
  Variant value_;
  bool null_ = true;
  bool bound_ = true;
  bool convertEOL_ = false;
  bool national_ = false;
  TOnDemandConverter* valueConverter_ = nullptr;
  TEncryptValueProc encryptor_;
  TSharedRef<TBlob> encryptedBlob_;
};

// A class reference to TParamDesc or a provider's description class.
using TParamDescClass = TMetaClass<TParamDesc>;

class TParamDescs : public TObjectList {
  TERVANE_CLASS(TParamDescs, TObjectList)

 public:
  TParamDescs() : TObjectList(true) {}

  Integer Add(std::unique_ptr<TParamDesc> desc) { return TObjectList::Add(std::move(desc)); }
  TParamDesc* GetItem(Integer index) const { return static_cast<TParamDesc*>(TObjectList::Items(index)); }
  TParamDesc* operator[](Integer index) const { return GetItem(index); }
  // The first description whose name equals `name` without regard to case (by the locale), or
  // null.
  TParamDesc* FindParam(const AnsiString& name) const;
};

}  // namespace tervane
