#pragma once
// Values that live on the server and are only named by a row: TPgSQLLargeObject, the blob of a
// large-object (OID) column, and TPgRefCursor, a cursor a function opened and returned by name.
//
// A large object is cached (its content held in memory like any blob, moved to and from the
// server object whole by ReadBlob and WriteBlob) or direct (every read and write goes to the
// server object through the large-object functions). Descriptors live only until the end of the
// transaction that opened them, so every server operation needs the connection in a transaction.

#include "data/memory/store/CompressedBlob.h"
#include "data/postgresql/server/PgCursor.h"
#include "platform/core/Types.h"

namespace tervane {

class TPgSQLConnection;
class TPgObjectsUtils;

class TPgSQLLargeObject : public TCompressedBlob {
  TERVANE_CLASS(TPgSQLLargeObject, TCompressedBlob)

 public:
  // lo_open mode: read and write.
  static constexpr Integer OpenReadWrite = 0x60000;

  // Not Unicode, cached, no OID yet.
  explicit TPgSQLLargeObject(TPgSQLConnection* connection);

  // A new server object, opened.
  void CreateObject();
  void OpenObject();
  // Closes a descriptor of the running transaction; server errors are swallowed. One of an ended
  // transaction is only forgotten: the server closed it, and its number may name another object now.
  void CloseObject() override;
  // The connection is going: its transactions were ended before, so the descriptor is only forgotten.
  void Disconnect() override { ForgetDescriptor(); }
  void UnlinkObject();
  // Moves the server object's position; opens it first when needed. Answers the new position.
  Integer Seek(Integer offset, Integer origin);
  // The in-memory content to the server object (cached only), which is left exactly that long.
  void WriteBlob();
  // The server object's content into memory. `piece` (may be null) is a piece the caller lends:
  // when the content takes it, the caller's pointer is cleared.
  void ReadBlob(PieceHeader** piece = nullptr);

  Integer OID() const { return oid_; }
  void SetOID(Integer oid);
  Integer PreviousOID() const { return previousOID_; }
  bool HasOID() const { return oid_ != 0; }
  bool Cached() const { return cached_; }
  void SetCached(bool value) { cached_ = value; }
  // A descriptor of the connection's running transaction is held.
  bool Opened() const;
  Integer Position() const { return position_; }
  TPgSQLConnection* GetConnection() const { return connection_; }
  // A parameter's object takes the connection its command runs on.
  void SetConnection(TPgSQLConnection* connection);

  // Blob operations: the memory content when cached, else the server object.
  TBlob* CreateClone() override;
  Cardinal GetSize() override;
  Cardinal Read(Cardinal position, Cardinal count, void* dest) override;
  void Write(Cardinal position, Cardinal count, const void* source) override;
  void Commit() override;
  void Cancel() override;

 protected:
  ~TPgSQLLargeObject() override;

 private:
  // "Connection is not defined", "Connection is not connected", or "Active transaction is
  // required for operations with large objects".
  void CheckConnection() const;
  class TPgSQLProtocol& Protocol() const;
  // Seeks when the wanted position is not where the server object stands.
  void MoveTo(Cardinal position);
  void ForgetDescriptor();

  friend class TPgObjectsUtils;

  TPgSQLConnection* connection_;
  Integer oid_ = 0;
  Integer previousOID_ = 0;
  Integer descriptor_ = 0;
  bool opened_ = false;
  // The connection's transaction generation the descriptor was opened in.
  Cardinal generation_ = 0;
  Integer position_ = 0;
  bool cached_ = true;
};

// What other units ask of a large object's identifier: the converters record the identifier they
// read, and the update logic sends a large-object column only when its identifier has changed
// since (a new object was created, or another one assigned).
class TPgObjectsUtils {
 public:
  TPgObjectsUtils() = delete;

  // EAssertionFailed without an object.
  static bool LargeObjectOIDChanged(const TPgSQLLargeObject* largeObject);
  static void SaveLargeObjectOID(TPgSQLLargeObject* largeObject);
};

class TPgRefCursor : public TPgCursor {
  TERVANE_CLASS(TPgRefCursor, TPgCursor)

 public:
  TPgRefCursor() = default;

  void AssignCursor(TPgSQLConnection* connection, const AnsiString& name) {
    connection_ = connection;
    cursorName_ = name;
  }
  // Rows can come only from a named cursor.
  bool CanFetch() const override { return !cursorName_.empty(); }
  TPgSQLConnection* GetConnection() const { return connection_; }
  const AnsiString& CursorName() const { return cursorName_; }

 protected:
  ~TPgRefCursor() override = default;

 private:
  TPgSQLConnection* connection_ = nullptr;
  AnsiString cursorName_;
};

}  // namespace tervane
