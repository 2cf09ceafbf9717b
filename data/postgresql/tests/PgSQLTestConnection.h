#pragma once
// A PostgreSQL connection for the provider's tests: its protocol records the statements it sends
// through the simple query road and counts the extended-protocol calls, so a test sees what went
// to the server.

#include <memory>
#include <vector>

#include "data/postgresql/protocol/PgProtocol30.h"
#include "data/postgresql/server/PgSQLCommand.h"
#include "data/postgresql/server/PgSQLConnection.h"
#include "data/postgresql/tests/PgTestSupport.h"
#include "platform/text/CodePage.h"

namespace tervane::testing {

struct TPgProtocolLog {
  std::vector<AnsiString> Queries;  // simple queries, as sent
  std::vector<AnsiString> Prepared;  // statements parsed on the server
  Integer Unprepared = 0;
  Integer CopyBlocks = 0;  // COPY data blocks sent
  Integer Executes = 0;  // Execute messages written: each runs a portal on the server once more
};

class TRecordingProtocol30 : public TPgSQLProtocol30 {
 public:
  explicit TRecordingProtocol30(TPgProtocolLog& log) : log_(log) {}

  void ExecuteQuery(TPgSQLStatement& statement, const AnsiString& sql, Integer kind) override {
    log_.Queries.push_back(sql);
    TPgSQLProtocol30::ExecuteQuery(statement, sql, kind);
  }
  void PrepareStatement(TPgSQLStatement& statement, const AnsiString& sql, const std::vector<Integer>& paramTypes,
                        Integer kind) override {
    log_.Prepared.push_back(sql);
    TPgSQLProtocol30::PrepareStatement(statement, sql, paramTypes, kind);
  }
  void UnprepareStatement(TPgSQLStatement& statement) override {
    ++log_.Unprepared;
    TPgSQLProtocol30::UnprepareStatement(statement);
  }
  void SendCopyData() override {
    ++log_.CopyBlocks;
    TPgSQLProtocol30::SendCopyData();
  }

 protected:
  void StartMessage(char type) override {
    if (type == 'E') ++log_.Executes;
    TPgSQLProtocol30::StartMessage(type);
  }

 private:
  TPgProtocolLog& log_;
};

class TRecordingPgConnection : public TPgSQLConnection {
 public:
  TPgProtocolLog Log;

 protected:
  std::unique_ptr<TPgSQLProtocol> CreateProtocol(TProtocolVersion version) override {
    if (version == pv30) return std::make_unique<TRecordingProtocol30>(Log);
    return TPgSQLConnection::CreateProtocol(version);
  }
};

// 8-bit text of the ANSI code page (949) from UTF-8 source text.
inline AnsiString Ansi(const char* utf8) { return WideToAnsi(Utf8ToWide(utf8)); }

// A connection to the test cluster with the options the launcher uses (UseUnicode on).
inline void SetUpTestConnection(TPgSQLConnection& connection, const AnsiString& user, const AnsiString& password,
                                const AnsiString& database = "postgres") {
  connection.SetServer("127.0.0.1");
  connection.SetProp(prPort, PgPort());
  connection.SetProp(prDatabase, database);
  connection.SetUsername(user);
  connection.SetPassword(password);
  connection.SetProp(prUseUnicode, true);
  connection.SetProp(prConnectionTimeout, 10);
}

// The first value a statement answers, through a command with one output parameter.
inline Variant QueryValue(TPgSQLConnection& connection, const AnsiString& sql, bool unprepared = true) {
  TPgSQLCommand command;
  command.SetConnection(&connection);
  command.SetProp(prUnpreparedExecute, unprepared);
  command.SetSQL(sql);
  TParamDesc* value = command.AddParam();
  value->SetName("value");
  value->SetParamType(ptOutput);
  command.Execute(1);
  return value->GetNull() ? Variant() : value->GetValue();
}

// Runs statements that return no value, by the simple query road (several may be given at once).
inline void ExecText(TPgSQLConnection& connection, const AnsiString& sql) {
  TPgSQLCommand command;
  command.SetConnection(&connection);
  command.SetProp(prUnpreparedExecute, true);
  command.SetSQL(sql);
  command.Execute(1);
}

inline AnsiString QueryText(TPgSQLConnection& connection, const AnsiString& sql) {
  Variant value = QueryValue(connection, sql);
  return VarIsEmpty(value) ? AnsiString("(null)") : value.AsString();
}

}  // namespace tervane::testing
