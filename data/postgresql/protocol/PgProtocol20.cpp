#include "data/postgresql/protocol/PgProtocol20.h"

#include "data/postgresql/protocol/PgPasswordHashing.h"
#include "platform/text/NumberText.h"

namespace tervane {

// Startup and authentication

void TPgSQLProtocol20::SendStartup(const AnsiString& database, const AnsiString& user, const AnsiString&) {
  // The application name has no place in a 2.0 startup packet.
  TPgSQLNet& net = Net();
  net.BeginMessage();
  net.WriteInt32(ProtocolVersion);
  net.WriteFixedString(database, 64);
  net.WriteFixedString(user, 32);
  net.WriteFixedString("", 64);  // options
  net.WriteFixedString("", 64);  // unused
  net.WriteFixedString("", 64);  // tty
  net.EndMessage(true);
  net.Flush();
}

void TPgSQLProtocol20::SendPassword(const AnsiString& text) {
  // A packet framed by its length, without a type byte.
  TPgSQLNet& net = Net();
  net.BeginMessage();
  net.WriteString(text);
  net.EndMessage(true);
  net.Flush();
}

void TPgSQLProtocol20::SendClearPassword(const AnsiString& password) { SendPassword(password); }

void TPgSQLProtocol20::SendCryptPassword(const AnsiString& password) {
  AnsiString salt = Net().ReadString(2);
  SendPassword(TUnixCrypt::Crypt(salt, password));
}

void TPgSQLProtocol20::SendMD5Password(const AnsiString& user, const AnsiString& password) {
  Byte salt[4];
  Net().ReadBytes(salt, 0, 4);
  SendPassword(MakeMD5Password(user, password, salt));
}

// Backend messages

bool TPgSQLProtocol20::ProcessMessage(char type) {
  switch (type) {
    case 'I':
      // EmptyQueryResponse: an unused empty string. No error: the empty query is how this version
      // syncs; the ReadyForQuery that follows ends the answer.
      Net().ReadString();
      NoteInAnswer(NeedsCompletion);
      return true;
    case 'P':
      // CursorResponse: the portal's name, of no use here.
      Net().ReadString();
      return true;
    case 'n':
    case 's':
      // Messages of 3.0 only.
      RaiseFatal(AnsiString("Unexpected server response : ") + type);
    default:
      return TPgSQLProtocol::ProcessMessage(type);
  }
}

std::unique_ptr<EPgError> TPgSQLProtocol20::ReadError(bool setErrorState) {
  AnsiString text = Net().ReadString();
  if (setErrorState) SetState(PgProtocolState::psError);
  PgErrorSeverity severity;
  AnsiString message = ParseErrorText(text, severity);
  return std::make_unique<EPgError>(severity, std::move(message));
}

void TPgSQLProtocol20::ReadRowDescription() {
  TPgSQLNet& net = Net();
  Integer count = net.ReadInt16();
  if (count < 0) RaiseFatal("Invalid row description");
  // Grown field by field: only the bytes that arrive pay for the descriptions.
  TPgSQLItemDescs descs;
  for (Integer i = 0; i < count; ++i) {
    TPgSQLItemDesc desc;
    desc.FieldName = net.ReadString();
    desc.TypeOid = net.ReadInt32();
    desc.TypeSize = net.ReadInt16();
    desc.TypeModifier = net.ReadInt32();
    descs.push_back(std::move(desc));
  }
  rowFieldCount_ = count;
  nullBitmap_.assign(static_cast<std::size_t>((count + 7) / 8), 0);
  if (TPgSQLStatement* statement = CurrentStatement()) {
    statement->FieldCount = count;
    statement->FieldDescs = std::move(descs);
  }
}

void TPgSQLProtocol20::ReadNotification() {
  TPgSQLNet& net = Net();
  Integer pid = net.ReadInt32();
  AnsiString name = net.ReadString();
  NotifyHook(name, pid, AnsiString());
}

// Rows

void TPgSQLProtocol20::ReadNullBitmap() {
  Net().ReadBytes(nullBitmap_.data(), 0, static_cast<Integer>(nullBitmap_.size()));
}

bool TPgSQLProtocol20::IsValuePresent(Integer field) const {
  // The first field is the most significant bit of the first byte.
  return (nullBitmap_[static_cast<std::size_t>(field / 8)] & (0x80 >> (field % 8))) != 0;
}

Integer TPgSQLProtocol20::ReadValueLength() {
  Integer length = Net().ReadInt32();
  if (length < 4) RaiseFatal("Invalid value length in a data row");
  return length - 4;
}

void TPgSQLProtocol20::SkipFields(Integer firstField) {
  for (Integer field = firstField; field < rowFieldCount_; ++field)
    if (IsValuePresent(field)) Net().SkipBytes(ReadValueLength());
}

void TPgSQLProtocol20::SkipRestOfRow(Integer field) {
  Integer left = Net().ReadLimitRemaining();
  Net().ClearReadLimit();
  Net().SkipBytes(left);
  SkipFields(field + 1);
}

void TPgSQLProtocol20::ReadDataRow(TPgSQLStatement& statement, Integer rowIndex, TPgFieldReader callback,
                                   void* target, void* extra) {
  TPgSQLNet& net = Net();
  // The row carries no count of its own: it has the fields of the last description.
  if (statement.FieldCount != rowFieldCount_ || static_cast<std::size_t>(rowFieldCount_) != statement.FieldDescs.size())
    RaiseFatal("Data row has " + IntToStr(rowFieldCount_) + " columns, its description " +
               IntToStr(statement.FieldCount));
  ReadNullBitmap();
  for (Integer field = 0; field < rowFieldCount_; ++field) {
    Integer length = IsValuePresent(field) ? ReadValueLength() : -1;
    if (!callback) {
      if (length > 0) net.SkipBytes(length);
      continue;
    }
    // The value's bytes are all the reader may take.
    net.SetReadLimit(length > 0 ? length : 0);
    try {
      callback(target, net, length, field, rowIndex, extra);
    } catch (const EPgError& e) {
      if (e.IsFatal()) {  // the stream itself failed
        net.ClearReadLimit();
        throw;
      }
      SkipRestOfRow(field);
      throw;
    } catch (...) {
      // A value the reader refused: the rest of the row is skipped, so the stream stays on the
      // next message.
      SkipRestOfRow(field);
      throw;
    }
    Integer left = net.ReadLimitRemaining();
    net.ClearReadLimit();
    net.SkipBytes(left);
  }
}

void TPgSQLProtocol20::SkipMessageBody() {
  if (State() == PgProtocolState::psFunctionResult) {
    TPgSQLFuncParam nowhere = TPgSQLFuncParam::Bytes(nullptr, 0);
    ReadFunctionResult(nowhere);
    return;
  }
  ReadNullBitmap();
  SkipFields(0);
}

// Function calls

void TPgSQLProtocol20::WriteFunctionCall(Integer functionOid, const TPgSQLFuncParams& params) {
  TPgSQLNet& net = Net();
  StartMessage('F');
  net.WriteString(" ");  // unused
  net.WriteInt32(functionOid);
  net.WriteInt32(static_cast<Integer>(params.size()));
  for (const TPgSQLFuncParam& param : params) WriteFunctionArgument(param);
  FinishMessage();
}

void TPgSQLProtocol20::ReadFunctionResult(TPgSQLFuncParam& result) {
  TPgSQLNet& net = Net();
  // "G" and a value, or "0" alone for a result of none.
  for (char marker = net.ReadChar(); marker != '0'; marker = net.ReadChar()) {
    if (marker != 'G') RaiseFatal("Unexpected server response");
    ReadFunctionValue(result, net.ReadInt32());
  }
}

// Sync and COPY

void TPgSQLProtocol20::Sync(bool wait) {
  if (!wait) {
    // Also StopWaiting's wake-up, from another thread: it only writes, and the waiting loop reads
    // the answer.
    StartMessage('Q');
    Net().WriteString("");
    FinishMessage();
    FlushMessages();
    return;
  }
  TPgSQLStatement statement;
  SimpleQuery(statement, "", true);
}

void TPgSQLProtocol20::SendCopyData() {
  TPgSQLProtocol::SendCopyData();
  FlushMessages();
}

void TPgSQLProtocol20::EndCopy() {
  // The caller wrote the line that ends the data.
  TPgSQLProtocol::EndCopy();
  // The copy's answer is on its way, to be read here or dropped by the next request.
  SetState(PgProtocolState::psExecuting, CurrentStatement());
  FlushMessages();
  ProcessMessages();
}

}  // namespace tervane
