#pragma once
// The universal dataset: a server dataset of a universal connection (TUniQuery is the form a
// program uses: set SQL, give parameter values through ParamByName, Open, read Fields). Its
// statement object is a TUniSQL, so its text is expanded by the connection and its parameters
// bind by name; its record set, dataset service and field type map are the connection's
// provider's. Provider errors of prepare, open, execute and close leave as EUniError.
//
// Option lines "Provider.Name=Value" (SpecificOptions) reach the server command through the
// provider's statement options, and the record set and dataset service through its dataset
// options: all of them when the record set or service is made, changed ones at the next start of
// a use of the connection. They can change only while the dataset is closed.

#include <memory>

#include "data/access/components/DADataSet.h"
#include "data/access/components/DADataSetOptions.h"
#include "data/access/provider/ProviderOptions.h"
#include "data/access/universal/UniParams.h"
#include "data/access/universal/UniSQL.h"
#include "data/crypto/Encryptor.h"
#include "data/memory/utilities/SharedObject.h"

namespace tervane {

class TCustomUniDataSet;
class TUniConnection;
class TUniProvider;

// The same options as the base dataset's, with the same defaults.
class TUniDataSetOptions : public TDADataSetOptions {
  TERVANE_CLASS(TUniDataSetOptions, TDADataSetOptions)

 public:
  explicit TUniDataSetOptions(TCustomDADataSet* owner) : TDADataSetOptions(owner) {}
};

// The encryptor of the universal components.
class TUniEncryptor : public TCREncryptor {
  TERVANE_CLASS(TUniEncryptor, TCREncryptor)

 public:
  using TCREncryptor::TCREncryptor;
};

class TUniEncryptionOptions : public TDAEncryptionOptions {
  TERVANE_CLASS(TUniEncryptionOptions, TDAEncryptionOptions)

 public:
  explicit TUniEncryptionOptions(TCustomDADataSet* owner) : TDAEncryptionOptions(owner) {}

  TUniEncryptor* Encryptor() const { return dynamic_cast<TUniEncryptor*>(TDAEncryptionOptions::Encryptor()); }
  void SetEncryptor(TUniEncryptor* value) { TDAEncryptionOptions::SetEncryptor(value); }
};

// The dataset's option lines: they may change only while the dataset is closed.
class TUniDataSetSpecificOptions : public TSpecificOptionsHolder {
  TERVANE_CLASS(TUniDataSetSpecificOptions, TSpecificOptionsHolder)

 public:
  TUniDataSetSpecificOptions(TCustomUniDataSet* dataSet, TGetProviderFunc getProvider)
      : TSpecificOptionsHolder(getProvider), dataSet_(dataSet) {}

 protected:
  void ValuesChanging(TObject* sender) override;

 private:
  TCustomUniDataSet* dataSet_;
};

class TCustomUniDataSet : public TCustomDADataSet {
  TERVANE_CLASS(TCustomUniDataSet, TCustomDADataSet)

 public:
  explicit TCustomUniDataSet(TComponent* owner);
  ~TCustomUniDataSet() override;

  // The connection as a universal one (null for none or another kind).
  TUniConnection* UniConnection() const;
  TUniSQL& UniSQL() const { return static_cast<TUniSQL&>(SQLObject()); }
  TUniParams& Params() const { return UniSQL().Params(); }
  TUniParam* ParamByName(const AnsiString& name) const { return static_cast<TUniParam*>(Params().ParamByName(name)); }
  TUniParam* FindParam(const AnsiString& name) const { return static_cast<TUniParam*>(Params().FindParam(name)); }
  TUniDataSetOptions& Options() const { return static_cast<TUniDataSetOptions&>(TCustomDADataSet::Options()); }
  TUniEncryptionOptions& Encryption() const {
    return static_cast<TUniEncryptionOptions&>(TCustomDADataSet::Encryption());
  }
  TSpecificOptionsList& SpecificOptions() const { return specificOptions_->Values(); }
  void SetSpecificOptions(const TStrings& value) { specificOptions_->Values().Assign(&value); }
  TUniDataSetSpecificOptions& SpecificOptionsHolder() const { return *specificOptions_; }

  // The used connection's provider; "Connection is not defined" without a connection, the
  // connection's provider errors without a provider.
  TUniProvider* GetProvider() const;

  // Replaced operations.
  // A new transaction takes effect at the next use of the connection. The uses an open, an
  // execute or a prepare holds now were taken in the remembered transaction and end there, so
  // while one is held (and while the dataset is prepared or fetching) that one stays in use.
  void SetTransaction(TDATransaction* value) override;
  void ClientDetachTransaction(TDATransaction* transaction) override;
  // The one-row open for field information: the record set keeps its fetch-all switch meanwhile.
  void QuickOpen(TQuickOpenState& state, bool force) override;
  void RestoreAfterQuickOpen(const TQuickOpenState& state, bool restore) override;
  void Prepare() override;
  void UnPrepare() override;
  // The record set's fetch-all switch (id 22); false without a record set.
  bool GetFetchAll() override;
  void SetFetchAll(bool value) override;
  // The provider's dataset transactions: the connection's second transaction counts as its
  // default one.
  bool PSInTransaction() override;
  void PSStartTransaction() override;
  // The dataset keeps the universal cursor it is given and reads the provider's cursor inside it.
  TCRCursor* GetCursor() override;
  void SetCursor(TCRCursor* cursor) override;
  TFieldClass GetFieldClass(TFieldType type) override;
  // The SELECT text services read the text with the provider's parser (the base lexer without a
  // provider). An added condition and an ORDER BY list are expanded by the connection first.
  AnsiString SQLGetFrom(const AnsiString& sql) override;
  AnsiString SQLAddWhere(const AnsiString& sql, const AnsiString& condition) override;
  AnsiString SQLDeleteWhere(const AnsiString& sql) override;
  AnsiString SQLGetWhere(const AnsiString& sql) override;
  AnsiString SQLSetOrderBy(const AnsiString& sql, const AnsiString& fields) override;
  AnsiString SQLGetOrderBy(const AnsiString& sql) override;

 protected:
  void AssignTo(TPersistent* dest) const override;
  void OpenCursor(bool infoQuery) override;
  void CloseCursor() override;
  void SetIRecordSet(std::unique_ptr<TData> recordSet) override;
  TDataSetServiceClass GetDataSetServiceClass() override;
  void SetDataSetService(std::unique_ptr<TDataSetService> service) override;
  std::unique_ptr<TCustomDASQL> CreateSQLObject() override;
  std::unique_ptr<TDADataSetOptions> CreateOptions() override;
  std::unique_ptr<TDAEncryptionOptions> CreateEncryption() override;
  void BeginConnection(bool counted) override;
  void EndConnection() override;
  TDATransaction* UsedTransaction() const override;
  void InternalExecute() override;
  // The provider's answer; false without one.
  bool NeedIndexedArrayFieldNames() override;

 private:
  // The used connection as a universal one, with a usable provider; null otherwise.
  TUniProvider* UsedProvider() const;
  TSQLParserClass ParserClass() const;
  // `text` expanded by the connection while the statement's texts are.
  AnsiString Expanded(const AnsiString& text) const;
  // Whether the record set still has rows to fetch.
  bool RecordSetFetching() const;
  // The provider's option lines applied to the record set, with the dataset's own choice of
  // ExtendedFieldsInfo standing over the provider's default for it (a line naming the option
  // still decides).
  void ApplyRecordSetLines(TUniProvider& provider, TCRRecordSet& recordSet, bool initial);
  // The transaction use lasts while the dataset is prepared or fetching, or holds a use.
  void ForgetUsedTransaction();
  // Runs `action` with the fetch-all lock set, then puts the lock back as it was.
  template <class Action>
  void WithFetchAllLocked(Action action);

  std::unique_ptr<TUniDataSetSpecificOptions> specificOptions_;
  TDATransaction* usedTransaction_ = nullptr;
  TSharedRef<TUniCursor> cursor_;
  bool fetchAllLocked_ = false;
};

class TUniQuery : public TCustomUniDataSet {
  TERVANE_CLASS(TUniQuery, TCustomUniDataSet)

 public:
  explicit TUniQuery(TComponent* owner) : TCustomUniDataSet(owner) {}

  // Published by the query; protected on the datasets beneath it.
  using TCustomUniDataSet::SetReadOnly;
  using TCustomUniDataSet::SetRefreshOptions;
};

}  // namespace tervane
