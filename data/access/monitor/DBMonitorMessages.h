#pragma once
// The messages the SQL monitor's network client sends to a monitoring application, and their
// byte format. A frame is the message type followed by the message's fields; frames follow each
// other on the stream with no delimiter or length prefix, so a receiver must know every type.
//
// An integer is 4 bytes, most significant first; a string is an integer byte count followed by
// that many bytes of UTF-8 (texts are held as UTF-16 and encoded when written).

#include <memory>
#include <vector>

#include "platform/core/ClassInfo.h"
#include "platform/core/Types.h"

namespace tervane {

// What happened, as the monitoring application groups events. 11 to 13 are not produced.
enum TMonitorEventKind : Integer {
  mekStartup = 0,
  mekFinished = 1,
  mekConnect = 2,
  mekDisconnect = 3,
  mekTransactionStart = 4,
  mekCommit = 5,
  mekRollback = 6,
  mekSavepoint = 7,
  mekPrepare = 8,
  mekUnprepare = 9,
  mekExecute = 10,
  mekObjectDestroyed = 14,
  mekConnectionPool = 15,
  mekError = 16,
};

// The kind of a traced object.
enum TMonitorObjectType : Integer {
  motOther = 0,
  motConnection = 1,
  motTransaction = 2,
  motSQL = 3,
  motDataSet = 4,
  motPool = 5,
};

// One statement parameter as the monitor shows it: four texts.
struct TMsgSQLParam {
  WideString Name;
  WideString DataType;
  WideString ParamType;
  WideString Value;
  friend bool operator==(const TMsgSQLParam&, const TMsgSQLParam&) = default;
};
using TMsgSQLParams = std::vector<TMsgSQLParam>;

// A traced operation, filled by the monitor component and turned into a start or end message.
// Object ids are the low 32 bits of the object's address on every build: the wire carries 32 bits.
struct TMonitorEvent {
  Integer EventID = 0;
  Integer EventKind = 0;
  Integer ObjectID = 0;
  WideString ObjectName;
  Integer ObjectType = motOther;
  WideString ObjectTypeName;
  Integer ParentID = 0;
  WideString ParentName;
  Integer ParentType = motOther;
  WideString ParentTypeName;
  WideString Description;
  WideString SQL;
  TMsgSQLParams Params;
  bool Failed = false;
  WideString ErrorText;
  Integer RowsAffected = 0;
  std::vector<WideString> CallStack;
};

// The id the wire gives an object: the low 32 bits of its address.
Integer MonitorObjectID(const void* object);

// Writes a message's fields. WriteByte is part of the format's vocabulary; no message uses it.
class TMessagePacker {
 public:
  virtual ~TMessagePacker() = default;
  virtual void WriteByte(Byte value) = 0;
  virtual void WriteInteger(Integer value) = 0;
  virtual void WriteString(const WideString& value) = 0;
};

// Reads the fields back in the order a packer wrote them, for a receiving side.
class TMessageUnpacker {
 public:
  virtual ~TMessageUnpacker() = default;
  virtual Byte ReadByte() = 0;
  virtual Integer ReadInteger() = 0;
  virtual WideString ReadString() = 0;
};

enum TMonitorMessageType : Integer {
  mmtEvent = 1,
  mmtStartup = 2,
  mmtEventStart = 4,
  mmtEventEnd = 5,
  mmtConnectionProbe = 6,
};

// A message: its type on the wire and the fields after it. WriteTo and ReadFrom cover the fields
// only; the type is written by whoever frames the message and read by whoever dispatches it.
class TMonitorMessage : public TObject {
  TERVANE_CLASS(TMonitorMessage, TObject)

 public:
  virtual TMonitorMessageType MonitorMessageType() const = 0;
  virtual void WriteTo(TMessagePacker& packer) const = 0;
  virtual void ReadFrom(TMessageUnpacker& unpacker) = 0;
  // The event kind the sender looks at; -1 for a message without one (the probe).
  virtual Integer MessageEventKind() const { return -1; }
};

// The probe the client sends on an open connection to learn whether it still is: the type alone.
class TConnectionProbeMessage : public TMonitorMessage {
  TERVANE_CLASS(TConnectionProbeMessage, TMonitorMessage)

 public:
  TMonitorMessageType MonitorMessageType() const override { return mmtConnectionProbe; }
  void WriteTo(TMessagePacker&) const override {}
  void ReadFrom(TMessageUnpacker&) override {}
};

class TEventMessage : public TMonitorMessage {
  TERVANE_CLASS(TEventMessage, TMonitorMessage)

 public:
  TEventMessage() = default;
  TEventMessage(Integer processID, Integer eventKind, WideString description)
      : ProcessID(processID), EventKind(eventKind), Description(std::move(description)) {}

  TMonitorMessageType MonitorMessageType() const override { return mmtEvent; }
  void WriteTo(TMessagePacker& packer) const override;
  void ReadFrom(TMessageUnpacker& unpacker) override;
  Integer MessageEventKind() const override { return EventKind; }

  Integer ProcessID = 0;
  Integer EventKind = 0;
  WideString Description;
};

// The process announces itself; sent again after every new connection.
class TStartupMessage : public TEventMessage {
  TERVANE_CLASS(TStartupMessage, TEventMessage)

 public:
  TStartupMessage() = default;
  TStartupMessage(Integer processID, WideString description, WideString executablePath)
      : TEventMessage(processID, mekStartup, std::move(description)), ExecutablePath(std::move(executablePath)) {}

  TMonitorMessageType MonitorMessageType() const override { return mmtStartup; }
  void WriteTo(TMessagePacker& packer) const override;
  void ReadFrom(TMessageUnpacker& unpacker) override;

  WideString ExecutablePath;
};

class TEventStartMessage : public TEventMessage {
  TERVANE_CLASS(TEventStartMessage, TEventMessage)

 public:
  TEventStartMessage() = default;
  // Takes the event's fields; `startTick` is the tick counter when the operation began.
  TEventStartMessage(Integer processID, const TMonitorEvent& event, LongWord startTick);

  TMonitorMessageType MonitorMessageType() const override { return mmtEventStart; }
  void WriteTo(TMessagePacker& packer) const override;
  void ReadFrom(TMessageUnpacker& unpacker) override;

  Integer EventID = 0;
  LongWord StartTick = 0;
  Integer ObjectID = 0;
  WideString ObjectName;
  Integer ObjectType = 0;
  WideString ObjectTypeName;
  Integer ParentID = 0;
  WideString ParentName;
  Integer ParentType = 0;
  WideString ParentTypeName;
  WideString SQL;
  TMsgSQLParams Params;
  std::vector<WideString> CallStack;
};

class TEventEndMessage : public TEventMessage {
  TERVANE_CLASS(TEventEndMessage, TEventMessage)

 public:
  TEventEndMessage() = default;
  // Takes the event's fields with `eventID` (the event's own id, or the last one handed out) and
  // the tick counter when the operation ended.
  TEventEndMessage(Integer processID, const TMonitorEvent& event, Integer eventID, LongWord endTick);

  TMonitorMessageType MonitorMessageType() const override { return mmtEventEnd; }
  void WriteTo(TMessagePacker& packer) const override;
  void ReadFrom(TMessageUnpacker& unpacker) override;

  Integer EventID = 0;
  LongWord EndTick = 0;
  bool Failed = false;
  WideString ErrorText;
  TMsgSQLParams Params;
  Integer RowsAffected = 0;
};

// A message of the given wire type with empty fields, for a reader to fill; null for a type the
// format does not have.
std::unique_ptr<TMonitorMessage> CreateMonitorMessage(Integer messageType);

}  // namespace tervane
