#pragma once
// The universal connection: one connection component for every kind of database. Its provider
// (looked up in the registry by ProviderName) supplies the server connection class and the other
// server classes; the connection creates and configures the server connection, applies the
// provider's option lines to it, turns the provider's errors into EUniError and keeps the
// connection-level macros that the universal SQL formatter expands in every statement.
//
// Configuring a new server connection sends, in this order: Database (38) and Port (39) when the
// provider knows them, DisconnectedMode (31), EnableBCD (41), EnableFMTBCD (42), then every
// connection option of the provider in name order (the given lines, the others their defaults).
// The server connection outlives a disconnect (changed lines are re-applied at the next connect)
// unless a pool lent it; changing the provider releases it.

#include <memory>

#include "data/access/common/DataAccessError.h"
#include "data/access/components/DAConnection.h"
#include "data/access/components/DAConnectionOptions.h"
#include "data/access/monitor/DASQLMonitor.h"
#include "data/access/provider/ProviderOptions.h"
#include "platform/classes/Collection.h"
#include "platform/classes/Strings.h"

namespace tervane {

class TUniConnection;
class TUniProvider;
class TUniSqlFormatter;
class TUniTransaction;

// A provider's error as the universal components raise it: message, code and component of the
// provider's error, which it keeps as its inner error.
class EUniError : public EDAError {
  TERVANE_EXCEPTION(EUniError, EDAError)

 public:
  explicit EUniError(const EDAError& inner);

  // The provider's own error; null only for a copy whose inner error was dropped.
  const EDAError* InnerError() const { return dynamic_cast<const EDAError*>(InnerException()); }
  bool IsFatal() const override;
  bool IsKeyViolation() const override;
};

// Converts an EDAError leaving `operation` into EUniError (an EUniError passes unchanged: it is
// never wrapped twice); any other exception passes unchanged.
template <class Operation>
void RaiseUniErrors(Operation&& operation) {
  try {
    operation();
  } catch (const EUniError&) {
    throw;
  } catch (const EDAError& error) {
    throw EUniError(error);
  }
}

// A connection macro: Name, Value, and an optional Condition naming another macro.
class TUniMacro : public TCollectionItem {
  TERVANE_CLASS(TUniMacro, TCollectionItem)

 public:
  explicit TUniMacro(TCollection* collection) : TCollectionItem(collection) {}

  const AnsiString& Name() const { return name_; }
  void SetName(const AnsiString& value) { SetText(name_, value); }
  const AnsiString& Value() const { return value_; }
  void SetValue(const AnsiString& value) { SetText(value_, value); }
  const AnsiString& Condition() const { return condition_; }
  void SetCondition(const AnsiString& value) { SetText(condition_, value); }

  void Assign(const TPersistent* source) override;

 protected:
  void AssignTo(TPersistent* dest) const override;

 private:
  // A different text is stored and reported to the collection.
  void SetText(AnsiString& field, const AnsiString& value);

  AnsiString name_;
  AnsiString value_;
  AnsiString condition_;
};

// The connection's macros; every change outside BeginUpdate/EndUpdate marks the connection's
// effective macros as out of date and moves its macro version on.
class TUniMacros : public TOwnedCollection {
  TERVANE_CLASS(TUniMacros, TOwnedCollection)

 public:
  explicit TUniMacros(TUniConnection* owner);
  ~TUniMacros() override;

  TUniMacro* Items(Integer index) const { return static_cast<TUniMacro*>(TCollection::Items(index)); }
  TUniMacro* AddMacro(const AnsiString& name, const AnsiString& value, const AnsiString& condition = {});

 protected:
  void Update(TCollectionItem* item) override;
  void Notify(TCollectionItem* item, TCollectionNotification action) override;

 private:
  void MacrosChanged();

  TUniConnection* connection_;
};

class TUniConnectionOptions : public TDAConnectionOptions {
  TERVANE_CLASS(TUniConnectionOptions, TDAConnectionOptions)

 public:
  explicit TUniConnectionOptions(TUniConnection* owner);

  // Kept on the connection (id 28 to its server connection), not in the options object.
  bool ConvertEOL() const;
  void SetConvertEOL(bool value);

 private:
  TUniConnection* connection_;
};

// The connection's option lines: a change disconnects an open connection first.
class TUniConnectionSpecificOptions : public TSpecificOptionsHolder {
  TERVANE_CLASS(TUniConnectionSpecificOptions, TSpecificOptionsHolder)

 public:
  TUniConnectionSpecificOptions(TUniConnection* connection, TGetProviderFunc getProvider);

 protected:
  void ValuesChanging(TObject* sender) override;

 private:
  TUniConnection* connection_;
};

// The monitor of the universal components. The first one created is the process's current one
// until it is destroyed.
class TUniSQLMonitor : public TCustomDASQLMonitor {
  TERVANE_CLASS(TUniSQLMonitor, TCustomDASQLMonitor)

 public:
  explicit TUniSQLMonitor(TComponent* owner);
  ~TUniSQLMonitor() override;

  static TCustomDASQLMonitor* GetMonitor();
  static void RegisterMonitor(TCustomDASQLMonitor* monitor);
  static AnsiString GetCaption();

 protected:
  TDASQLMonitorClass MonitorClass() const override;
};

class TUniConnection : public TCustomDAConnection {
  TERVANE_CLASS(TUniConnection, TCustomDAConnection)

 public:
  explicit TUniConnection(TComponent* owner);
  ~TUniConnection() override;

  // Trimmed; compared ignoring case. Raises on an open connection; an unknown name is accepted
  // here and reported by the first operation that needs the provider.
  const AnsiString& ProviderName() const { return providerName_; }
  void SetProviderName(const AnsiString& value);
  // Trimmed. A change is passed to an existing server connection (38); an open connection whose
  // server connection cannot change its database disconnects first.
  const AnsiString& Database() const { return database_; }
  void SetDatabase(const AnsiString& value);
  // A change disconnects and is passed to an existing server connection (39).
  Integer Port() const { return port_; }
  void SetPort(Integer value);

  TSpecificOptionsList& SpecificOptions() const { return specificOptions_->Values(); }
  void SetSpecificOptions(const TStrings& value) { specificOptions_->Values().Assign(&value); }
  TUniConnectionSpecificOptions& SpecificOptionsHolder() const { return *specificOptions_; }
  TUniMacros& Macros() const { return *macros_; }
  void SetMacros(const TUniMacros& value) { macros_->Assign(&value); }
  TUniConnectionOptions& Options() const { return static_cast<TUniConnectionOptions&>(TCustomDAConnection::Options()); }
  // Used only when the provider supports multiple transactions.
  TUniTransaction& SecondTransaction() const { return *secondTransaction_; }

  // "Provider is not defined" and the registry's other provider errors when no provider is set.
  void CheckProvider() const;
  TUniProvider* GetProvider() const;
  // The provider, or null when none is usable; never raises.
  TUniProvider* Provider() const { return provider_; }
  // Expands the universal SQL escapes and macros of a statement's final text; nothing without a
  // provider.
  void ExpandMacros(AnsiString& sql);
  // Moves on at every change of a macro; statements compare it to notice one.
  Cardinal MacroVersion() const { return macroVersion_; }
  bool MacrosChanged() const { return macrosChanged_; }
  void NoteMacrosChanged();

  // Replaced operations.
  TCRConnectionClass GetServerConnectionClass() override;
  TCRCommandClass GetCommandClass() override;
  TCRRecordSetClass GetRecordSetClass() override;
  TCRMetaDataClass GetMetaDataClass() override;
  bool IsMultipleTransactionsSupported() override;
  void CreateServerConnection() override;
  void SetServerConnection(std::unique_ptr<TCRConnection> connection) override;
  TDASQLMonitorClass SQLMonitorClass() override;
  TConnectDialogClass ConnectDialogClass() override;
  // The handler sees an EUniError around the provider's error.
  void HandleError(EDAError& error, bool& fail, bool& reconnect, bool& reexecute, Integer reconnectAttempt,
                   TConnLostCause& connLostCause) override;
  AnsiString GetCurrentSchema() override;
  bool GetInTransaction() override;
  TDATransaction* UsedTransaction() override;
  void AssignConnect(TCustomDAConnection* source) override;
  std::unique_ptr<TDAConnectionOptions> CreateOptions() override;
  void StartTransaction() override;
  std::unique_ptr<TDATransaction> CreateTransaction() override;
  // A TUniSQL, a TUniQuery and a TUniMetaData bound to this connection.
  std::unique_ptr<TCustomDASQL> CreateSQL() override;
  std::unique_ptr<TCustomDADataSet> CreateDataSet() override;
  std::unique_ptr<TDAMetaData> CreateMetaData() override;

  // The hook that supplies the connect dialog class; none is installed by default.
  using TConnectDialogClassHook = TConnectDialogClass (*)();
  static void SetConnectDialogClassHook(TConnectDialogClassHook hook);

 protected:
  void AssignTo(TPersistent* dest) const override;
  void DoConnect() override;
  void DoDisconnect() override;

 private:
  friend class TUniMacros;

  // The effective macros from Macros: the first unconditional definition of a name, replaced
  // once by a later definition whose condition holds.
  void PrepareMacros();
  bool CheckMacroCondition(Integer depth, const AnsiString& name);
  // The provider's id for an option of the server connection.
  void SetServerProp(TPropId id, const Variant& value);
  std::unique_ptr<TCRConnection> CreatePooledConnection();

  std::unique_ptr<TUniTransaction> secondTransaction_;
  AnsiString providerName_;
  TUniProvider* provider_ = nullptr;
  Integer port_ = 0;
  AnsiString database_;
  std::unique_ptr<TUniConnectionSpecificOptions> specificOptions_;
  std::unique_ptr<TUniMacros> macros_;
  std::unique_ptr<TUniSqlFormatter> sqlFormatter_;
  std::unique_ptr<TStringList> macroNames_;
  std::unique_ptr<TStringList> macroValues_;
  bool macrosChanged_ = true;
  Cardinal macroVersion_ = 0;
};

}  // namespace tervane
