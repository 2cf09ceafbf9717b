// The server record set's field services: type mapping through rules and converters, field
// encryption and the decryption of fetched values.

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "data/access/server/ServerConnection.h"
#include "data/access/server/ServerRecordSet.h"
#include "data/crypto/Encryptor.h"
#include "data/memory/mapping/ConverterManager.h"
#include "data/memory/mapping/DBTypeInfos.h"
#include "data/memory/store/Blob.h"
#include "data/memory/utilities/Marshal.h"
#include "platform/classes/Strings.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Unaligned.h"
#include "platform/text/Locale.h"

namespace tervane {

namespace {

constexpr const char* kModule = "CRAccess";

// The types for which RuleDescribesField also compares the length.
bool IsTextOrBytesType(Word type) {
  return type == dtString || type == dtHeapString || type == dtBytes || type == dtVarBytes ||
         type == dtHeapVarBytes || type == dtWideString || type == dtHeapWideString;
}

bool IsDateType(Word type) { return type == dtDate || type == dtTime || type == dtDateTime; }

// The exchange form of a date type.
TDateForm DateExchangeForm(Word type) { return type == dtDate ? dfDate : type == dtTime ? dfTime : dfMSecs; }

// The characters of a stored text up to its terminator; an inline value ends at the field's length
// at the latest.
template <class Char>
Cardinal StoredLength(const Byte* text, const TFieldDesc& field) {
  // Returns characters, not bytes. An inline value that fills its field needs no terminator: five
  // characters in a field of length 5 give 5. A heap value has no such bound, so it must be
  // terminated.
  const bool inline_ = field.DataType() == dtString || field.DataType() == dtWideString;
  Cardinal count = 0;
  while ((!inline_ || count < field.Length()) && ReadUnaligned<Char>(text + count * sizeof(Char)) != 0) ++count;
  return count;
}

}  // namespace

// Has the fields created as TCRFieldDesc, the class ServerField insists on before its cast.
TFieldDescClass TCRRecordSet::GetFieldDescClass() { return TFieldDescClass::Of<TCRFieldDesc>(); }

TCRFieldDesc& TCRRecordSet::ServerField(TFieldDesc* field) const {
  // Read for every value a field reads: the class chain answers without a dynamic_cast's name
  // compares.
  Assert(field != nullptr && field->InheritsFrom(TCRFieldDesc::StaticClass()), kModule, __LINE__,
         "The field is no server field descriptor");
  return *static_cast<TCRFieldDesc*>(field);
}

AnsiString TCRRecordSet::GetDataTypeName(const TCRFieldDesc& field) const {
  // Falls back to the number of the internal data type when the database type is 0 or not
  // registered.
  if (const TDBTypeInfo* info = DBTypeInfos().FindTypeInfo(field.DBType()); info && field.DBType() != 0)
    return info->Name();
  return std::to_string(field.DataType());
}

// Decides what SetUpEncryption accepts. Each type listed has a branch in DecryptValue, so a type
// added here needs one there too, or reading its first non-null value throws.
bool TCRRecordSet::IsEncryptableDataType(Word dataType) {
  switch (dataType) {
    case dtString:
    case dtBlob:
    case dtMemo:
    case dtHeapString:
    case dtVarBytes:
    case dtHeapVarBytes:
    case dtWideString:
    case dtHeapWideString:
    case dtWideMemo:
      return true;
    default:
      return false;
  }
}

// The identity here. DecryptValue picks its branch by this result, yet still uses the field's own
// DataType to tell a heap value from an inline one.
Word TCRRecordSet::GetDecryptDataType(Word dataType) { return dataType; }

// ---- Describing fields ----

void TCRRecordSet::InitFields() {
  // The base comes first, as both later steps walk the field descriptors and read their types and
  // lengths.
  TMemData::InitFields();
  if (mapRules_->Enabled()) MapFields();
  if (encryptor_ && !encryptedFields_.empty()) SetUpEncryption();
}

// True when the rule would change nothing. A length or scale of -1 in the rule matches any value.
// A string rule of length 20 describes a string field of length 20 but not one of 30; for an
// integer field the type alone decides.
bool TCRRecordSet::RuleDescribesField(const TCRMapRule& rule, const TCRFieldDesc& field) {
  if (rule.FieldType() != field.DataType()) return false;
  const bool sameLength = rule.FieldLength() == -1 || rule.FieldLength() == field.Length();
  if (IsTextOrBytesType(field.DataType())) return sameLength;
  if (field.DataType() == dtCurrency || field.DataType() == dtBcd)
    return sameLength && (rule.FieldScale() == -1 || rule.FieldScale() == field.Scale());
  return true;
}

void TCRRecordSet::MapFields() {
  for (Integer i = 0; i < FieldCount(); ++i) {
    TCRFieldDesc& field = ServerField(Fields().Items(i));
    // Cleared first, so a field that no rule matches any longer does not keep an earlier mapping.
    field.SetMapRule(nullptr);
    field.SetConverter(nullptr);
    TCRMapRule* rule = nullptr;
    TOnDemandConverter* converter =
        GetConverter(field.Name(), field.DataType(), field.DBType(), field.DBLength(), field.DBScale(), rule);
    // GetConverter compares the rule with the database length and scale; this compares it with the
    // field as described, whose length may differ.
    if (!rule || RuleDescribesField(*rule, field)) continue;
    field.SetMapRule(rule);
    // A rule can be recorded without a converter; GetFieldData and PutFieldData then leave the
    // field to the base class.
    if (!converter) continue;
    field.SetConverter(converter);
    field.SetMappedLength(MappedFieldLength(*rule, converter, field.Length()));
    field.SetMappedScale(MappedFieldScale(*rule, converter, field.Scale()));
  }
}

TCRMapRule* TCRRecordSet::GetMapRule(const AnsiString& fieldName, Word dbType, Integer dbLength, Integer dbScale) {
  TCRConnection* connection = command_->GetConnection();
  // A rule by field name beats one by database type, and within each kind the record set's own
  // rules beat the connection's. So a connection rule naming the field wins over a record set rule
  // for its type.
  if (TCRMapRule* rule = mapRules_->DetectFieldNameRule(fieldName, dbType, dbLength, dbScale)) return rule;
  if (connection)
    if (TCRMapRule* rule = connection->MapRules().DetectFieldNameRule(fieldName, dbType, dbLength, dbScale))
      return rule;
  if (TCRMapRule* rule = mapRules_->DetectDBTypeRule(dbType, dbLength, dbScale)) return rule;
  if (connection) return connection->MapRules().DetectDBTypeRule(dbType, dbLength, dbScale);
  return nullptr;
}

TOnDemandConverter* TCRRecordSet::GetConverter(const AnsiString& fieldName, Word dataType, Word dbType,
                                               Integer dbLength, Integer dbScale, TCRMapRule*& rule) {
  rule = GetMapRule(fieldName, dbType, dbLength, dbScale);
  if (!rule) return nullptr;
  // The field already has the shape the rule asks for, so `rule` is reset too and the caller sees
  // no mapping at all. Past this point a null result with `rule` still set means that no converter
  // was found.
  if (rule->FieldType() == dataType && (rule->FieldLength() == -1 || rule->FieldLength() == dbLength) &&
      (rule->FieldScale() == -1 || rule->FieldScale() == dbScale)) {
    rule = nullptr;
    return nullptr;
  }
  return mapRules_->GetConverterManager()->DetectOnDemandConverter(dataType, rule->FieldType());
}

// A listed encrypted field gets no fetch converter, because DecryptRecord works on the stored
// value after the block is linked and a conversion before that would alter the cipher text.
TFetchConverter* TCRRecordSet::DetectFetchConverter(const AnsiString& fieldName, Word dbType, Integer dbLength,
                                                    Integer dbScale) {
  // Only an encryptor makes a listed field encrypted; without one the rules apply as to any other.
  if (encryptor_ && IsListedEncrypted(fieldName)) return nullptr;
  TCRMapRule* rule = GetMapRule(fieldName, dbType, dbLength, dbScale);
  if (!rule) return nullptr;
  return mapRules_->GetConverterManager()->DetectFetchConverter(dbType, dbLength, dbScale, rule->FieldType());
}

bool TCRRecordSet::IsListedEncrypted(const AnsiString& fieldName) {
  if (encryptedFields_.empty()) return false;
  TStringList names;
  command_->GetSQLInfo().NamesToList(encryptedFields_, names);
  for (Integer n = 0; n < names.Count(); ++n)
    if (AnsiSameText(names.Strings(n), fieldName)) return true;
  return false;
}

void TCRRecordSet::SetUpEncryption() {
  TStringList names;
  command_->GetSQLInfo().NamesToList(encryptedFields_, names);
  for (Integer n = 0; n < names.Count(); ++n) {
    for (Integer i = 0; i < FieldCount(); ++i) {
      TCRFieldDesc& field = ServerField(Fields().Items(i));
      // A listed name that matches no field is passed over without an error.
      if (!AnsiSameText(field.Name(), names.Strings(n))) continue;
      // Only top-level data fields of an encryptable type qualify; naming any other field in the
      // list makes InitFields fail.
      if (field.FieldDescKind() != fdkData || field.HasParent() || !IsEncryptableDataType(field.DataType()))
        throw Exception("Data type cannot be encrypted: " + GetDataTypeName(field));
      field.SetEncryptor(encryptor_);
      field.SetEncryptValue(TEncryptValueProc(encryptor_, &TCREncryptor::EncryptValue));
      field.SetDecryptValue(TDecryptValueProc(encryptor_, &TCREncryptor::DecryptValue));
    }
  }
}

// ---- Reading and writing mapped values ----

void TCRRecordSet::RaiseConverterError(const TFieldDesc& field, const Exception& error) const {
  // Works on a clone because the caught error is const; raising the clone keeps the error's own
  // class, so handlers for that class still match. The field name goes on a line before the
  // original text.
  std::unique_ptr<Exception> wrapped = error.Clone();
  wrapped->SetMessage("Field: " + field.Name() + "\r\n" + error.Message());
  wrapped->Raise();
}

void TCRRecordSet::GetFieldData(TFieldDesc* field, void* valueAddr, bool convert, void* dest) {
  TCRFieldDesc& server = ServerField(field);
  TOnDemandConverter* converter = server.Converter();
  if (!convert || !converter) {
    TMemData::GetFieldData(field, valueAddr, convert, dest);
    return;
  }
  TDataConvertProc routine = converter->GetDataConverter();
  Assert(routine != nullptr, kModule, __LINE__, "The converter cannot read");
  std::array<Byte, 8> date{};
  const void* source = valueAddr;
  // Converters take dates in an exchange form, not as stored, so the value is first translated
  // into the local buffer: a dtDateTime, for example, is passed as dfMSecs.
  if (IsDateType(field->DataType())) {
    GetDateFromBuf(valueAddr, field, DateExchangeForm(field->DataType()), date.data());
    source = date.data();
  }
  try {
    // The stored length and scale describe the source and the mapped ones the target; PutFieldData
    // passes the two pairs the other way round.
    routine(&StringHeap(), source, field->Length(), field->Scale(), dest, server.MappedLength(), server.MappedScale(),
            server.MapRule() && server.MapRule()->IgnoreErrors());
  } catch (const Exception& error) {
    RaiseConverterError(*field, error);
  }
}

void TCRRecordSet::PutFieldData(TFieldDesc* field, void* fieldAddr, bool convert, bool extra, const void* value) {
  TCRFieldDesc& server = ServerField(field);
  TOnDemandConverter* converter = server.Converter();
  if (!convert || !converter) {
    TMemData::PutFieldData(field, fieldAddr, convert, extra, value);
    return;
  }
  TDataConvertProc routine = converter->PutDataConverter();
  Assert(routine != nullptr, kModule, __LINE__, "The converter cannot write");
  std::array<Byte, 8> date{};
  const bool isDate = IsDateType(field->DataType());
  try {
    // A date is converted into the local buffer and reaches the record only after the call has
    // succeeded, so an error raised here leaves the stored date as it was.
    routine(&StringHeap(), value, server.MappedLength(), server.MappedScale(), isDate ? date.data() : fieldAddr,
            field->Length(), field->Scale(), server.MapRule() && server.MapRule()->IgnoreErrors());
  } catch (const Exception& error) {
    RaiseConverterError(*field, error);
  }
  if (isDate) PutDateToBuf(fieldAddr, field, DateExchangeForm(field->DataType()), date.data());
}

const void* TCRRecordSet::GetMappedFieldBuf(TFieldDesc* field, const void* value) {
  const TCRFieldDesc& server = ServerField(field);
  if (!value) return nullptr;
  // The buffer has the type the application sees: the rule's target type when a converter is set,
  // the field's own type otherwise.
  const Word type = !server.Converter() ? field->DataType() : server.MapRule() ? server.MapRule()->FieldType() : dtUnknown;
  // Only a wide text buffer holds a pointer; any other may be shorter than one.
  if (type != dtWideString && type != dtHeapWideString) return value;
  // A null pointer in the buffer yields the buffer itself, so the result is null only for a null
  // `value`.
  const void* held = Marshal::ReadIntPtr(value);
  return held ? held : value;
}

// ---- Decrypting fetched records ----

void TCRRecordSet::DecryptRecord(TItemHeader* item) {
  if (!encryptor_) return;
  Byte* record = TBlockManager::GetRecordPtr(item);
  for (Integer i = 0; i < FieldCount(); ++i) {
    TCRFieldDesc& field = ServerField(Fields().Items(i));
    // A null field holds no cipher text and is skipped.
    if (!field.IsEncrypted() || GetNull(field.FieldNo(), record)) continue;
    DecryptValue(field, record);
  }
}

// Replaces the stored value in place. `size` goes into the decryptor as a length and comes back as
// the length of the plain text, which each branch then records in its own way: a terminator, a
// length prefix or a resized blob.
void TCRRecordSet::DecryptValue(TCRFieldDesc& field, Byte* record) {
  Byte* address = FieldAddress(record, &field);
  const TDecryptValueProc& decrypt = field.DecryptValue();
  Cardinal size = 0;
  bool decrypted = false;
  switch (GetDecryptDataType(field.DataType())) {
    // A decrypted value is never longer than the stored one: a length beyond it is cut there, so
    // the terminator never lands outside the value.
    case dtString:
    case dtHeapString: {
      // A heap field's slot holds a pointer to the text, an inline field the text itself. A null
      // pointer leaves nothing to decrypt.
      auto* text = field.DataType() == dtHeapString ? static_cast<Byte*>(Marshal::ReadIntPtr(address)) : address;
      if (!text) return;
      const Cardinal stored = StoredLength<char>(text, field);
      size = field.Length();
      decrypted = decrypt(text, dtString, size);
      // With 32 stored characters and 10 decrypted, the terminator goes to index 10; a reported 40
      // would be cut to 32, where the stored text ended.
      size = std::min(size, stored);
      text[size] = 0;
      break;
    }
    case dtVarBytes:
    case dtHeapVarBytes: {
      auto* value = field.DataType() == dtHeapVarBytes ? static_cast<Byte*>(Marshal::ReadIntPtr(address)) : address;
      if (!value) return;
      // The value starts with a Word holding its length, and the bytes follow at offset 2. If 32
      // bytes decrypt to 10, the prefix becomes 10 and the bytes beyond it no longer count.
      const Cardinal stored = ReadUnaligned<Word>(value);
      size = stored;
      decrypted = decrypt(value + 2, dtBytes, size);
      size = std::min(size, stored);
      WriteUnaligned(value, static_cast<Word>(size));
      break;
    }
    case dtWideString:
    case dtHeapWideString: {
      auto* text = field.DataType() == dtHeapWideString ? static_cast<Byte*>(Marshal::ReadIntPtr(address)) : address;
      if (!text) return;
      const Cardinal stored = StoredLength<WideChar>(text, field) * sizeof(WideChar);
      size = field.Length();
      decrypted = decrypt(text, dtWideString, size);
      // Sizes are in bytes here. Dividing and multiplying again drops a partial character, so the
      // terminator lands on a character boundary: with a two-byte WideChar, 7 becomes 6.
      size = std::min(size, stored) / sizeof(WideChar) * sizeof(WideChar);
      WriteUnaligned(text + size, WideChar{0});
      break;
    }
    case dtBlob: {
      TBlob* blob = SlotBlob(record, &field);
      if (!blob) return;
      size = blob->GetSize();
      // The decryptor gets the blob object, not a pointer to its bytes, and changes the content
      // through it.
      decrypted = decrypt(blob, dtBlob, size);
      if (size == 0) blob->Clear();
      break;
    }
    case dtMemo:
    case dtWideMemo: {
      TBlob* blob = SlotBlob(record, &field);
      if (!blob) return;
      // The cipher text is hex; the plain text that replaces it is never longer.
      if (blob->IsUnicode()) {
        WideString text = blob->GetAsWideString();
        size = static_cast<Cardinal>(text.size() * sizeof(WideChar));
        decrypted = decrypt(text.data(), dtWideString, size);
        // The size is in bytes, the string's length in characters: with a two-byte WideChar, a
        // result of 20 bytes keeps 10 characters. The text is a copy, so it has to be written back
        // to the blob.
        text.resize(std::min<std::size_t>(size / sizeof(WideChar), text.size()));
        blob->SetAsWideString(text);
      } else {
        AnsiString text = blob->GetAsString();
        size = static_cast<Cardinal>(text.size());
        decrypted = decrypt(text.data(), dtString, size);
        text.resize(std::min<std::size_t>(size, text.size()));
        blob->SetAsString(text);
      }
      blob->Commit();
      break;
    }
    default:
      throw Exception("Data type cannot be encrypted: " + GetDataTypeName(field));
  }
  // Null is stored only when the decryptor reports failure and a size of 0. An empty value
  // decrypted with success stays empty, and a failure with another size leaves the field non-null.
  if (!decrypted && size == 0) SetNull(field.FieldNo(), record, true);
}

}  // namespace tervane
