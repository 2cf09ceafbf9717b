/*
 * Opens, configures and closes a PostgreSQL session and runs the connection's own statements on
 * it. Connect makes a protocol object, logs in under one deadline, then settles client encoding,
 * value formats and search path through the internal command, which needs the connection already
 * marked as connected. What the server answers lands in settings_, which the conversions read
 * later. Messages coming back (errors, notices, notifications) are decoded before the owner sees
 * them. Disconnect undoes all this and takes the fetch and type connections down too; both are
 * made on demand from this one's options.
 */
#include "data/postgresql/server/PgSQLConnection.h"

#include <algorithm>
#include <exception>

#include "data/access/components/DAConnection.h"
#include "data/postgresql/protocol/PgProtocol20.h"
#include "data/postgresql/protocol/PgProtocol30.h"
#include "data/postgresql/server/PgSQLCommand.h"
#include "data/postgresql/server/PgSQLNotifications.h"
#include "data/postgresql/server/PgSQLRecordSet.h"
#include "data/postgresql/server/PgSQLTransaction.h"
#include "data/postgresql/sql/PgSQLInfo.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ScopeExit.h"
#include "platform/text/CodePage.h"
#include "platform/text/Locale.h"
#include "platform/text/StrUtils.h"

namespace tervane {

namespace {

constexpr const char* kConnectionModule = "PgSQLConnection";
constexpr const char* kNotConnected = "Operation is not allowed when the connection is closed";

// Works on ASCII letters alone, whatever the locale; bytes from 0x80 up stay as they are. Encoding
// names are compared in this form, so "utf8" and "UTF8" count as equal.
AnsiString UpperAscii(std::string_view text) {
  AnsiString result(text);
  for (char& c : result)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return result;
}

AnsiString LowerAscii(std::string_view text) {
  AnsiString result(text);
  for (char& c : result)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return result;
}

// Encoding names are letters, digits, "_" and "-": anything else in the option would go into SQL.
bool IsEncodingName(std::string_view text) {
  // An empty name is refused as well, since it would give SET client_encoding=''.
  if (text.empty() || text.size() > 64) return false;
  // "EUC_JP" and "WIN1252" pass; a name with a quote, a space or a semicolon fails, so the
  // accepted text cannot end the SQL literal that SetClientEncoding puts it in.
  return std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
  });
}

}  // namespace

// The registry receives settings_ itself and this connection; settings_ is declared before types_
// in the class, so it is constructed by the time it is passed on.
TPgSQLConnection::TPgSQLConnection()
    : TCRConnection(TCRCommandClass::Of<TPgSQLCommand>(), TCRTransactionClass::Of<TPgSQLTransaction>()),
      types_(std::make_unique<TPgSQLTypes>(settings_, this)) {}

TPgSQLConnection::~TPgSQLConnection() {
  // Its listener thread and connection end before anything they were copied from.
  notificationsHandler_.reset();
  // Inside a destructor the virtual call resolves to this class's Disconnect, so the protocol is
  // ended here, while the members it uses still exist.
  try {
    Disconnect();
  } catch (...) {
    // A destructor reports nothing.
  }
  // The internal command refers to this connection: it goes first.
  internalCommand_.reset();
}

std::unique_ptr<TPgSQLProtocol> TPgSQLConnection::CreateProtocol(TProtocolVersion version) {
  switch (version) {
    case pv20:
      return std::make_unique<TPgSQLProtocol20>();
    case pv30:
      return std::make_unique<TPgSQLProtocol30>();
  }
  // prProtocolVersion is stored as a plain cast, so an integer other than 0 or 1 shows up here, at
  // the next Connect, and not when the option is set.
  Assert(false, kConnectionModule, __LINE__, "Unknown protocol version");
  return nullptr;
}

void TPgSQLConnection::Connect(const AnsiString& connectString) {
  if (GetConnected()) return;
  // While this is set, RequestTimeout answers with the connection time-out whatever a command asks
  // for; the scope exit clears it on every way out, exceptions included.
  connecting_ = true;
  const TScopeExit connected([this] { connecting_ = false; });
  try {
    try {
      ownedProtocol_ = CreateProtocol(protocolVersion_);
      ownedProtocol_->SetSSLOptions(sslMode_, IOHandler(), sslCACert_, sslCert_, sslKey_, sslCipherList_);
      // The connection time-out bounds the whole open: the start-up and the settings read after it.
      ownedProtocol_->BeginDeadline(connectionTimeout_);
      ownedProtocol_->Connect(Server(), port_ == 0 ? TPgSQLProtocol::DefaultPort : port_, connectionTimeout_,
                              AnsiToUtf8(database_), AnsiToUtf8(Username()), AnsiToUtf8(Password()),
                              AnsiToUtf8(applicationName_));
    } catch (Exception& e) {
      // SetConnected has not run yet at this point, so the Disconnect in the outer handler returns
      // at once; the failed protocol object has to be dropped here.
      ownedProtocol_.reset();
      // The exception is caught by reference, so the plain rethrow below carries the prefix too. A
      // server error goes through RaisePgError instead, which raises a decoded copy or, if
      // failover steps in, ends in EFailOver.
      e.SetMessage("Cannot connect to database\r" + e.Message());
      if (auto* pgError = dynamic_cast<EPgError*>(&e)) RaisePgError(*pgError, Component());
      throw;
    }
    protocol_ = ownedProtocol_.get();
    // The protocol's connect left the connection time-out on the socket.
    socketTimeout_ = connectionTimeout_;
    // This must come before the set-up statements: SetSchema starts with CheckConnected and would
    // raise. It also makes the outer handler's Disconnect effective for a failure from here on.
    SetConnected(true);
    SetOwnsNativeConnection(true);
    protocol_->SetOnNotice(TPgNoticeEvent(this, &TPgSQLConnection::NoticeHook));
    protocol_->SetOnNotification(TPgSQLNotificationEvent(this, &TPgSQLConnection::NotificationHook));
    protocol_->SetOnParameterStatus(TPgParameterStatusEvent(this, &TPgSQLConnection::ParameterStatusHook));
    // SetClientEncoding and the two settings below choose by version, so the version has to be in
    // settings_ first; with 0.0 there, the encoding would be asked for under its old name.
    RefreshVersion();
    SetClientEncoding();
    // The version test comes first and short-circuits: a server before 8.0 (before 9.0 for
    // bytea_output) is not asked at all and the flag becomes false. ShowSetting gives lower case,
    // hence the comparison with "on" and "hex".
    settings_.IntegerDateTimes = VersionIsEqualOrHigher(8, 0) && ShowSetting("integer_datetimes") == "on";
    settings_.ByteaHex = VersionIsEqualOrHigher(9, 0) && ShowSetting("bytea_output") == "hex";
    if (!schema_.empty()) SetSchema(schema_);
    // Ends the deadline begun before the log-in. Left running, it would count as the enclosing
    // deadline in TPgRequestTimeout, and later requests would start none of their own.
    protocol_->EndDeadline();
    TCRConnection::Connect(connectString);
  } catch (const EFailOver&) {
    // The error processing has reconnected already; the caller repeats its operation.
    throw;
  } catch (...) {
    try {
      Disconnect();
    } catch (...) {
      // The first failure is the one to report.
    }
    throw;
  }
}

// Without a protocol object neither the socket nor the remembered value changes. The value is
// noted after the protocol has taken it, so TPgRequestTimeout can put it back.
void TPgSQLConnection::SetSocketTimeout(Integer seconds) {
  if (!protocol_) return;
  protocol_->SetCommandTimeout(seconds);
  socketTimeout_ = seconds;
}

// With a connection time-out of 15 and a command time-out of 30, previous_ keeps 15, the socket
// gets 30 and a 30-second deadline starts. A request nested in that one finds a deadline running,
// leaves ownDeadline_ false and so does not end it. Zero seconds starts no deadline.
TPgRequestTimeout::TPgRequestTimeout(TPgSQLConnection& connection, Integer seconds)
    : connection_(connection), previous_(connection.socketTimeout_) {
  const Integer timeout = connection.RequestTimeout(seconds);
  connection_.SetSocketTimeout(timeout);
  // One deadline for the whole request, however the server spreads its answer; a request inside
  // one (the open's, a fetch of every block) keeps it.
  if (TPgSQLProtocol* protocol = connection_.protocol_; protocol && timeout > 0 && protocol->Net().ReadDeadline() == 0) {
    protocol->BeginDeadline(timeout);
    ownDeadline_ = true;
  }
}

TPgRequestTimeout::~TPgRequestTimeout() {
  try {
    // Only the object that began the deadline ends it; an inner request ending it would leave the
    // rest of the outer one without a limit.
    if (ownDeadline_ && connection_.protocol_) connection_.protocol_->EndDeadline();
    connection_.SetSocketTimeout(previous_);
  } catch (...) {
    // A request that lost the connection left no socket to set.
  }
}

// Without a protocol the version becomes 0.0 and the encoding empty, so after Disconnect no value
// of the closed session remains in these three fields.
void TPgSQLConnection::RefreshVersion() {
  settings_.MajorVersion = protocol_ ? protocol_->MajorVersion() : 0;
  settings_.MinorVersion = protocol_ ? protocol_->MinorVersion() : 0;
  settings_.ClientEncoding = protocol_ ? UpperAscii(protocol_->GetParameterStatus("client_encoding")) : AnsiString();
}

// Sends a statement only when the encoding the server reported differs from the wanted one. Under
// UseUnicode that is UTF8, or UNICODE before 8.1, and the Charset option is ignored. Otherwise
// Charset decides: "win1252" against a reported "WIN1252" sends nothing, against "LATIN1" it sends
// SET. An empty Charset leaves the server's encoding alone.
void TPgSQLConnection::SetClientEncoding() {
  const AnsiString current = UpperAscii(protocol_->GetParameterStatus("client_encoding"));
  AnsiString statement;
  if (settings_.UseUnicode) {
    if (VersionIsEqualOrHigher(8, 1)) {
      if (current != "UTF8") statement = "SET client_encoding='UTF8'";
    } else if (current != "UNICODE") {
      statement = "SET client_encoding='UNICODE'";
    }
  } else if (!charset_.empty() && UpperAscii(charset_) != current) {
    if (!IsEncodingName(charset_)) throw Exception("Invalid character set name: " + charset_);
    statement = "SET client_encoding='" + charset_ + "'";
  }
  if (!statement.empty()) {
    // The server reports the new encoding while the statement runs, when settings_.ClientEncoding
    // still holds the old one. Without the flag, moving Charset from LATIN1 to WIN1252 would make
    // ParameterStatusHook raise its fatal error on the connection's own change.
    choosingEncoding_ = true;
    try {
      ExecSQL(statement);
    } catch (...) {
      choosingEncoding_ = false;
      throw;
    }
    choosingEncoding_ = false;
  }
  // Taken from the server's report and not from the option, so that ReadsEncoding later compares
  // two names in the server's spelling.
  settings_.ClientEncoding = UpperAscii(protocol_->GetParameterStatus("client_encoding"));
}

bool TPgSQLConnection::ReadsEncoding(const AnsiString& encoding) const {
  // Under UseUnicode every text is decoded from UTF-8 ("UNICODE" is its name before 8.1).
  if (settings_.UseUnicode) return encoding == "UTF8" || encoding == "UNICODE";
  // Otherwise the bytes are taken as they come: in the encoding the Charset option chose, or, when
  // it chose none, in whatever encoding the server uses.
  return charset_.empty() || encoding == settings_.ClientEncoding;
}

void TPgSQLConnection::ParameterStatusHook(const AnsiString& name, const AnsiString& value) {
  if (name != "client_encoding") return;
  const AnsiString encoding = UpperAscii(value);
  // With Charset WIN1252 in effect, a program's own SET to LATIN1 raises here; with UseUnicode off
  // and Charset empty, the change is accepted and noted below.
  if (!choosingEncoding_ && !ReadsEncoding(encoding)) {
    // Decoding on in the old encoding would give wrong text without a word; a new connection
    // sets the encoding this one reads again.
    const AnsiString shown = encoding.size() <= 64 ? encoding : encoding.substr(0, 64) + "...";
    throw EPgError(PgErrorSeverity::Fatal,
                   "The server changed the client encoding to " + shown + ", which this connection does not read (" +
                       (settings_.UseUnicode ? AnsiString("UTF8") : settings_.ClientEncoding) + ")");
  }
  settings_.ClientEncoding = encoding;
}

AnsiString TPgSQLConnection::ShowSetting(const AnsiString& name) {
  // "show" answers like a SELECT: its row is read through a record set.
  TPgSQLRecordSet recordSet;
  recordSet.SetConnection(this);
  // The simple query road, so that no statement is prepared on the server for a single read.
  recordSet.SetProp(prUnpreparedExecute, true);
  recordSet.SetSQL("show " + name);
  recordSet.Open();
  AnsiString result;
  // The buffer belongs to this method and must go back to the record set on both paths, before the
  // record set is closed.
  Byte* recBuf = recordSet.AllocRecBuf();
  try {
    recordSet.SetToBegin();
    recordSet.GetNextRecord(recBuf);
    // Fields count from 1. No row, no field or a null value all leave the result empty, which the
    // callers' comparisons take as "off".
    if (!recordSet.GetEOF() && recordSet.FieldCount() > 0 && !recordSet.GetNull(1, recBuf))
      result = LowerAscii(recordSet.GetFieldAsVariant(1, recBuf).AsString());
  } catch (...) {
    recordSet.FreeRecBuf(recBuf);
    throw;
  }
  recordSet.FreeRecBuf(recBuf);
  recordSet.Close();
  return result;
}

void TPgSQLConnection::Disconnect() {
  if (!GetConnected()) return;
  cachedSchema_.clear();
  // Cleared before the protocol is ended, so a further Disconnect call made meanwhile returns at
  // the first line.
  SetConnected(false);
  // The ends the protocol counted stay counted: the next protocol counts from 0.
  transactionGeneration_ += 1 + (protocol_ ? protocol_->TransactionEnds() : 0);
  std::exception_ptr failure;
  // A protocol borrowed through AssignConnect is not terminated, only forgotten below; its session
  // stays with the source.
  if (OwnsNativeConnection() && ownedProtocol_) {
    try {
      ownedProtocol_->Terminate();
    } catch (...) {
      // Held back so that the cleanup below still runs; it is raised again at the end.
      failure = std::current_exception();
    }
  }
  // Whatever Terminate did, the protocol object goes.
  ownedProtocol_.reset();
  protocol_ = nullptr;
  RefreshVersion();
  if (fetchConnection_) fetchConnection_->Disconnect();
  if (typeConnection_) typeConnection_->Disconnect();
  // A cursor that calls ReleaseFetchConnection after this finds zero users, and the call does
  // nothing.
  fetchConnectionUsers_ = 0;
  if (failure) std::rethrow_exception(failure);
}

// A source of another class passes on only what the base copies. What Connect learns from the
// server (version, integer date-times, bytea form) is left out, as this connection's own Connect
// reads it again.
void TPgSQLConnection::Assign(TCRConnection* source) {
  TCRConnection::Assign(source);
  auto* pg = dynamic_cast<TPgSQLConnection*>(source);
  if (!pg) return;
  database_ = pg->database_;
  port_ = pg->port_;
  protocolVersion_ = pg->protocolVersion_;
  connectionTimeout_ = pg->connectionTimeout_;
  sslMode_ = pg->sslMode_;
  sslCACert_ = pg->sslCACert_;
  sslCert_ = pg->sslCert_;
  sslKey_ = pg->sslKey_;
  sslCipherList_ = pg->sslCipherList_;
  settings_.UseUnicode = pg->settings_.UseUnicode;
  charset_ = pg->charset_;
  schema_ = pg->schema_;
  settings_.UseDateTimeObjects = pg->settings_.UseDateTimeObjects;
  settings_.IntervalsAsText = pg->settings_.IntervalsAsText;
  settings_.UseGeometricObjects = pg->settings_.UseGeometricObjects;
  settings_.UseCompositeTypes = pg->settings_.UseCompositeTypes;
}

// The own session is closed first, and a null source leaves it at that. The test for the same
// object stands before Disconnect, which would otherwise close the very session to be shared.
// protocol_ is a plain pointer afterwards, so the source has to keep its protocol object for as
// long as this connection uses it.
void TPgSQLConnection::AssignConnect(TCRConnection* source) {
  if (source == this) return;
  Disconnect();
  if (!source) return;
  auto* pg = dynamic_cast<TPgSQLConnection*>(source);
  Assert(pg != nullptr, kConnectionModule, __LINE__, "Not a PostgreSQL connection");
  Assign(source);
  protocol_ = pg->protocol_;
  // Both connections now use one socket, so the time-out noted here has to be the one that socket
  // carries.
  socketTimeout_ = pg->socketTimeout_;
  // The whole record is copied, beyond what Assign takes: no set-up statements run here, so the
  // version, encoding and server formats must come from the source.
  settings_ = pg->settings_;
  GetInternalTransaction().AssignConnect(&pg->GetInternalTransaction());
  SetConnected(protocol_ != nullptr);
  SetOwnsNativeConnection(false);
}

// Once the flag is down, the answer stays false without another exchange with the server.
bool TPgSQLConnection::CheckIsValid() {
  if (!IsValid()) return false;
  try {
    if (!protocol_) throw Exception(kNotConnected);
    protocol_->Sync(true);
  } catch (...) {
    SetIsValid(false);
  }
  return IsValid();
}

void TPgSQLConnection::PrepareReturnToPool() {
  // The next user of a pooled connection must not trigger the previous owner's handlers.
  OnNotice = nullptr;
  OnNotification = nullptr;
  TCRConnection::PrepareReturnToPool();
}

AnsiString TPgSQLConnection::GetServerVersion() { return protocol_ ? protocol_->ServerVersion() : AnsiString(); }

AnsiString TPgSQLConnection::GetServerVersionFull() {
  return protocol_ ? protocol_->ServerVersionFull() : AnsiString();
}

// Most options are just stored, and those for the log-in count at the next Connect. Schema,
// UseUnicode and Charset also act on an open session, and only when the value really changes.
bool TPgSQLConnection::SetProp(TPropId id, const Variant& value) {
  switch (id) {
    case prDatabase:
      database_ = value.AsString();
      return true;
    case prPort:
      port_ = value.AsInteger();
      return true;
    case prSchema: {
      const AnsiString schema = value.AsString();
      if (schema != schema_) {
        // SetSchema stores the normalised list in schema_; the line after it puts back the text as
        // given, so setting the same text again is seen as no change. If the server refuses, the
        // exception leaves the old value.
        if (GetConnected()) SetSchema(schema);
        schema_ = schema;
      }
      return true;
    }
    case prUseUnicode: {
      const bool useUnicode = value.AsBoolean();
      if (useUnicode != settings_.UseUnicode) {
        // Stored before the call because SetClientEncoding reads it to choose the encoding.
        settings_.UseUnicode = useUnicode;
        if (GetConnected()) SetClientEncoding();
      }
      return true;
    }
    case prCharset: {
      const AnsiString charset = Trim(value.AsString());
      if (charset != charset_) {
        charset_ = charset;
        if (GetConnected()) SetClientEncoding();
      }
      return true;
    }
    case prConnectionTimeout:
      connectionTimeout_ = value.AsInteger();
      return true;
    case prProtocolVersion:
      protocolVersion_ = static_cast<TProtocolVersion>(value.AsInteger());
      return true;
    case prSSLMode:
      sslMode_ = static_cast<TSSLMode>(value.AsInteger());
      return true;
    case prUseDateTimeObjects:
      settings_.UseDateTimeObjects = value.AsBoolean();
      return true;
    case prIntervalsAsText:
      settings_.IntervalsAsText = value.AsBoolean();
      return true;
    case prUseGeometricObjects:
      settings_.UseGeometricObjects = value.AsBoolean();
      return true;
    case prUseCompositeTypes:
      settings_.UseCompositeTypes = value.AsBoolean();
      return true;
    case prSSLCACert:
      sslCACert_ = value.AsString();
      return true;
    case prSSLCert:
      sslCert_ = value.AsString();
      return true;
    case prSSLKey:
      sslKey_ = value.AsString();
      return true;
    case prSSLCipherList:
      sslCipherList_ = value.AsString();
      return true;
    case prApplicationName:
      applicationName_ = value.AsString();
      return true;
    default: {
      const bool result = TCRConnection::SetProp(id, value);
      // The base class holds these two options; the copies in settings_ are refreshed after any
      // option it handles, so that conversions see the current values.
      settings_.EnableBCD = EnableBCD();
      settings_.EnableFMTBCD = EnableFMTBCD();
      return result;
    }
  }
}

bool TPgSQLConnection::GetProp(TPropId id, Variant& value) {
  switch (id) {
    case prDatabase:
      value = database_;
      return true;
    case prSchema:
      value = schema_;
      return true;
    case prUseUnicode:
      value = settings_.UseUnicode;
      return true;
    case prUseDateTimeObjects:
      value = settings_.UseDateTimeObjects;
      return true;
    case prIntervalsAsText:
      value = settings_.IntervalsAsText;
      return true;
    case prUseGeometricObjects:
      value = settings_.UseGeometricObjects;
      return true;
    case prUseCompositeTypes:
      value = settings_.UseCompositeTypes;
      return true;
    case prProtocolVersion:
      value = static_cast<Integer>(protocolVersion_);
      return true;
    default:
      return TCRConnection::GetProp(id, value);
  }
}

// Made on first use and then shared by ExecSQL and GetCurrentSchema, so each sets its own text
// before executing.
TPgSQLCommand& TPgSQLConnection::GetInternalCommand() {
  if (!internalCommand_) {
    internalCommand_ = std::make_unique<TPgSQLCommand>();
    internalCommand_->SetConnection(this);
    internalCommand_->SetProp(prUnpreparedExecute, true);
  }
  return *internalCommand_;
}

void TPgSQLConnection::ExecSQL(const AnsiString& sql) {
  TPgSQLCommand& command = GetInternalCommand();
  command.SetSQL(sql);
  command.Execute(1);
}

void TPgSQLConnection::CheckConnected() const {
  if (!GetConnected()) throw Exception(kNotConnected);
}

AnsiString TPgSQLConnection::GetCurrentSchema() {
  CheckConnected();
  TPgSQLCommand& command = GetInternalCommand();
  command.SetSQL("SELECT CURRENT_SCHEMA()");
  // The answer is read through one output parameter, so the list must hold nothing else; it is
  // emptied again at the end, after the value has been copied out, because the Clear ends the use
  // of that parameter.
  command.Params().Clear();
  TParamDesc* value = command.AddParam();
  value->SetParamType(ptOutput);
  command.Execute(1);
  AnsiString result = value->GetNull() ? AnsiString() : value->GetValue().AsString();
  command.Params().Clear();
  return result;
}

AnsiString TPgSQLConnection::GetCachedSchema() {
  // The option wins and saves the request. An empty result counts as not cached, so the server is
  // asked again next time.
  if (cachedSchema_.empty()) cachedSchema_ = schema_.empty() ? GetCurrentSchema() : schema_;
  return cachedSchema_;
}

void TPgSQLConnection::SetSchema(const AnsiString& name) {
  CheckConnected();
  const AnsiString list =
      Trim(name).empty() ? AnsiString("public") : static_cast<TPgSQLInfo&>(GetSQLInfo()).NormalizeSchemaList(name);
  // Executed before the fields change: if the server refuses the list, schema_ and the cached
  // schema keep their values.
  ExecSQL("SET search_path TO " + list);
  schema_ = list;
  cachedSchema_.clear();
}

// Users share one transaction: the first call takes the count from 0 to 1 and starts it, a second
// makes it 2 and joins. The count rises only after a successful connect, so a failed one needs no
// release.
TPgSQLConnection& TPgSQLConnection::AcquireFetchConnection() {
  if (!fetchConnection_) fetchConnection_ = std::make_unique<TPgSQLConnection>();
  if (!fetchConnection_->GetConnected()) {
    fetchConnection_->Assign(this);
    fetchConnection_->Connect(AnsiString());
  }
  if (++fetchConnectionUsers_ == 1) {
    TCRTransaction& transaction = fetchConnection_->GetInternalTransaction();
    transaction.AddConnection(fetchConnection_.get());
    try {
      transaction.StartTransaction();
    } catch (...) {
      // Takes the failed caller out again, so that the next one is first once more and retries the
      // start.
      --fetchConnectionUsers_;
      throw;
    }
  }
  return *fetchConnection_;
}

void TPgSQLConnection::ReleaseFetchConnection() {
  if (!fetchConnection_ || fetchConnectionUsers_ == 0) return;
  // Only the last user ends the transaction, with a rollback, so nothing changed on the fetch
  // connection is kept.
  if (--fetchConnectionUsers_ == 0 && fetchConnection_->GetConnected())
    fetchConnection_->GetInternalTransaction().Rollback();
}

TPgSQLConnection& TPgSQLConnection::GetTypeConnection() {
  if (!typeConnection_) typeConnection_ = std::make_unique<TPgSQLConnection>();
  // Assign runs before each reconnect, so options changed since the last one are taken over.
  if (!typeConnection_->GetConnected()) {
    typeConnection_->Assign(this);
    typeConnection_->Connect(AnsiString());
  }
  return *typeConnection_;
}

AnsiString TPgSQLConnection::DecodeText(const AnsiString& text) const {
  return settings_.UseUnicode ? Utf8ToAnsi(text) : text;
}

std::unique_ptr<EPgError> TPgSQLConnection::CreatePgError(const EPgError& error) const {
  auto copy = std::make_unique<EPgError>(error.Severity(), error.Line(), error.Position(), DecodeText(error.Routine()),
                                         DecodeText(error.File()), DecodeText(error.Where()),
                                         DecodeText(error.Hint()), DecodeText(error.Detail()),
                                         DecodeText(error.Message()), error.SqlState());
  return copy;
}

// The copy is decoded before ProcessError, so the handler sees readable text. If the handler
// clears fail, Abort ends the call without the error itself; either way control does not return to
// the caller.
void TPgSQLConnection::RaisePgError(const EPgError& error, TComponent* component) {
  std::unique_ptr<EPgError> copy = CreatePgError(error);
  copy->SetComponent(component);
  bool fail = true;
  ProcessError(*copy, fail);
  if (fail) copy->Raise();
  Abort();
}

void TPgSQLConnection::CancelExecution() {
  // The member is read once, so the test and the call use the same pointer.
  if (TPgSQLProtocol* protocol = protocol_) protocol->CancelRequest();
}

void TPgSQLConnection::NoticeHook(TPgErrors& notices) {
  // Without a handler the notices are dropped before any copying or decoding.
  if (!OnNotice) return;
  TPgErrors copies;
  for (Integer i = 0; i < notices.Count(); ++i) copies.Add(CreatePgError(notices.Items(i)));
  OnNotice(copies);
}

void TPgSQLConnection::NotificationHook(const AnsiString& name, Integer pid, const AnsiString& payload) {
  if (!OnNotification) return;
  OnNotification(DecodeText(name), pid, DecodeText(payload));
}

TPgSQLNotificationsHandler& TPgSQLConnection::GetNotificationsHandler() {
  if (!notificationsHandler_) notificationsHandler_ = std::make_unique<TPgSQLNotificationsHandler>(*this);
  return *notificationsHandler_;
}

}  // namespace tervane
