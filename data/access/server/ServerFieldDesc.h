#pragma once
// TCRFieldDesc: the field descriptor of a server record set: the record store's descriptor plus
// the column's server type, the mapping rule and converter that turn the stored value into the
// field's type, the hooks of an encrypted field, and what the dataset learns of the column's
// table and default.

#include <array>
#include <optional>

#include "data/access/common/ValueEncryption.h"
#include "data/memory/store/FieldDescs.h"
#include "platform/core/Types.h"

namespace tervane {

class TCREncryptor;
class TCRMapRule;
class TCRTableInfo;
class TOnDemandConverter;
class TSQLInfo;

// How GetActualName quotes: only when the dialect needs it, or always (mode 2: the column's
// expression text, also quoted).
constexpr Integer qmWhenNeeded = 0;
constexpr Integer qmAlways = 1;
constexpr Integer qmExpression = 2;

class TCRFieldDesc : public TFieldDesc {
  TERVANE_CLASS(TCRFieldDesc, TFieldDesc)

 public:
  TCRFieldDesc() = default;

  // The store's copy plus the server type, rule, mapped length and scale and converter; not the
  // encryption hooks or the quoted names. EAssertionFailed for a source of another class.
  void Assign(const TFieldDesc& source) override;

  // The server's type code of the column (0 when it gave none), its length and scale.
  Word DBType() const { return dbType_; }
  void SetDBType(Word value) { dbType_ = value; }
  Integer DBLength() const { return dbLength_; }
  void SetDBLength(Integer value) { dbLength_ = value; }
  Integer DBScale() const { return dbScale_; }
  void SetDBScale(Integer value) { dbScale_ = value; }

  // Mapping: the rule that applies (not owned), the length and scale after mapping (-1 until
  // mapped) and the converter between the stored and the mapped type (the converter manager's).
  TCRMapRule* MapRule() const { return mapRule_; }
  void SetMapRule(TCRMapRule* rule) { mapRule_ = rule; }
  Integer MappedLength() const { return mappedLength_; }
  void SetMappedLength(Integer value) { mappedLength_ = value; }
  Integer MappedScale() const { return mappedScale_; }
  void SetMappedScale(Integer value) { mappedScale_ = value; }
  TOnDemandConverter* Converter() const { return converter_; }
  void SetConverter(TOnDemandConverter* converter) { converter_ = converter; }

  // Encryption: the record set's encryptor (not owned) and its two value routines. A parameter
  // made from the field takes the encryption; the record set decrypts fetched values with the
  // decryption.
  TCREncryptor* Encryptor() const { return encryptor_; }
  void SetEncryptor(TCREncryptor* encryptor) { encryptor_ = encryptor; }
  const TEncryptValueProc& EncryptValue() const { return encryptValue_; }
  void SetEncryptValue(const TEncryptValueProc& routine) { encryptValue_ = routine; }
  const TDecryptValueProc& DecryptValue() const { return decryptValue_; }
  void SetDecryptValue(const TDecryptValueProc& routine) { decryptValue_ = routine; }
  bool IsEncrypted() const { return decryptValue_.Assigned(); }

  // The table the column belongs to, when known (not owned), and the server's default expression.
  TCRTableInfo* TableInfo() const { return tableInfo_; }
  void SetTableInfo(TCRTableInfo* table) { tableInfo_ = table; }
  const AnsiString& DefaultExpr() const { return defaultExpr_; }
  void SetDefaultExpr(const AnsiString& value) { defaultExpr_ = value; }

  // The actual name as SQL text in a quote mode (qmWhenNeeded, qmAlways, qmExpression); the first
  // answer for each mode is kept.
  AnsiString GetActualName(const TSQLInfo& info, Integer quoteMode);
  // The same for a caller that only knows whether names are quoted.
  AnsiString GetActualNameQuoted(const TSQLInfo& info, bool quoteNames) {
    return GetActualName(info, quoteNames ? qmAlways : qmWhenNeeded);
  }
  // What the dataset hands to the field object it makes for the descriptor; 0 in the base.
  virtual Integer GetFieldParam() const { return 0; }

 private:
  Word dbType_ = 0;
  Integer dbLength_ = 0;
  Integer dbScale_ = 0;
  TCRMapRule* mapRule_ = nullptr;
  Integer mappedLength_ = -1;
  Integer mappedScale_ = -1;
  TOnDemandConverter* converter_ = nullptr;
  TCREncryptor* encryptor_ = nullptr;
  TEncryptValueProc encryptValue_;
  TDecryptValueProc decryptValue_;
  TCRTableInfo* tableInfo_ = nullptr;
  AnsiString defaultExpr_;
  std::array<std::optional<AnsiString>, 3> quotedNames_;
};

}  // namespace tervane
