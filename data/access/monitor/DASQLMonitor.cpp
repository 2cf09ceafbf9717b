/*
 * Carries trace events from data-access objects to the registered monitor, which turns them into
 * text and passes them on to the trace dialog, the SQL monitor client, the DBMonitor client and
 * the OnSQL handler. Events enter through TDASQLMonitorClass, which looks up the monitor and calls
 * its matching Trace method; that method first asks Tracing whether the event's flag is on. Most
 * operations report twice, before and after, and the caller's messageID ties the two calls
 * together for DBMonitor. The two clients are opened and closed as the active state and the
 * options change.
 */
#include "data/access/monitor/DASQLMonitor.h"

#include <cstdio>
#include <cstdint>
#include <utility>

#include "data/access/monitor/DBMonitorClient.h"
#include "data/access/monitor/MonitoredObjects.h"
#include "data/access/monitor/SQLMonitorComClient.h"
#include "data/access/sql/DAParams.h"
#include "data/memory/store/Blob.h"
#include "data/memory/store/RecordStore.h"
#include "platform/text/CodePage.h"
#include "platform/text/Format.h"
#include "platform/text/NumberText.h"
#include "platform/values/DateTimeText.h"

namespace tervane {

// Null until a dialog is installed; both places that use it test it first.
TDATraceDialogProc TraceDialogHook = nullptr;
// Null means that events are sent to DBMonitor without a call stack.
TDATraceCallStackProc TraceCallStackHook = nullptr;

namespace {

const AnsiString CRLF = "\r\n";

// The low 32 bits of an address as 8 upper-case hexadecimal digits, on every build.
AnsiString AddressText(const void* object) {
  // Eight digits and the terminating zero. The cast to LongWord drops the upper half of a 64-bit
  // address: 0x7FF612345678 gives "12345678", and 0x1A2B gives "00001A2B".
  char text[9];
  std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(static_cast<LongWord>(reinterpret_cast<std::uintptr_t>(object))));
  return text;
}

// Null and objects that are not components both fail the cast and give an empty name.
AnsiString ComponentName(const TObject* object) {
  const auto* component = dynamic_cast<const TComponent*>(object);
  return component ? component->Name() : AnsiString();
}

// Without the trailing blanks, line ends and other control characters.
AnsiString TrimRight(AnsiString text) {
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.pop_back();
  return text;
}

// The separator goes only between parts that have text: {"A", "", "B"} with "," gives "A,B", and
// {"A", ""} gives "A".
AnsiString JoinNonEmpty(std::initializer_list<AnsiString> parts, const AnsiString& separator) {
  AnsiString result;
  for (const AnsiString& part : parts) {
    if (part.empty()) continue;
    if (!result.empty()) result += separator;
    result += part;
  }
  return result;
}

// A cast across to the interface, so it works for any class that implements it; null stays null.
const IMonitoredConnection* AsConnection(const TObject* object) {
  return dynamic_cast<const IMonitoredConnection*>(object);
}

// "Username@Server" of a connection; empty for anything else.
AnsiString UserAtServer(const TObject* object) {
  const IMonitoredConnection* connection = AsConnection(object);
  return connection ? connection->MonitorUsername() + "@" + connection->MonitorServer() : AnsiString();
}

// The types whose values GetParamValue puts in quotes.
bool IsStringParamType(TFieldType type) {
  return type == ftString || type == ftFixedChar || type == ftWideString || type == ftFixedWideChar;
}

}  // namespace

// Keeps the flags with ordinals 0 to 15, one bit each; TraceFlagsFromWord reverses it.
Word TraceFlagsToWord(TDATraceFlags flags) { return static_cast<Word>(flags.Raw() & 0xFFFF); }

// Bit n stands for the flag with ordinal n, so 5 (binary 101) gives the flags with ordinals 0 and
// 2.
TDATraceFlags TraceFlagsFromWord(Word value) {
  TDATraceFlags flags;
  for (int bit = 0; bit < 16; ++bit)
    if (value & (1u << bit)) flags.Include(static_cast<TDATraceFlag>(bit));
  return flags;
}

// Copies the four connection settings; a source of another class, or null, is left to the
// inherited Assign.
void TDBMonitorOptions::Assign(const TPersistent* source) {
  if (const auto* options = dynamic_cast<const TDBMonitorOptions*>(source)) {
    host_ = options->host_;
    port_ = options->port_;
    reconnectTimeout_ = options->reconnectTimeout_;
    sendTimeout_ = options->sendTimeout_;
    return;
  }
  TPersistent::Assign(source);
}

// A named component gives its name, anything else its class and address, such as "TQuery
// ($00A1B2C4)". Null gives an empty text.
AnsiString GetTracedObjectName(const TObject* object) {
  if (!object) return {};
  AnsiString name = ComponentName(object);
  if (!name.empty()) return name;
  return AnsiString(object->ClassName()) + " ($" + AddressText(object) + ")";
}

// Class-level side.

void TDASQLMonitorClass::RegisterMonitor(TCustomDASQLMonitor* monitor) const {
  // A class reference without a registration function stops here, before a null pointer could be
  // called.
  Assert(registerMonitor_ != nullptr, "DASQLMonitor", __LINE__, "Must be overrided");
  registerMonitor_(monitor);
}

AnsiString TDASQLMonitorClass::GetCaption() const {
  return getCaption_ ? getCaption_() : TCustomDASQLMonitor::GetCaption();
}

// Statement events all pass through here, with the SQL trimmed once for both routes. Without a
// registered monitor the dialog hook still gets the statement, but only before it runs. A monitor
// that is registered but inactive takes the event and drops it, so the dialog is not shown in that
// case.
void TDASQLMonitorClass::SQLTrace(TMonitorEventKind kind, TObject* object, const AnsiString& sql, bool beforeEvent,
                                  Integer& messageID, const AnsiString& operationName,
                                  const TDAParams* params) const {
  const AnsiString text = TrimRight(sql);
  if (TCustomDASQLMonitor* monitor = GetMonitor()) {
    monitor->TraceExecute(kind, object, text, beforeEvent, messageID, operationName, params);
  } else if (beforeEvent && TraceDialogHook) {
    TraceDialogHook(dynamic_cast<TComponent*>(object), text, operationName, params);
  }
}

// Preparing has no operation name, so an empty one is passed on.
void TDASQLMonitorClass::SQLPrepare(TObject* object, const AnsiString& sql, bool beforeEvent, Integer& messageID,
                                    const TDAParams* params) const {
  SQLTrace(mekPrepare, object, sql, beforeEvent, messageID, "", params);
}

void TDASQLMonitorClass::SQLUnprepare(TObject* object, const AnsiString& sql, bool beforeEvent, Integer& messageID,
                                      const TDAParams* params) const {
  SQLTrace(mekUnprepare, object, sql, beforeEvent, messageID, "", params);
}

void TDASQLMonitorClass::SQLExecute(TObject* object, const AnsiString& sql, bool beforeEvent, Integer& messageID,
                                    const AnsiString& operationName, const TDAParams* params) const {
  SQLTrace(mekExecute, object, sql, beforeEvent, messageID, operationName, params);
}

// Without a registered monitor the event is dropped and messageID keeps the caller's value.
void TDASQLMonitorClass::ConnectEvent(TObject* connection, Integer& messageID, bool beforeEvent) const {
  if (TCustomDASQLMonitor* monitor = GetMonitor()) monitor->TraceConnect(connection, true, messageID, beforeEvent);
}

void TDASQLMonitorClass::DisconnectEvent(TObject* connection, Integer& messageID, bool beforeEvent) const {
  if (TCustomDASQLMonitor* monitor = GetMonitor()) monitor->TraceConnect(connection, false, messageID, beforeEvent);
}

// Start, commit and rollback go through a stored function, which receives this class reference, so
// a monitor class can supply its own handling. A null function skips the event. The savepoint and
// retaining events call the monitor directly instead.
void TDASQLMonitorClass::TransactionStartEvent(TObject* object, bool beforeEvent, Integer& messageID) const {
  if (transactionStart_) transactionStart_(*this, object, beforeEvent, messageID);
}

void TDASQLMonitorClass::CommitEvent(TObject* object, bool beforeEvent, Integer& messageID) const {
  if (commit_) commit_(*this, object, beforeEvent, messageID);
}

void TDASQLMonitorClass::RollbackEvent(TObject* object, bool beforeEvent, Integer& messageID) const {
  if (rollback_) rollback_(*this, object, beforeEvent, messageID);
}

void TDASQLMonitorClass::SavepointEvent(TObject* transaction, const AnsiString& name, bool beforeEvent,
                                        Integer& messageID) const {
  // The operation words passed here open the traced line; the three savepoint events differ in
  // nothing else.
  if (TCustomDASQLMonitor* monitor = GetMonitor())
    monitor->TraceSavepoint(transaction, "Savepoint", name, beforeEvent, messageID);
}

void TDASQLMonitorClass::RollbackToSavepointEvent(TObject* transaction, const AnsiString& name, bool beforeEvent,
                                                  Integer& messageID) const {
  if (TCustomDASQLMonitor* monitor = GetMonitor())
    monitor->TraceSavepoint(transaction, "Rollback to savepoint", name, beforeEvent, messageID);
}

void TDASQLMonitorClass::ReleaseSavepointEvent(TObject* transaction, const AnsiString& name, bool beforeEvent,
                                               Integer& messageID) const {
  if (TCustomDASQLMonitor* monitor = GetMonitor())
    monitor->TraceSavepoint(transaction, "Release savepoint", name, beforeEvent, messageID);
}

void TDASQLMonitorClass::CommitRetainingEvent(TObject* transaction, Integer& messageID, bool beforeEvent) const {
  if (TCustomDASQLMonitor* monitor = GetMonitor()) monitor->TraceRetaining(transaction, true, messageID, beforeEvent);
}

void TDASQLMonitorClass::RollbackRetainingEvent(TObject* transaction, Integer& messageID, bool beforeEvent) const {
  if (TCustomDASQLMonitor* monitor = GetMonitor()) monitor->TraceRetaining(transaction, false, messageID, beforeEvent);
}

void TDASQLMonitorClass::ErrorEvent(const Exception& error) const {
  if (TCustomDASQLMonitor* monitor = GetMonitor()) monitor->TraceError(error);
}

void TDASQLMonitorClass::ObjectDestroyedEvent(TComponent* component) const {
  if (TCustomDASQLMonitor* monitor = GetMonitor()) monitor->TraceObjectDestroyed(component);
}

void TDASQLMonitorClass::PoolEvent(TObject* pool, const AnsiString& message, bool withParams, bool withCount) const {
  if (TCustomDASQLMonitor* monitor = GetMonitor()) monitor->TracePool(pool, message, withParams, withCount);
}

// Looks up the monitor through the class reference it is given, so the event reaches the monitor
// of the class that raised it.
void TCustomDASQLMonitor::TransactionStartEvent(const TDASQLMonitorClass& monitorClass, TObject* object,
                                                bool beforeEvent, Integer& messageID) {
  if (TCustomDASQLMonitor* monitor = monitorClass.GetMonitor())
    monitor->TraceTransactionStart(object, beforeEvent, messageID);
}

void TCustomDASQLMonitor::CommitEvent(const TDASQLMonitorClass& monitorClass, TObject* object, bool beforeEvent,
                                      Integer& messageID) {
  if (TCustomDASQLMonitor* monitor = monitorClass.GetMonitor()) monitor->TraceCommit(object, beforeEvent, messageID);
}

void TCustomDASQLMonitor::RollbackEvent(const TDASQLMonitorClass& monitorClass, TObject* object, bool beforeEvent,
                                        Integer& messageID) {
  if (TCustomDASQLMonitor* monitor = monitorClass.GetMonitor()) monitor->TraceRollback(object, beforeEvent, messageID);
}

// Life and state.

TCustomDASQLMonitor::TCustomDASQLMonitor(TComponent* owner)
    : TComponent(owner), dbMonitorOptions_(std::make_unique<TDBMonitorOptions>()) {}

// Deactivation works from the client pointers kept at the start and does not call MonitorClass(),
// so it can run during destruction. An inactive monitor has nothing to close.
TCustomDASQLMonitor::~TCustomDASQLMonitor() { SetActiveState(false); }

// Registration must come before activation: RegisterWithSQLMonitor does nothing unless this object
// is already the registered monitor of its class.
void TCustomDASQLMonitor::AfterConstruction() {
  MonitorClass().RegisterMonitor(this);
  if (CanActivate()) SetActiveState(streamedActive_);
}

// At run time, a monitor whose owner is still being read must wait, since its properties may not
// be set yet. Loaded then applies the stored state.
bool TCustomDASQLMonitor::CanActivate() const {
  return ComponentState().Contains(csDesigning) || !Owner() || !Owner()->ComponentState().Contains(csReading);
}

void TCustomDASQLMonitor::Loaded() {
  TComponent::Loaded();
  // Follows the inherited Loaded because it has no effect while csLoading or csReading is set.
  ApplyStreamedActive();
}

// While the component is loading, the value is just stored; otherwise it takes effect at once.
void TCustomDASQLMonitor::SetActive(bool value) {
  streamedActive_ = value;
  ApplyStreamedActive();
}

void TCustomDASQLMonitor::ApplyStreamedActive() {
  if (ComponentState().Contains(csLoading) || ComponentState().Contains(csReading)) return;
  SetActiveState(streamedActive_);
}

// Does nothing when the state is unchanged, so the start and finish steps run once per change.
void TCustomDASQLMonitor::SetActiveState(bool value) {
  if (value == active_) return;
  active_ = value;
  if (value) {
    if (options_.Contains(moSQLMonitor)) RegisterWithSQLMonitor();
    if (options_.Contains(moDBMonitor)) StartDBMonitor();
  } else {
    // Both are closed whatever the options say, since each call does nothing when its client was
    // not started.
    UnregisterFromSQLMonitor();
    StopDBMonitor();
  }
}

// An inactive monitor only stores the options, and SetActiveState reads them later. An active one
// starts or stops just the clients whose option changed: adding moDBMonitor while moSQLMonitor
// stays set leaves the SQL monitor client untouched.
void TCustomDASQLMonitor::SetOptions(TMonitorOptions value) {
  const TMonitorOptions old = options_;
  options_ = value;
  if (!active_) return;
  if (value.Contains(moSQLMonitor) && !old.Contains(moSQLMonitor)) RegisterWithSQLMonitor();
  if (!value.Contains(moSQLMonitor) && old.Contains(moSQLMonitor)) UnregisterFromSQLMonitor();
  if (value.Contains(moDBMonitor) && !old.Contains(moDBMonitor)) StartDBMonitor();
  if (!value.Contains(moDBMonitor) && old.Contains(moDBMonitor)) StopDBMonitor();
}

TDBMonitor& TCustomDASQLMonitor::DBMonitorClient() { return GetDBMonitor(); }

// A client that is already started is left alone. The settings are copied into the client before
// SendStartup, so that the start-up message goes out with the right host, port and timeouts.
void TCustomDASQLMonitor::StartDBMonitor() {
  if (dbMonitor_) return;
  TDBMonitor& client = DBMonitorClient();
  dbMonitor_ = &client;
  client.SetCaption(AnsiToWide(MonitorClass().GetCaption()));
  client.SetHost(dbMonitorOptions_->Host());
  client.SetPort(dbMonitorOptions_->Port());
  client.SetReconnectInterval(dbMonitorOptions_->ReconnectTimeout());
  client.SetSendTimeout(dbMonitorOptions_->SendTimeout());
  client.SetIsDesign(ComponentState().Contains(csDesigning));
  // An EAbort is swallowed and dbMonitor_ stays set, so later events are still passed to the
  // client. Other exceptions reach the caller.
  try {
    client.SendStartup();
  } catch (const EAbort&) {
  }
}

void TCustomDASQLMonitor::StopDBMonitor() {
  if (!dbMonitor_) return;
  // Cleared before the finish message is sent, so the monitor counts as stopped even if sending
  // raises, and later events are dropped by SendDBMonitorEvent.
  TDBMonitor* client = std::exchange(dbMonitor_, nullptr);
  try {
    client->SendFinish();
  } catch (const EAbort&) {
  }
}

void TCustomDASQLMonitor::RegisterWithSQLMonitor() {
  // One client at a time, and only for the monitor registered with its class; a second monitor of
  // the same class gets none.
  if (comClient_ || MonitorClass().GetMonitor() != this) return;
  AnsiString clientName = GetApplicationName();
  // At design time the caption is added to the application name, as in "App: Caption".
  if (ComponentState().Contains(csDesigning)) clientName += ": " + MonitorClass().GetCaption();
  comClient_ = RegisterSQLMonitorComClient(this, clientName);
}

// Destroys the client, if there is one; AddStatement then has no effect.
void TCustomDASQLMonitor::UnregisterFromSQLMonitor() { comClient_.reset(); }

// Takes ownership and destroys the client held before; null leaves the monitor without one.
void TCustomDASQLMonitor::SetSQLMonitorClient(std::unique_ptr<TSQLMonitorComClient> client) {
  comClient_ = std::move(client);
}

void TCustomDASQLMonitor::AddStatement(const AnsiString& line) {
  if (comClient_) comClient_->AddStatement(line);
}

// Texts.

AnsiString TCustomDASQLMonitor::ObjectInfo(const TObject* object) const {
  // Without moHandled the info is empty and the traced lines carry no names or addresses.
  if (!options_.Contains(moHandled)) return {};
  // Blanks surround the brackets because callers join this straight to other text. A statement
  // adds its connection: " [Query1$00A1B2C4; Conn1$00A1B300] ".
  AnsiString info = " [" + ComponentName(object) + "$" + AddressText(object);
  if (const auto* statement = dynamic_cast<const IMonitoredStatement*>(object)) {
    if (const TComponent* connection = statement->MonitorConnection())
      info += "; " + connection->Name() + "$" + AddressText(connection);
  }
  return info + "] ";
}

// String types add the current length of the value, not a declared size: "Hello" gives "[5]". The
// wide types count wide characters, the others count the bytes of the AnsiString.
AnsiString TCustomDASQLMonitor::GetParamDataType(const TDAParam& param) const {
  const TFieldType type = param.DataType();
  AnsiString name = type == ftFixedWideChar ? AnsiString("FixedWideChar") : FieldTypeName(type);
  if (type == ftString || type == ftFixedChar)
    name += "[" + IntToStr(static_cast<Int64>(param.AsString().size())) + "]";
  else if (type == ftWideString || type == ftFixedWideChar)
    name += "[" + IntToStr(static_cast<Int64>(param.AsWideString().size())) + "]";
  return name;
}

AnsiString TCustomDASQLMonitor::GetParamParamType(const TDAParam& param) const {
  switch (param.ParamType()) {
    case ptInput:
      return "IN";
    case ptOutput:
      return "OUT";
    case ptInputOutput:
      return "IN/OUT";
    case ptResult:
      return "RESULT";
    // An empty text makes FormatTraceParam leave out the direction together with its comma.
    default:
      return {};
  }
}

// Null is tested before the type, so a null parameter of any type reads "<NULL>". Binary and large
// values appear as their size instead of their content, and string values are quoted.
AnsiString TCustomDASQLMonitor::GetParamValue(const TDAParam& param) const {
  if (param.IsNull()) return "<NULL>";
  const TFieldType type = param.DataType();
  switch (type) {
    case ftDate:
      return DateToStr(param.AsDateTime());
    case ftDateTime:
      return DateTimeToStr(param.AsDateTime());
    case ftBytes:
    case ftVarBytes:
      return "<BLOB:" + IntToStr(static_cast<Int64>(param.AsBytes().Length())) + ">";
    case ftBlob:
    case ftMemo:
    case ftOraBlob:
    case ftOraClob: {
      // A parameter that holds a blob object reports the blob's size; otherwise the length of its
      // text is used.
      auto* blob = dynamic_cast<TBlob*>(param.ParamObject());
      const Int64 size = blob ? static_cast<Int64>(blob->GetSize()) : static_cast<Int64>(param.AsString().size());
      return "<BLOB:" + IntToStr(size) + ">";
    }
    case ftCursor:
      return "<CURSOR>";
    default:
      if (IsStringParamType(type)) return "'" + param.AsString() + "'";
      return param.AsString();
  }
}

// An integer input parameter ID with value 5 gives ":ID(Integer,IN)=5". The closing bracket is the
// first joined part, so an empty value text drops the "=" as well. An empty string still shows, as
// ='', because of its quotes.
AnsiString TCustomDASQLMonitor::FormatTraceParam(const TDAParam& param) const {
  return ":" + param.Name() + "(" + JoinNonEmpty({GetParamDataType(param), GetParamParamType(param)}, ",") +
         JoinNonEmpty({")", GetParamValue(param)}, "=");
}

// One parameter per line, in list order. The final trim removes the last line end, so no
// parameters and a null list both give an empty text.
AnsiString TCustomDASQLMonitor::BuildParamsText(const TDAParams* params) const {
  if (!params) return {};
  AnsiString text;
  for (Integer i = 0; i < params->Count(); ++i) text += FormatTraceParam(*params->Items(i)) + " " + CRLF;
  return TrimRight(std::move(text));
}

// The same texts that FormatTraceParam joins, kept as separate fields for DBMonitor; a null list
// gives an empty result.
TMsgSQLParams TCustomDASQLMonitor::MsgParams(const TDAParams* params) const {
  TMsgSQLParams result;
  if (!params) return result;
  for (Integer i = 0; i < params->Count(); ++i) {
    const TDAParam& param = *params->Items(i);
    result.push_back({AnsiToWide(param.Name()), AnsiToWide(GetParamDataType(param)),
                      AnsiToWide(GetParamParamType(param)), AnsiToWide(GetParamValue(param))});
  }
  return result;
}

// Object kinds.

TMonitorObjectType TCustomDASQLMonitor::GetObjectType(const TObject* object) const {
  // The first match decides, so the order matters for an object that implements several of these
  // interfaces. A pool and a pool manager share one kind.
  if (dynamic_cast<const IMonitoredConnection*>(object)) return motConnection;
  if (dynamic_cast<const IMonitoredTransaction*>(object)) return motTransaction;
  if (dynamic_cast<const IMonitoredSQL*>(object)) return motSQL;
  if (dynamic_cast<const IMonitoredDataSet*>(object)) return motDataSet;
  if (dynamic_cast<const IMonitoredPool*>(object) || dynamic_cast<const IMonitoredPoolManager*>(object))
    return motPool;
  return motOther;
}

// Transactions and statements hang below their connection, pools below their manager. Anything
// else, connections included, has no parent.
TObject* TCustomDASQLMonitor::GetParentObject(const TObject* object) const {
  if (const auto* transaction = dynamic_cast<const IMonitoredTransaction*>(object))
    return transaction->MonitorConnection();
  if (const auto* statement = dynamic_cast<const IMonitoredStatement*>(object)) return statement->MonitorConnection();
  if (const auto* pool = dynamic_cast<const IMonitoredPool*>(object)) return pool->MonitorManager();
  return nullptr;
}

// Traces.

bool TCustomDASQLMonitor::Tracing(TDATraceFlag flag) {
  // Applies a stored active state that is still pending, so asking can itself start or stop the
  // clients. While the component is loading it changes nothing.
  ApplyStreamedActive();
  return active_ && traceFlags_.Contains(flag);
}

void TCustomDASQLMonitor::DoOnSQL(TObject* sender, const AnsiString& text, TDATraceFlag flag) {
  if (OnSQL) OnSQL(sender, text, flag);
}

// Prepare and unprepare share the tfQPrepare flag; execute has its own. The dialog, the SQL
// monitor client and the handler get the statement once, before it runs, while DBMonitor also gets
// the call afterwards to close its event.
void TCustomDASQLMonitor::TraceExecute(TMonitorEventKind kind, TObject* object, const AnsiString& sql,
                                       bool beforeEvent, Integer& messageID, const AnsiString& operationName,
                                       const TDAParams* params) {
  const TDATraceFlag flag = kind == mekExecute ? tfQExecute : tfQPrepare;
  if (!Tracing(flag)) return;
  const AnsiString title = kind == mekPrepare ? "SQL Prepare" : kind == mekUnprepare ? "SQL Unprepare" : "SQL Execute";
  const AnsiString info = ObjectInfo(object);
  const AnsiString paramsText = BuildParamsText(params);
  // Governs the SQL monitor client and the handler only. DBMonitor receives the parameters whether
  // or not tfParams is set.
  const bool showParams = traceFlags_.Contains(tfParams) && !paramsText.empty();

  if (beforeEvent && options_.Contains(moDialog) && TraceDialogHook) {
    auto* component = dynamic_cast<TComponent*>(object);
    const auto* statement = dynamic_cast<const IMonitoredStatement*>(object);
    // With moCustom, or at design time, the dialog is limited to statements whose own debug
    // setting is on; otherwise every statement is shown.
    const bool debugOnly = options_.Contains(moCustom) || ComponentState().Contains(csDesigning);
    if (!debugOnly || (statement && statement->MonitorDebug())) TraceDialogHook(component, sql, operationName, params);
  }
  if (beforeEvent && options_.Contains(moSQLMonitor)) {
    // The operation name is given to the SQL monitor client but not to DBMonitor or the handler.
    // With the name "Open" and no object info the line reads "SQL Execute [Open]: SELECT 1".
    const AnsiString name = kind == mekExecute && !operationName.empty() ? " [" + operationName + "]" : AnsiString();
    AddStatement(title + name + info + ": " + sql);
    if (showParams) AddStatement(paramsText);
  }
  if (options_.Contains(moDBMonitor))
    SendDBMonitorEvent(beforeEvent, kind, messageID, "", false, params, sql, object,
                       title + info + ": " + sql + CRLF + paramsText);
  if (beforeEvent) {
    // The handler gets an executed statement as bare SQL, while the other kinds are marked, as in
    // "Prepare: SELECT 1".
    const AnsiString prefix = kind == mekPrepare ? "Prepare: " : kind == mekUnprepare ? "Unprepare: " : "";
    DoOnSQL(object, prefix + sql + (showParams ? CRLF + paramsText : AnsiString()), flag);
  }
}

// The common last step of the connection and transaction traces, whose callers have already
// checked the flag. The line goes to the SQL monitor client and the handler before the operation;
// DBMonitor hears of both phases.
void TCustomDASQLMonitor::TraceLine(TDATraceFlag flag, TMonitorEventKind kind, TObject* object,
                                    const AnsiString& line, const AnsiString& sql, bool beforeEvent,
                                    Integer& messageID) {
  if (beforeEvent && options_.Contains(moSQLMonitor)) AddStatement(line);
  if (options_.Contains(moDBMonitor)) SendDBMonitorEvent(beforeEvent, kind, messageID, "", false, nullptr, sql, object, line);
  if (beforeEvent) DoOnSQL(object, line, flag);
}

void TCustomDASQLMonitor::TraceConnect(TObject* connection, bool connect, Integer& messageID, bool beforeEvent) {
  if (!Tracing(tfConnect)) return;
  const AnsiString line = (connect ? "Connect: " : "Disconnect: ") + UserAtServer(connection) + ObjectInfo(connection);
  AnsiString sql;
  // A connect passes its user and server to DBMonitor in the SQL field, on two lines; a disconnect
  // leaves that field empty.
  if (connect) {
    if (const IMonitoredConnection* info = AsConnection(connection))
      sql = "Username=" + info->MonitorUsername() + CRLF + "Server=" + info->MonitorServer();
  }
  TraceLine(tfConnect, connect ? mekConnect : mekDisconnect, connection, line, sql, beforeEvent, messageID);
}

// The user and server appear only when the object is itself a connection. For a transaction object
// that part is empty and ObjectInfo alone identifies it.
void TCustomDASQLMonitor::TraceTransactionStart(TObject* object, bool beforeEvent, Integer& messageID) {
  if (!Tracing(tfTransact)) return;
  TraceLine(tfTransact, mekTransactionStart, object, "Start: " + UserAtServer(object) + ObjectInfo(object), "",
            beforeEvent, messageID);
}

void TCustomDASQLMonitor::TraceCommit(TObject* object, bool beforeEvent, Integer& messageID) {
  if (!Tracing(tfTransact)) return;
  TraceLine(tfTransact, mekCommit, object, "Commit: " + UserAtServer(object) + ObjectInfo(object), "", beforeEvent,
            messageID);
}

void TCustomDASQLMonitor::TraceRollback(TObject* object, bool beforeEvent, Integer& messageID) {
  if (!Tracing(tfTransact)) return;
  TraceLine(tfTransact, mekRollback, object, "Rollback: " + UserAtServer(object) + ObjectInfo(object), "",
            beforeEvent, messageID);
}

// Reported to DBMonitor as an ordinary commit or rollback; only the text of the line tells that
// the transaction goes on.
void TCustomDASQLMonitor::TraceRetaining(TObject* transaction, bool commit, Integer& messageID, bool beforeEvent) {
  if (!Tracing(tfTransact)) return;
  TraceLine(tfTransact, commit ? mekCommit : mekRollback, transaction,
            (commit ? "CommitRetaining: " : "RollbackRetaining: ") + ObjectInfo(transaction), "", beforeEvent,
            messageID);
}

// Setting, rolling back to and releasing a savepoint all use the kind mekSavepoint, so the
// operation words are what tells them apart: "Release savepoint SP1".
void TCustomDASQLMonitor::TraceSavepoint(TObject* transaction, const AnsiString& operation, const AnsiString& name,
                                         bool beforeEvent, Integer& messageID) {
  if (!Tracing(tfTransact)) return;
  TraceLine(tfTransact, mekSavepoint, transaction, operation + " " + name + " " + ObjectInfo(transaction), "",
            beforeEvent, messageID);
}

// An error has no phase before it, so DBMonitor gets an end event without a start of its own.
void TCustomDASQLMonitor::TraceError(const Exception& error) {
  if (!Tracing(tfError)) return;
  const AnsiString line = "Error: " + error.Message();
  if (options_.Contains(moSQLMonitor)) AddStatement(line);
  if (options_.Contains(moDBMonitor)) {
    // Id 0: the end attaches to the latest started event.
    Integer messageID = 0;
    SendDBMonitorEvent(false, mekError, messageID, error.Message(), true, nullptr, "", nullptr, line);
  }
  // The error itself is the traced object; handlers do not change it.
  DoOnSQL(const_cast<Exception*>(&error), line, tfError);
}

void TCustomDASQLMonitor::TraceObjectDestroyed(TComponent* component) {
  if (!Tracing(tfObjDestroy)) return;
  const AnsiString line = "Object destroyed: " + GetTracedObjectName(component);
  if (options_.Contains(moSQLMonitor)) AddStatement(line);
  if (options_.Contains(moDBMonitor)) {
    // Destruction is traced in one call, so the start and the end are sent back to back. The first
    // call stores the event's id here and the second uses it.
    Integer messageID = 0;
    SendDBMonitorEvent(true, mekObjectDestroyed, messageID, "", false, nullptr, "", component, line);
    SendDBMonitorEvent(false, mekObjectDestroyed, messageID, "", false, nullptr, "", component, line);
  }
  DoOnSQL(component, line, tfObjDestroy);
}

// With three connections the line becomes message + ". Pool has 3 connection(s)". An object that
// is not a pool, such as a pool manager, counts as 0. The connection parameters go to DBMonitor
// alone, as the SQL text.
void TCustomDASQLMonitor::TracePool(TObject* pool, const AnsiString& message, bool withParams, bool withCount) {
  if (!Tracing(tfPool)) return;
  const auto* info = dynamic_cast<const IMonitoredPool*>(pool);
  AnsiString line = message;
  if (withCount)
    line += Format(". Pool has %d connection(s)", {info ? info->MonitorConnectionCount() : 0});
  line += ObjectInfo(pool);
  const AnsiString sql = withParams && info ? info->MonitorConnectionParameters() : AnsiString();
  if (options_.Contains(moSQLMonitor)) AddStatement(line);
  if (options_.Contains(moDBMonitor)) {
    Integer messageID = 0;
    SendDBMonitorEvent(true, mekConnectionPool, messageID, "", false, nullptr, sql, pool, line);
    SendDBMonitorEvent(false, mekConnectionPool, messageID, "", false, nullptr, sql, pool, line);
  }
  DoOnSQL(pool, line, tfPool);
}

void TCustomDASQLMonitor::SendDBMonitorEvent(bool beforeEvent, TMonitorEventKind kind, Integer& messageID,
                                             const AnsiString& errorText, bool failed, const TDAParams* params,
                                             const AnsiString& sql, TObject* object,
                                             const AnsiString& description) {
  // Tracing may be on while the DBMonitor client is not started; the event is then dropped and
  // messageID stays as it was.
  if (!dbMonitor_) return;
  TMonitorEvent event;
  event.EventID = messageID;
  event.EventKind = kind;
  // The object and its parent are described in the start event only; the end event refers back to
  // it through EventID.
  if (beforeEvent && object) {
    event.ObjectID = MonitorObjectID(object);
    event.ObjectName = AnsiToWide(GetTracedObjectName(object));
    event.ObjectType = GetObjectType(object);
    event.ObjectTypeName = AnsiToWide(object->ClassName());
    // An object being destroyed is not asked for its parent.
    if (kind != mekObjectDestroyed) {
      if (const TObject* parent = GetParentObject(object)) {
        event.ParentID = MonitorObjectID(parent);
        event.ParentName = AnsiToWide(GetTracedObjectName(parent));
        event.ParentType = GetObjectType(parent);
        event.ParentTypeName = AnsiToWide(parent->ClassName());
      }
    }
  }
  event.Description = AnsiToWide(description);
  event.SQL = AnsiToWide(sql);
  event.Params = MsgParams(params);
  event.Failed = failed;
  event.ErrorText = AnsiToWide(errorText);
  // The row count exists only once the statement has run, so it goes with the end event of an
  // execute.
  if (!beforeEvent && kind == mekExecute) {
    if (const auto* statement = dynamic_cast<const IMonitoredStatement*>(object))
      event.RowsAffected = statement->MonitorRowsAffected();
  }
  // Taken for start and end events alike, at the moment of sending.
  if (TraceCallStackHook)
    for (const AnsiString& line : TraceCallStackHook()) event.CallStack.push_back(AnsiToWide(line));
  // An EAbort from the client ends here, so it does not interrupt the traced operation; other
  // exceptions pass through.
  try {
    if (beforeEvent) {
      dbMonitor_->StartEvent(event);
      // Hands the event's id back to the caller, who must pass the same variable to the call after
      // the operation so that EndEvent matches this start.
      messageID = event.EventID;
    } else {
      dbMonitor_->EndEvent(event);
    }
  } catch (const EAbort&) {
  }
}

}  // namespace tervane
