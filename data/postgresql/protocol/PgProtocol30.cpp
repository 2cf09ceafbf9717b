#include "data/postgresql/protocol/PgProtocol30.h"

#include <algorithm>
#include <array>

#include "data/postgresql/protocol/PgPasswordHashing.h"
#include "platform/core/Exceptions.h"
#include "platform/text/NumberText.h"

namespace tervane {

namespace {

constexpr const char* kModule = "PgProtocol30";

Integer NumberOrZero(std::string_view text) {
  Integer value = 0;
  return TryStrToInt(text, value) ? value : 0;
}

}  // namespace

// Framing

void TPgSQLProtocol30::StartMessage(char type) {
  if (type == 'Q') extendedAnswer_ = false;
  Net().WriteChar(type);
  Net().BeginMessage();
}

void TPgSQLProtocol30::FinishMessage() { Net().EndMessage(true); }

void TPgSQLProtocol30::WriteSimple(char type) {
  Net().WriteChar(type);
  Net().WriteInt32(4);
}

void TPgSQLProtocol30::BeginBody(Integer length) {
  if (length < 4 || length > MaxMessageLength) RaiseFatal("Invalid server message length");
  Net().SetReadLimit(length - 4);
}

Integer TPgSQLProtocol30::ReadMessageLength() {
  Integer length = Net().ReadInt32();
  BeginBody(length);
  return length;
}

// Startup and authentication

void TPgSQLProtocol30::SendStartup(const AnsiString& database, const AnsiString& user,
                                   const AnsiString& applicationName) {
  TPgSQLNet& net = Net();
  net.BeginMessage();
  net.WriteInt32(ProtocolVersion);
  net.WriteString("user");
  net.WriteString(user);
  net.WriteString("database");
  net.WriteString(database);
  if (!applicationName.empty()) {
    net.WriteString("application_name");
    net.WriteString(applicationName);
  }
  net.WriteByte(0);
  net.EndMessage(true);
  net.Flush();
}

void TPgSQLProtocol30::SendPassword(const AnsiString& text) {
  StartMessage('p');
  Net().WriteString(text);
  FinishMessage();
  Net().Flush();
}

void TPgSQLProtocol30::SendClearPassword(const AnsiString& password) { SendPassword(password); }

void TPgSQLProtocol30::SendCryptPassword(const AnsiString& password) {
  AnsiString salt = Net().ReadString(2);
  // ReadString stops at a zero byte; a salt is two characters of the crypt alphabet.
  SendPassword(TUnixCrypt::Crypt(salt, password));
}

void TPgSQLProtocol30::SendMD5Password(const AnsiString& user, const AnsiString& password) {
  Byte salt[4];
  Net().ReadBytes(salt, 0, 4);
  SendPassword(MakeMD5Password(user, password, salt));
}

// Backend messages

std::unique_ptr<EPgError> TPgSQLProtocol30::ReadError(bool setErrorState) {
  TPgSQLNet& net = Net();
  Integer length = net.ReadInt32();
  if (setErrorState) SetState(PgProtocolState::psError);
  if (length == OldStyleErrorLength) {
    // An old server answering the startup packet with a text: "FATAL:  ...".
    AnsiString text = "FATA" + net.ReadString();
    PgErrorSeverity severity;
    AnsiString message = ParseErrorText(text, severity);
    return std::make_unique<EPgError>(severity, std::move(message));
  }
  BeginBody(length);
  AnsiString severityWord, untranslatedSeverity, code, detail, hint, message, where, file, routine, position, line;
  bool hasSeverity = false;
  for (char field = net.ReadChar(); field != 0; field = net.ReadChar()) {
    AnsiString value = net.ReadString();
    switch (field) {
      case 'S':
        severityWord = std::move(value);
        hasSeverity = true;
        break;
      case 'V':
        untranslatedSeverity = std::move(value);
        break;
      case 'C': code = std::move(value); break;
      case 'D': detail = std::move(value); break;
      case 'H': hint = std::move(value); break;
      case 'M': message = std::move(value); break;
      case 'W': where = std::move(value); break;
      case 'F': file = std::move(value); break;
      case 'R': routine = std::move(value); break;
      case 'P': position = std::move(value); break;
      case 'L': line = std::move(value); break;
      default: break;
    }
  }
  // The untranslated word, where the server sends one, is the one to trust: a server with
  // localized messages translates the other.
  PgErrorSeverity severity = PgErrorSeverity::Error;
  if (!untranslatedSeverity.empty())
    severity = GetSeverity(untranslatedSeverity);
  else if (hasSeverity)
    severity = GetSeverity(severityWord);
  return std::make_unique<EPgError>(severity, NumberOrZero(line), NumberOrZero(position), std::move(routine),
                                    std::move(file), std::move(where), std::move(hint), std::move(detail),
                                    std::move(message), std::move(code));
}

void TPgSQLProtocol30::ReadRowDescription() {
  TPgSQLNet& net = Net();
  Integer count = net.ReadInt16();
  // Each field takes at least 19 bytes: a count the message cannot hold is refused before
  // anything is allocated for it.
  if (count < 0 || Int64{count} * 19 > net.ReadLimitRemaining()) RaiseFatal("Invalid row description");
  TPgSQLItemDescs descs(static_cast<std::size_t>(count));
  for (TPgSQLItemDesc& desc : descs) {
    desc.FieldName = net.ReadString();
    desc.TableOid = net.ReadInt32();
    desc.ColumnNumber = net.ReadInt16();
    desc.TypeOid = net.ReadInt32();
    desc.TypeSize = net.ReadInt16();
    desc.TypeModifier = net.ReadInt32();
    desc.FormatCode = net.ReadInt16();
  }
  if (TPgSQLStatement* statement = CurrentStatement()) {
    statement->FieldCount = count;
    statement->FieldDescs = std::move(descs);
  }
}

void TPgSQLProtocol30::ReadNotification() {
  TPgSQLNet& net = Net();
  Integer pid = net.ReadInt32();
  AnsiString name = net.ReadString();
  AnsiString payload = net.ReadString();
  NotifyHook(name, pid, payload);
}

void TPgSQLProtocol30::ReadDataRow(TPgSQLStatement& statement, Integer rowIndex, TPgFieldReader callback,
                                   void* target, void* extra) {
  TPgSQLNet& net = Net();
  ReadMessageLength();
  Integer columns = net.ReadInt16();
  if (columns != statement.FieldCount || static_cast<std::size_t>(columns) != statement.FieldDescs.size())
    RaiseFatal("Data row has " + IntToStr(columns) + " columns, its description " + IntToStr(statement.FieldCount));
  for (Integer field = 0; field < columns; ++field) {
    Integer length = net.ReadInt32();
    Integer left = net.ReadLimitRemaining();
    if (length < -1 || length > left) RaiseFatal("Invalid value length in a data row");
    if (callback) {
      try {
        callback(target, net, length, field, rowIndex, extra);
      } catch (const EPgError& e) {
        if (e.IsFatal()) throw;  // the stream itself failed
        net.SkipBytes(net.ReadLimitRemaining());
        throw;
      } catch (...) {
        // A value the reader refused: the rest of the row is skipped, so the stream stays on the
        // next message.
        net.SkipBytes(net.ReadLimitRemaining());
        throw;
      }
    }
    Integer expected = left - (length > 0 ? length : 0);
    Integer remaining = net.ReadLimitRemaining();
    if (remaining > expected) {
      net.SkipBytes(remaining - expected);
    } else if (remaining < expected) {
      // Still within the row: the rest of it is skipped and the stream stays in step.
      net.SkipBytes(remaining);
      throw EAssertionFailed("Field reader read past its value", kModule, __LINE__);
    }
  }
}

void TPgSQLProtocol30::SkipMessageBody() {
  ReadMessageLength();
  Net().SkipBytes(Net().ReadLimitRemaining());
}

bool TPgSQLProtocol30::ProcessMessage(char type) {
  TPgSQLNet& net = Net();
  // Messages of the extended query protocol only: one of them in the answer to a Query means the
  // stream is not what this client sent for.
  if (SimpleAnswer() && (type == '1' || type == '2' || type == '3' || type == 't' || type == 'n' || type == 's'))
    RaiseBroken(AnsiString("Unexpected server response : ") + type);
  switch (type) {
    case '1':
    case '2':
      ReadMessageLength();
      return false;
    case '3':
      ReadMessageLength();
      return true;
    case 't': {
      ReadMessageLength();
      NoteInAnswer(NeedsParameters);
      Integer count = net.ReadInt16();
      if (count < 0 || Int64{count} * 4 > net.ReadLimitRemaining()) RaiseFatal("Invalid parameter description");
      TPgSQLItemDescs descs(static_cast<std::size_t>(count));
      for (TPgSQLItemDesc& desc : descs) desc.TypeOid = net.ReadInt32();
      if (TPgSQLStatement* statement = CurrentStatement()) {
        statement->ParamCount = count;
        statement->ParamDescs = std::move(descs);
      }
      return true;
    }
    case 'G': {
      ReadMessageLength();
      net.ReadByte();
      Integer count = net.ReadInt16();
      if (count < 0) RaiseFatal("Invalid copy response");
      net.SkipBytes(count * 2);
      return TPgSQLProtocol::ProcessMessage(type);
    }
    case 'Z':
      ReadMessageLength();
      {
        const char status = net.ReadChar();
        if (status == 'I' && transactionStatus_ != 'I') NoteTransactionEnd();
        transactionStatus_ = status;
      }
      CheckAnswerEnd();
      SetState(PgProtocolState::psReady);
      return false;
    case 's':
      // An extended statement's ReadyForQuery is still to come after the Sync.
      TPgSQLProtocol::ProcessMessage(type);
      return true;
    default:
      return TPgSQLProtocol::ProcessMessage(type);
  }
}

// The extended query protocol

void TPgSQLProtocol30::WriteFormatCodes(TPgSQLNet& net, const TPgSQLItemDescs& descs) {
  bool allBinary = true;
  for (const TPgSQLItemDesc& desc : descs) allBinary = allBinary && desc.FormatCode != 0;
  if (allBinary) {
    net.WriteInt16(1);
    net.WriteInt16(1);
    return;
  }
  net.WriteInt16(static_cast<SmallInt>(descs.size()));
  for (const TPgSQLItemDesc& desc : descs) net.WriteInt16(static_cast<SmallInt>(desc.FormatCode));
}

void TPgSQLProtocol30::WriteClose(char kind, const AnsiString& name) {
  StartMessage('C');
  Net().WriteChar(kind);
  Net().WriteString(name);
  FinishMessage();
}

void TPgSQLProtocol30::WriteBind(TPgSQLStatement& statement, TPgParamWriter callback, void* target) {
  TPgSQLNet& net = Net();
  StartMessage('B');
  try {
    net.WriteString(PortalName(statement));
    net.WriteString(PreparedName(statement));
    WriteFormatCodes(net, statement.ParamDescs);
    net.WriteInt16(static_cast<SmallInt>(statement.ParamDescs.size()));
    for (std::size_t i = 0; i < statement.ParamDescs.size(); ++i) {
      if (callback)
        callback(target, net, static_cast<Integer>(i), statement.ParamDescs[i]);
      else
        net.WriteInt32(-1);
    }
  } catch (...) {
    // Nothing of the request goes out: the Close queued before it is dropped too.
    net.ClearWriteBuffer();
    throw;
  }
  WriteFormatCodes(net, statement.FieldDescs);
  FinishMessage();
  StartPortal(statement);
}

void TPgSQLProtocol30::WriteExecute(const TPgSQLStatement& statement) {
  StartMessage('E');
  Net().WriteString(PortalName(statement));
  // A fetch-all statement asks for every row whatever its fetch size says (the record set sets
  // it to 0 as well; the portal must not depend on that).
  Net().WriteInt32(statement.FetchAll ? 0 : statement.FetchRows);
  FinishMessage();
}

void TPgSQLProtocol30::PrepareStatement(TPgSQLStatement& statement, const AnsiString& sql,
                                        const std::vector<Integer>& paramTypes, Integer kind) {
  Assert(statement.Name.empty(), kModule, __LINE__, "Statement is already prepared");
  DropReadAhead(statement);
  BeginExchange();
  SetState(PgProtocolState::psPreparing, &statement);
  statement.Simple = false;
  statement.ParamCount = 0;
  statement.ParamDescs.clear();
  statement.FieldCount = 0;
  statement.FieldDescs.clear();
  AnsiString text = kind == 2 ? "FETCH ALL FROM " + CursorIdentifier(sql) : sql;
  statement.Name = NewStatementName();
  TPgSQLNet& net = Net();
  try {
    StartMessage('P');
    net.WriteString(PreparedName(statement));
    net.WriteString(text);
    net.WriteInt16(static_cast<SmallInt>(paramTypes.size()));
    for (Integer type : paramTypes) net.WriteInt32(type);
    FinishMessage();
    StartMessage('D');
    net.WriteChar('S');
    net.WriteString(PreparedName(statement));
    FinishMessage();
    // ParseComplete, ParameterDescription, RowDescription or NoData, ReadyForQuery.
    SyncAndRead(false, NeedsParameters | NeedsDescription);
  } catch (...) {
    CloseCursor(statement);
    throw;
  }
}

void TPgSQLProtocol30::UnprepareStatement(TPgSQLStatement& statement) {
  DropReadAhead(statement);
  if (statement.Simple || statement.Name.empty()) return;
  try {
    BeginExchange();
    WriteClose('P', PortalName(statement));
    WriteClose('S', PreparedName(statement));
    SyncAndRead(false);
  } catch (...) {
    // The server forgets them with the connection.
  }
  statement.Name.clear();
}

void TPgSQLProtocol30::BindStatement(TPgSQLStatement& statement, TPgParamWriter callback, void* target) {
  DropReadAhead(statement);
  BeginExchange();
  WriteClose('P', PortalName(statement));
  WriteBind(statement, callback, target);
  SyncAndRead(false);  // BindComplete, ReadyForQuery
}

void TPgSQLProtocol30::ExecuteStatement(TPgSQLStatement& statement) {
  DropReadAhead(statement);
  BeginExchange();
  SetState(PgProtocolState::psExecuting, &statement);
  WriteExecute(statement);
  SyncAndRead(true, NeedsCompletion);
}

void TPgSQLProtocol30::BindExecuteStatement(TPgSQLStatement& statement, TPgParamWriter callback, void* target) {
  DropReadAhead(statement);
  BeginExchange();
  WriteClose('P', PortalName(statement));
  WriteBind(statement, callback, target);
  // Only now: a bind whose parameters failed sent nothing and leaves the connection as it was.
  SetState(PgProtocolState::psExecuting, &statement);
  WriteExecute(statement);
  SyncAndRead(true, NeedsCompletion);  // BindComplete, then the first DataRow or ReadyForQuery
}

void TPgSQLProtocol30::ExecuteOnce(TPgSQLStatement& statement, const AnsiString& sql,
                                   const std::vector<Integer>& paramTypes, Integer paramCount,
                                   TPgParamWriter callback, void* target) {
  Assert(statement.Name.empty(), kModule, __LINE__, "Statement is already prepared");
  Assert(paramCount >= 0 && paramCount <= 0x7FFF, kModule, __LINE__, "Too many parameters");
  DropReadAhead(statement);
  BeginExchange();
  statement.Simple = false;
  statement.ParamCount = paramCount;
  statement.ParamDescs.assign(static_cast<std::size_t>(paramCount), TPgSQLItemDesc{});
  for (std::size_t i = 0; i < statement.ParamDescs.size() && i < paramTypes.size(); ++i)
    statement.ParamDescs[i].TypeOid = paramTypes[i];
  statement.FieldCount = 0;
  statement.FieldDescs.clear();
  TPgSQLNet& net = Net();
  try {
    StartMessage('P');
    net.WriteString("");  // the unnamed statement: planned once, replaced by the next Parse
    net.WriteString(sql);
    net.WriteInt16(static_cast<SmallInt>(paramTypes.size()));
    for (Integer type : paramTypes) net.WriteInt32(type);
    FinishMessage();
    StartMessage('B');
    net.WriteString("");  // the unnamed portal
    net.WriteString("");
    net.WriteInt16(0);  // every parameter in text form
    net.WriteInt16(static_cast<SmallInt>(paramCount));
    for (Integer i = 0; i < paramCount; ++i) {
      if (callback)
        callback(target, net, i, statement.ParamDescs[static_cast<std::size_t>(i)]);
      else
        net.WriteInt32(-1);
    }
    net.WriteInt16(0);  // every result column in text form
    FinishMessage();
    StartPortal(statement);
  } catch (...) {
    // Nothing of the request goes out.
    net.ClearWriteBuffer();
    throw;
  }
  SetState(PgProtocolState::psExecuting, &statement);
  StartMessage('D');
  net.WriteChar('P');
  net.WriteString("");
  FinishMessage();
  StartMessage('E');
  net.WriteString("");
  net.WriteInt32(0);  // every row
  FinishMessage();
  SyncAndRead(true, NeedsDescription | NeedsCompletion);
}

void TPgSQLProtocol30::CloseCursor(TPgSQLStatement& statement) {
  // A portal's own rows end with its transaction or the next Bind; the block asked for ahead is
  // dropped by the next request.
  DropReadAhead(statement);
  if (statement.Simple) TPgSQLProtocol::CloseCursor(statement);
}

// Read-ahead

bool TPgSQLProtocol30::WriteFetchRequest(TPgSQLStatement& statement) {
  if (statement.Simple) {
    StartMessage('Q');
    Net().WriteString(FetchText(statement));
    FinishMessage();
  } else {
    WriteExecute(statement);
    WriteSimple('S');
  }
  return true;
}

void TPgSQLProtocol30::ReadFetchAnswer(TPgSQLStatement& statement) {
  extendedAnswer_ = !statement.Simple;
  ExpectInAnswer(NeedsCompletion);
  if (statement.Simple)
    ProcessMessages();
  else
    ReadAnswer(true);
}

void TPgSQLProtocol30::SetAsideAnswer(std::vector<Byte>& bytes) {
  TPgSQLNet& net = Net();
  std::array<Byte, 4096> chunk{};
  for (;;) {
    const char type = ReadMessageType();
    const Integer length = net.ReadInt32();
    if (length < 4 || length > MaxMessageLength) RaiseBroken("Invalid server message length");
    bytes.push_back(static_cast<Byte>(type));
    for (Integer shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<Byte>(length >> shift));
    // Kept as it arrives: never more than the bytes received.
    for (Integer left = length - 4; left > 0;) {
      const Integer count = std::min<Integer>(left, static_cast<Integer>(chunk.size()));
      net.ReadBytes(chunk.data(), 0, count);
      bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + count);
      left -= count;
    }
    if (type == 'Z') return;
  }
}

void TPgSQLProtocol30::Sync(bool wait) {
  if (!wait) {
    // Also StopWaiting's wake-up, from another thread: it only writes.
    WriteSimple('S');
    FlushMessages();
    return;
  }
  BeginExchange();
  SyncAndRead(false);
}

void TPgSQLProtocol30::SyncAndRead(bool rowsExpected, Byte needs) {
  WriteSimple('S');
  extendedAnswer_ = true;
  // An answer is on its way: a request that finds it unread (this one interrupted) drops it first.
  if (State() == PgProtocolState::psReady) SetState(PgProtocolState::psExecuting);
  FlushMessages();
  ExpectInAnswer(needs);
  ReadAnswer(rowsExpected);
}

void TPgSQLProtocol30::RefuseCopy(const AnsiString& reason) {
  // The server answers CopyFail with an error; in a COPY of the extended protocol it ignored the
  // Sync sent before and waits for another one to send its ReadyForQuery.
  StartMessage('f');
  Net().WriteString(reason);
  FinishMessage();
  if (extendedAnswer_) WriteSimple('S');
  FlushMessages();
}

// Function calls

void TPgSQLProtocol30::WriteFunctionCall(Integer functionOid, const TPgSQLFuncParams& params) {
  Assert(params.size() <= 0x7FFF, kModule, __LINE__, "Too many function arguments");
  TPgSQLNet& net = Net();
  StartMessage('F');
  net.WriteInt32(functionOid);
  // Every argument binary.
  net.WriteInt16(1);
  net.WriteInt16(1);
  net.WriteInt16(static_cast<SmallInt>(params.size()));
  for (const TPgSQLFuncParam& param : params) WriteFunctionArgument(param);
  net.WriteInt16(1);  // a binary result
  FinishMessage();
  WriteSimple('H');
}

void TPgSQLProtocol30::ReadFunctionResult(TPgSQLFuncParam& result) {
  ReadMessageLength();
  ReadFunctionValue(result, Net().ReadInt32());
}

// COPY FROM STDIN

TPgSQLNet& TPgSQLProtocol30::GetCopyStream() {
  TPgSQLNet& net = TPgSQLProtocol::GetCopyStream();
  StartMessage('d');
  return net;
}

void TPgSQLProtocol30::SendCopyData() {
  TPgSQLProtocol::SendCopyData();
  FinishMessage();
  FlushMessages();
}

void TPgSQLProtocol30::EndCopy() {
  TPgSQLProtocol::EndCopy();
  WriteSimple('c');
  // The copy's answer is on its way, to be read here or dropped by the next request.
  SetState(PgProtocolState::psExecuting, CurrentStatement());
  // A COPY run by a Query ends with that query's own ReadyForQuery; a Sync after it would leave a
  // second one unread for the next request. Only a COPY of the extended protocol needs the Sync.
  TPgSQLStatement* statement = CurrentStatement();
  if (statement && statement->Simple) {
    FlushMessages();
    ProcessMessages();
  } else {
    SyncAndRead(false);
  }
}

void TPgSQLProtocol30::FailCopy(const AnsiString& reason) {
  Assert(State() == PgProtocolState::psCopyIn, kModule, __LINE__);
  // The open block may hold part of a row: none of it goes out.
  Net().ClearWriteBuffer();
  StartMessage('f');
  Net().WriteString(reason);
  FinishMessage();
  SetState(PgProtocolState::psExecuting, CurrentStatement());
  TPgSQLStatement* statement = CurrentStatement();
  if (statement && statement->Simple) {
    FlushMessages();
    ProcessMessages();
  } else {
    SyncAndRead(false);
  }
}

}  // namespace tervane
