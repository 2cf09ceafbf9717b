/*
 * Calls server functions by oid through the protocol's function-call message and builds the
 * large-object operations on that. CallFunction sends the request, processes messages until the
 * result arrives, reads the value from the stream and then reads on to the end of the answer. The
 * Lo methods need the oids of the server's functions, so the first of them looks these up in the
 * catalog and keeps them in the protocol object. Byte results go into a buffer that the caller
 * supplies.
 */
#include "data/postgresql/protocol/PgFunctionCall.h"

#include <algorithm>

#include "data/postgresql/protocol/PgProtocol.h"
#include "platform/core/Exceptions.h"
#include "platform/text/NumberText.h"

namespace tervane {

namespace {

constexpr const char* kModule = "PgFunctionCall";

// The schema condition keeps out functions of the same name that a user created elsewhere.
constexpr const char* kLargeObjectFunctionsQuery =
    "select proname, oid from pg_catalog.pg_proc where proname in ('lo_open','lo_close', 'lo_creat','lo_create', "
    "'lo_unlink', 'lo_lseek','lo_tell','loread','lowrite') and pronamespace = (select oid from "
    "pg_catalog.pg_namespace where nspname = 'pg_catalog')";

}  // namespace

// The call

void TPgSQLProtocol::CallFunction(Integer functionOid, const TPgSQLFuncParams& params, TPgSQLFuncParam& result) {
  BeginExchange();
  try {
    WriteFunctionCall(functionOid, params);
  } catch (...) {
    // An argument that cannot be sent: nothing of the call goes out.
    net_->ClearWriteBuffer();
    throw;
  }
  SetState(PgProtocolState::psFunctionCall);
  FlushMessages();
  // A server error ends the answer at ReadyForQuery, where the loop raises it.
  for (bool answered = false; !answered;) {
    ProcessMessages();
    // 'V' is the function result and 'Z' is ReadyForQuery. 'D' (a data row) and 'G' (copy in) have
    // no place in a function call, so the stream counts as broken. Other messages, such as
    // notices, go round the loop again.
    switch (lastMessageType_) {
      case 'V':
        answered = true;
        break;
      case 'Z':
        throw EAssertionFailed("Function call without a result", kModule, __LINE__);
      case 'D':
      case 'G':
        RaiseBroken(AnsiString("Unexpected server response : ") + lastMessageType_);
      default:
        break;
    }
  }
  // The loop stops with the result value still unread on the wire, and the state has to say so.
  Assert(state_ == PgProtocolState::psFunctionResult, kModule, __LINE__);
  try {
    ReadFunctionResult(result);
  } catch (const EPgError& e) {
    NoteFailure(e);
    throw;
  }
  // The ReadyForQuery is still to come.
  state_ = PgProtocolState::psExecuting;
  ReadAnswer(false);
}

// Each argument is a 32-bit length followed by its bytes: the integer 7 goes out as 4 and then 7,
// a null as -1 with nothing after it.
void TPgSQLProtocol::WriteFunctionArgument(const TPgSQLFuncParam& param) {
  if (param.IsNull) {
    net_->WriteInt32(-1);
  } else if (param.Kind == TPgSQLFuncParamKind::fkInteger) {
    net_->WriteInt32(4);
    net_->WriteInt32(param.Value);
  } else {
    // A negative size must not reach the wire, where -1 would mean null. The assertion fires
    // before anything is flushed, and CallFunction then clears the write buffer.
    Assert(param.Size >= 0 && (param.Buffer || param.Size == 0), kModule, __LINE__, "Invalid buffer argument");
    net_->WriteInt32(param.Size);
    net_->WriteBytes(param.Buffer, 0, param.Size);
  }
}

void TPgSQLProtocol::ReadFunctionValue(TPgSQLFuncParam& result, Integer length) {
  // -1 stands for null; a lower length is impossible.
  if (length < -1) RaiseBroken("Invalid function result length");
  if (result.Kind == TPgSQLFuncParamKind::fkInteger) {
    result.Size = length;
    result.Value = 0;
    if (length == 2)
      result.Value = net_->ReadWord();
    else if (length == 4)
      result.Value = net_->ReadInt32();
    else if (length > 0)
      net_->SkipBytes(length);
    return;
  }
  // A null result leaves the buffer untouched and reports a size of -1.
  if (length < 0) {
    result.Size = length;
    return;
  }
  // Size is the room in the buffer on entry and the number of bytes stored on return. With room
  // for 4 and 10 bytes arriving, 4 are kept and 6 skipped; the whole value must leave the stream,
  // or the next message would be read from its middle.
  Integer room = result.Buffer ? std::max(result.Size, 0) : 0;
  Integer kept = std::min(length, room);
  net_->ReadBytes(result.Buffer, 0, kept);
  net_->SkipBytes(length - kept);
  result.Size = kept;
}

Integer TPgSQLProtocol::CallFunctionInt(Integer functionOid, const std::vector<std::optional<Integer>>& args) {
  TPgSQLFuncParams params;
  params.reserve(args.size());
  // An empty optional is sent as a null argument.
  for (const std::optional<Integer>& arg : args)
    params.push_back(arg ? TPgSQLFuncParam::Int(*arg) : TPgSQLFuncParam::Null());
  TPgSQLFuncParam result;
  CallFunction(functionOid, params, result);
  return result.Value;
}

// Large objects

void TPgSQLLargeObjectsAPI::Load(TPgSQLProtocol& protocol) {
  // Schemas, and with them the pg_namespace table that the query reads, came with 7.3.
  Assert(protocol.MajorVersion() > 7 || (protocol.MajorVersion() == 7 && protocol.MinorVersion() >= 3), kModule,
         __LINE__, "Large objects need PostgreSQL 7.3 or later");
  TPgSQLResultSet functions(protocol);
  functions.Open(kLargeObjectFunctionsQuery);
  // Rows may come in any order, so each is matched by name; a function the server does not have
  // leaves its slot as it was.
  const std::pair<const char*, Integer TPgSQLLargeObjectsAPI::*> slots[] = {
      {"lo_creat", &TPgSQLLargeObjectsAPI::lo_creat},   {"lo_create", &TPgSQLLargeObjectsAPI::lo_create},
      {"lo_open", &TPgSQLLargeObjectsAPI::lo_open},     {"lowrite", &TPgSQLLargeObjectsAPI::lowrite},
      {"loread", &TPgSQLLargeObjectsAPI::loread},       {"lo_lseek", &TPgSQLLargeObjectsAPI::lo_lseek},
      {"lo_tell", &TPgSQLLargeObjectsAPI::lo_tell},     {"lo_close", &TPgSQLLargeObjectsAPI::lo_close},
      {"lo_unlink", &TPgSQLLargeObjectsAPI::lo_unlink},
  };
  if (functions.FieldsCount() < 2) return;
  for (Integer row = 0; row < functions.RecordsCount(); ++row) {
    const AnsiString& name = functions.GetValue(0, row);
    for (const auto& [slotName, slot] : slots) {
      if (name != slotName) continue;
      // An identifier is an oid: unsigned 32 bits, kept in the int32 the wire carries.
      Int64 oid = 0;
      // Oid 3000000000 does not fit a signed 32-bit integer, so it is parsed as 64 bits and stored
      // as -1294967296, which has the same 32 bits.
      if (TryStrToInt64(functions.GetValue(1, row), oid))
        this->*slot = static_cast<Integer>(static_cast<LongWord>(oid));
    }
  }
}

void TPgSQLProtocol::LoadLargeObjectsAPI() {
  // The first large-object call runs a catalog query over this connection before its own function
  // call; later ones return here.
  if (largeObjectsAPI_) return;
  // Kept only once read, so a failed lookup is tried again by the next call.
  auto api = std::make_unique<TPgSQLLargeObjectsAPI>();
  api->Load(*this);
  largeObjectsAPI_ = std::move(api);
}

// The new object's oid comes back in a signed integer, so a negative value can be a valid oid.
Integer TPgSQLProtocol::LoCreat(Integer mode) {
  LoadLargeObjectsAPI();
  return CallFunctionInt(largeObjectsAPI_->lo_creat, {mode});
}

// The descriptor returned is valid only until the current transaction ends.
Integer TPgSQLProtocol::LoOpen(Integer oid, Integer mode) {
  LoadLargeObjectsAPI();
  return CallFunctionInt(largeObjectsAPI_->lo_open, {oid, mode});
}

Integer TPgSQLProtocol::LoWrite(Integer fd, const void* buffer, Integer count) {
  LoadLargeObjectsAPI();
  // The call only reads its arguments' buffers.
  TPgSQLFuncParams params = {TPgSQLFuncParam::Int(fd), TPgSQLFuncParam::Bytes(const_cast<void*>(buffer), count)};
  TPgSQLFuncParam result;
  CallFunction(largeObjectsAPI_->lowrite, params, result);
  return result.Value;
}

Integer TPgSQLProtocol::LoRead(Integer fd, void* buffer, Integer count) {
  LoadLargeObjectsAPI();
  TPgSQLFuncParams params = {TPgSQLFuncParam::Int(fd), TPgSQLFuncParam::Int(count)};
  // The result points straight at the caller's buffer, which must have room for count bytes.
  TPgSQLFuncParam result = TPgSQLFuncParam::Bytes(buffer, count);
  CallFunction(largeObjectsAPI_->loread, params, result);
  // The number of bytes stored, which may be less than asked: 30 when 100 are wanted and 30
  // remain, 0 at the end of the object.
  return result.Size;
}

// The offset counts from the start, the current position or the end for whence 0, 1 or 2; the new
// position is returned.
Integer TPgSQLProtocol::LoLseek(Integer fd, Integer offset, Integer whence) {
  LoadLargeObjectsAPI();
  return CallFunctionInt(largeObjectsAPI_->lo_lseek, {fd, offset, whence});
}

Integer TPgSQLProtocol::LoClose(Integer fd) {
  LoadLargeObjectsAPI();
  return CallFunctionInt(largeObjectsAPI_->lo_close, {fd});
}

// Takes the object's oid, unlike LoClose, which takes a descriptor from LoOpen.
Integer TPgSQLProtocol::LoUnlink(Integer oid) {
  LoadLargeObjectsAPI();
  return CallFunctionInt(largeObjectsAPI_->lo_unlink, {oid});
}

}  // namespace tervane
