#pragma once
// TCustomDASQLMonitor: the component that traces what the data-access components do. The
// components report each traced operation through their connection's monitor class
// (TDASQLMonitorClass), once before it runs (start) and once after (end); the class hands the
// report to its active monitor, which turns it into up to four outputs chosen by Options:
//
//   moDialog      the dialog hook (prepare, unprepare, execute; start only)
//   moSQLMonitor  lines for a COM SQL-monitor server (start only; Windows, when one is installed)
//   moDBMonitor   start and end events for a monitoring application over TCP (TDBMonitor)
//   OnSQL         the event (start only)
//
// Without an active monitor a trace costs the check that there is none.

#include <memory>

#include "data/access/monitor/DBMonitorMessages.h"
#include "platform/classes/Component.h"
#include "platform/classes/Persistent.h"
#include "platform/core/ClassInfo.h"
#include "platform/core/Delegate.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Flags.h"
#include "platform/core/Types.h"

namespace tervane {

class TCustomDASQLMonitor;
class TDAParam;
class TDAParams;
class TDBMonitor;
class TSQLMonitorComClient;

enum TMonitorOption { moDialog, moSQLMonitor, moDBMonitor, moCustom, moHandled };
using TMonitorOptions = TFlags<TMonitorOption>;

enum TDATraceFlag {
  tfQPrepare,
  tfQExecute,
  tfQFetch,
  tfError,
  tfStmt,
  tfConnect,
  tfTransact,
  tfBlob,
  tfService,
  tfMisc,
  tfParams,
  tfObjDestroy,
  tfPool
};
using TDATraceFlags = TFlags<TDATraceFlag>;

// Stored in 16 bits, bit n for the flag of ordinal n.
Word TraceFlagsToWord(TDATraceFlags flags);
TDATraceFlags TraceFlagsFromWord(Word value);

using TOnSQLEvent = TDelegate<void(TObject* sender, const AnsiString& text, TDATraceFlag flag)>;

// Procedure variables an application may install; none is installed in this program.
using TDATraceDialogProc = void (*)(TComponent* component, const AnsiString& sql, const AnsiString& operationName,
                                    const TDAParams* params);
using TDATraceCallStackProc = std::vector<AnsiString> (*)();
extern TDATraceDialogProc TraceDialogHook;
extern TDATraceCallStackProc TraceCallStackHook;

// Where the network output goes.
class TDBMonitorOptions : public TPersistent {
  TERVANE_CLASS(TDBMonitorOptions, TPersistent)

 public:
  const AnsiString& Host() const { return host_; }
  void SetHost(const AnsiString& value) { host_ = value; }
  Integer Port() const { return port_; }
  void SetPort(Integer value) { port_ = value; }
  Integer ReconnectTimeout() const { return reconnectTimeout_; }  // milliseconds
  void SetReconnectTimeout(Integer value) { reconnectTimeout_ = value; }
  Integer SendTimeout() const { return sendTimeout_; }  // milliseconds
  void SetSendTimeout(Integer value) { sendTimeout_ = value; }

  // Copies the four values from another TDBMonitorOptions; other sources as TPersistent does.
  void Assign(const TPersistent* source) override;

 protected:
  // Assigning the options to any other class changes nothing.
  void AssignTo(TPersistent*) const override {}

 private:
  AnsiString host_;
  Integer port_ = 1000;
  Integer reconnectTimeout_ = 5000;
  Integer sendTimeout_ = 1000;
};

// The text of an object in traces: its component Name when it has one, else its class name and
// address ("TFoo ($0012ABCD)"). Addresses show their low 32 bits on every build.
AnsiString GetTracedObjectName(const TObject* object);

// A class reference to a monitor class, with its class-level operations and the trace entries
// the components call. An empty reference (a connection class without a monitor) traces nothing.
class TDASQLMonitorClass : public TMetaClass<TCustomDASQLMonitor, TComponent*> {
 public:
  TDASQLMonitorClass() = default;

  // The class must declare the static members GetMonitor, RegisterMonitor and GetCaption, and
  // may hide TransactionStartEvent, CommitEvent and RollbackEvent.
  template <class Derived>
  static TDASQLMonitorClass Of();
  // The base class itself: it is abstract, so the reference creates no monitor.
  static TDASQLMonitorClass OfBase();

  // The class's active monitor; null when there is none.
  TCustomDASQLMonitor* GetMonitor() const { return getMonitor_ ? getMonitor_() : nullptr; }
  void RegisterMonitor(TCustomDASQLMonitor* monitor) const;
  AnsiString GetCaption() const;
  bool HasMonitor() const { return GetMonitor() != nullptr; }

  // The trace entries. `messageID` is the caller's variable for a start/end pair: the start call
  // fills it, the end call passes it back.
  void SQLPrepare(TObject* object, const AnsiString& sql, bool beforeEvent, Integer& messageID,
                  const TDAParams* params) const;
  void SQLUnprepare(TObject* object, const AnsiString& sql, bool beforeEvent, Integer& messageID,
                    const TDAParams* params) const;
  void SQLExecute(TObject* object, const AnsiString& sql, bool beforeEvent, Integer& messageID,
                  const AnsiString& operationName, const TDAParams* params) const;
  void ConnectEvent(TObject* connection, Integer& messageID, bool beforeEvent) const;
  void DisconnectEvent(TObject* connection, Integer& messageID, bool beforeEvent) const;
  void TransactionStartEvent(TObject* object, bool beforeEvent, Integer& messageID) const;
  void CommitEvent(TObject* object, bool beforeEvent, Integer& messageID) const;
  void RollbackEvent(TObject* object, bool beforeEvent, Integer& messageID) const;
  void SavepointEvent(TObject* transaction, const AnsiString& name, bool beforeEvent, Integer& messageID) const;
  void RollbackToSavepointEvent(TObject* transaction, const AnsiString& name, bool beforeEvent,
                                Integer& messageID) const;
  void ReleaseSavepointEvent(TObject* transaction, const AnsiString& name, bool beforeEvent,
                             Integer& messageID) const;
  void CommitRetainingEvent(TObject* transaction, Integer& messageID, bool beforeEvent) const;
  void RollbackRetainingEvent(TObject* transaction, Integer& messageID, bool beforeEvent) const;
  void ErrorEvent(const Exception& error) const;
  void ObjectDestroyedEvent(TComponent* component) const;
  void PoolEvent(TObject* pool, const AnsiString& message, bool withParams, bool withCount) const;

 private:
  using GetMonitorProc = TCustomDASQLMonitor* (*)();
  using RegisterMonitorProc = void (*)(TCustomDASQLMonitor*);
  using GetCaptionProc = AnsiString (*)();
  using TransactionEventProc = void (*)(const TDASQLMonitorClass&, TObject*, bool, Integer&);

  TDASQLMonitorClass(const TMetaClass<TCustomDASQLMonitor, TComponent*>& base, GetMonitorProc getMonitor,
                     RegisterMonitorProc registerMonitor, GetCaptionProc getCaption,
                     TransactionEventProc transactionStart, TransactionEventProc commit,
                     TransactionEventProc rollback)
      : TMetaClass(base),
        getMonitor_(getMonitor),
        registerMonitor_(registerMonitor),
        getCaption_(getCaption),
        transactionStart_(transactionStart),
        commit_(commit),
        rollback_(rollback) {}
  TDASQLMonitorClass(const TClassInfo* info, GetMonitorProc getMonitor, RegisterMonitorProc registerMonitor,
                     GetCaptionProc getCaption, TransactionEventProc transactionStart, TransactionEventProc commit,
                     TransactionEventProc rollback)
      : TMetaClass(info, nullptr),
        getMonitor_(getMonitor),
        registerMonitor_(registerMonitor),
        getCaption_(getCaption),
        transactionStart_(transactionStart),
        commit_(commit),
        rollback_(rollback) {}
  void SQLTrace(TMonitorEventKind kind, TObject* object, const AnsiString& sql, bool beforeEvent,
                Integer& messageID, const AnsiString& operationName, const TDAParams* params) const;

  GetMonitorProc getMonitor_ = nullptr;
  RegisterMonitorProc registerMonitor_ = nullptr;
  GetCaptionProc getCaption_ = nullptr;
  TransactionEventProc transactionStart_ = nullptr;
  TransactionEventProc commit_ = nullptr;
  TransactionEventProc rollback_ = nullptr;
};

class TCustomDASQLMonitor : public TComponent {
  TERVANE_CLASS(TCustomDASQLMonitor, TComponent)

 public:
  static inline const TMonitorOptions DefaultOptions{moDialog, moSQLMonitor, moDBMonitor, moCustom};
  static inline const TDATraceFlags DefaultTraceFlags{tfQPrepare, tfQExecute, tfError,   tfConnect,
                                                      tfTransact, tfMisc,     tfParams};

  explicit TCustomDASQLMonitor(TComponent* owner);
  ~TCustomDASQLMonitor() override;

  bool Active() const { return active_; }
  // Stores the value; applied at once unless the component is being read (then after loading).
  void SetActive(bool value);
  TMonitorOptions Options() const { return options_; }
  // While active, starts or stops the COM and network outputs that were added or removed.
  void SetOptions(TMonitorOptions value);
  TDBMonitorOptions& DBMonitorOptions() { return *dbMonitorOptions_; }
  const TDBMonitorOptions& DBMonitorOptions() const { return *dbMonitorOptions_; }
  void SetDBMonitorOptions(const TDBMonitorOptions& value) { dbMonitorOptions_->Assign(&value); }
  TDATraceFlags TraceFlags() const { return traceFlags_; }
  void SetTraceFlags(TDATraceFlags value) { traceFlags_ = value; }
  TOnSQLEvent OnSQL;

  // Registered with a COM SQL-monitor server.
  bool SQLMonitorRegistered() const { return comClient_ != nullptr; }

  // Class-level: the base class has no active monitor (a monitor of it registers nowhere) and the
  // caption "DataAccess".
  static TCustomDASQLMonitor* GetMonitor() { return nullptr; }
  static void RegisterMonitor(TCustomDASQLMonitor* /*monitor*/) {}
  static AnsiString GetCaption() { return "DataAccess"; }
  static void TransactionStartEvent(const TDASQLMonitorClass& monitorClass, TObject* object, bool beforeEvent,
                                    Integer& messageID);
  static void CommitEvent(const TDASQLMonitorClass& monitorClass, TObject* object, bool beforeEvent,
                          Integer& messageID);
  static void RollbackEvent(const TDASQLMonitorClass& monitorClass, TObject* object, bool beforeEvent,
                            Integer& messageID);

  // " [Name$0012ABCD; ConnName$0034CDEF] " with moHandled in Options, else empty.
  AnsiString ObjectInfo(const TObject* object) const;
  // The parameter texts: ":NAME(String[3],IN)='abc'" per parameter, separated by a blank and
  // CR LF, with the trailing blanks and line ends removed.
  AnsiString BuildParamsText(const TDAParams* params) const;
  AnsiString FormatTraceParam(const TDAParam& param) const;

  // The instance side of the trace entries.
  virtual void TraceExecute(TMonitorEventKind kind, TObject* object, const AnsiString& sql, bool beforeEvent,
                            Integer& messageID, const AnsiString& operationName, const TDAParams* params);
  virtual void TraceTransactionStart(TObject* object, bool beforeEvent, Integer& messageID);
  virtual void TraceCommit(TObject* object, bool beforeEvent, Integer& messageID);
  virtual void TraceRollback(TObject* object, bool beforeEvent, Integer& messageID);
  void TraceConnect(TObject* connection, bool connect, Integer& messageID, bool beforeEvent);
  void TraceSavepoint(TObject* transaction, const AnsiString& operation, const AnsiString& name, bool beforeEvent,
                      Integer& messageID);
  void TraceRetaining(TObject* transaction, bool commit, Integer& messageID, bool beforeEvent);
  void TraceError(const Exception& error);
  void TraceObjectDestroyed(TComponent* component);
  void TracePool(TObject* pool, const AnsiString& message, bool withParams, bool withCount);

  virtual TObject* GetParentObject(const TObject* object) const;
  virtual TMonitorObjectType GetObjectType(const TObject* object) const;
  virtual AnsiString GetParamDataType(const TDAParam& param) const;
  virtual AnsiString GetParamParamType(const TDAParam& param) const;
  virtual AnsiString GetParamValue(const TDAParam& param) const;

 protected:
  // The class of this monitor, for its class-level operations.
  virtual TDASQLMonitorClass MonitorClass() const = 0;
  // A concrete monitor class calls this at the end of its constructor: it registers the monitor
  // with its class and activates it when it can.
  void AfterConstruction();

  void Loaded() override;
  virtual void RegisterWithSQLMonitor();
  virtual void UnregisterFromSQLMonitor();
  // Designing, or no owner, or an owner that is not being read.
  virtual bool CanActivate() const;
  // The network client the moDBMonitor output goes to (the process's client).
  virtual TDBMonitor& DBMonitorClient();

  // Hands a line to the COM server when registered.
  void AddStatement(const AnsiString& line);
  void SetSQLMonitorClient(std::unique_ptr<TSQLMonitorComClient> client);
  void ApplyStreamedActive();
  // Fills an event and hands it to the network client as a start or end event.
  void SendDBMonitorEvent(bool beforeEvent, TMonitorEventKind kind, Integer& messageID, const AnsiString& errorText,
                          bool failed, const TDAParams* params, const AnsiString& sql, TObject* object,
                          const AnsiString& description);

 private:
  // Active and tracing this flag.
  bool Tracing(TDATraceFlag flag);
  void SetActiveState(bool value);
  void StartDBMonitor();
  void StopDBMonitor();
  // The COM line, the event pair and OnSQL of a trace whose three texts are the same.
  void TraceLine(TDATraceFlag flag, TMonitorEventKind kind, TObject* object, const AnsiString& line,
                 const AnsiString& sql, bool beforeEvent, Integer& messageID);
  void DoOnSQL(TObject* sender, const AnsiString& text, TDATraceFlag flag);
  TMsgSQLParams MsgParams(const TDAParams* params) const;

  bool active_ = false;
  bool streamedActive_ = true;
  TMonitorOptions options_ = DefaultOptions;
  TDATraceFlags traceFlags_ = DefaultTraceFlags;
  std::unique_ptr<TDBMonitorOptions> dbMonitorOptions_;
  std::unique_ptr<TSQLMonitorComClient> comClient_;
  TDBMonitor* dbMonitor_ = nullptr;
};

template <class Derived>
TDASQLMonitorClass TDASQLMonitorClass::Of() {
  return TDASQLMonitorClass(TMetaClass<TCustomDASQLMonitor, TComponent*>::Of<Derived>(), &Derived::GetMonitor,
                            &Derived::RegisterMonitor, &Derived::GetCaption, &Derived::TransactionStartEvent,
                            &Derived::CommitEvent, &Derived::RollbackEvent);
}

inline TDASQLMonitorClass TDASQLMonitorClass::OfBase() {
  return TDASQLMonitorClass(&TCustomDASQLMonitor::StaticClass(), &TCustomDASQLMonitor::GetMonitor,
                            &TCustomDASQLMonitor::RegisterMonitor, &TCustomDASQLMonitor::GetCaption,
                            &TCustomDASQLMonitor::TransactionStartEvent, &TCustomDASQLMonitor::CommitEvent,
                            &TCustomDASQLMonitor::RollbackEvent);
}

}  // namespace tervane
