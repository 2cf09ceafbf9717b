#pragma once
// Helpers of the PostgreSQL wire tests: backend messages as bytes, a scripted server on 127.0.0.1
// and the test cluster's address.

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "data/access/tests/TestPeer.h"
#include "platform/core/Types.h"
#include "platform/system/Sockets.h"

namespace tervane::testing {

inline std::string Int32(Integer value) {
  std::string bytes(4, '\0');
  for (int i = 3; i >= 0; --i) {
    bytes[static_cast<std::size_t>(i)] = static_cast<char>(value & 0xFF);
    value = static_cast<Integer>(static_cast<LongWord>(value) >> 8);
  }
  return bytes;
}

inline std::string Int16(Integer value) {
  return std::string{static_cast<char>((value >> 8) & 0xFF), static_cast<char>(value & 0xFF)};
}

inline std::string Str(const std::string& text) { return text + '\0'; }
// A text and a number, appended (GCC 12 for i686 warns falsely on "literal" + std::string).
inline std::string Numbered(const char* text, long long number) {
  std::string result(text);
  result += std::to_string(number);
  return result;
}

// A backend message: type, int32 length counting itself, body.
inline std::string Msg(char type, const std::string& body) {
  return type + Int32(static_cast<Integer>(body.size()) + 4) + body;
}

inline std::string AuthOk() { return Msg('R', Int32(0)); }
inline std::string Ready(char status = 'I') { return Msg('Z', std::string(1, status)); }
inline std::string KeyData(Integer pid, Integer key) { return Msg('K', Int32(pid) + Int32(key)); }
inline std::string ParamStatus(const std::string& name, const std::string& value) {
  return Msg('S', Str(name) + Str(value));
}
// A RowDescription of text columns.
inline std::string RowDesc(const std::vector<std::string>& names, Integer typeOid = 25) {
  std::string body = Int16(static_cast<Integer>(names.size()));
  for (const std::string& name : names)
    body += Str(name) + Int32(0) + Int16(0) + Int32(typeOid) + Int16(-1) + Int32(-1) + Int16(0);
  return Msg('T', body);
}
// A DataRow; a value of "\x01NULL" stands for NULL.
inline std::string DataRow(const std::vector<std::string>& values) {
  std::string body = Int16(static_cast<Integer>(values.size()));
  for (const std::string& value : values)
    body += value == "\x01NULL" ? Int32(-1) : Int32(static_cast<Integer>(value.size())) + value;
  return Msg('D', body);
}
inline std::string Complete(const std::string& tag) { return Msg('C', Str(tag)); }
inline std::string ServerError(const std::string& severity, const std::string& code, const std::string& message) {
  return Msg('E', "S" + Str(severity) + "V" + Str(severity) + "C" + Str(code) + "M" + Str(message) + '\0');
}
inline std::string Notice(const std::string& message) {
  return Msg('N', "S" + Str("NOTICE") + "V" + Str("NOTICE") + "C" + Str("00000") + "M" + Str(message) + '\0');
}
// What a server sends from AuthenticationOk to ReadyForQuery, and its answer to SELECT VERSION().
inline std::string StartupTail() {
  return AuthOk() + ParamStatus("server_version", "15.18") + ParamStatus("client_encoding", "UTF8") +
         KeyData(4242, 777) + Ready();
}
inline std::string VersionAnswer(const std::string& text = "PostgreSQL 15.18 on x86_64-pc-linux-gnu, compiled by gcc") {
  return RowDesc({"version"}) + DataRow({text}) + Complete("SELECT 1") + Ready();
}

// Reading what the client sends.
inline bool ReceiveExactly(TSocketHandle& connection, std::string& out, std::size_t count) {
  out.assign(count, '\0');
  for (std::size_t got = 0; got < count;) {
    Integer n = Receive(connection.Get(), out.data() + got, static_cast<Integer>(count - got));
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
  }
  return true;
}
inline Integer ReadInt32(const std::string& bytes, std::size_t at) {
  LongWord value = 0;
  for (std::size_t i = 0; i < 4; ++i) value = (value << 8) | static_cast<Byte>(bytes[at + i]);
  return static_cast<Integer>(value);
}
// The startup packet (length and body).
inline std::string ReceiveStartup(TSocketHandle& connection) {
  std::string length, body;
  if (!ReceiveExactly(connection, length, 4)) return {};
  Integer n = ReadInt32(length, 0);
  if (n < 8 || n > 10000 || !ReceiveExactly(connection, body, static_cast<std::size_t>(n - 4))) return {};
  return length + body;
}
// One frontend message (type, length, body); empty when the client closed.
inline std::string ReceiveMessage(TSocketHandle& connection) {
  std::string head, body;
  if (!ReceiveExactly(connection, head, 5)) return {};
  Integer n = ReadInt32(head, 1);
  if (n < 4 || n > 1000000 || !ReceiveExactly(connection, body, static_cast<std::size_t>(n - 4))) return {};
  return head + body;
}
inline void SendAll(TSocketHandle& connection, const std::string& bytes) {
  for (std::size_t sent = 0; sent < bytes.size();) {
    Integer n = Send(connection.Get(), bytes.data() + sent, static_cast<Integer>(bytes.size() - sent));
    if (n <= 0) return;
    sent += static_cast<std::size_t>(n);
  }
}
// Sends one byte per send call.
inline void SendBytewise(TSocketHandle& connection, const std::string& bytes) {
  for (char c : bytes)
    if (Send(connection.Get(), &c, 1) != 1) return;
}

// The test cluster of tools/services.
inline std::string PgPortText() {
  const char* port = std::getenv("TERVANE_PG_PORT");
  return port && *port ? port : "5506";
}
inline Integer PgPort() { return static_cast<Integer>(std::atoi(PgPortText().c_str())); }

}  // namespace tervane::testing
