#pragma once
// The PostgreSQL statement writer of a server dataset, with its field type map and parameter
// information. What differs from the base writer: parameters are written "$1", "$2" ... in order
// of creation (":name" only for a refresh that keeps the dataset's own parameters), each
// reference's place is recorded so that unprepared execution can put values there, a key taken
// from a sequence is written NEXTVAL('...') or read back through RETURNING, an insert without
// fields is "INSERT INTO t DEFAULT VALUES", and records are locked with FOR UPDATE NOWAIT.

#include "data/access/module/FieldTypeInfos.h"
#include "data/access/components/SQLGenerator.h"

namespace tervane {

class TCustomPgDataSetService;

// Large-object columns show as ftOraBlob fields; every other type as the base maps it.
class TCustomPgFieldTypeMap : public TDAFieldTypeMap {
  TERVANE_CLASS(TCustomPgFieldTypeMap, TDAFieldTypeMap)

 public:
  static TFieldType GetFieldType(Word dataType);
  static Word GetDataType(TFieldType fieldType);
};

// Where the reference of one parameter stands: its builder and the 1-based start and end (one past
// the last character) of the reference in it.
class TPgParamInfo : public TDAParamInfo {
  TERVANE_CLASS(TPgParamInfo, TDAParamInfo)

 public:
  explicit TPgParamInfo(TCollection* collection) : TDAParamInfo(collection) {}

  const AnsiStringBuilder* SB = nullptr;
  Integer StartPosition = 0;
  Integer EndPosition = 0;
};

class TCustomPgSQLGenerator : public TDASQLGenerator {
  TERVANE_CLASS(TCustomPgSQLGenerator, TDASQLGenerator)

 public:
  // EAssertionFailed unless the service is a TCustomPgDataSetService.
  explicit TCustomPgSQLGenerator(TDADataSetService* service);

  // Where a builder's text begins in the assembled statement: the field list, the value-parameter
  // list and the condition list hold parameters; any other builder fails an assertion.
  Integer BuilderOffset(const AnsiStringBuilder* builder) const;
  // The key-sequence field of the statement generated last; null when none.
  TCRFieldDesc* KeySequenceField() const { return keySequenceField_; }

 protected:
  bool IsBlobDataType(Word dataType) override;
  bool FieldIsNull(TCRFieldDesc* field, bool isOld, void* newBuf, void* oldBuf) override;
  bool FieldModified(TCRFieldDesc* field, void* newBuf, void* oldBuf) override;
  void AddParam(AnsiStringBuilder& builder, TCRFieldDesc* field, bool isOld, Integer recordIndex,
                TStatementType kind) override;
  void AddFieldToInsertSQL(TCRFieldDesc* field, Integer recordIndex) override;
  void GenerateInsertSQL(const TKeyAndDataFields& fields, bool modifiedOnly, Integer recordIndex) override;
  void GenerateUpdateSQL(const TKeyAndDataFields& fields, bool modifiedOnly, Integer recordIndex) override;
  void GenerateLockSQL(const TKeyAndDataFields& fields, Integer recordIndex) override;
  TCollectionItemClass GetParamInfoClass() override { return TCollectionItemClass::Of<TPgParamInfo>(); }

 private:
  // The key-sequence field's descriptor, or null.
  TCRFieldDesc* KeySequenceFieldDesc() const;
  // A name as written in a statement: quoted when QuoteNames is on or the dialect needs it.
  AnsiString QuotedName(const AnsiString& name) const;
  // "\r\nRETURNING\r\n  " + the list: with DMLRefresh every non-blob field of the record, else the
  // key-sequence field only; nothing when the list is empty.
  void AppendReturning();

  TCustomPgDataSetService* pgService_;
  TCRFieldDesc* keySequenceField_ = nullptr;
};

}  // namespace tervane
