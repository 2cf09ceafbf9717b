#pragma once
// TDASQLGenerator: writes the statements with which a server dataset sends its record changes and
// reads records back (INSERT, UPDATE, DELETE, lock, refresh of one record, quick refresh, the check
// for deleted records), and, when given a parameter collection, the parameters of the statement
// with a TDAParamInfo per parameter telling the updater which field and which value (old or new)
// it takes. The dataset service owns one generator and supplies the key and data fields and the
// updating table. A provider derives from it to change single decisions (placeholders, the lock
// statement, null and change tests of its own types).
//
// A statement is assembled from six builders: header, field list, middle, field-parameter list,
// condition, footer, joined without separators. Line breaks are CR LF, indents two blanks.

#include <memory>
#include <vector>

#include "data/access/sql/StatementTypes.h"
#include "data/memory/utilities/StringBuilders.h"
#include "platform/classes/Collection.h"
#include "platform/core/ClassInfo.h"
#include "platform/core/Types.h"

namespace tervane {

class TCRFieldDesc;
class TCRRecordSet;
class TCRTableInfo;
class TCustomDADataSet;
class TDADataSetService;
class TDAParams;
class TField;
class TFieldDesc;
class TSQLInfo;

// The fields a generation works on: the key fields (conditions) and the data fields (written by
// INSERT and UPDATE, read back by refresh).
struct TKeyAndDataFields {
  std::vector<TCRFieldDesc*> KeyFieldDescs;
  std::vector<TCRFieldDesc*> DataFieldDescs;
};

// What parameter i of a generated statement takes: the dataset's field (null when the dataset has
// no field object for the descriptor), whether the old value, and the record index of its name.
class TDAParamInfo : public TCollectionItem {
  TERVANE_CLASS(TDAParamInfo, TCollectionItem)

 public:
  explicit TDAParamInfo(TCollection* collection) : TCollectionItem(collection) {}

  TField* Field = nullptr;
  bool Old = false;
  Integer ParamIndex = -1;
};

class TDAParamsInfo : public TCollection {
  TERVANE_CLASS(TDAParamsInfo, TCollection)

 public:
  explicit TDAParamsInfo(TCollectionItemClass itemClass) : TCollection(std::move(itemClass)) {}
  TDAParamInfo* GetItem(Integer index) const { return static_cast<TDAParamInfo*>(Items(index)); }
};

class TDASQLGenerator;
using TSQLGeneratorClass = TMetaClass<TDASQLGenerator, TDADataSetService*>;

class TDASQLGenerator : public TObject {
  TERVANE_CLASS(TDASQLGenerator, TObject)

 public:
  // EAssertionFailed without a service (or a service without its dataset).
  explicit TDASQLGenerator(TDADataSetService* service);
  TDASQLGenerator(const TDASQLGenerator&) = delete;
  TDASQLGenerator& operator=(const TDASQLGenerator&) = delete;
  ~TDASQLGenerator() override;

  // The updater's entry point: empty text when the dataset has no updating table.
  virtual AnsiString GenerateSQL(TStatementType kind, bool modifiedFieldsOnly, Integer recordIndex = -1,
                                 TDAParams* params = nullptr);
  // EDatabaseError "TableInfo name must be provided", "Bad statement type"; the parameter
  // collection leaves update mode also on failure.
  virtual AnsiString GenerateSQLForTable(TCRTableInfo& tableInfo, const TKeyAndDataFields& fields,
                                         Integer recordIndex, TDAParams* params, bool modifiedFieldsOnly,
                                         TStatementType kind);
  // "SELECT * FROM <table>\r" and, with order fields, "ORDER BY <fields>"; then "\r".
  virtual AnsiString GenerateTableSQL(const AnsiString& tableName, const AnsiString& orderFields);
  virtual AnsiString GenerateSelectSQL(const AnsiString& text) { return "SELECT " + text; }

  // "_" + the position; AliasToIndex reverses it (-1 for anything else).
  virtual AnsiString IndexToAlias(Integer index);
  virtual Integer AliasToIndex(const AnsiString& alias);

  TDAParamsInfo& ParamsInfo() const { return *paramsInfo_; }
  TCustomDADataSet* DataSet() const { return dataSet_; }
  TDADataSetService* Service() const { return service_; }

 protected:
  // The dataset leaves blob and object fields out of its key values by these tests.
  friend class TCustomDADataSet;

  virtual void Clear();
  virtual AnsiString AssembleSQL();
  virtual bool IsBlobDataType(Word dataType);
  virtual bool IsObjectDataType(Word dataType);
  virtual bool FieldIsNull(TCRFieldDesc* field, bool isOld, void* newBuf, void* oldBuf);
  virtual bool CurrentFieldIsNull(TCRFieldDesc* field, bool isOld);
  virtual bool FieldModified(TCRFieldDesc* field, void* newBuf, void* oldBuf);
  virtual bool CurrentFieldModified(TCRFieldDesc* field);
  virtual AnsiString GetActualFieldName(TCRFieldDesc* field, bool forRefresh);
  // No limit in the base.
  virtual Integer MaxParamNameLength() { return 0; }
  virtual bool UsePositionalParams() { return true; }
  virtual void AddParam(AnsiStringBuilder& builder, TCRFieldDesc* field, bool isOld, Integer recordIndex,
                        TStatementType kind);
  virtual void AddFieldToInsertSQL(TCRFieldDesc* field, Integer recordIndex);
  virtual void AddFieldToUpdateSQL(TCRFieldDesc* field, Integer recordIndex);
  virtual void AddFieldToRefreshSQL(TCRFieldDesc* field);
  virtual void AddFieldToCondition(AnsiStringBuilder& builder, TCRFieldDesc* field, Integer recordIndex,
                                   TStatementType kind);
  virtual void GenerateInsertSQL(const TKeyAndDataFields& fields, bool modifiedOnly, Integer recordIndex);
  virtual void GenerateUpdateSQL(const TKeyAndDataFields& fields, bool modifiedOnly, Integer recordIndex);
  virtual void GenerateDeleteSQL(const TKeyAndDataFields& fields, Integer recordIndex);
  // Nothing in the base: the lock statement is the provider's.
  virtual void GenerateLockSQL(const TKeyAndDataFields& /*fields*/, Integer /*recordIndex*/) {}
  virtual void GenerateRefreshSelectList(const TKeyAndDataFields& fields);
  virtual void GenerateRefreshFrom();
  virtual void GenerateRefreshSQL(const TKeyAndDataFields& fields, bool modifiedOnly);
  virtual void GenerateRefreshQuickSQL(const TKeyAndDataFields& fields);
  virtual void GenerateRefreshCheckDeletedSQL(const TKeyAndDataFields& fields);
  // EDatabaseError "Key fields not found" when no condition can be written.
  virtual void GenerateConditions(AnsiStringBuilder& builder, TStatementType kind, Integer recordIndex,
                                  const TKeyAndDataFields& fields, bool modifiedOnly);
  virtual TCollectionItemClass GetParamInfoClass() { return TCollectionItemClass::Of<TDAParamInfo>(); }
  // Makes the parameter-info collection again with GetParamInfoClass: a descendant with its own
  // item class calls it from its constructor, where the base constructor could not see it.
  void RecreateParamsInfo() { paramsInfo_ = std::make_unique<TDAParamsInfo>(GetParamInfoClass()); }

  TCRRecordSet* GetIRecordSet() const;
  TSQLInfo& GetSQLInfo() const;
  // The record's values before and after the change: the apply buffers while cached updates are
  // applied, otherwise the record's old values and the current record buffer.
  void* GetOldRecBuf();
  void* GetNewRecBuf();
  // The table name as the statement writes it.
  AnsiString TableName() const;
  bool QuoteNames() const;

  AnsiStringBuilder headerSB_{100};
  AnsiStringBuilder fldSB_{100};
  AnsiStringBuilder middleSB_{100};
  AnsiStringBuilder fldParamSB_{100};
  AnsiStringBuilder condSB_{100};
  AnsiStringBuilder footerSB_{100};
  TCRTableInfo* tableInfo_ = nullptr;
  TDAParams* params_ = nullptr;

 private:
  TCustomDADataSet* dataSet_;
  TDADataSetService* service_;
  void* oldRecBuf_ = nullptr;
  void* newRecBuf_ = nullptr;
  std::unique_ptr<TDAParamsInfo> paramsInfo_;
};

}  // namespace tervane
