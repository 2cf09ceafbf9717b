#pragma once
// TDAParam: one parameter of a SQL statement of the data-access components; TDAParams: the
// collection a statement owns. They add to the platform's parameters values held in shared
// objects (a blob for ftBlob and ftMemo), a size of their own, a provider sub type, the National
// flag, text accessors that convert through the ANSI code page, and a change watch that tells the
// statement a handler changed its parameters.
//
// A parameter of an object type owns exactly one object: setting the type creates it, changing
// to another type or destroying the parameter releases it. Objects are reference counted, so
// parameters and fields may share one (Assign from another TDAParam shares, it does not copy).

#include "data/memory/utilities/SharedObject.h"
#include "platform/core/Types.h"
#include "platform/dataset/Params.h"

namespace tervane {

class TBlob;
class TCREncryptor;
class TOnDemandConverter;
class TDAParams;
class TStream;

// The library's fixed-length wide character type (beyond the platform's own types).
constexpr TFieldType ftFixedWideChar = static_cast<TFieldType>(52);

class TDAParam : public TParam {
  TERVANE_CLASS(TDAParam, TParam)

 public:
  // A new parameter is bound from the start.
  explicit TDAParam(TCollection* collection);
  ~TDAParam() override;

  // The object that holds the value of an object type (usually a TBlob); null otherwise.
  TSharedObject* ParamObject() const { return object_; }
  // Releases the current object and shares `object`; a non-null object makes the platform value
  // read "Object", so the parameter does not read as null through the platform.
  virtual void SetParamObject(TSharedObject* object);
  // Whether values of `type` live in an object / in a blob whose contents are the value.
  virtual bool IsObjectDataType(TFieldType type) const;
  virtual bool IsBlobDataType(TFieldType type) const;
  bool IsObjectDataType() const { return IsObjectDataType(DataType()); }
  virtual bool IsBlob() const { return IsBlobDataType(DataType()); }
  // The object a server command binds: the value object itself here; a descendant may answer an
  // object of the provider's own class that shares the value.
  virtual TSharedObject* GetNativeParamObject() { return object_; }

  // Same type: nothing. Otherwise the object of the old type goes, the object of the new one is
  // created, and the sub type resets to 0.
  void SetDataType(TFieldType type) override;
  // The size as the user or a description set it; the platform's own size is TParam::Size().
  Integer Size() const override { return daSize_; }
  void SetSize(Integer size) override;
  Word SubDataType() const { return subDataType_; }
  void SetSubDataType(Word value) { subDataType_ = value; }
  bool National() const { return national_; }
  virtual void SetNational(bool value);
  // The mapping converter of the field whose value the parameter carries (the converter manager
  // keeps it alive); may be null.
  TOnDemandConverter* ValueConverter() const { return valueConverter_; }
  void SetValueConverter(TOnDemandConverter* converter) { valueConverter_ = converter; }
  // The encryptor of the field whose value the parameter carries; not owned, may be null.
  TCREncryptor* Encryptor() const { return encryptor_; }
  void SetEncryptor(TCREncryptor* encryptor) { encryptor_ = encryptor; }
  // The name the parameter had before the SQL generator renamed it (RestoreParamNames).
  const AnsiString& SavedName() const { return savedName_; }
  void SetSavedName(const AnsiString& name) { savedName_ = name; }

  // A blob parameter: its contents as 8-bit text. Otherwise the platform value.
  Variant Value() const override;
  // A blob parameter takes a byte array's bytes, any other value as 8-bit text.
  void SetValue(const Variant& value) override;
  // A blob parameter is null while the blob is empty.
  bool IsNull() const override;
  // A blob parameter empties its blob.
  void Clear() override;

  // Null gives ''; ftDate and ftDateTime show the date only, in the short date format.
  AnsiString AsString() const override;
  void SetAsString(const AnsiString& value) override;
  AnsiString AsAnsiString() const { return AsString(); }
  void SetAsAnsiString(const AnsiString& value) { SetAsString(value); }
  WideString AsWideString() const override;
  void SetAsWideString(const WideString& value) override;
  Int64 AsLargeInt() const override;
  void SetAsLargeInt(Int64 value) override;
  void SetAsBlob(const AnsiString& value) override;
  void SetAsMemo(const AnsiString& value) override;
  void SetText(const AnsiString& value) override;

  // The blob (an ftUnknown parameter becomes ftBlob / ftMemo first); null for another type.
  TBlob* AsBlobRef();
  TBlob* AsMemoRef();
  // Shares `blob` as the value of an ftBlob / ftMemo parameter.
  void SetAsBlobRef(TBlob* blob);
  void SetAsMemoRef(TBlob* blob);

  // From a TDAParam: type, value, sizes, the shared object, National, the value converter and the
  // encryptor; from a TParam: type and value; from a field: AssignFieldValue and the field's name;
  // from string lists: their text as a memo; from a source that saves itself to a stream
  // (IStreamPersist): what it saves, into the blob of a blob type (another type raises "Data type
  // is not supported"). The name always; the direction when this one has none.
  void Assign(const TPersistent* source) override;
  // The field's type (fixed-length strings give ftFixedChar / ftFixedWideChar, a memo longer than
  // 255 gives ftString), then the value (Null clears). Size grows to the field's size, so a value
  // from the field never exceeds the declared size.
  void AssignFieldValue(const TField* field, const Variant& value) override;
  // The whole stream into the blob of `blobType` (ftBlob, ftMemo, ftOraBlob, ftOraClob; another
  // type raises "Data type is not supported"). A stream that delivers less than its size raises
  // EReadError and leaves the blob empty.
  void LoadFromStream(TStream& stream, TFieldType blobType) override;

  // What a form description stores of the parameter: DataType for the platform's own types, the
  // integer property "ExtDataType" for a library type, and Value when bound and not an array.
  bool StoresDataType() const;
  bool StoresExtDataType() const { return !StoresDataType(); }
  bool StoresValue() const;
  // "ExtDataType" as a stored integer: a kind byte (2: 8-bit, 3: 16-bit, 4: 32-bit) and the value
  // in little-endian order, the smallest kind that holds it. Reading raises EReadError for a short
  // stream, an unknown kind or a number that is no field type, and then leaves the type as it was.
  void WriteExtDataType(TStream& stream) const;
  void ReadExtDataType(TStream& stream);

 protected:
  // Creates the object of an object type (a new 8-bit TBlob for ftBlob and ftMemo); an object
  // already present is an internal error.
  virtual void CreateObject();
  // Releases the object and forgets it.
  virtual void FreeObject();
  void EnsureBlobObject();
  // Whether the platform value is the text SetParamObject puts there for an object.
  bool HoldsObjectMarker() const;
  // Takes over the one reference of a new object of an object type (none may be held).
  void AdoptObject(TSharedObject* object);
  void AssignTo(TPersistent* dest) const override;

 private:
  void CopyParam(const TParam& source);
  // The blob that holds the value, when the parameter is a blob; the object must then be a TBlob.
  TBlob* ValueBlob() const;
  void BlobChanged();

  Integer daSize_ = 0;
  Word subDataType_ = 0;
  TSharedObject* object_ = nullptr;
  bool national_ = false;
  TOnDemandConverter* valueConverter_ = nullptr;
  TCREncryptor* encryptor_ = nullptr;
  AnsiString savedName_;
};

// The change watch of a parameter collection.
enum class TParamsChangeWatch : Byte {
  Off = 0,
  Changed = 1,  // a parameter changed while armed
  Armed = 2,
};

class TDAParams : public TParams {
  TERVANE_CLASS(TDAParams, TParams)

 public:
  // `owner` is the SQL statement object (may be null).
  explicit TDAParams(TPersistent* owner = nullptr);

 protected:
  // For a descendant whose parameters are of a class of its own.
  TDAParams(TPersistent* owner, TCollectionItemClass itemClass);

 public:
  TDAParam* Items(Integer index) const { return static_cast<TDAParam*>(TParams::Items(index)); }
  TDAParam* operator[](Integer index) const { return Items(index); }
  // Null when absent / the platform's "Parameter '<name>' not found" when absent.
  TDAParam* FindParam(const AnsiString& name) const { return static_cast<TDAParam*>(TParams::FindParam(name)); }
  TDAParam* ParamByName(const AnsiString& name) const {
    return static_cast<TDAParam*>(TParams::ParamByName(name));
  }
  // Created as ftUnknown, then given `dataType`, so object types get their object.
  TDAParam* CreateParam(TFieldType dataType, const AnsiString& name, TParamType paramType) {
    return static_cast<TDAParam*>(TParams::CreateParam(dataType, name, paramType));
  }

  // Tells every parameter's object that the connection is gone.
  void DisconnectObjects();

  // While false, item changes are not passed on to the platform's collection update.
  bool UpdateItems() const { return updateItems_; }
  void SetUpdateItems(bool value) { updateItems_ = value; }
  TParamsChangeWatch ChangeWatch() const { return changeWatch_; }
  void SetChangeWatch(TParamsChangeWatch value) { changeWatch_ = value; }

 protected:
  void Update(TCollectionItem* item) override;

 private:
  bool updateItems_ = true;
  TParamsChangeWatch changeWatch_ = TParamsChangeWatch::Off;
};

// Gives every parameter back the name it had before the SQL generator renamed it, and forgets
// the saved name.
void RestoreParamNames(TDAParams& params);

}  // namespace tervane
