#pragma once
// TPgSQLProtocol20: version 2.0 of the PostgreSQL frontend/backend protocol, for servers before
// 7.4. Messages carry no length word; the startup packet has fixed-width fields; every statement
// runs through the simple query protocol (the extended calls raise "Supported in 3.0 protocol
// only"); data rows carry a null bitmap; errors and notices are one text.
//
// Without lengths nothing tells where a message ends but its content: strings are bounded by the
// message buffer, a value length below its own four bytes is an EPgError FATAL, and a row is read
// with the field count of the last row description, which the protocol keeps to read or skip it.

#include "data/postgresql/protocol/PgProtocol.h"

namespace tervane {

class TPgSQLProtocol20 : public TPgSQLProtocol {
  TERVANE_CLASS(TPgSQLProtocol20, TPgSQLProtocol)

 public:
  static constexpr Integer ProtocolVersion = 131072;
  // The startup packet: length, version, database 64, user 32, options, unused and tty 64 each.
  static constexpr Integer StartupPacketLength = 296;

  // An empty query: its answer (EmptyQueryResponse and ReadyForQuery) raises nothing. Without
  // wait it only sends the query, for a waiting loop to read the answer.
  void Sync(bool wait) override;
  void SendCopyData() override;
  void EndCopy() override;

 protected:
  bool ProcessMessage(char type) override;
  Integer ReadMessageLength() override { return 0; }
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

 private:
  void SendPassword(const AnsiString& text);
  // The row's null bitmap into nullBitmap_.
  void ReadNullBitmap();
  bool IsValuePresent(Integer field) const;
  // The length of a present value, without its own four bytes.
  Integer ReadValueLength();
  void SkipFields(Integer firstField);
  // After the reader of `field` failed: what it left of its value, and the fields after it.
  void SkipRestOfRow(Integer field);

  Integer rowFieldCount_ = 0;  // of the last RowDescription
  std::vector<Byte> nullBitmap_;
};

}  // namespace tervane
