#include "data/postgresql/protocol/PgProtocol.h"

#include <algorithm>
#include <cstdint>

#include "data/access/transport/TcpTransport.h"
#include "data/postgresql/protocol/PgTlsTransport.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ScopeExit.h"
#include "platform/values/Clock.h"
#include "platform/text/NumberText.h"
#include "platform/text/StrUtils.h"

namespace tervane {

namespace {

constexpr const char* kModule = "PgProtocol";

AnsiString Slashed(AnsiString fileName) {
  std::replace(fileName.begin(), fileName.end(), '\\', '/');
  return fileName;
}

Integer NumberOrZero(std::string_view text) {
  Integer value = 0;
  return TryStrToInt(text, value) ? value : 0;
}

// A message type for an error text: the character when it is printable, else its code, so no
// control byte ends up in a text meant for people.
AnsiString MessageTypeText(char type) {
  auto code = static_cast<Byte>(type);
  if (code > 0x20 && code < 0x7F) return AnsiString(1, type);
  return "0x" + IntToHex(code, 2);
}

// What an authentication request this client does not answer asks for, in the server's words
// where they can be had. The server's list of SASL mechanisms is cut, so a hostile one cannot
// make an error text of any size.
AnsiString UnknownAuthMethodText(Integer request, TPgSQLNet& net) {
  static constexpr std::size_t kMaxMechanismsText = 64;
  AnsiString text = "Unknown auth method " + IntToStr(request);
  const char* name = nullptr;
  switch (request) {
    case 2: name = "Kerberos V5"; break;
    case 6: name = "SCM credentials"; break;
    case 7: name = "GSSAPI"; break;
    case 8: name = "GSSAPI continue"; break;
    case 9: name = "SSPI"; break;
    case 10: name = "SASL"; break;
    case 11: name = "SASL continue"; break;
    case 12: name = "SASL final"; break;
    default: return text;
  }
  text += " (";
  text += name;
  if (request == 10 && net.HasReadLimit()) {
    AnsiString mechanisms;
    while (net.ReadLimitRemaining() > 0 && mechanisms.size() <= kMaxMechanismsText) {
      AnsiString mechanism = net.ReadString();
      if (mechanism.empty()) break;
      if (!mechanisms.empty()) mechanisms += ", ";
      mechanisms += mechanism;
    }
    if (mechanisms.size() > kMaxMechanismsText) mechanisms = mechanisms.substr(0, kMaxMechanismsText) + "...";
    if (!mechanisms.empty()) text += ": " + mechanisms;
  }
  return text + ")";
}

// The server parameters this client reads: kept whatever else the server reported before them.
bool IsReadParameter(const AnsiString& name) {
  return name == "client_encoding" || name == "server_encoding" || name == "server_version" ||
         name == "integer_datetimes" || name == "standard_conforming_strings";
}

constexpr const char* kSecondResult = "Server sent a second result to one statement";
constexpr const char* kUnexpectedCopy =
    "The server started a COPY FROM STDIN where the statement expected none (only the loader sends COPY "
    "data); the COPY was cancelled";

}  // namespace

TPgSQLStatement::~TPgSQLStatement() {
  if (readBy_) readBy_->ForgetStatement(*this);
  if (aheadBy_) aheadBy_->DropReadAhead(*this);
}

TPgSQLProtocol::TPgSQLProtocol() : net_(std::make_unique<TPgSQLNet>()) {}

TPgSQLProtocol::~TPgSQLProtocol() {
  SetCurrent(nullptr);
  ClearReadAhead();
}

void TPgSQLProtocol::SetSSLOptions(TSSLMode sslMode, TCRIOHandler* ioHandler, const AnsiString& caCert,
                                   const AnsiString& cert, const AnsiString& key, const AnsiString& cipherList) {
  sslMode_ = sslMode;
  ioHandler_ = ioHandler;
  sslCACert_ = Slashed(caCert);
  sslCert_ = Slashed(cert);
  sslKey_ = Slashed(key);
  sslCipherList_ = cipherList;
}

// Connection

std::unique_ptr<TCRVio> TPgSQLProtocol::CreateVio(UInt64 connectDeadline) {
  std::unique_ptr<TCRVio> vio;
  if (ioHandler_ && (ioHandler_->GetHandlerType() != "ssl" || sslMode_ != TSSLMode::smDisable))
    vio = std::make_unique<TCRVioHandler>(host_, port_, ioHandler_, sslKey_, sslCert_, sslCACert_);
  else if (sslMode_ != TSSLMode::smDisable)
    vio = std::make_unique<TCRVioTcpSSL>(host_, port_, sslKey_, sslCert_, sslCACert_, AnsiString(), sslCipherList_);
  else
    vio = std::make_unique<TCRVioTcp>(host_, port_);
  try {
    vio->SetTimeout(connectionTimeout_);
    // Under a deadline (an open tried again, a cancel request) the connect gets what is left of
    // it, not the whole time-out again.
    if (connectDeadline != 0) {
      const UInt64 now = GetTickCount64();
      if (now >= connectDeadline) RaiseFatal("Connection timed out");
      if (auto* tcp = dynamic_cast<TCRVioTcp*>(vio.get()))
        tcp->SetConnectionTimeoutMs(static_cast<Integer>(std::min<UInt64>(connectDeadline - now, 0x7FFFFFFF)));
    }
    vio->Connect();
  } catch (const SocketException& e) {
    // A transport that failed before it had a text of its own (no socket to be had) says the
    // system's error number rather than nothing.
    AnsiString text = vio->LastError().empty() ? e.Message() : vio->LastError();
    RaiseFatal(std::move(text));
  }
  return vio;
}

void TPgSQLProtocol::RequestSSL(TPgSQLNet& net) {
  net.WriteInt32(8);
  net.WriteInt32(SSLRequestCode);
  net.Flush();
  char answer = net.ReadChar();
  if (answer != 'S') {
    if (sslMode_ == TSSLMode::smRequire) RaiseFatal("SSL connection is not allowed");
    return;
  }
  // Bytes that came with the answer were not encrypted: someone between us and the server put
  // them there.
  if (net.GetReadAvailable() > 0) RaiseFatal("Received unencrypted data after SSL response");
  TCRVio* vio = net.GetVio();
  if (auto* handler = dynamic_cast<TCRVioHandler*>(vio))
    handler->SetIsSecure(true);
  else if (auto* tls = dynamic_cast<TCRVioTcpSSL*>(vio))
    tls->StartTLS(true, net.ReadDeadlineRemainingMs());
  else
    throw EAssertionFailed("No TLS transport", kModule, __LINE__);
}

void TPgSQLProtocol::OpenConnection(const AnsiString& database, const AnsiString& user,
                                    const AnsiString& applicationName, bool forceTls) {
  net_->ClearWriteBuffer();
  ClearReadAhead();
  net_->SetVio(CreateVio(net_->ReadDeadline()));
  if (forceTls || sslMode_ == TSSLMode::smRequire || sslMode_ == TSSLMode::smPrefer) RequestSSL(*net_);
  SendStartup(database, user, applicationName);
}

void TPgSQLProtocol::Connect(const AnsiString& host, Integer port, Integer connectionTimeout,
                             const AnsiString& database, const AnsiString& user, const AnsiString& password,
                             const AnsiString& applicationName) {
  host_ = host;
  port_ = port;
  connectionTimeout_ = connectionTimeout;
  bool forceTls = false;
  AnsiString application = applicationName;
  SetCurrent(nullptr);
  // Function identifiers are looked up again on the new connection.
  largeObjectsAPI_.reset();
  // The time-out bounds the start-up as a whole, not only each receive: a server that trickles
  // its answer byte by byte must not hold the open without end. A caller that bounds more than
  // the start-up (the settings queries after it) has set its own deadline already.
  const bool ownDeadline = net_->ReadDeadline() == 0;
  if (ownDeadline) BeginDeadline(connectionTimeout);
  const TScopeExit endDeadline([this, ownDeadline] {
    if (ownDeadline) EndDeadline();
  });
  for (;;) {
    // A new connection starts in step, whatever became of the last one.
    broken_ = false;
    pendingError_.reset();
    pendingNotices_.reset();
    copyRefused_ = false;
    rowsDescribed_ = false;
    resultCompleted_ = false;
    ExpectInAnswer(0);
    parameterStatus_.clear();
    OpenConnection(database, user, application, forceTls);
    try {
      Authenticate(user, password);
    } catch (const EPgError& e) {
      if (forceTls || sslMode_ != TSSLMode::smAllow || !e.IsFatal()) throw;
      forceTls = true;
      continue;
    } catch (const Exception&) {
      if (forceTls || sslMode_ != TSSLMode::smAllow) throw;
      forceTls = true;
      continue;
    }
    try {
      ProcessMessages('K');
    } catch (const EPgError& e) {
      // A server that does not know application_name refuses it with 42704: start again without.
      if (e.IsFatal() && e.SqlState() == "42704" && !application.empty()) {
        application.clear();
        continue;
      }
      if (e.IsFatal()) throw;
    }
    break;
  }
  // The start-up ends with ReadyForQuery. A server that sent it without BackendKeyData has ended
  // the loop above with it already: waiting for another message would wait for one that never
  // comes.
  if (state_ != PgProtocolState::psReady) ProcessMessages('N', true);
  ReadServerVersion();
}

void TPgSQLProtocol::BeginDeadline(Integer seconds) {
  if (seconds > 0) net_->SetReadDeadline(GetTickCount64() + static_cast<UInt64>(seconds) * 1000);
}

void TPgSQLProtocol::EndDeadline() {
  if (net_->ReadDeadline() == 0) return;
  net_->SetReadDeadline(0);
  if (net_->GetVio()) net_->GetVio()->SetTimeout(connectionTimeout_);
}

void TPgSQLProtocol::Authenticate(const AnsiString& user, const AnsiString& password) {
  SetState(PgProtocolState::psAuthenticating);
  for (;;) {
    char type = ReadMessageType();
    if (type == 'E') ReadError(true)->Raise();
    if (type != 'R') RaiseFatal("Unexpected server response");
    ReadMessageLength();
    Integer request = net_->ReadInt32();
    switch (request) {
      case 0:
        SetState(PgProtocolState::psAuthenticated);
        return;
      case 3:
        SendClearPassword(password);
        break;
      case 4:
        SendCryptPassword(password);
        break;
      case 5:
        SendMD5Password(user, password);
        break;
      default:
        RaiseFatal(UnknownAuthMethodText(request, *net_));
    }
  }
}

void TPgSQLProtocol::Terminate() {
  // The close as a whole (Terminate, then a TLS connection's close alert) within the connection
  // time-out: a server that takes nothing must not hold it.
  const bool ownDeadline = net_->ReadDeadline() == 0;
  if (ownDeadline) BeginDeadline(connectionTimeout_);
  const TScopeExit endDeadline([this, ownDeadline] {
    if (ownDeadline) EndDeadline();
  });
  if (TCRVio* vio = net_->GetVio()) {
    net_->ClearWriteBuffer();
    StartMessage('X');
    FinishMessage();
    try {
      net_->Flush();
    } catch (const EPgError&) {
      // The server may have gone already; the connection ends either way.
    }
    // What the close alert may still wait: the rest of the deadline, and at least the least
    // time-out there is (0 would be none).
    if (const Integer left = net_->ReadDeadlineRemainingMs(); left >= 0) vio->SetSendTimeoutMs(std::max(left, 1));
  }
  net_->SetVio(nullptr);
  ClearReadAhead();
  SetState(PgProtocolState::psNone);
}

void TPgSQLProtocol::CancelRequest() {
  // The whole request (connect, TLS, the packet) within the connection time-out, as an open.
  TPgSQLNet net;
  if (connectionTimeout_ > 0) net.SetReadDeadline(GetTickCount64() + static_cast<UInt64>(connectionTimeout_) * 1000);
  net.SetVio(CreateVio(net.ReadDeadline()));
  // A server that accepts TLS expects the cancel packet inside it.
  if (sslMode_ == TSSLMode::smRequire || sslMode_ == TSSLMode::smPrefer) RequestSSL(net);
  net.WriteInt32(16);
  net.WriteInt32(CancelRequestCode);
  net.WriteInt32(processId_);
  net.WriteInt32(secretKey_);
  net.Flush();
}

void TPgSQLProtocol::ReadServerVersion() {
  TPgSQLResultSet result(*this);
  result.Open("SELECT VERSION()");
  // A server that answers otherwise is no PostgreSQL server this client can talk to: the open fails
  // as a fatal error (a check that only debug builds make would let it go on), its text followed by
  // what the server answered.
  if (result.RecordsCount() != 1 || result.FieldsCount() != 1)
    RaiseFatal("Unable to get server version: SELECT VERSION() answered " +
               IntToStr(result.RecordsCount()) + " rows of " + IntToStr(result.FieldsCount()) + " columns");
  serverVersionFull_ = result.GetValue(0, 0);
  if (serverVersionFull_.empty())
    RaiseFatal("Unable to get server version: SELECT VERSION() answered an empty text");
  // The second word: "PostgreSQL 15.4 on ..." or "PostgreSQL 15.4, compiled by ...".
  serverVersion_.clear();
  std::size_t first = serverVersionFull_.find_first_of(" ,");
  if (first != AnsiString::npos) {
    std::size_t second = serverVersionFull_.find_first_of(" ,", first + 1);
    if (second != AnsiString::npos) serverVersion_ = serverVersionFull_.substr(first + 1, second - first - 1);
  }
  majorVersion_ = 0;
  minorVersion_ = 0;
  std::string_view version = serverVersion_;
  std::size_t dot = version.find('.');
  majorVersion_ = NumberOrZero(version.substr(0, dot));
  if (dot != std::string_view::npos) {
    std::size_t dot2 = version.find('.', dot + 1);
    if (dot2 != std::string_view::npos) minorVersion_ = NumberOrZero(version.substr(dot + 1, dot2 - dot - 1));
  }
}

AnsiString TPgSQLProtocol::GetParameterStatus(const AnsiString& name) const {
  auto it = parameterStatus_.find(name);
  return it == parameterStatus_.end() ? AnsiString() : it->second;
}

void TPgSQLProtocol::StoreParameterStatus(const AnsiString& name, const AnsiString& value) {
  auto it = parameterStatus_.find(name);
  if (value.empty()) {
    if (it != parameterStatus_.end()) parameterStatus_.erase(it);
  } else if (it != parameterStatus_.end()) {
    it->second = value;
  } else if (static_cast<Integer>(parameterStatus_.size()) < MaxParameterStatusNames || IsReadParameter(name)) {
    // A server that reports names without end must not make the connection hold them all.
    parameterStatus_.emplace(name, value);
  }
}

// Framing and the message loop

void TPgSQLProtocol::StartMessage(char type) { net_->WriteChar(type); }

bool TPgSQLProtocol::FlushMessages() {
  try {
    return net_->Flush();
  } catch (const EPgError& e) {
    // Part of a request may have gone out.
    NoteFailure(e);
    throw;
  }
}

void TPgSQLProtocol::EndMessageRead() {
  if (!net_->HasReadLimit()) return;
  Integer left = net_->ReadLimitRemaining();
  net_->ClearReadLimit();
  if (left != 0) RaiseFatal("Server message is longer than its content");
}

char TPgSQLProtocol::ReadMessageType() {
  EndMessageRead();
  return net_->ReadChar();
}

void TPgSQLProtocol::SetState(PgProtocolState state, TPgSQLStatement* statement) {
  state_ = state;
  switch (state) {
    case PgProtocolState::psReady:
      SetCurrent(nullptr);
      // The next answer starts afresh.
      rowsDescribed_ = false;
      resultCompleted_ = false;
      break;
    case PgProtocolState::psPreparing:
    case PgProtocolState::psExecuting:
      SetCurrent(statement);
      break;
    case PgProtocolState::psFetching:
      if (current_) current_->Eof = false;
      break;
    default:
      break;
  }
}

void TPgSQLProtocol::SetCurrent(TPgSQLStatement* statement) {
  if (current_ == statement) return;
  if (current_) current_->readBy_ = nullptr;
  if (statement && statement->readBy_) statement->readBy_->ForgetStatement(*statement);
  current_ = statement;
  if (current_) current_->readBy_ = this;
}

void TPgSQLProtocol::ForgetStatement(const TPgSQLStatement& statement) {
  if (current_ == &statement) SetCurrent(nullptr);
}

void TPgSQLProtocol::NoteFailure(const EPgError& error) {
  if (error.IsFatal()) broken_ = true;
}

void TPgSQLProtocol::RaiseBroken(AnsiString message) {
  broken_ = true;
  RaiseFatal(std::move(message));
}

void TPgSQLProtocol::CheckAnswerEnd() {
  const Byte missing = static_cast<Byte>(answerNeeds_ & ~answerHas_);
  answerNeeds_ = 0;
  answerHas_ = 0;
  if (missing == 0 || pendingError_) return;
  AnsiString what;
  if (missing & NeedsParameters) what = "no parameter description";
  if (missing & NeedsDescription) what += AnsiString(what.empty() ? "" : ", ") + "no row description";
  if (missing & NeedsCompletion) what += AnsiString(what.empty() ? "" : ", ") + "no command completion";
  RaiseBroken("The server's answer is broken: it ended with " + what);
}

void TPgSQLProtocol::BeginExchange() {
  if (broken_) RaiseFatal(UnusableMessage);
  switch (state_) {
    case PgProtocolState::psReady:
      break;
    case PgProtocolState::psNone:
    case PgProtocolState::psAuthenticating:
    case PgProtocolState::psAuthenticated:
      RaiseFatal("Not connected");
    case PgProtocolState::psCopyIn:
      // The server takes nothing but copy data until EndCopy.
      throw EAssertionFailed("COPY in progress", kModule, __LINE__);
    default:
      DiscardAnswer();
  }
  SettleReadAhead();
}

void TPgSQLProtocol::DiscardAnswer() {
  // The statement that waited for these rows gets none of them; the rest of the answer must not
  // write into it either.
  if (current_) current_->Eof = true;
  SetCurrent(nullptr);
  // Nobody reads it: whatever it holds.
  ExpectInAnswer(0);
  while (state_ != PgProtocolState::psReady) {
    if (state_ == PgProtocolState::psCopyIn) RaiseBroken("Unexpected server response : G");
    if (state_ == PgProtocolState::psFetching || state_ == PgProtocolState::psFunctionResult) {
      try {
        SkipMessageBody();
      } catch (const EPgError& e) {
        NoteFailure(e);
        throw;
      }
      state_ = PgProtocolState::psExecuting;
    }
    try {
      ProcessMessages();
    } catch (const EPgError& e) {
      // The error of an answer nobody waits for any more is not this request's.
      if (e.IsFatal()) throw;
    }
  }
}

void TPgSQLProtocol::ReadAnswer(bool rowsExpected) {
  for (;;) {
    ProcessMessages();
    switch (lastMessageType_) {
      case 'Z':
        return;
      case 'D':
      case 'G':
        if (rowsExpected) return;
        [[fallthrough]];
      case 'V':
        // Its body is still unread: the stream is no longer in step.
        RaiseBroken(AnsiString("Unexpected server response : ") + lastMessageType_);
      default:
        break;
    }
  }
}

void TPgSQLProtocol::ProcessMessages(char untilType, bool whileType, bool wait) {
  if (pendingError_ || pendingNotices_) throw EAssertionFailed("Pending error in the message loop", kModule, __LINE__);
  if (wait)
    BeginExchange();
  else if (broken_)
    RaiseFatal(UnusableMessage);
  try {
    for (;;) {
      if (wait) {
        // The flag is read before every message, so a wake-up that arrives together with other
        // messages is never missed.
        if (stopWaiting_.exchange(false)) {
          wait = false;
        } else if (net_->GetReadAvailable() <= 0) {
          if (!net_->GetVio()) RaiseFatal("Not connected");
          net_->GetVio()->WaitForData(-1);
          if (stopWaiting_.exchange(false)) wait = false;
        }
      }
      char type = ReadMessageType();
      lastMessageType_ = type;
      bool goOn = ProcessMessage(type);
      if (pendingError_ && pendingError_->IsFatal()) break;
      if (asyncOnly_ && net_->GetReadAvailable() <= 0) break;
      if (wait) continue;
      if (!goOn) break;
      if (whileType ? type != untilType : type == untilType) break;
    }
  } catch (const EPgError& e) {
    NoteFailure(e);
    pendingError_.reset();
    pendingNotices_.reset();
    copyRefused_ = false;
    throw;
  } catch (...) {
    pendingError_.reset();
    pendingNotices_.reset();
    copyRefused_ = false;
    throw;
  }
  // The server's own error for the cancelled COPY says only that the client cancelled it.
  if (copyRefused_) {
    copyRefused_ = false;
    if (!pendingError_ || !pendingError_->IsFatal())
      pendingError_ = std::make_unique<EPgError>(PgErrorSeverity::Error, kUnexpectedCopy);
  }
  // A server's FATAL ends its session.
  if (pendingError_) NoteFailure(*pendingError_);
  if (pendingNotices_) {
    std::unique_ptr<TPgErrors> notices = std::move(pendingNotices_);
    if (onNotice_) {
      try {
        onNotice_(*notices);
      } catch (...) {
        pendingError_.reset();
        throw;
      }
    }
  }
  if (pendingError_) {
    std::unique_ptr<EPgError> error = std::move(pendingError_);
    error->Raise();
  }
}

void TPgSQLProtocol::RefuseCopy(const AnsiString&) {
  // Closing is the only way to end the COPY without committing it.
  broken_ = true;
  net_->ClearWriteBuffer();
  net_->SetVio(nullptr);
  ClearReadAhead();
  SetState(PgProtocolState::psNone);
  RaiseFatal("The server started a COPY FROM STDIN where the statement expected none; the connection was "
             "closed to end it");
}

void TPgSQLProtocol::StopWaiting() {
  stopWaiting_ = true;
  try {
    Sync(false);
  } catch (...) {
    // The waiting loop sees the flag with the next message, or its transport's failure.
  }
}

bool TPgSQLProtocol::ReadAsyncMessages(Integer timeout) {
  BeginExchange();
  if (net_->GetReadAvailable() <= 0) {
    if (!net_->GetVio()) RaiseFatal("Not connected");
    if (!net_->GetVio()->WaitForData(timeout)) return false;
  }
  asyncOnly_ = true;
  try {
    ProcessMessages();
  } catch (...) {
    asyncOnly_ = false;
    throw;
  }
  asyncOnly_ = false;
  return true;
}

bool TPgSQLProtocol::ProcessMessage(char type) {
  switch (type) {
    case 'A':
      ReadMessageLength();
      ReadNotification();
      return true;
    case 'C':
      ReadMessageLength();
      NoteInAnswer(NeedsCompletion);
      if (current_ && !current_->Simple) current_->portalEnded_ = true;
      ReadCommandComplete();
      rowsDescribed_ = false;
      resultCompleted_ = true;
      return true;
    case 'D':
      // A row of the simple query protocol follows its own description; an extended statement's
      // one result ends with its CommandComplete.
      if (SimpleAnswer() && !rowsDescribed_) RaiseBroken("Server sent a data row without a row description");
      if (current_ && !current_->Simple && resultCompleted_) RaiseBroken(kSecondResult);
      // The row is read by FetchRows.
      SetState(PgProtocolState::psFetching);
      return false;
    case 'E': {
      pendingError_ = ReadError(true);
      return !pendingError_->IsFatal();
    }
    case 'G':
      if (current_ && current_->CopyExpected) {
        SetState(PgProtocolState::psCopyIn);
        return false;
      }
      // Any other request would wait for rows or a result that never come, and every later one
      // would find the connection in the middle of a COPY.
      RefuseCopy("COPY FROM STDIN is not expected here");
      copyRefused_ = true;
      return true;
    case 'I':
      ReadMessageLength();
      NoteInAnswer(NeedsCompletion);
      if (!pendingError_) pendingError_ = std::make_unique<EPgError>(PgErrorSeverity::Error, "No SQL statement provided");
      return true;
    case 'K':
      ReadMessageLength();
      processId_ = net_->ReadInt32();
      secretKey_ = net_->ReadInt32();
      return true;
    case 'N': {
      std::unique_ptr<EPgError> notice = ReadError(false);
      if (!pendingNotices_) pendingNotices_ = std::make_unique<TPgErrors>();
      // The first ones are kept; a flood of notices in one answer must not hold memory without end.
      if (pendingNotices_->Count() < MaxPendingNotices) pendingNotices_->Add(std::move(notice));
      return true;
    }
    case 'S': {
      ReadMessageLength();
      AnsiString name = net_->ReadString();
      AnsiString value = net_->ReadString();
      StoreParameterStatus(name, value);
      if (onParameterStatus_) onParameterStatus_(name, value);
      return true;
    }
    case 'T': {
      // An extended statement's result is described before its rows, once.
      if (current_ && !current_->Simple && (state_ == PgProtocolState::psFetching || resultCompleted_))
        RaiseBroken(kSecondResult);
      ReadMessageLength();
      NoteInAnswer(NeedsDescription);
      rowsDescribed_ = true;
      nextResultStarted_ = state_ == PgProtocolState::psFetching;
      ReadRowDescription();
      return !current_ || current_->Simple;
    }
    case 'V':
      SetState(PgProtocolState::psFunctionResult);
      return false;
    case 'Z':
      CheckAnswerEnd();
      SetState(PgProtocolState::psReady);
      return false;
    case 'n':
      ReadMessageLength();
      NoteInAnswer(NeedsDescription);
      return false;
    case 's':
      ReadMessageLength();
      NoteInAnswer(NeedsCompletion);
      SetState(PgProtocolState::psReady);
      return false;
    default:
      RaiseFatal("Unexpected server response : " + MessageTypeText(type));
  }
}

void TPgSQLProtocol::ReadCommandComplete() {
  AnsiString text = net_->ReadString();
  {
    AnsiString word = text.substr(0, text.find(' '));
    std::transform(word.begin(), word.end(), word.begin(), [](char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : c; });
    if (word == "COMMIT" || word == "ROLLBACK" || word == "END" || word == "ABORT") NoteTransactionEnd();
  }
  if (!current_) return;
  std::size_t blank = text.find(' ');
  current_->CommandTag = text.substr(0, blank);
  current_->InsertOID = 0;
  current_->RowsAffected = 0;
  AnsiString tag = current_->CommandTag;
  std::transform(tag.begin(), tag.end(), tag.begin(), [](char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : c; });
  if (blank == AnsiString::npos) return;
  std::size_t countStart = blank + 1;
  if (tag == "INSERT") {
    std::size_t second = text.find(' ', blank + 1);
    Int64 oid = 0;
    if (TryStrToInt64(std::string_view(text).substr(blank + 1, second == AnsiString::npos ? AnsiString::npos
                                                                                          : second - blank - 1),
                      oid))
      current_->InsertOID = oid;
    if (second == AnsiString::npos) return;
    countStart = second + 1;
  }
  if (tag == "INSERT" || tag == "UPDATE" || tag == "DELETE")
    current_->RowsAffected = NumberOrZero(std::string_view(text).substr(countStart));
}

void TPgSQLProtocol::NotifyHook(const AnsiString& name, Integer pid, const AnsiString& message) {
  if (onNotification_) onNotification_(name, pid, message);
}

// Statements

AnsiString TPgSQLProtocol::NewStatementName() {
  AnsiString name = "ST" + UIntToStr(reinterpret_cast<std::uintptr_t>(this)) + UIntToStr(statementCounter_);
  statementCounter_ = statementCounter_ >= UInt64(INT64_MAX) ? 0 : statementCounter_ + 1;
  return name;
}

void TPgSQLProtocol::SimpleQuery(TPgSQLStatement& statement, const AnsiString& sql, bool wait) {
  DropReadAhead(statement);
  BeginExchange();
  SetState(PgProtocolState::psExecuting, &statement);
  statement.Simple = true;
  StartMessage('Q');
  net_->WriteString(sql);
  FinishMessage();
  FlushMessages();
  ExpectInAnswer(NeedsCompletion);
  if (wait) ProcessMessages();
}

AnsiString TPgSQLProtocol::CursorIdentifier(const AnsiString& name) { return AnsiQuotedStr(name, '"'); }

AnsiString TPgSQLProtocol::FetchText(const TPgSQLStatement& statement) {
  if (statement.FetchAll) return "FETCH ALL FROM " + statement.Name;
  return "FETCH FORWARD " + IntToStr(statement.FetchRows) + " FROM " + statement.Name;
}

void TPgSQLProtocol::ExecuteQuery(TPgSQLStatement& statement, const AnsiString& sql, Integer kind) {
  statement.Name.clear();
  AnsiString text;
  if (kind == 2) {
    statement.Name = CursorIdentifier(sql);
  } else if (kind == 1 && !statement.FetchAll) {
    statement.Name = NewStatementName();
    text = "DECLARE " + statement.Name + " CURSOR " + (statement.WithHold ? "WITH HOLD " : "") + "FOR " + sql + "\r\n;";
  }
  if (statement.Name.empty())
    text = sql;
  else
    text += FetchText(statement);
  SimpleQuery(statement, text, true);
}

Integer TPgSQLProtocol::FetchRows(TPgSQLStatement& statement, Integer rowCount, TPgFieldReader callback,
                                  void* target, void* extra) {
  nextResultStarted_ = false;
  const bool readsAhead = statement.ReadAhead && !statement.FetchAll;
  const Int64 answerStart = net_->GetReadTotal();
  Integer rows = 0;
  try {
    // Rows waiting for another statement are not this one's: its own answer has ended.
    if (state_ != PgProtocolState::psFetching || current_ != &statement) {
      if (aheadFor_ == &statement && ReadAheadPending()) {
        ReceiveReadAhead(statement);
      } else if (statement.FetchAll || (!statement.Simple && statement.portalEnded_)) {
        statement.Eof = true;
        return 0;
      } else if (statement.Simple) {
        SimpleQuery(statement, FetchText(statement), true);
      } else {
        ExecuteStatement(statement);
      }
    }
    // The server makes the next blocks while this one is decoded.
    if (readsAhead && state_ == PgProtocolState::psFetching && current_ == &statement && !RowsEndReceived(statement))
      SendReadAhead(statement);
    while (rows < rowCount && state_ == PgProtocolState::psFetching) {
      Assert(current_ == &statement, kModule, __LINE__);
      ReadRow(statement, rows, callback, target, extra);
      ++rows;
      ProcessMessages();
      if (nextResultStarted_) break;
    }
  } catch (const EPgError& e) {
    // The server's error ends the statement's rows: the blocks asked for after it are not wanted.
    if (readsAhead && !e.IsFatal()) DropReadAhead(statement);
    throw;
  }
  if (statement.FetchAll)
    statement.Eof = state_ != PgProtocolState::psFetching || nextResultStarted_;
  else
    statement.Eof = rows < rowCount;
  if (readsAhead) {
    if (statement.Eof)
      DropReadAhead(statement);
    else if (state_ == PgProtocolState::psReady)
      WidenReadAhead(statement, net_->GetReadTotal() - answerStart);
  }
  return rows;
}

void TPgSQLProtocol::DropAnswerAfterRefusal() {
  // The refused row was read to its end.
  state_ = PgProtocolState::psExecuting;
  try {
    DiscardAnswer();
  } catch (...) {
    // The refusal is what the caller hears of; a connection left out of step is refused by the
    // next request, one left in the middle of the answer is set right by it.
  }
}

void TPgSQLProtocol::ReadRow(TPgSQLStatement& statement, Integer rowIndex, TPgFieldReader callback, void* target,
                             void* extra) {
  try {
    ReadDataRow(statement, rowIndex, callback, target, extra);
  } catch (const EPgError& e) {
    if (e.IsFatal()) {
      NoteFailure(e);
      throw;
    }
    // The statement is at its end: the block asked for ahead is not wanted.
    DropReadAhead(statement);
    DropAnswerAfterRefusal();
    throw;
  } catch (...) {
    DropReadAhead(statement);
    DropAnswerAfterRefusal();
    throw;
  }
}

// Read-ahead

bool TPgSQLProtocol::RowsEndReceived(const TPgSQLStatement& statement) const {
  // A FETCH's answer ends with a CommandComplete whether more rows follow or not.
  if (statement.Simple) return false;
  // A portal stopped by its row limit answers PortalSuspended; one that ran out of rows (or
  // failed) answers CommandComplete (or an error).
  const char end = net_->FindReceivedMessage("sCE");
  return end == 'C' || end == 'E';
}

void TPgSQLProtocol::SendReadAhead(TPgSQLStatement& statement) {
  // Only while the slot is free or holds this statement's requests in flight: otherwise it is
  // another statement's, or answers nobody wants come first on the wire.
  const bool own = aheadState_ == TAheadState::InFlight && aheadFor_ == &statement;
  if (aheadState_ != TAheadState::None && !own) return;
  if (statement.aheadBy_ && statement.aheadBy_ != this) statement.aheadBy_->DropReadAhead(statement);
  const Integer depth = ReadAheadDepth(statement);
  // Written in batches of half the depth or more: a window costs few sends.
  if (aheadCount_ > depth / 2) return;
  Integer written = 0;
  while (aheadCount_ + written < depth && WriteFetchRequest(statement)) ++written;
  if (written == 0) return;
  FlushMessages();
  aheadState_ = TAheadState::InFlight;
  aheadFor_ = &statement;
  aheadCount_ += written;
  statement.aheadBy_ = this;
}

Integer TPgSQLProtocol::ReadAheadDepth(const TPgSQLStatement& statement) const {
  Int64 window = ReadAheadWindowRows / std::max(statement.FetchRows, 1);
  if (statement.aheadBlockBytes_ > 0) window = std::min(window, ReadAheadWindowBytes / statement.aheadBlockBytes_);
  return static_cast<Integer>(std::max<Int64>(1, std::min<Int64>(statement.aheadDepth_, window)));
}

void TPgSQLProtocol::WidenReadAhead(TPgSQLStatement& statement, Int64 bytes) {
  statement.aheadBlockBytes_ = std::max(statement.aheadBlockBytes_, bytes);
  // Never beyond any window: a block holds at least one row.
  statement.aheadDepth_ = std::min(statement.aheadDepth_ * 2, ReadAheadWindowRows);
}

void TPgSQLProtocol::ReceiveReadAhead(TPgSQLStatement& statement) {
  if (broken_) RaiseFatal(UnusableMessage);
  // An answer still unread here was asked for before the read-ahead.
  if (state_ != PgProtocolState::psReady) DiscardAnswer();
  if (aheadState_ == TAheadState::SetAside) {
    // Back in front of the stream, where they came from; later answers follow them.
    net_->Unread(aheadAnswer_);
    aheadAnswer_.clear();
    aheadState_ = TAheadState::InFlight;
  }
  if (--aheadCount_ == 0) ClearReadAhead();
  SetState(PgProtocolState::psExecuting, &statement);
  ReadFetchAnswer(statement);
}

void TPgSQLProtocol::SettleReadAhead() {
  switch (aheadState_) {
    case TAheadState::InFlight: {
      // Another request needs the connection: the answers are kept, as they came, for their
      // statement.
      std::vector<Byte> answers;
      try {
        for (Integer i = 0; i < aheadCount_; ++i) SetAsideAnswer(answers);
      } catch (const EPgError& e) {
        NoteFailure(e);
        throw;
      }
      aheadAnswer_ = std::move(answers);
      aheadState_ = TAheadState::SetAside;
      return;
    }
    case TAheadState::Orphaned: {
      const Integer count = aheadCount_;
      aheadState_ = TAheadState::None;
      aheadCount_ = 0;
      for (Integer i = 0; i < count; ++i) {
        SetState(PgProtocolState::psExecuting);
        DiscardAnswer();
      }
      return;
    }
    default:
      return;
  }
}

void TPgSQLProtocol::DropReadAhead(TPgSQLStatement& statement) {
  statement.aheadDepth_ = 1;
  statement.aheadBlockBytes_ = 0;
  if (aheadFor_ != &statement) return;
  const bool inFlight = aheadState_ == TAheadState::InFlight;
  const Integer count = aheadCount_;
  ClearReadAhead();
  if (inFlight) {
    aheadState_ = TAheadState::Orphaned;
    aheadCount_ = count;
  }
}

void TPgSQLProtocol::ClearReadAhead() {
  if (aheadFor_) aheadFor_->aheadBy_ = nullptr;
  aheadFor_ = nullptr;
  aheadState_ = TAheadState::None;
  aheadCount_ = 0;
  aheadAnswer_.clear();
}

bool TPgSQLProtocol::WriteFetchRequest(TPgSQLStatement&) { return false; }

void TPgSQLProtocol::ReadFetchAnswer(TPgSQLStatement&) { ProcessMessages(); }

void TPgSQLProtocol::SetAsideAnswer(std::vector<Byte>&) {
  throw EAssertionFailed("No read-ahead in this protocol version", kModule, __LINE__);
}

void TPgSQLProtocol::CloseCursor(TPgSQLStatement& statement) {
  DropReadAhead(statement);
  if (statement.Name.empty()) return;
  try {
    TPgSQLStatement closing;
    SimpleQuery(closing, "CLOSE " + statement.Name, true);
  } catch (...) {
    // A cursor that cannot be closed is gone with its transaction.
  }
}

void TPgSQLProtocol::PrepareStatement(TPgSQLStatement&, const AnsiString&, const std::vector<Integer>&, Integer) {
  throw EAssertionFailed("Supported in 3.0 protocol only", kModule, __LINE__);
}
void TPgSQLProtocol::UnprepareStatement(TPgSQLStatement&) {
  throw EAssertionFailed("Supported in 3.0 protocol only", kModule, __LINE__);
}
void TPgSQLProtocol::BindStatement(TPgSQLStatement&, TPgParamWriter, void*) {
  throw EAssertionFailed("Supported in 3.0 protocol only", kModule, __LINE__);
}
void TPgSQLProtocol::ExecuteStatement(TPgSQLStatement&) {
  throw EAssertionFailed("Supported in 3.0 protocol only", kModule, __LINE__);
}
void TPgSQLProtocol::ExecuteOnce(TPgSQLStatement&, const AnsiString&, const std::vector<Integer>&, Integer,
                                 TPgParamWriter, void*) {
  throw EAssertionFailed("Supported in 3.0 protocol only", kModule, __LINE__);
}
void TPgSQLProtocol::BindExecuteStatement(TPgSQLStatement&, TPgParamWriter, void*) {
  throw EAssertionFailed("Supported in 3.0 protocol only", kModule, __LINE__);
}

TPgSQLNet& TPgSQLProtocol::GetCopyStream() {
  Assert(state_ == PgProtocolState::psCopyIn, kModule, __LINE__);
  return *net_;
}
void TPgSQLProtocol::SendCopyData() { Assert(state_ == PgProtocolState::psCopyIn, kModule, __LINE__); }
void TPgSQLProtocol::EndCopy() { Assert(state_ == PgProtocolState::psCopyIn, kModule, __LINE__); }
void TPgSQLProtocol::FailCopy(const AnsiString&) {
  Assert(state_ == PgProtocolState::psCopyIn, kModule, __LINE__);
  // Without the end-of-data line the server never commits: closing ends its COPY.
  broken_ = true;
  net_->ClearWriteBuffer();
  net_->SetVio(nullptr);
  ClearReadAhead();
  SetState(PgProtocolState::psNone);
}

TPgSQLItemDescs TPgSQLProtocol::GetParamDescs(const TPgSQLStatement* statement) const {
  Assert(statement != nullptr, kModule, __LINE__);
  return statement->ParamDescs;
}

bool TPgSQLProtocol::IsVoidResult(const TPgSQLStatement& statement) const {
  return statement.FieldCount == 1 && statement.FieldDescs.size() == 1 && statement.FieldDescs[0].TypeOid == 2278;
}

void TPgSQLProtocol::SetCommandTimeout(Integer seconds) {
  Assert(net_ && net_->GetVio(), kModule, __LINE__);
  net_->GetVio()->SetTimeout(seconds);
}

// The string result set

void TPgSQLResultSet::AddValue(void* target, TPgSQLNet& buffer, Integer valueLength, Integer, Integer, void*) {
  auto* self = static_cast<TPgSQLResultSet*>(target);
  self->values_.push_back(valueLength > 0 ? buffer.ReadString(valueLength) : AnsiString());
}

void TPgSQLResultSet::Open(const AnsiString& sql) {
  values_.clear();
  recordsCount_ = 0;
  TPgSQLStatement statement;
  try {
    protocol_.SimpleQuery(statement, sql, true);
    fieldsCount_ = statement.FieldCount;
    while (!statement.Eof) {
      recordsCount_ += protocol_.FetchRows(statement, 25, &TPgSQLResultSet::AddValue, this, nullptr);
    }
  } catch (...) {
    protocol_.CloseCursor(statement);
    throw;
  }
  protocol_.CloseCursor(statement);
}

const AnsiString& TPgSQLResultSet::GetValue(Integer column, Integer row) const {
  return values_.at(static_cast<std::size_t>(row) * static_cast<std::size_t>(fieldsCount_) +
                    static_cast<std::size_t>(column));
}

}  // namespace tervane
