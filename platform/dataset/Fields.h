#pragma once
// TField: one column of a dataset, the bridge between the dataset's record buffers and typed
// values; TFields: an ordered list of fields (a dataset's, or the children of an object field).
//
// Ownership: a field is a component; its owner deletes it (default fields belong to their dataset,
// persistent ones to a form). A dataset or object field also deletes the fields in its list when it
// is destroyed or cleared; deleting a field earlier takes it out of its list first.
//
// Field data. A field reads and writes its value through its dataset (GetData / SetData) in the
// field's native form of DataSize() bytes, the form record buffers hold:
//   string: 8-bit text and a zero (Size + 1 bytes)   wide string: UTF-16 and a zero ((Size + 1) * 2)
//   smallint, word: 16-bit   integer, auto-increment: 32-bit   large integer: 64-bit
//   float, currency: double   BCD, FMT BCD: TBcd   boolean: 16-bit, non-zero is true
//   date: 32-bit day number (0001-01-01 is day 1)   time: 32-bit milliseconds of the day
//   date-time: double, day number × 86 400 000 + milliseconds   SQL time stamp: TSQLTimeStamp
//   bytes: Size bytes   var bytes: 16-bit length and Size bytes
//   variant: a constructed Variant object (the buffer is a Variant*)
// Some fields ask for another form (nativeFormat false), which the dataset's DataConvert makes:
// date, time and date-time: TDateTime; BCD: Currency; wide string: a WideString object.
// Blob fields have no buffer form: their contents travel through the dataset's blob streams.
// A null buffer in SetData sets the field null; GetData answers false for a null field.

#include <vector>

#include "platform/classes/Component.h"
#include "platform/core/Bytes.h"
#include "platform/core/Delegate.h"
#include "platform/core/Flags.h"
#include "platform/core/Types.h"
#include "platform/dataset/FieldTypes.h"
#include "platform/dataset/NameIndex.h"
#include "platform/numbers/Currency.h"
#include "platform/values/Bcd.h"
#include "platform/values/DateTime.h"
#include "platform/values/Variant.h"

namespace tervane {

class TDataSet;
class TField;
class TFields;
class TObjectField;
class TStrings;

enum TFieldKind { fkData, fkCalculated, fkLookup, fkInternalCalc, fkAggregate };

// How a provider uses a field when it writes changes back.
enum TProviderFlag { pfInUpdate, pfInWhere, pfInKey, pfHidden };
using TProviderFlags = TFlags<TProviderFlag>;

// Whether the server fills the field's value itself.
enum TAutoRefreshFlag { arNone, arAutoInc, arDefault };

using TFieldClass = TMetaClass<TField, TComponent*>;
using TFieldNotifyEvent = TDelegate<void(TField* sender)>;
using TFieldGetTextEvent = TDelegate<void(TField* sender, AnsiString& text, bool displayText)>;
using TFieldSetTextEvent = TDelegate<void(TField* sender, const AnsiString& text)>;

class TField : public TComponent {
  TERVANE_CLASS(TField, TComponent)

 public:
  explicit TField(TComponent* owner);
  ~TField() override;

  // The dataset; setting it adds the field to the dataset's Fields (the dataset must be closed
  // and the name unique). A child of an object field gets its dataset from its parent.
  TDataSet* DataSet() const { return dataSet_; }
  void SetDataSet(TDataSet* dataSet);
  TObjectField* ParentField() const { return parentField_; }
  void SetParentField(TObjectField* parent);

  const AnsiString& FieldName() const { return fieldName_; }
  void SetFieldName(const AnsiString& name);
  // The name with the names of the parent fields: "ADDR.CITY", "LINES[0]".
  AnsiString FullName() const;
  // The number of the field in the dataset's record (1 and up) for data fields; 0 before the
  // dataset bound it, -1 for calculated and lookup fields.
  Integer FieldNo() const { return fieldNo_; }
  TFieldKind FieldKind() const { return fieldKind_; }
  void SetFieldKind(TFieldKind kind);
  bool Calculated() const { return fieldKind_ == fkCalculated; }
  void SetCalculated(bool value) { SetFieldKind(value ? fkCalculated : fkData); }
  bool Lookup() const { return fieldKind_ == fkLookup; }
  void SetLookup(bool value) { SetFieldKind(value ? fkLookup : fkData); }

  TFieldType DataType() const { return dataType_; }
  // Sets the data type when the class accepts it (a string field also takes ftFixedChar...).
  virtual void SetFieldType(TFieldType type);
  // The declared size: characters of a text, bytes of a binary, the scale of a BCD, 0 otherwise.
  Integer Size() const { return size_; }
  void SetSize(Integer size);
  // Bytes of the native form (see the header comment).
  virtual Integer DataSize() const { return 0; }
  // Where a calculated or lookup field's value lies in the calculation area of a record buffer
  // (a "has value" byte, then DataSize bytes), assigned when the dataset binds its fields.
  Integer Offset() const { return offset_; }
  // The position in the dataset's Fields (or the parent's); setting it moves the field.
  Integer Index() const;
  void SetIndex(Integer index);

  AnsiString DisplayName() const { return displayLabel_.empty() ? fieldName_ : displayLabel_; }
  const AnsiString& DisplayLabel() const { return displayLabel_; }
  void SetDisplayLabel(const AnsiString& label);
  Integer DisplayWidth() const;
  void SetDisplayWidth(Integer width);
  bool Visible() const { return visible_; }
  void SetVisible(bool value);
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool value);
  bool Required() const { return required_; }
  void SetRequired(bool value) { required_ = value; }
  const AnsiString& DefaultExpression() const { return defaultExpression_; }
  void SetDefaultExpression(const AnsiString& expression) { defaultExpression_ = expression; }
  const AnsiString& Origin() const { return origin_; }
  void SetOrigin(const AnsiString& origin) { origin_ = origin; }
  TProviderFlags ProviderFlags() const { return providerFlags_; }
  void SetProviderFlags(TProviderFlags flags) { providerFlags_ = flags; }
  TAutoRefreshFlag AutoGenerateValue() const { return autoGenerateValue_; }
  void SetAutoGenerateValue(TAutoRefreshFlag value) { autoGenerateValue_ = value; }

  // Lookup fields: the value of LookupResultField in the record of LookupDataSet whose
  // LookupKeyFields equal this dataset's KeyFields (";"-separated lists). Setting a lookup field's
  // Value outside the calculation writes the key fields of the record that value names.
  TDataSet* LookupDataSet() const { return lookupDataSet_; }
  void SetLookupDataSet(TDataSet* dataSet);
  const AnsiString& KeyFields() const { return keyFields_; }
  void SetKeyFields(const AnsiString& names);
  const AnsiString& LookupKeyFields() const { return lookupKeyFields_; }
  void SetLookupKeyFields(const AnsiString& names);
  const AnsiString& LookupResultField() const { return lookupResultField_; }
  void SetLookupResultField(const AnsiString& name);

  virtual bool IsBlob() const { return false; }
  virtual bool IsNull() const;
  // The user may change the value: a data field, not read-only, of a dataset that can be modified.
  bool CanModify() const;

  // Values. A null field reads as Null, "", 0, false or 0.0. Conversions a class does not offer
  // raise EDatabaseError "Cannot access field '<name>' as type <type>"; text that does not read
  // as the field's type raises the field's conversion error.
  Variant Value() const { return GetAsVariant(); }
  // Null clears the field; a lookup field sets its keys (see LookupDataSet).
  void SetValue(const Variant& value);
  // The value before the current edit, and the value being posted, through the dataset's state
  // buffers; Null for calculated and lookup fields.
  Variant OldValue() const;
  Variant NewValue() const;
  void SetNewValue(const Variant& value);
  Variant CurValue() const;

  virtual AnsiString AsString() const;
  virtual void SetAsString(const AnsiString& value);
  virtual WideString AsWideString() const;
  virtual void SetAsWideString(const WideString& value);
  virtual Integer AsInteger() const;
  virtual void SetAsInteger(Integer value);
  virtual Int64 AsLargeInt() const;
  virtual void SetAsLargeInt(Int64 value);
  virtual double AsFloat() const;
  virtual void SetAsFloat(double value);
  virtual Currency AsCurrency() const;
  virtual void SetAsCurrency(Currency value);
  virtual TBcd AsBCD() const;
  virtual void SetAsBCD(const TBcd& value);
  virtual bool AsBoolean() const;
  virtual void SetAsBoolean(bool value);
  virtual TDateTime AsDateTime() const;
  virtual void SetAsDateTime(TDateTime value);
  virtual TSQLTimeStamp AsSQLTimeStamp() const;
  virtual void SetAsSQLTimeStamp(const TSQLTimeStamp& value);
  virtual TBytes AsBytes() const;
  virtual void SetAsBytes(const TBytes& value);

  // Text for editing and for display; OnGetText and OnSetText replace the class's own forms.
  AnsiString Text() const;
  void SetText(const AnsiString& text);
  AnsiString DisplayText() const;

  virtual void Clear();
  // From another field: its value; from null: Clear. Other sources as TPersistent says.
  void Assign(const TPersistent* source) override;

  // The value in the native form (or the other form) through the dataset; see the header.
  bool GetData(void* buffer, bool nativeFormat = true) const;
  void SetData(const void* buffer, bool nativeFormat = true);
  // Called by the dataset with the native buffer it is about to store; runs OnValidate, during
  // which the field reads as the new value.
  virtual void Validate(const void* buffer);
  // Copies a value of this field's buffer form; a class whose form holds an object assigns it.
  virtual void CopyValue(const void* source, void* dest, bool nativeFormat) const;
  // Bytes of the buffer form: DataSize() natively, the size of the other form otherwise.
  virtual Integer ValueSize(bool nativeFormat) const;

  // Asks the controls showing the field to take the focus (a deFocusControl data event).
  void FocusControl();

  TFieldNotifyEvent OnChange;
  TFieldNotifyEvent OnValidate;
  TFieldGetTextEvent OnGetText;
  TFieldSetTextEvent OnSetText;

 protected:
  friend class TDataSet;
  friend class TFields;
  friend class TObjectField;
  friend class TFieldDef;

  virtual Variant GetAsVariant() const;
  virtual void SetVarValue(const Variant& value);
  virtual void GetText(AnsiString& text, bool displayText) const;
  // Raises EDatabaseError "Invalid field size" for a size the class cannot hold.
  virtual void CheckTypeSize(Integer size) const;
  // The dataset binds (true) and unbinds (false) its fields around the open cursor.
  virtual void Bind(bool binding);
  // Fires OnChange; the dataset calls it after a field-change data event.
  virtual void Change();
  // The dataset is done with the record being edited (posted, cancelled or deleted).
  virtual void FreeBuffers() {}
  // Sends the dataset a field-change data event for this field.
  void DataChanged();
  // The class's short description, "(Memo)" ("(MEMO)" when not null), the text of values that
  // have no text form.
  AnsiString ClassDesc() const;
  void SetDataTypeValue(TFieldType type) { dataType_ = type; }
  void SetFieldNo(Integer fieldNo) { fieldNo_ = fieldNo; }
  void SetOffset(Integer offset) { offset_ = offset; }
  void Notification(TComponent* component, TOperation operation) override;

  [[noreturn]] void AccessError(const char* typeName) const;
  [[noreturn]] void RangeError(const AnsiString& value, const AnsiString& minValue, const AnsiString& maxValue) const;
  [[noreturn]] void ConvertError(std::string_view format, const AnsiString& text) const;

  // Computes a lookup field's value (in the dataset's calc-fields state).
  void CalcLookupValue();

 private:
  void CheckDataSet() const;
  void ValidateLookupInfo();
  void CheckNameInDataSet(const AnsiString& name) const;

  TDataSet* dataSet_ = nullptr;
  TObjectField* parentField_ = nullptr;
  AnsiString fieldName_;
  AnsiString displayLabel_;
  AnsiString defaultExpression_;
  AnsiString origin_;
  AnsiString keyFields_;
  AnsiString lookupKeyFields_;
  AnsiString lookupResultField_;
  TDataSet* lookupDataSet_ = nullptr;
  TFieldType dataType_ = ftUnknown;
  TFieldKind fieldKind_ = fkData;
  Integer size_ = 0;
  Integer fieldNo_ = 0;
  Integer offset_ = 0;
  Integer displayWidth_ = 0;
  bool visible_ = true;
  bool readOnly_ = false;
  bool required_ = false;
  TProviderFlags providerFlags_{pfInUpdate, pfInWhere};
  TAutoRefreshFlag autoGenerateValue_ = arNone;

  // The value being written while SetData or Validate runs: OnValidate reads it.
  struct PendingValue {
    const void* buffer = nullptr;
    bool nativeFormat = true;
  };
  const PendingValue* pending_ = nullptr;
  bool validating_ = false;
};

// An ordered list of fields; it does not own them as components, but Clear deletes them.
class TFields : public TObject {
  TERVANE_CLASS(TFields, TObject)

 public:
  // The fields of a dataset, or (with `parent`) the children of an object field.
  explicit TFields(TDataSet* dataSet, TObjectField* parent = nullptr) : dataSet_(dataSet), parent_(parent) {}
  TFields(const TFields&) = delete;
  TFields& operator=(const TFields&) = delete;
  // Deletes the fields still in the list.
  ~TFields() override;

  TDataSet* DataSet() const { return dataSet_; }
  Integer Count() const { return static_cast<Integer>(fields_.size()); }
  // EDatabaseError "Field index out of range" for a bad index.
  TField* Fields(Integer index) const;
  TField* operator[](Integer index) const { return Fields(index); }

  void Add(TField* field);
  void Remove(TField* field);
  // Deletes every field in the list, last first.
  void Clear();
  Integer IndexOf(const TField* field) const;
  // By name, compared without case; null when absent.
  TField* FindField(const AnsiString& name) const;
  // EDatabaseError "Field '<name>' not found" when absent.
  TField* FieldByName(const AnsiString& name) const;
  // The data field of that number; null when absent.
  TField* FieldByNumber(Integer fieldNo) const;
  // Raises "Duplicate field name" when a field of that name exists, "Field name missing" for "".
  void CheckFieldName(const AnsiString& name) const;
  // Raises "Field '<name>' not found" for the first name of the ";"-list that is absent.
  void CheckFieldNames(const AnsiString& names) const;
  void GetFieldNames(TStrings& list) const;
  void SetFieldIndex(TField* field, Integer index);

  auto begin() const { return fields_.cbegin(); }
  auto end() const { return fields_.cend(); }

 private:
  friend class TField;
  friend class TObjectField;

  // An object field moved to another dataset: its children follow.
  void SetDataSet(TDataSet* dataSet);
  // A field of the list took a new name.
  void Renamed(TField* field);

  TDataSet* dataSet_;
  TObjectField* parent_;
  std::vector<TField*> fields_;
  std::vector<AnsiString> keys_;  // the name keys of fields_, in step with it
  TNameIndex<TField> names_;
};

// Splits the next name off a ";"-separated list: the text from `pos` to the next ";" (or the
// end), trimmed; `pos` moves past the separator. Empty names are returned as "".
AnsiString ExtractFieldName(const AnsiString& names, std::size_t& pos);

}  // namespace tervane
