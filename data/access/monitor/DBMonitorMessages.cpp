/*
 * Turns monitor messages into a flat sequence of integers and strings and back. Each WriteTo has a
 * ReadFrom that takes the same fields in the same order; the sequence carries no field names or
 * tags, so a change to one side needs the same change to the other. Derived messages call
 * TEventMessage first, which puts the process, kind and description in front of their own fields.
 * Lists travel as a count followed by their elements. For reading, CreateMonitorMessage supplies
 * an empty object of the wanted type, whose ReadFrom then fills it.
 */
#include "data/access/monitor/DBMonitorMessages.h"

#include <cstdint>

#include "platform/classes/Streams.h"

namespace tervane {

namespace {

// A count read from the wire; a receiver must not trust it with an allocation.
Integer ReadCount(TMessageUnpacker& unpacker, const char* what) {
  constexpr Integer MaxCount = 1 << 20;
  Integer count = unpacker.ReadInteger();
  // The limit is 1,048,576 elements. A negative count has to be refused as well: the callers cast
  // the result to size_t, where -1 would become a huge size.
  if (count < 0 || count > MaxCount) throw EReadError(AnsiString("Invalid ") + what + " count in a monitor message");
  return count;
}

void WriteParams(TMessagePacker& packer, const TMsgSQLParams& params) {
  // The count goes first so that ReadParams knows how many groups of four strings follow; an empty
  // list is just the count 0.
  packer.WriteInteger(static_cast<Integer>(params.size()));
  for (const TMsgSQLParam& param : params) {
    packer.WriteString(param.Name);
    packer.WriteString(param.DataType);
    packer.WriteString(param.ParamType);
    packer.WriteString(param.Value);
  }
}

TMsgSQLParams ReadParams(TMessageUnpacker& unpacker) {
  // The count is checked before the vector is sized, so an invalid one throws without allocating
  // the list.
  TMsgSQLParams params(static_cast<std::size_t>(ReadCount(unpacker, "parameter")));
  for (TMsgSQLParam& param : params) {
    param.Name = unpacker.ReadString();
    param.DataType = unpacker.ReadString();
    param.ParamType = unpacker.ReadString();
    param.Value = unpacker.ReadString();
  }
  return params;
}

}  // namespace

// On a 64-bit build the address $000000010012ABCD gives $0012ABCD. Two objects whose addresses
// differ only in the upper half therefore share an ID, so it identifies an object for display and
// must not be turned back into a pointer.
Integer MonitorObjectID(const void* object) {
  // Deliberately the low 32 bits on 64-bit builds too: the format has room for no more.
  return static_cast<Integer>(static_cast<LongWord>(reinterpret_cast<std::uintptr_t>(object)));
}

void TEventMessage::WriteTo(TMessagePacker& packer) const {
  packer.WriteInteger(ProcessID);
  packer.WriteInteger(EventKind);
  packer.WriteString(Description);
}

void TEventMessage::ReadFrom(TMessageUnpacker& unpacker) {
  ProcessID = unpacker.ReadInteger();
  EventKind = unpacker.ReadInteger();
  Description = unpacker.ReadString();
}

// The path follows the common fields, so the start of the message can be read like that of a plain
// event.
void TStartupMessage::WriteTo(TMessagePacker& packer) const {
  TEventMessage::WriteTo(packer);
  packer.WriteString(ExecutablePath);
}

void TStartupMessage::ReadFrom(TMessageUnpacker& unpacker) {
  TEventMessage::ReadFrom(unpacker);
  ExecutablePath = unpacker.ReadString();
}

// Takes EventID from the event, so the event must have been numbered before the message is built,
// as TDBMonitor::StartEvent does.
TEventStartMessage::TEventStartMessage(Integer processID, const TMonitorEvent& event, LongWord startTick)
    : TEventMessage(processID, event.EventKind, event.Description),
      EventID(event.EventID),
      StartTick(startTick),
      ObjectID(event.ObjectID),
      ObjectName(event.ObjectName),
      ObjectType(event.ObjectType),
      ObjectTypeName(event.ObjectTypeName),
      ParentID(event.ParentID),
      ParentName(event.ParentName),
      ParentType(event.ParentType),
      ParentTypeName(event.ParentTypeName),
      SQL(event.SQL),
      Params(event.Params),
      CallStack(event.CallStack) {}

void TEventStartMessage::WriteTo(TMessagePacker& packer) const {
  TEventMessage::WriteTo(packer);
  packer.WriteInteger(EventID);
  // The tick is unsigned but travels as a signed integer of the same width. A tick of $FFFFFFFF is
  // written as -1, and the cast in ReadFrom restores it.
  packer.WriteInteger(static_cast<Integer>(StartTick));
  packer.WriteInteger(ObjectID);
  packer.WriteString(ObjectName);
  packer.WriteInteger(ObjectType);
  packer.WriteString(ObjectTypeName);
  packer.WriteInteger(ParentID);
  packer.WriteString(ParentName);
  packer.WriteInteger(ParentType);
  packer.WriteString(ParentTypeName);
  packer.WriteString(SQL);
  WriteParams(packer, Params);
  packer.WriteInteger(static_cast<Integer>(CallStack.size()));
  for (const WideString& line : CallStack) packer.WriteString(line);
}

void TEventStartMessage::ReadFrom(TMessageUnpacker& unpacker) {
  TEventMessage::ReadFrom(unpacker);
  EventID = unpacker.ReadInteger();
  StartTick = static_cast<LongWord>(unpacker.ReadInteger());
  ObjectID = unpacker.ReadInteger();
  ObjectName = unpacker.ReadString();
  ObjectType = unpacker.ReadInteger();
  ObjectTypeName = unpacker.ReadString();
  ParentID = unpacker.ReadInteger();
  ParentName = unpacker.ReadString();
  ParentType = unpacker.ReadInteger();
  ParentTypeName = unpacker.ReadString();
  SQL = unpacker.ReadString();
  Params = ReadParams(unpacker);
  // assign replaces the old lines, so a message object that is read into again keeps none of them.
  // The count passes the same check as the parameter count.
  CallStack.assign(static_cast<std::size_t>(ReadCount(unpacker, "call stack")), WideString());
  for (WideString& line : CallStack) line = unpacker.ReadString();
}

// The id is a separate argument because event.EventID may be 0; TDBMonitor::EndEvent then passes
// the last number handed out. The receiver needs this id to match the end with its start.
TEventEndMessage::TEventEndMessage(Integer processID, const TMonitorEvent& event, Integer eventID, LongWord endTick)
    : TEventMessage(processID, event.EventKind, event.Description),
      EventID(eventID),
      EndTick(endTick),
      Failed(event.Failed),
      ErrorText(event.ErrorText),
      Params(event.Params),
      RowsAffected(event.RowsAffected) {}

void TEventEndMessage::WriteTo(TMessagePacker& packer) const {
  TEventMessage::WriteTo(packer);
  packer.WriteInteger(EventID);
  packer.WriteInteger(static_cast<Integer>(EndTick));
  // Written as 1 or 0, while ReadFrom takes any value other than 0 as failed.
  packer.WriteInteger(Failed ? 1 : 0);
  packer.WriteString(ErrorText);
  // The end message carries its own parameter list, independent of the one in the start message,
  // so values that changed while the operation ran can be reported.
  WriteParams(packer, Params);
  packer.WriteInteger(RowsAffected);
}

void TEventEndMessage::ReadFrom(TMessageUnpacker& unpacker) {
  TEventMessage::ReadFrom(unpacker);
  EventID = unpacker.ReadInteger();
  EndTick = static_cast<LongWord>(unpacker.ReadInteger());
  Failed = unpacker.ReadInteger() != 0;
  ErrorText = unpacker.ReadString();
  Params = ReadParams(unpacker);
  RowsAffected = unpacker.ReadInteger();
}

// The WriteTo methods here do not write the message type, so a reader must learn it from elsewhere
// before it can choose the object. An unknown type gives null rather than an exception, and the
// caller has to check for it before calling ReadFrom.
std::unique_ptr<TMonitorMessage> CreateMonitorMessage(Integer messageType) {
  switch (messageType) {
    case mmtEvent:
      return std::make_unique<TEventMessage>();
    case mmtStartup:
      return std::make_unique<TStartupMessage>();
    case mmtEventStart:
      return std::make_unique<TEventStartMessage>();
    case mmtEventEnd:
      return std::make_unique<TEventEndMessage>();
    case mmtConnectionProbe:
      return std::make_unique<TConnectionProbeMessage>();
    default:
      return nullptr;
  }
}

}  // namespace tervane
