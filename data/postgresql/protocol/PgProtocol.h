#pragma once
// TPgSQLProtocol: the client side of one PostgreSQL connection: transport and TLS negotiation,
// startup and authentication, the one message loop that reads the server's answers, the simple
// query protocol with server-side cursors, row fetching through a per-field callback, cancel
// requests and the end of the connection. It is abstract: TPgSQLProtocol30 fills in the
// version's message readers and writers.
//
// Server errors are read into a pending EPgError while the loop runs on to ReadyForQuery, and
// raised when it ends (at once when fatal), so the connection stays usable after a non-fatal
// error. Notices reach the notice hook as one list per loop, before any error is raised; a loop
// keeps at most MaxPendingNotices of them and drops the later ones, so a flood of notices costs
// no memory beyond that.
//
// Every request reads its own answer. A request that finds the answer of an earlier one still
// unread (rows nobody fetched, a value the field reader refused, a statement freed before its
// answer ended) first reads and drops that answer up to its ReadyForQuery. After a fatal error
// the stream can no longer be trusted: every later request raises a fatal error at once, until
// the next Connect.
//
// The only requests sent before the answers of earlier ones are read are a forward-only
// statement's next blocks (FetchRows): any other request first takes those answers off the wire
// and keeps them for the statement.
//
// An answer the request did not ask for fails that request: a COPY the statement did not expect
// is ended with CopyFail (the connection stays usable), messages out of place in an answer are
// fatal errors.

#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "data/access/transport/ByteTransport.h"
#include "data/access/transport/IOHandler.h"
#include "data/postgresql/protocol/PgErrors.h"
#include "data/postgresql/protocol/PgFunctionCall.h"
#include "data/postgresql/protocol/PgMessageBuffer.h"
#include "platform/core/ClassInfo.h"
#include "platform/core/Delegate.h"
#include "platform/core/Types.h"

namespace tervane {

enum class TSSLMode { smDisable, smRequire, smPrefer, smAllow };

enum class PgProtocolState : Byte {
  psNone = 0,
  psError = 1,  // an ErrorResponse was read
  psAuthenticating = 2,
  psAuthenticated = 3,
  psReady = 5,
  psPreparing = 6,
  psExecuting = 8,
  psFetching = 9,  // a DataRow is waiting to be read
  psFunctionCall = 10,
  psFunctionResult = 11,
  psCopyIn = 12,
};

// One parameter or result column as the server describes it.
struct TPgSQLItemDesc {
  AnsiString FieldName;
  Integer TableOid = 0;
  Integer ColumnNumber = 0;
  Integer TypeOid = 0;
  Integer TypeSize = 0;  // negative: variable size
  Integer TypeModifier = 0;
  Integer FormatCode = 0;  // 0 text, 1 binary
};
using TPgSQLItemDescs = std::vector<TPgSQLItemDesc>;

class TPgSQLProtocol;

// The protocol-level state of one statement; created and owned by its user. While a protocol
// reads the statement's answer it holds the statement's address, so a statement is not copied,
// and one freed before its answer ended tells the protocol, which then writes nothing into it.
class TPgSQLStatement : public TObject {
  TERVANE_CLASS(TPgSQLStatement, TObject)

 public:
  TPgSQLStatement() = default;
  TPgSQLStatement(const TPgSQLStatement&) = delete;
  TPgSQLStatement& operator=(const TPgSQLStatement&) = delete;
  ~TPgSQLStatement() override;

  bool Simple = false;     // runs through the simple query protocol
  AnsiString Name;         // cursor name, or the base of the prepared statement's and portal's names
  AnsiString CommandTag;   // first word of the last CommandComplete
  Int64 InsertOID = 0;
  Integer RowsAffected = 0;
  bool FetchAll = true;    // all rows come with one execution
  Integer FetchRows = 0;   // batch size of cursor fetches and of the extended protocol's row limit
  bool Prepared = false;   // kept by the command
  bool WithHold = false;   // cursors are declared WITH HOLD
  bool Eof = true;         // no more rows can be fetched
  bool CopyExpected = false;  // a COPY FROM STDIN: the server's CopyInResponse answers it
  // Forward-only fetching: the next blocks are asked for before this one is read (see FetchRows).
  bool ReadAhead = false;
  Integer ParamCount = 0;
  TPgSQLItemDescs ParamDescs;
  Integer FieldCount = 0;
  TPgSQLItemDescs FieldDescs;

 private:
  friend class TPgSQLProtocol;
  TPgSQLProtocol* readBy_ = nullptr;   // the protocol whose current statement this is
  TPgSQLProtocol* aheadBy_ = nullptr;  // the protocol holding this statement's next blocks
  // Read-ahead since the statement's answer began: the requests it may keep in flight, doubled
  // with every whole block read, and the largest block's answer in bytes (0: none measured yet).
  Integer aheadDepth_ = 1;
  Int64 aheadBlockBytes_ = 0;
  // The portal's CommandComplete has come: another Execute would find no row (and, once the
  // transaction that held the portal is over, no portal). A Bind starts a new portal.
  bool portalEnded_ = false;
};

class TPgSQLNet;

// Called for every field of a data row with the value's byte length (-1 for NULL); it consumes
// exactly that many bytes from the buffer.
using TPgFieldReader = void (*)(void* target, TPgSQLNet& buffer, Integer valueLength, Integer fieldIndex,
                                Integer rowIndex, void* extra);
// Called for every parameter of a Bind: writes the value's int32 length (BeginMessage and
// EndMessage(false), or int32 -1 for NULL) and its bytes.
using TPgParamWriter = void (*)(void* target, TPgSQLNet& buffer, Integer paramIndex, const TPgSQLItemDesc& desc);

using TPgNoticeEvent = TDelegate<void(TPgErrors& notices)>;
using TPgSQLNotificationEvent = TDelegate<void(const AnsiString& name, Integer pid, const AnsiString& message)>;
// A ParameterStatus after the start-up: the name and its new value. It may raise: the request
// that read the message fails with that error.
using TPgParameterStatusEvent = TDelegate<void(const AnsiString& name, const AnsiString& value)>;

class TPgSQLProtocol : public TObject {
  TERVANE_CLASS(TPgSQLProtocol, TObject)

 public:
  static constexpr Integer DefaultPort = 5432;
  static constexpr Integer SSLRequestCode = 80877103;
  static constexpr Integer CancelRequestCode = 80877102;
  // Notices kept for the notice hook per message loop; later ones are dropped.
  static constexpr Integer MaxPendingNotices = 1000;
  // Distinct server parameters kept; the names this client reads are kept beyond it.
  static constexpr Integer MaxParameterStatusNames = 256;
  // Forward-only reading keeps at most this much asked for ahead of the block being read (but
  // always one block): the rows, and the bytes as the statement's blocks so far measure them.
  static constexpr Integer ReadAheadWindowRows = 1000;
  static constexpr Int64 ReadAheadWindowBytes = 256 * 1024;

  TPgSQLProtocol();
  TPgSQLProtocol(const TPgSQLProtocol&) = delete;
  TPgSQLProtocol& operator=(const TPgSQLProtocol&) = delete;
  // Frees the buffer, which closes the transport; sends nothing.
  ~TPgSQLProtocol() override;

  // The text of the fatal error every request raises after an earlier fatal error.
  static constexpr const char* UnusableMessage = "Connection is unusable after a fatal error";

  // Connection.
  // File names get forward slashes; the handler is not owned.
  void SetSSLOptions(TSSLMode sslMode, TCRIOHandler* ioHandler, const AnsiString& caCert, const AnsiString& cert,
                     const AnsiString& key, const AnsiString& cipherList);
  // The whole start of a connection; texts already in the server's encoding. A FATAL error the
  // server sends after authentication (a missing database, a refused role) is raised with its text.
  void Connect(const AnsiString& host, Integer port, Integer connectionTimeout, const AnsiString& database,
               const AnsiString& user, const AnsiString& password, const AnsiString& applicationName);
  // Bounds every receive and send from now on by one instant `seconds` ahead (nothing for 0 or
  // less), the TCP connects and the TLS handshake included, however the server spreads or takes its
  // bytes; a receive or send past it raises EPgError FATAL "Connection timed out". Connect bounds
  // the start-up so unless a deadline is set already: a connection bounds its whole open, the
  // queries after the start-up too; a command bounds each request by its time-out so. EndDeadline
  // lifts it and gives the transport the connection time-out back.
  void BeginDeadline(Integer seconds);
  void EndDeadline();
  // Sends Terminate and closes the transport (a TLS connection's close alert included), within the
  // connection time-out unless a deadline is set already.
  void Terminate();
  // Asks the server, over a connection of its own, to cancel what this connection runs, within the
  // connection time-out as a whole. May be called from another thread while this one waits for an
  // answer.
  void CancelRequest();
  // Runs "SELECT VERSION()" and parses it into the version fields.
  void ReadServerVersion();
  AnsiString GetParameterStatus(const AnsiString& name) const;
  Integer ParameterStatusCount() const { return static_cast<Integer>(parameterStatus_.size()); }

  void SetOnNotice(TPgNoticeEvent hook) { onNotice_ = hook; }
  void SetOnParameterStatus(TPgParameterStatusEvent hook) { onParameterStatus_ = hook; }
  void SetOnNotification(TPgSQLNotificationEvent hook) { onNotification_ = hook; }

  const AnsiString& ServerVersionFull() const { return serverVersionFull_; }
  const AnsiString& ServerVersion() const { return serverVersion_; }
  Integer MajorVersion() const { return majorVersion_; }
  Integer MinorVersion() const { return minorVersion_; }
  Integer ProcessID() const { return processId_; }
  Integer SecretKey() const { return secretKey_; }
  PgProtocolState State() const { return state_; }
  // Transactions the server reported ended on this connection: a COMMIT, ROLLBACK, END or ABORT
  // completed (ROLLBACK TO SAVEPOINT among them), or a ReadyForQuery idle after one in a
  // transaction, whoever sent the statement (a COMMIT the server failed ends the transaction too).
  Cardinal TransactionEnds() const { return transactionEnds_; }
  TPgSQLNet& Net() { return *net_; }

  // Statements and rows.
  // Requests (SimpleQuery, ExecuteQuery, a FetchRows that asks for the next batch, the extended
  // calls, Sync with wait, ProcessMessages in wait mode) begin with BeginExchange.

  // Sends a Query message; with wait, reads the answer up to the first row or ReadyForQuery.
  void SimpleQuery(TPgSQLStatement& statement, const AnsiString& sql, bool wait);
  // kind 0: the SQL as it is; 1: through a new cursor unless the statement fetches all rows;
  // 2: the SQL is the name of an open cursor to fetch from.
  virtual void ExecuteQuery(TPgSQLStatement& statement, const AnsiString& sql, Integer kind);
  // Reads up to rowCount rows through the callback; answers the rows read and sets the
  // statement's Eof. When the callback refuses a value (raises anything but a fatal EPgError),
  // the rest of the answer is dropped, the statement is at its end and the callback's exception
  // propagates; the connection stays usable.
  //
  // A statement that reads ahead (3.0 only) asks for its next blocks as soon as the answer of
  // the current one has begun, before its rows are decoded, so that the server's next rows travel
  // meanwhile. The requests, each for FetchRows rows, are pipelined: several are written with one
  // send and their answers read back to back, each whole with its errors by the statement's next
  // FetchRows. A statement keeps one request in flight at first and doubles that with every whole
  // block it reads, up to the window (ReadAheadWindowRows, ReadAheadWindowBytes), so a short
  // result costs the server few requests past its end; it writes new ones when half of them have
  // been read. One statement per connection reads ahead at a time. A request of anything else in
  // between first reads those answers and sets them aside, unparsed, for the statement; the end
  // of its rows, an error, closing, preparing or executing the statement again drops them (read
  // and dropped by the next request).
  virtual Integer FetchRows(TPgSQLStatement& statement, Integer rowCount, TPgFieldReader callback, void* target,
                            void* extra);
  // Closes the statement's cursor; errors are swallowed. Drops its read-ahead.
  virtual void CloseCursor(TPgSQLStatement& statement);
  // Forgets the statement's read-ahead: answers still in flight are dropped by the next request,
  // and its next read-ahead starts again from one request.
  void DropReadAhead(TPgSQLStatement& statement);
  // Read-ahead requests are in flight or their answers set aside.
  bool ReadAheadPending() const {
    return aheadState_ == TAheadState::InFlight || aheadState_ == TAheadState::SetAside;
  }
  // How many: the answers still to come for the statement that reads ahead.
  Integer ReadAheadRequests() const { return ReadAheadPending() ? aheadCount_ : 0; }
  // The extended query protocol: the base raises the assertion "Supported in 3.0 protocol only".
  virtual void PrepareStatement(TPgSQLStatement& statement, const AnsiString& sql,
                                const std::vector<Integer>& paramTypes, Integer kind);
  virtual void UnprepareStatement(TPgSQLStatement& statement);
  virtual void BindStatement(TPgSQLStatement& statement, TPgParamWriter callback, void* target);
  virtual void ExecuteStatement(TPgSQLStatement& statement);
  virtual void BindExecuteStatement(TPgSQLStatement& statement, TPgParamWriter callback, void* target);
  // A statement run once in one round trip, as the unnamed statement and portal: parse, bind
  // (every parameter and result column in text form; `paramTypes` as for PrepareStatement, 0
  // where the server infers the type), describe the portal, execute every row, sync. The callback
  // gets `paramCount` descriptions of the given types. Nothing stays prepared; reads up to the
  // first row or ReadyForQuery.
  virtual void ExecuteOnce(TPgSQLStatement& statement, const AnsiString& sql, const std::vector<Integer>& paramTypes,
                           Integer paramCount, TPgParamWriter callback, void* target);
  virtual void Sync(bool wait) = 0;
  // COPY FROM STDIN, in the copy-in state: the buffer to write the data to, one send per call,
  // and the end of the data.
  virtual TPgSQLNet& GetCopyStream();
  virtual void SendCopyData();
  virtual void EndCopy();
  // Abandons the COPY so the server commits none of it: the unsent data is dropped and the
  // server's answer read. Protocol 2.0 has no message for it: the connection is closed instead.
  virtual void FailCopy(const AnsiString& reason);

  // Function calls. CallFunction sends one call with the arguments and reads its result (see
  // TPgSQLFuncParam); the server's error is raised and the connection stays usable. A buffer
  // result longer than its buffer fills the buffer and the rest is dropped.
  virtual void CallFunction(Integer functionOid, const TPgSQLFuncParams& params, TPgSQLFuncParam& result);
  // Integer arguments (nullopt for NULL) and an integer result.
  Integer CallFunctionInt(Integer functionOid, const std::vector<std::optional<Integer>>& args);
  // The large-object functions; the first call on a connection looks up their identifiers.
  void LoadLargeObjectsAPI();
  Integer LoCreat(Integer mode);
  Integer LoOpen(Integer oid, Integer mode);
  Integer LoWrite(Integer fd, const void* buffer, Integer count);
  // Answers the bytes read into the buffer: fewer than count at the end of the object.
  Integer LoRead(Integer fd, void* buffer, Integer count);
  Integer LoLseek(Integer fd, Integer offset, Integer whence);
  Integer LoClose(Integer fd);
  Integer LoUnlink(Integer oid);

  TPgSQLItemDescs GetFieldDescs(const TPgSQLStatement& statement) const { return statement.FieldDescs; }
  TPgSQLItemDescs GetParamDescs(const TPgSQLStatement* statement) const;
  Int64 GetInsertOID(const TPgSQLStatement& statement) const { return statement.InsertOID; }
  Integer GetRowsAffected(const TPgSQLStatement& statement) const { return statement.RowsAffected; }
  bool HasFields(const TPgSQLStatement& statement) const { return statement.FieldCount > 0; }
  bool GetEOF(const TPgSQLStatement& statement) const { return statement.Eof; }
  bool NextResultStarted() const { return nextResultStarted_; }
  // Exactly one result column, of the void type.
  bool IsVoidResult(const TPgSQLStatement& statement) const;
  void SetCommandTimeout(Integer seconds);

  // The message loop. Reads messages until ProcessMessage says stop, or (whileType false) after a
  // message of type untilType, or (whileType true) after the first message of another type. In
  // wait mode it waits without a limit until StopWaiting (and begins as a request does).
  void ProcessMessages(char untilType = 0, bool whileType = false, bool wait = false);
  // Ends a loop in wait mode; may be called from another thread.
  void StopWaiting();
  // Reads the messages the server sends unasked (notifications, notices, parameter changes) that
  // are buffered or arrive within `timeout` (the transport's unit, seconds), then returns; it
  // never writes. A listener calls it in slices and hands the connection over between them, so no
  // other thread ever writes on the connection while it waits (a TLS session forbids that).
  // Answers whether anything was read.
  bool ReadAsyncMessages(Integer timeout);

 protected:
  // Framing of frontend messages.
  virtual void StartMessage(char type);
  virtual void FinishMessage() {}
  virtual bool FlushMessages();
  // Handles one backend message; answers true to continue the loop.
  virtual bool ProcessMessage(char type);
  virtual Integer ReadMessageLength() = 0;
  virtual std::unique_ptr<EPgError> ReadError(bool setErrorState) = 0;
  virtual void SendStartup(const AnsiString& database, const AnsiString& user, const AnsiString& applicationName) = 0;
  virtual void SendClearPassword(const AnsiString& password) = 0;
  virtual void SendCryptPassword(const AnsiString& password) = 0;
  virtual void SendMD5Password(const AnsiString& user, const AnsiString& password) = 0;
  virtual void ReadRowDescription() = 0;
  virtual void ReadNotification() = 0;
  virtual void ReadDataRow(TPgSQLStatement& statement, Integer rowIndex, TPgFieldReader callback, void* target,
                           void* extra) = 0;
  virtual void ReadCommandComplete();
  // Consumes the body of the message whose type was just read (a DataRow or a function result
  // nobody reads).
  virtual void SkipMessageBody() = 0;
  // The version's FunctionCall message (and what makes the server answer it), unsent.
  virtual void WriteFunctionCall(Integer functionOid, const TPgSQLFuncParams& params) = 0;
  // The body of a FunctionCallResponse into the result.
  virtual void ReadFunctionResult(TPgSQLFuncParam& result) = 0;
  // One argument of a function call: int32 -1 for NULL, else its int32 size and its bytes.
  void WriteFunctionArgument(const TPgSQLFuncParam& param);
  // A result value of `length` bytes (-1: NULL) into the result; a value the result has no room
  // for is consumed.
  void ReadFunctionValue(TPgSQLFuncParam& result, Integer length);
  // The transport of a new connection, connected. Under a deadline (a GetTickCount64 reading; 0:
  // none) the connect gets what is left of it. Tests replace it.
  virtual std::unique_ptr<TCRVio> CreateVio(UInt64 connectDeadline);
  // Ends a COPY the server started where the request expected none, so that the rest of the
  // answer can be read; the base, without a message for it, ends the connection.
  virtual void RefuseCopy(const AnsiString& reason);
  // The request's answer comes through the simple query protocol.
  bool SimpleAnswer() const { return current_ && current_->Simple; }
  // Read-ahead: writes the request for the statement's next block, unsent; false (nothing
  // written) where the version cannot set an answer aside.
  virtual bool WriteFetchRequest(TPgSQLStatement& statement);
  // Reads the start of the answer to a fetch request (sent before), as FetchRows expects it: up
  // to the first row or ReadyForQuery.
  virtual void ReadFetchAnswer(TPgSQLStatement& statement);
  // Reads the messages of the next answer, up to and including its ReadyForQuery, unparsed.
  virtual void SetAsideAnswer(std::vector<Byte>& bytes);
  static AnsiString FetchText(const TPgSQLStatement& statement);
  // A Bind gives the statement a new portal, whose rows are still to come.
  static void StartPortal(TPgSQLStatement& statement) { statement.portalEnded_ = false; }

  // The type byte of the next message, after checking that the last one was read exactly.
  char ReadMessageType();
  void EndMessageRead();
  void SetState(PgProtocolState state, TPgSQLStatement* statement = nullptr);
  // The start of every request: raises when the connection is unusable or not connected, and
  // drops the rest of an earlier answer still waiting to be read.
  void BeginExchange();
  // Runs the message loop until the message that ends the answer of a request: ReadyForQuery or,
  // with rows expected, also the first DataRow or CopyInResponse. Messages that stop the loop on
  // the way (ParseComplete, BindComplete, NoData, a description) are passed over.
  void ReadAnswer(bool rowsExpected);
  // Marks the connection unusable and raises a fatal error with the text.
  [[noreturn]] void RaiseBroken(AnsiString message);
  // The parts an answer must hold: a server that ends the answer to a request (its ReadyForQuery)
  // without them and without an error sent a broken answer, and the request fails with a fatal
  // error that says so, instead of passing for a statement without rows or parameters.
  static constexpr Byte NeedsCompletion = 1;    // CommandComplete, EmptyQueryResponse or PortalSuspended
  static constexpr Byte NeedsParameters = 2;    // ParameterDescription
  static constexpr Byte NeedsDescription = 4;   // RowDescription or NoData
  // Set by a request before it reads its answer; an answer dropped unread is not checked.
  void ExpectInAnswer(Byte parts) {
    answerNeeds_ = parts;
    answerHas_ = 0;
  }
  void NoteInAnswer(Byte part) { answerHas_ |= part; }
  // At the answer's ReadyForQuery: raises when a part it needs is missing; the next answer starts
  // with no needs.
  void CheckAnswerEnd();
  void NoteTransactionEnd() { ++transactionEnds_; }
  AnsiString NewStatementName();
  // A cursor name that came as a REFCURSOR value, as an identifier of a FETCH or CLOSE: quoted, so
  // that names as the server makes them ("<unnamed portal 1>"), names in mixed case and names
  // holding quotes reach the cursor they name and nothing else.
  static AnsiString CursorIdentifier(const AnsiString& name);
  void NotifyHook(const AnsiString& name, Integer pid, const AnsiString& message);

  TPgSQLStatement* CurrentStatement() const { return current_; }
  TSSLMode SSLMode() const { return sslMode_; }

 private:
  friend class TPgSQLStatement;  // a statement freed while current unregisters itself

  void OpenConnection(const AnsiString& database, const AnsiString& user, const AnsiString& applicationName,
                      bool forceTls);
  void Authenticate(const AnsiString& user, const AnsiString& password);
  void RequestSSL(TPgSQLNet& net);
  void SetCurrent(TPgSQLStatement* statement);
  void ForgetStatement(const TPgSQLStatement& statement);
  void DiscardAnswer();
  void DropAnswerAfterRefusal();
  void NoteFailure(const EPgError& error);
  void ReadRow(TPgSQLStatement& statement, Integer rowIndex, TPgFieldReader callback, void* target, void* extra);
  void StoreParameterStatus(const AnsiString& name, const AnsiString& value);
  // Read-ahead: the end of the portal's rows has already been received, behind the row whose
  // type was read last, so no block follows to ask for.
  bool RowsEndReceived(const TPgSQLStatement& statement) const;
  // Read-ahead: tops the statement's requests in flight up to its depth, with one send.
  void SendReadAhead(TPgSQLStatement& statement);
  // The requests the statement may keep in flight now: its depth within the window.
  Integer ReadAheadDepth(const TPgSQLStatement& statement) const;
  // After a block read whole in `bytes`: the statement may keep more requests in flight.
  static void WidenReadAhead(TPgSQLStatement& statement, Int64 bytes);
  // Takes the statement's next read-ahead answer as the current one, up to its first row.
  void ReceiveReadAhead(TPgSQLStatement& statement);
  // At the start of a request: read-ahead answers in flight are set aside, orphaned ones dropped.
  void SettleReadAhead();
  void ClearReadAhead();

  AnsiString host_;
  Integer port_ = DefaultPort;
  Integer connectionTimeout_ = 0;
  Integer secretKey_ = 0;
  Integer processId_ = 0;
  std::map<AnsiString, AnsiString> parameterStatus_;
  AnsiString serverVersionFull_;
  AnsiString serverVersion_;
  Integer majorVersion_ = 0;
  Integer minorVersion_ = 0;
  UInt64 statementCounter_ = 0;
  TPgNoticeEvent onNotice_;
  TPgSQLNotificationEvent onNotification_;
  TPgParameterStatusEvent onParameterStatus_;
  std::atomic<bool> stopWaiting_{false};
  std::unique_ptr<TPgSQLNet> net_;
  PgProtocolState state_ = PgProtocolState::psNone;
  TPgSQLStatement* current_ = nullptr;
  char lastMessageType_ = 0;  // of the last message the loop read
  Cardinal transactionEnds_ = 0;
  std::atomic<bool> broken_{false};
  bool nextResultStarted_ = false;
  bool asyncOnly_ = false;  // the loop ends once nothing more is buffered
  bool copyRefused_ = false;  // this answer held a COPY the request did not expect
  bool rowsDescribed_ = false;  // a RowDescription came since the last result of this answer
  bool resultCompleted_ = false;  // a CommandComplete came in this answer
  // What the answer being read must hold before its ReadyForQuery, unless it holds an error (see
  // ExpectInAnswer), and what of it has come.
  Byte answerNeeds_ = 0;
  Byte answerHas_ = 0;
  std::unique_ptr<EPgError> pendingError_;
  std::unique_ptr<TPgErrors> pendingNotices_;
  std::unique_ptr<TPgSQLLargeObjectsAPI> largeObjectsAPI_;
  // The read-ahead slot: aheadCount_ requests for aheadFor_'s next blocks in flight (their answers
  // next in the stream), or their answers set aside, or (orphaned) answers in flight whose
  // statement no longer wants them.
  enum class TAheadState : Byte { None, InFlight, SetAside, Orphaned };
  TAheadState aheadState_ = TAheadState::None;
  TPgSQLStatement* aheadFor_ = nullptr;
  Integer aheadCount_ = 0;
  std::vector<Byte> aheadAnswer_;  // the set-aside answers, back to back
  TCRIOHandler* ioHandler_ = nullptr;
  TSSLMode sslMode_ = TSSLMode::smDisable;
  AnsiString sslCACert_;
  AnsiString sslCert_;
  AnsiString sslKey_;
  AnsiString sslCipherList_;
};

// A small result set that runs one query and keeps every value as text.
class TPgSQLResultSet : public TObject {
  TERVANE_CLASS(TPgSQLResultSet, TObject)

 public:
  explicit TPgSQLResultSet(TPgSQLProtocol& protocol) : protocol_(protocol) {}
  void Open(const AnsiString& sql);
  // The value at row * FieldsCount + column.
  const AnsiString& GetValue(Integer column, Integer row) const;
  Integer RecordsCount() const { return recordsCount_; }
  Integer FieldsCount() const { return fieldsCount_; }

 private:
  static void AddValue(void* target, TPgSQLNet& buffer, Integer valueLength, Integer fieldIndex, Integer rowIndex,
                       void* extra);

  TPgSQLProtocol& protocol_;
  std::vector<AnsiString> values_;
  Integer recordsCount_ = 0;
  Integer fieldsCount_ = 0;
};

}  // namespace tervane
