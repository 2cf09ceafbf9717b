/*
 * Moves blob content between memory and a PostgreSQL large object, over the connection's protocol.
 * A cached object works in memory and is transferred whole by ReadBlob and WriteBlob; a direct one
 * sends each Read and Write to the server. Server work passes CheckConnection first, then uses a
 * descriptor that counts as open only within the transaction generation it was opened in.
 * position_ mirrors the server's position so that needless seeks are skipped, and the pair oid_
 * and previousOID_ tells the update logic whether the column now names another object.
 */
#include "data/postgresql/server/PgObjects.h"

#include <algorithm>
#include <vector>

#include "data/postgresql/protocol/PgProtocol.h"
#include "data/postgresql/server/PgSQLConnection.h"
#include "platform/core/Exceptions.h"
#include "platform/text/NumberText.h"

namespace tervane {

namespace {

constexpr const char* kObjectsModule = "PgObjects";
constexpr Integer kSeekSet = 0;
constexpr Integer kSeekEnd = 2;

}  // namespace

TPgSQLLargeObject::TPgSQLLargeObject(TPgSQLConnection* connection) : TCompressedBlob(false), connection_(connection) {}

TPgSQLLargeObject::~TPgSQLLargeObject() { CloseObject(); }

void TPgSQLLargeObject::CheckConnection() const {
  // The order matters: the later tests dereference connection_, and Protocol() relies on all of
  // them having passed.
  if (!connection_) throw Exception("Connection is not defined");
  if (!connection_->GetConnected() || !connection_->GetProtocol()) throw Exception("Connection is not connected");
  if (!connection_->GetInTransaction())
    throw Exception("Active transaction is required for operations with large objects");
}

TPgSQLProtocol& TPgSQLLargeObject::Protocol() const { return *connection_->GetProtocol(); }

void TPgSQLLargeObject::CreateObject() {
  CheckConnection();
  CloseObject();
  // SetOID keeps the replaced identifier in previousOID_, so the new object shows up as a change
  // in LargeObjectOIDChanged.
  SetOID(Protocol().LoCreat(0));
  OpenObject();
}

void TPgSQLLargeObject::OpenObject() {
  CheckConnection();
  CloseObject();
  descriptor_ = Protocol().LoOpen(oid_, OpenReadWrite);
  // Set only after LoOpen has returned: if it throws, the object stays closed, as CloseObject left
  // it.
  opened_ = true;
  generation_ = connection_->TransactionGeneration();
  position_ = 0;
}

bool TPgSQLLargeObject::Opened() const {
  // A descriptor opened in generation 4 no longer counts once the connection stands at 5, though
  // opened_ is still true.
  return opened_ && connection_ && generation_ == connection_->TransactionGeneration();
}

void TPgSQLLargeObject::CloseObject() {
  if (Opened()) {
    // The destructor comes through here too, so no exception may leave this method.
    try {
      if (connection_->GetProtocol()) connection_->GetProtocol()->LoClose(descriptor_);
    } catch (...) {
      // The descriptor ends with its transaction anyway.
    }
  }
  ForgetDescriptor();
}

void TPgSQLLargeObject::ForgetDescriptor() {
  opened_ = false;
  position_ = 0;
}

void TPgSQLLargeObject::UnlinkObject() {
  CheckConnection();
  CloseObject();
  Assert(HasOID(), kObjectsModule, __LINE__, "The large object has no OID");
  Protocol().LoUnlink(oid_);
  // Assigned directly, not through SetOID, so previousOID_ is untouched: with both at 500 before,
  // 0 against 500 now reads as changed. A failed unlink throws earlier and keeps the identifier.
  oid_ = 0;
}

Integer TPgSQLLargeObject::Seek(Integer offset, Integer origin) {
  CheckConnection();
  if (!Opened()) OpenObject();
  position_ = Protocol().LoLseek(descriptor_, offset, origin);
  return position_;
}

void TPgSQLLargeObject::SetConnection(TPgSQLConnection* connection) {
  if (connection == connection_) return;
  // Must come before the switch, because the descriptor belongs to the old connection and is
  // closed through it. The identifier is kept.
  CloseObject();
  connection_ = connection;
}

void TPgSQLLargeObject::SetOID(Integer oid) {
  if (oid == oid_) return;
  // The open descriptor refers to the old object, so it cannot outlive the change of identifier.
  CloseObject();
  previousOID_ = oid_;
  oid_ = oid;
}

void TPgSQLLargeObject::MoveTo(Cardinal position) {
  // Sequential access costs no extra round trip: after 100 bytes read from 0, position_ is 100 and
  // a read at 100 sends no seek.
  if (static_cast<Cardinal>(position_) != position) Seek(static_cast<Integer>(position), kSeekSet);
}

void TPgSQLLargeObject::WriteBlob() {
  Assert(cached_, kObjectsModule, __LINE__, "The large object is not cached");
  CheckConnection();
  // An object made here is empty; one that existed may be longer than what is written now.
  const bool existed = HasOID();
  // Both flags are taken before anything is opened, since CreateObject assigns an identifier and
  // HasOID would then be true for a new object as well.
  const bool canTruncate = connection_->VersionIsEqualOrHigher(8, 3);
  if (existed)
    OpenObject();
  else
    CreateObject();
  try {
    // lo_truncate came with PostgreSQL 8.3: an older server cannot shorten the object, and its old
    // tail would read back as part of the value.
    if (existed && !canTruncate &&
        static_cast<Cardinal>(Seek(0, kSeekEnd)) > TBlob::GetSize())
      throw Exception("A large object can be made shorter only on PostgreSQL 8.3 or later");
    // Needed even after opening, because the length check above may have left the position at the
    // end.
    Seek(0, kSeekSet);
    // At least 1, as a piece size of 0 would give an empty buffer and end the loop with nothing
    // written.
    const Integer pieceSize = std::max(GetPieceSize(), 1);
    std::vector<Byte> buffer(static_cast<std::size_t>(pieceSize));
    const Cardinal size = TBlob::GetSize();
    Cardinal written = 0;
    while (written < size) {
      const Cardinal count = TBlob::Read(written, std::min<Cardinal>(size - written, static_cast<Cardinal>(pieceSize)),
                                         buffer.data());
      if (count == 0) break;
      Cardinal sent = 0;
      while (sent < count) {
        const Integer n = Protocol().LoWrite(descriptor_, buffer.data() + sent, static_cast<Integer>(count - sent));
        if (n <= 0) throw Exception("Large object write failed");
        // The server may accept part of a piece: if it takes 5000 of 8192 bytes, the next turn
        // sends the remaining 3192 from offset 5000.
        sent += static_cast<Cardinal>(n);
        position_ += n;
      }
      written += count;
    }
    // Without this the old tail past the new end would stay and read back as part of the value. An
    // older server has no lo_truncate, and was checked above to have no tail to cut.
    if (existed && canTruncate) {
      // Runs as an ordinary query on the same protocol while the descriptor is still open, since
      // lo_truncate takes the descriptor, not the identifier.
      TPgSQLResultSet truncate(Protocol());
      truncate.Open("SELECT pg_catalog.lo_truncate(" + IntToStr(descriptor_) + ", " +
                    IntToStr(static_cast<Int64>(written)) + ")");
    }
  } catch (...) {
    CloseObject();
    throw;
  }
  CloseObject();
}

void TPgSQLLargeObject::ReadBlob(PieceHeader** given) {
  CheckConnection();
  OpenObject();
  // Holds a piece allocated here that the content has not taken yet; whatever it still points to
  // on leaving is deleted, on success and on failure.
  PieceHeader* own = nullptr;
  try {
    // The content is replaced, not changed: no rollback copy.
    GetData()->Clear();
    Seek(0, kSeekSet);
    PieceHeader* lent = given ? *given : nullptr;
    for (;;) {
      PieceHeader* piece = lent ? lent : (own = AllocPiece(GetPieceSize()));
      const Integer capacity = BlobPiece::Capacity(piece);
      const Integer n = Protocol().LoRead(descriptor_, BlobPiece::Data(piece), capacity);
      if (n <= 0) break;
      BlobPiece::SetUsed(piece, n);
      // With a capacity of 8192, 3000 bytes are moved to a smaller piece while 5000 stay where
      // they are. A lent piece is copied from rather than shrunk, so it remains the caller's.
      if (n < capacity / 2) {
        // A piece less than half full is replaced by one just large enough.
        if (piece == lent) {
          own = AllocPiece(n);
          std::copy_n(BlobPiece::Data(lent), n, BlobPiece::Data(own));
          BlobPiece::SetUsed(own, n);
        } else {
          ReallocPiece(own);
        }
        piece = own;
      }
      AppendPiece(piece);
      if (piece == lent) {
        *given = nullptr;
        lent = nullptr;
      }
      // The content owns the piece from here on; leaving own set would delete it a second time.
      own = nullptr;
      // A short read marks the end. Content that exactly fills its pieces needs one more read,
      // which answers 0 and leaves an unused piece for the cleanup below.
      if (n < capacity) break;
    }
  } catch (...) {
    if (own) GetData()->DeletePiece(own);
    CloseObject();
    throw;
  }
  if (own) GetData()->DeletePiece(own);
  CloseObject();
}

TBlob* TPgSQLLargeObject::CreateClone() {
  auto* clone = new TPgSQLLargeObject(connection_);
  clone->SetIsUnicode(IsUnicode());
  // The clone names the same server object but holds no descriptor, so neither closes the other's.
  // Equal identifiers make it start out as unchanged.
  clone->oid_ = oid_;
  clone->previousOID_ = oid_;
  return clone;
}

Cardinal TPgSQLLargeObject::GetSize() {
  if (cached_) return TBlob::GetSize();
  if (!HasOID()) return 0;
  // Leaves the server position at the end; Seek records that in position_, so the next Read or
  // Write seeks back by itself.
  return static_cast<Cardinal>(Seek(0, kSeekEnd));
}

Cardinal TPgSQLLargeObject::Read(Cardinal position, Cardinal count, void* dest) {
  if (cached_) return TBlob::Read(position, count, dest);
  CheckConnection();
  if (!Opened()) OpenObject();
  MoveTo(position);
  const Integer n = Protocol().LoRead(descriptor_, dest, static_cast<Integer>(count));
  // A NULL answer (-1) reads nothing: it must neither wrap the count nor move the position back.
  if (n <= 0) return 0;
  position_ += n;
  return static_cast<Cardinal>(n);
}

void TPgSQLLargeObject::Write(Cardinal position, Cardinal count, const void* source) {
  if (cached_) {
    TBlob::Write(position, count, source);
    return;
  }
  CheckConnection();
  // The first direct write makes the server object. CreateObject also opens it, so the next line
  // then does nothing.
  if (!HasOID()) CreateObject();
  if (!Opened()) OpenObject();
  MoveTo(position);
  // The server may take less than it was given: the rest follows, or the write fails aloud.
  const Byte* bytes = static_cast<const Byte*>(source);
  Cardinal sent = 0;
  while (sent < count) {
    const Integer n = Protocol().LoWrite(descriptor_, bytes + sent, static_cast<Integer>(count - sent));
    if (n <= 0) throw Exception("Large object write failed");
    sent += static_cast<Cardinal>(n);
    position_ += n;
  }
}

void TPgSQLLargeObject::Commit() {
  TBlob::Commit();
  // The current identifier becomes the one later changes are measured against.
  previousOID_ = oid_;
}

void TPgSQLLargeObject::Cancel() {
  TBlob::Cancel();
  previousOID_ = oid_;
}

// TPgObjectsUtils ----------------------------------------------------------------------------------

bool TPgObjectsUtils::LargeObjectOIDChanged(const TPgSQLLargeObject* largeObject) {
  Assert(largeObject != nullptr, kObjectsModule, __LINE__, "No large object");
  return largeObject->oid_ != largeObject->previousOID_;
}

void TPgObjectsUtils::SaveLargeObjectOID(TPgSQLLargeObject* largeObject) {
  Assert(largeObject != nullptr, kObjectsModule, __LINE__, "No large object");
  // After a read of object 700 both identifiers are 700 and the column counts as unchanged; a
  // later CreateObject that yields 701 makes it changed.
  largeObject->previousOID_ = largeObject->oid_;
}

}  // namespace tervane
