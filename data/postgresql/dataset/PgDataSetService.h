#pragma once
// The PostgreSQL service and updater of a server dataset.
//
// Keys from a sequence: with KeySequence set, the dataset's first key field takes the sequence's
// next value. In SequenceMode smInsert the value is fetched when a new record is made; in smPost
// it comes back from the insert itself through RETURNING (servers from 8.2, when no user insert
// statement replaces the generated one), or else is fetched ("SELECT NEXTVAL('...')") just before
// the insert.
//
// The updater never batches; statement values that the server returns come back as a row.
// AutoDeleteBlob: deleting a record also deletes the large objects its large-object fields name
// (large objects need a transaction, as every large-object operation does).
//
// The record count asked before the rows are fetched is the count of the dataset's statement
// without its ORDER BY list and without a top-level FOR clause (FOR UPDATE, FOR SHARE ...); a FOR
// inside parentheses (substring(x from 1 for 3), a sub-query's locking clause) stays.

#include <memory>

#include "data/access/components/DADataSetService.h"
#include "data/access/components/DADataSetUpdater.h"

namespace tervane {

class TCustomPgDataSetService;
class TPgSQLConnection;

enum _TSequenceMode : Integer { _smInsert = 0, _smPost = 1 };

class TCustomPgDataSetUpdater : public TDADataSetUpdater {
  TERVANE_CLASS(TCustomPgDataSetUpdater, TDADataSetUpdater)

 public:
  // EAssertionFailed unless the service is a TCustomPgDataSetService.
  explicit TCustomPgDataSetUpdater(TDataSetService* service);

  bool PerformAppend() override;
  bool PerformDelete() override;
  bool IsBatchUpdate() override { return false; }
  void NewRecord() override;

  // Runs "SELECT NEXTVAL('<KeySequence>')" and puts the value into the key-sequence field.
  void GetSequenceNextValue();
  // Runs the record-count statement on the custom-kind update component with the dataset's
  // parameters; the first field of the first row, 0 without a row.
  Integer GetRecordCount(const AnsiString& sql);

 protected:
  bool KeepOutputParams() override { return true; }
  bool ValuesReturnedAsRow() override { return true; }
  void SetUpdateQueryOptions(TStatementType kind) override;
  void CheckUpdateSQL(const AnsiString& sql, TStatementTypes kinds, bool useGenerator,
                      TDAParamsInfo*& paramsInfo) override;
  // Before the statement runs: the "$n" places of generated parameters go to the update command,
  // whose unprepared execution writes the values there.
  void ExecuteUpdateQuery(TStatementTypes kinds) override;

 private:
  void RegisterPlaceHolders(TStatementTypes kinds);
  void DeleteLargeObjects();

  TCustomPgDataSetService* pgService_;
  // The generator's parameter information of the statement being run; null for a text not
  // generated.
  TDAParamsInfo* paramsInfo_ = nullptr;
};

class TCustomPgDataSetService : public TDADataSetService {
  TERVANE_CLASS(TCustomPgDataSetService, TDADataSetService)

 public:
  explicit TCustomPgDataSetService(TMemDataSet* dataSet);

  void CreateDataSetUpdater() override;
  // Keeps the typed updater too.
  void SetDataSetUpdater(std::unique_ptr<TDataSetUpdater> updater) override;
  // 101 AutoDeleteBlob, 102 KeySequence, 103 SequenceMode; other ids go to the base.
  bool SetProp(Integer prop, const Variant& value) override;
  // Auto-increment columns get the platform's auto-increment value generation.
  void InitCursor() override;
  // The base's answer, or a dataset that is not read-only and has a writable field.
  bool CanModify() override;
  Integer GetRecCount() override;
  void OpenNextResult() override { OpenNext(); }
  // The next cursor the command's output parameters returned: false when there is none; the
  // dataset is reopened on it otherwise (or simply opened when inactive).
  bool OpenNext();

  bool AutoDeleteBlob() const { return autoDeleteBlob_; }
  const AnsiString& KeySequence() const { return keySequence_; }
  _TSequenceMode SequenceMode() const { return sequenceMode_; }
  TCustomPgDataSetUpdater* PgUpdater() const { return pgUpdater_; }
  // The record count's statement for a SELECT text: ORDER BY removed, cut before a top-level FOR.
  static AnsiString RecordCountSQL(const AnsiString& sql);
  // The key value comes back through the insert's RETURNING clause (see the header comment).
  bool UseReturningForSequence();
  // The dataset's server connection; null when it has none.
  TPgSQLConnection* PgConnection() const;

 protected:
  std::unique_ptr<TDASQLGenerator> CreateSQLGenerator() override;
  // The system column "oid" of the updating table.
  TCRFieldDesc* DetectIdentityField() override;
  // The first key field when KeySequence is set.
  TField* DetectKeyGeneratorField() override;
  // The connection's schema between double quotes.
  AnsiString GetCurrentSchema() override;
  // The provider interface derives no key fields for PostgreSQL datasets.
  bool KnowsProviderKeyFields(AnsiString& /*keyFields*/) override { return true; }

 private:
  bool autoDeleteBlob_ = true;
  AnsiString keySequence_;
  _TSequenceMode sequenceMode_ = _smPost;
  TCustomPgDataSetUpdater* pgUpdater_ = nullptr;
};

}  // namespace tervane
