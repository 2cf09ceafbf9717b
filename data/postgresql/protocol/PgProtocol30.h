#pragma once
// TPgSQLProtocol30: version 3.0 of the PostgreSQL frontend/backend protocol: length-framed
// messages, the 3.0 startup packet, ErrorResponse fields, and the extended query protocol (named
// prepared statements and portals with Parse, Describe, Bind, Execute, Close, Flush and Sync), and
// the function call (FunctionCall with binary arguments and result, then Flush).
//
// Every backend message's length is checked against its content: a length that is too short or
// too long for what the message holds, a row with another column count than its description or
// a value longer than its message is an EPgError FATAL.

#include "data/postgresql/protocol/PgProtocol.h"

namespace tervane {

class TPgSQLProtocol30 : public TPgSQLProtocol {
  TERVANE_CLASS(TPgSQLProtocol30, TPgSQLProtocol)

 public:
  static constexpr Integer ProtocolVersion = 196608;
  // The longest backend message accepted.
  static constexpr Integer MaxMessageLength = 0x3FFFFFFF;
  // "FATA": an old server's text error in place of a length.
  static constexpr Integer OldStyleErrorLength = 1178686529;

  // The transaction status of the last ReadyForQuery: 'I' idle, 'T' in a transaction block, 'E'
  // in a failed one.
  char TransactionStatus() const { return transactionStatus_; }

  void PrepareStatement(TPgSQLStatement& statement, const AnsiString& sql, const std::vector<Integer>& paramTypes,
                        Integer kind) override;
  void UnprepareStatement(TPgSQLStatement& statement) override;
  void BindStatement(TPgSQLStatement& statement, TPgParamWriter callback, void* target) override;
  void ExecuteStatement(TPgSQLStatement& statement) override;
  void BindExecuteStatement(TPgSQLStatement& statement, TPgParamWriter callback, void* target) override;
  void ExecuteOnce(TPgSQLStatement& statement, const AnsiString& sql, const std::vector<Integer>& paramTypes,
                   Integer paramCount, TPgParamWriter callback, void* target) override;
  void CloseCursor(TPgSQLStatement& statement) override;
  void Sync(bool wait) override;
  TPgSQLNet& GetCopyStream() override;
  void SendCopyData() override;
  void EndCopy() override;
  void FailCopy(const AnsiString& reason) override;

  static AnsiString PreparedName(const TPgSQLStatement& statement) { return "PRSTMT" + statement.Name; }
  static AnsiString PortalName(const TPgSQLStatement& statement) { return "PORTAL" + statement.Name; }

 protected:
  void StartMessage(char type) override;
  void FinishMessage() override;
  bool ProcessMessage(char type) override;
  Integer ReadMessageLength() override;
  std::unique_ptr<EPgError> ReadError(bool setErrorState) override;
  void SendStartup(const AnsiString& database, const AnsiString& user, const AnsiString& applicationName) override;
  void SendClearPassword(const AnsiString& password) override;
  void SendCryptPassword(const AnsiString& password) override;
  void SendMD5Password(const AnsiString& user, const AnsiString& password) override;
  void ReadRowDescription() override;
  void ReadNotification() override;
  void ReadDataRow(TPgSQLStatement& statement, Integer rowIndex, TPgFieldReader callback, void* target,
                   void* extra) override;
  void SkipMessageBody() override;
  void WriteFunctionCall(Integer functionOid, const TPgSQLFuncParams& params) override;
  void ReadFunctionResult(TPgSQLFuncParam& result) override;
  void RefuseCopy(const AnsiString& reason) override;
  bool WriteFetchRequest(TPgSQLStatement& statement) override;
  void ReadFetchAnswer(TPgSQLStatement& statement) override;
  void SetAsideAnswer(std::vector<Byte>& bytes) override;

 private:
  // Validates a backend message length and limits the reads of its body to it.
  void BeginBody(Integer length);
  void SendPassword(const AnsiString& text);
  void WriteSimple(char type);  // Flush and Sync: the type and int32 4
  // Sync, then the message loop up to the answer's ReadyForQuery (or, with rows expected, its
  // first row).
  void SyncAndRead(bool rowsExpected, Byte needs = 0);
  void WriteClose(char kind, const AnsiString& name);
  void WriteBind(TPgSQLStatement& statement, TPgParamWriter callback, void* target);
  void WriteExecute(const TPgSQLStatement& statement);
  static void WriteFormatCodes(TPgSQLNet& net, const TPgSQLItemDescs& descs);

  char transactionStatus_ = 'I';
  bool extendedAnswer_ = false;  // the answer being read ends with the ReadyForQuery of a Sync
};

}  // namespace tervane
