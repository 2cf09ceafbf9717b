// Large objects against the test cluster: whole transfers in pieces, direct reads and writes and
// the calls they send, sizes, the transaction they need, and a shorter save over a longer object.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "data/memory/utilities/Marshal.h"
#include "data/postgresql/protocol/PgProtocol30.h"
#include "data/postgresql/server/PgObjects.h"
#include "data/postgresql/server/PgSQLCommand.h"
#include "data/postgresql/server/PgSQLRecordSet.h"
#include "data/postgresql/server/PgSQLTransaction.h"
#include "data/postgresql/tests/PgSQLTestConnection.h"
#include "data/postgresql/types/PgDataTypes.h"
#include "platform/core/Exceptions.h"
#include "platform/text/NumberText.h"

namespace tervane::testing {
namespace pg_large_object_test {
namespace {

// Counts the function calls (the large-object functions among them) a connection sends.
// A call can be sent to another function of the server in place of the one asked for, to get
// answers a large-object function seldom gives.
class TCallCountingProtocol30 : public TPgSQLProtocol30 {
 public:
  TCallCountingProtocol30(Integer& calls, const std::map<Integer, Integer>& redirect)
      : calls_(calls), redirect_(redirect) {}
  void CallFunction(Integer functionOid, const TPgSQLFuncParams& params, TPgSQLFuncParam& result) override {
    ++calls_;
    auto found = redirect_.find(functionOid);
    TPgSQLProtocol30::CallFunction(found == redirect_.end() ? functionOid : found->second, params, result);
  }

 private:
  Integer& calls_;
  const std::map<Integer, Integer>& redirect_;
};

class TCallCountingConnection : public TPgSQLConnection {
 public:
  Integer Calls = 0;
  std::map<Integer, Integer> Redirect;

 protected:
  std::unique_ptr<TPgSQLProtocol> CreateProtocol(TProtocolVersion version) override {
    if (version == pv30) return std::make_unique<TCallCountingProtocol30>(Calls, Redirect);
    return TPgSQLConnection::CreateProtocol(version);
  }
};

// Owns one reference to a large object.
using TLargeObjectRef = TSharedRef<TPgSQLLargeObject>;

TLargeObjectRef NewLargeObject(TPgSQLConnection* connection, bool cached = true) {
  auto object = TLargeObjectRef::Adopt(new TPgSQLLargeObject(connection));
  object->SetCached(cached);
  return object;
}

std::vector<Byte> Pattern(std::size_t size) {
  std::vector<Byte> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<Byte>((i * 7 + i / 251) & 0xFF);
  return bytes;
}

std::vector<Byte> Content(TPgSQLLargeObject& object) {
  std::vector<Byte> bytes(object.TBlob::GetSize());
  if (!bytes.empty()) object.TBlob::Read(0, static_cast<Cardinal>(bytes.size()), bytes.data());
  return bytes;
}

void SetContent(TPgSQLLargeObject& object, const std::vector<Byte>& bytes) {
  object.Truncate(0);
  object.TBlob::Write(0, static_cast<Cardinal>(bytes.size()), bytes.data());
}

class PgLargeObjectServer : public ::testing::Test {
 protected:
  void SetUp() override {
    SetUpTestConnection(connection_, "rqvt", "wfxo3962");
    connection_.Connect("");
    transaction_.AddConnection(&connection_);
    transaction_.StartTransaction();
  }
  void TearDown() override {
    // Objects made in the test go with the rolled-back transaction.
    if (transaction_.GetActive()) transaction_.Rollback();
  }

  TCallCountingConnection connection_;
  TPgSQLTransaction transaction_;
};

TEST_F(PgLargeObjectServer, WholeContentRoundTripAcrossPieces) {
  const std::vector<Byte> written = Pattern(200 * 1024);
  auto object = NewLargeObject(&connection_);
  SetContent(*object.Get(), written);
  object->WriteBlob();
  ASSERT_TRUE(object->HasOID());
  EXPECT_FALSE(object->Opened());

  auto reader = NewLargeObject(&connection_);
  reader->SetOID(object->OID());
  reader->ReadBlob();
  EXPECT_FALSE(reader->Opened());
  EXPECT_EQ(Content(*reader.Get()), written);
  // Read in pieces of the blob's piece size: full ones, and a last one just large enough.
  Integer pieces = 0;
  for (PieceHeader* piece = reader->GetFirstPiece(); piece; piece = BlobPiece::Next(piece)) {
    ++pieces;
    EXPECT_LE(BlobPiece::Used(piece), reader->GetPieceSize());
    EXPECT_EQ(BlobPiece::Used(piece), BlobPiece::Capacity(piece));
  }
  EXPECT_EQ(pieces, (200 * 1024 + reader->GetPieceSize() - 1) / reader->GetPieceSize());

  // The record set reads the object of an oid column as rows arrive.
  TPgSQLRecordSet recordSet;
  recordSet.SetConnection(&connection_);
  recordSet.SetProp(prCacheBlobs, true);
  recordSet.SetSQL("SELECT " + IntToStr(object->OID()) + "::oid AS data, NULL::oid AS none");
  recordSet.Open();
  ASSERT_EQ(recordSet.Fields().Items(0)->DataType(), dtPgLargeObject);
  Byte* recBuf = recordSet.AllocRecBuf();
  recordSet.SetToBegin();
  recordSet.GetNextRecord(recBuf);
  auto* fetched = dynamic_cast<TPgSQLLargeObject*>(recordSet.GetBlob(1, recBuf));
  ASSERT_NE(fetched, nullptr);
  EXPECT_EQ(fetched->OID(), object->OID());
  EXPECT_EQ(Content(*fetched), written);
  EXPECT_TRUE(recordSet.GetNull(2, recBuf));
  recordSet.FreeRecBuf(recBuf);
  recordSet.Close();
}

TEST_F(PgLargeObjectServer, DirectWritesSeekOnlyWhenThePositionMoves) {
  auto object = NewLargeObject(&connection_, false);
  object->CreateObject();
  const std::vector<Byte> bytes = Pattern(30);
  struct Step {
    Cardinal position;
    Cardinal count;
    Integer calls;  // lowrite alone, or lo_lseek and lowrite
  } steps[] = {{0, 10, 1}, {10, 10, 1}, {5, 3, 2}, {8, 12, 1}, {20, 10, 1}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.position);
    const Integer before = connection_.Calls;
    object->Write(step.position, step.count, bytes.data() + step.position);
    EXPECT_EQ(connection_.Calls - before, step.calls);
    EXPECT_EQ(object->Position(), static_cast<Integer>(step.position + step.count));
  }
  std::vector<Byte> read(30);
  EXPECT_EQ(object->Read(0, 30, read.data()), 30u);
  EXPECT_EQ(read, bytes);
  // A read at the current position sends no seek either.
  EXPECT_EQ(object->Read(30, 5, read.data()), 0u);
}

// lowrite may take fewer bytes than it was given (here a function of the test's that writes at
// most three at a time): a direct write sends the rest. A NULL from loread reads nothing and leaves
// the position where it was.
TEST_F(PgLargeObjectServer, ShortWritesAndNullReadsOfDirectAccess) {
  auto oidOf = [&](const char* signature) {
    return static_cast<Integer>(StrToInt64(QueryText(connection_, AnsiString("SELECT '") + signature + "'::regprocedure::oid")));
  };
  connection_.ExecSQL(
      "CREATE FUNCTION pg_temp.tervane_short_write(integer, bytea) RETURNS integer LANGUAGE sql AS "
      "'SELECT pg_catalog.lowrite($1, substr($2, 1, 3))'");
  connection_.ExecSQL(
      "CREATE FUNCTION pg_temp.tervane_null_read(integer, integer) RETURNS bytea LANGUAGE sql AS 'SELECT NULL::bytea'");
  auto object = NewLargeObject(&connection_, false);
  object->CreateObject();
  connection_.Redirect[oidOf("pg_catalog.lowrite(integer, bytea)")] = oidOf("pg_temp.tervane_short_write(integer, bytea)");
  const std::vector<Byte> bytes = Pattern(10);
  object->Write(0, 10, bytes.data());
  EXPECT_EQ(object->Position(), 10);
  connection_.Redirect.clear();
  std::vector<Byte> read(10);
  EXPECT_EQ(object->Read(0, 10, read.data()), 10u);
  EXPECT_EQ(read, bytes);

  connection_.Redirect[oidOf("pg_catalog.loread(integer, integer)")] = oidOf("pg_temp.tervane_null_read(integer, integer)");
  object->Seek(4, 0);
  EXPECT_EQ(object->Read(4, 6, read.data()), 0u);
  EXPECT_EQ(object->Position(), 4);
  connection_.Redirect.clear();
}

TEST_F(PgLargeObjectServer, SizeOfAnUncachedObjectIsTheServers) {
  auto object = NewLargeObject(&connection_, false);
  Integer before = connection_.Calls;
  EXPECT_EQ(object->GetSize(), 0u);  // no OID: nothing asked
  EXPECT_EQ(connection_.Calls, before);

  auto writer = NewLargeObject(&connection_);
  SetContent(*writer.Get(), Pattern(5000));
  writer->WriteBlob();
  object->SetOID(writer->OID());
  EXPECT_EQ(object->GetSize(), 5000u);
  EXPECT_EQ(object->Position(), 5000);
  EXPECT_TRUE(object->Opened());
  // Reading at the end needs no seek; reading from the start does.
  std::vector<Byte> tail(10);
  before = connection_.Calls;
  EXPECT_EQ(object->Read(5000, 10, tail.data()), 0u);
  EXPECT_EQ(connection_.Calls - before, 1);
  before = connection_.Calls;
  EXPECT_EQ(object->Read(0, 10, tail.data()), 10u);
  EXPECT_EQ(connection_.Calls - before, 2);
  object->UnlinkObject();
  EXPECT_FALSE(object->HasOID());
}

TEST_F(PgLargeObjectServer, OperationsNeedAConnectedConnectionInATransaction) {
  transaction_.Rollback();
  auto object = NewLargeObject(&connection_);
  object->SetAsString("abc");
  auto expectMessage = [](TPgSQLLargeObject& target, const char* message) {
    try {
      target.WriteBlob();
      ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), message);
    }
  };
  expectMessage(*object.Get(), "Active transaction is required for operations with large objects");
  auto direct = NewLargeObject(&connection_, false);
  EXPECT_THROW(direct->CreateObject(), Exception);
  EXPECT_THROW(direct->Write(0, 1, "x"), Exception);
  auto orphan = NewLargeObject(nullptr);
  expectMessage(*orphan.Get(), "Connection is not defined");
  TPgSQLConnection closed;
  auto unconnected = NewLargeObject(&closed);
  expectMessage(*unconnected.Get(), "Connection is not connected");
}

TEST_F(PgLargeObjectServer, ShorterSaveReadsBackExactly) {
  auto object = NewLargeObject(&connection_);
  SetContent(*object.Get(), Pattern(70000));
  object->WriteBlob();
  const std::vector<Byte> shorter = {'s', 'h', 'o', 'r', 't'};
  SetContent(*object.Get(), shorter);
  object->WriteBlob();
  auto reader = NewLargeObject(&connection_);
  reader->SetOID(object->OID());
  reader->ReadBlob();
  EXPECT_EQ(Content(*reader.Get()), shorter);

  // An empty save leaves an empty object.
  SetContent(*object.Get(), {});
  object->WriteBlob();
  reader->ReadBlob();
  EXPECT_TRUE(Content(*reader.Get()).empty());
  EXPECT_EQ(reader->GetFirstPiece(), nullptr);
}

TEST_F(PgLargeObjectServer, ReadIntoALentPiece) {
  auto object = NewLargeObject(&connection_);
  SetContent(*object.Get(), Pattern(1000));
  object->WriteBlob();
  auto reader = NewLargeObject(&connection_);
  reader->SetOID(object->OID());
  // Less than half of it used: the piece stays the caller's and a small copy is taken.
  PieceHeader* piece = TBlob::AllocPiece(4000);
  reader->ReadBlob(&piece);
  ASSERT_NE(piece, nullptr);
  EXPECT_EQ(Content(*reader.Get()), Pattern(1000));
  // Mostly filled: the content takes the piece and the caller's pointer is cleared.
  auto second = NewLargeObject(&connection_);
  second->SetOID(object->OID());
  PieceHeader* small = TBlob::AllocPiece(1500);
  second->ReadBlob(&small);
  EXPECT_EQ(small, nullptr);
  EXPECT_EQ(Content(*second.Get()), Pattern(1000));
  Marshal::FreeHGlobal(piece);
}

TEST_F(PgLargeObjectServer, ParametersCarryLargeObjects) {
  // An input parameter's cached content is saved first and the parameter goes as its OID, on
  // the prepared road, the one-off road and the simple query road alike.
  for (int road = 0; road < 3; ++road) {
    SCOPED_TRACE(road);
    auto object = NewLargeObject(nullptr);
    object->SetAsString("parameter content");
    TPgSQLCommand command;
    command.SetConnection(&connection_);
    command.SetProp(prUnpreparedExecute, road == 2);
    command.SetSQL("SELECT convert_from(lo_get(:lo), 'UTF8')");
    command.GetParam(0)->SetDataType(dtPgLargeObject);
    command.GetParam(0)->SetObject(object.Get());
    TParamDesc* text = command.AddParam();
    text->SetParamType(ptOutput);
    text->SetDataType(dtString);
    if (road == 0) command.Prepare();
    command.Execute(1);
    EXPECT_TRUE(object->HasOID());
    EXPECT_EQ(object->GetConnection(), &connection_);
    EXPECT_EQ(text->GetValue().AsString(), "parameter content");
    command.Unprepare();
  }

  // An output parameter takes the OID returned, in its own object or a new one.
  TPgSQLCommand command;
  command.SetConnection(&connection_);
  command.SetSQL("SELECT lo_from_bytea(0, 'made on the server')");
  TParamDesc* made = command.AddParam();
  made->SetParamType(ptOutput);
  made->SetDataType(dtPgLargeObject);
  command.Execute(1);
  auto* object = dynamic_cast<TPgSQLLargeObject*>(made->GetObject());
  ASSERT_NE(object, nullptr);
  ASSERT_TRUE(object->HasOID());
  object->ReadBlob();
  EXPECT_EQ(object->GetAsString(), "made on the server");
}

// A descriptor ends with its transaction, and the next transaction hands the same numbers out
// again: a direct object opened in a transaction that ended reopens its own object instead of
// reading or writing through a number that now names another one. Disconnect (the connection's
// transactions were ended before it) only forgets the descriptor and sends nothing.
TEST_F(PgLargeObjectServer, AnObjectOfAnEndedTransactionReopensItsOwn) {
  const Integer first = StrToInt(QueryText(connection_, "SELECT lo_from_bytea(0, 'first')::bigint"));
  const Integer second = StrToInt(QueryText(connection_, "SELECT lo_from_bytea(0, 'second')::bigint"));
  transaction_.Commit();
  for (const bool commit : {true, false}) {
    SCOPED_TRACE(commit ? "after a commit" : "after a rollback");
    transaction_.StartTransaction();
    auto object = NewLargeObject(&connection_, false);
    object->SetOID(first);
    Byte byte = 0;
    ASSERT_EQ(object->Read(0, 1, &byte), 1u);
    EXPECT_EQ(byte, 'f');
    if (commit)
      transaction_.Commit();
    else
      transaction_.Rollback();
    EXPECT_FALSE(object->Opened());

    transaction_.StartTransaction();
    auto another = NewLargeObject(&connection_, false);
    another->SetOID(second);
    ASSERT_EQ(another->Read(0, 1, &byte), 1u);
    EXPECT_EQ(byte, 's');
    ASSERT_EQ(object->Read(1, 1, &byte), 1u);
    EXPECT_EQ(byte, 'i');
    const Byte upper = 'F';
    object->Write(0, 1, &upper);
    ASSERT_EQ(another->Read(0, 1, &byte), 1u);
    EXPECT_EQ(byte, 's');
    ASSERT_EQ(object->Read(0, 1, &byte), 1u);
    EXPECT_EQ(byte, 'F');

    const Integer calls = connection_.Calls;
    object->Disconnect();
    EXPECT_EQ(connection_.Calls, calls);
    EXPECT_FALSE(object->Opened());
    transaction_.Rollback();
  }
  connection_.ExecSQL("SELECT lo_unlink(" + IntToStr(first) + "), lo_unlink(" + IntToStr(second) + ")");
}

// A transaction that ends outside the transaction object, by SQL of the program's own or by a
// COMMIT the server fails (a deferred constraint), closes the object's descriptor all the same: the
// object opens its own object again instead of using a descriptor the server no longer has.
TEST_F(PgLargeObjectServer, AnObjectOfATransactionEndedByTheServersWordReopensItsOwn) {
  const Integer oid = StrToInt(QueryText(connection_, "SELECT lo_from_bytea(0, 'first')::bigint"));
  connection_.ExecSQL("CREATE TEMP TABLE lo_deferred (k integer UNIQUE DEFERRABLE INITIALLY DEFERRED)");
  transaction_.Commit();
  const struct {
    const char* name;
    void (*end)(TPgSQLConnection&);
  } cases[] = {
      {"COMMIT and BEGIN sent as SQL", [](TPgSQLConnection& c) { c.ExecSQL("COMMIT"); }},
      {"ROLLBACK sent as SQL", [](TPgSQLConnection& c) { c.ExecSQL("ROLLBACK"); }},
      {"a COMMIT the server fails",
       [](TPgSQLConnection& c) {
         c.ExecSQL("INSERT INTO lo_deferred VALUES (1), (1)");
         EXPECT_THROW(c.ExecSQL("COMMIT"), Exception);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    transaction_.StartTransaction();
    auto object = NewLargeObject(&connection_, false);
    object->SetOID(oid);
    Byte byte = 0;
    ASSERT_EQ(object->Read(0, 1, &byte), 1u);
    EXPECT_EQ(byte, 'f');
    c.end(connection_);
    connection_.ExecSQL("BEGIN");
    EXPECT_FALSE(object->Opened());
    ASSERT_EQ(object->Read(1, 1, &byte), 1u);
    EXPECT_EQ(byte, 'i');
    connection_.ExecSQL("ROLLBACK");
    transaction_.Rollback();
  }
  connection_.ExecSQL("SELECT lo_unlink(" + IntToStr(oid) + ")");
}

// An object opened after a savepoint that is rolled back: the server closed its descriptor, and
// the object opens its own object again on the next read.
TEST_F(PgLargeObjectServer, AnObjectOpenedAfterARolledBackSavepointReopensItsOwn) {
  const Integer first = StrToInt(QueryText(connection_, "SELECT lo_from_bytea(0, 'first')::bigint"));
  transaction_.Commit();
  transaction_.StartTransaction();
  transaction_.Savepoint("before_object");
  auto object = NewLargeObject(&connection_, false);
  object->SetOID(first);
  Byte byte = 0;
  ASSERT_EQ(object->Read(0, 1, &byte), 1u);
  EXPECT_EQ(byte, 'f');
  transaction_.RollbackToSavepoint("before_object");
  EXPECT_FALSE(object->Opened());
  ASSERT_EQ(object->Read(1, 1, &byte), 1u);
  EXPECT_EQ(byte, 'i');
  transaction_.Rollback();
  connection_.ExecSQL("SELECT lo_unlink(" + IntToStr(first) + ")");
}

// A direct object whose connection went away (its parameters are told) forgets its descriptor:
// after the reconnect it opens its own object again instead of reading through a descriptor
// number that now belongs to another object.
TEST_F(PgLargeObjectServer, ADisconnectedObjectForgetsItsDescriptor) {
  TPgSQLConnection other;
  SetUpTestConnection(other, "rqvt", "wfxo3962");
  other.Connect("");
  const Integer first = StrToInt(QueryText(other, "SELECT lo_from_bytea(0, 'first')::bigint"));
  const Integer second = StrToInt(QueryText(other, "SELECT lo_from_bytea(0, 'second')::bigint"));
  TPgSQLTransaction transaction;
  transaction.AddConnection(&other);
  transaction.StartTransaction();
  auto object = NewLargeObject(&other, false);
  object->SetOID(first);
  Byte byte = 0;
  ASSERT_EQ(object->Read(0, 1, &byte), 1u);
  EXPECT_EQ(byte, 'f');
  ASSERT_TRUE(object->Opened());
  transaction.Rollback();

  other.Disconnect();
  object->Disconnect();
  EXPECT_FALSE(object->Opened());

  other.Connect("");
  transaction.StartTransaction();
  auto another = NewLargeObject(&other, false);
  another->SetOID(second);
  ASSERT_EQ(another->Read(0, 1, &byte), 1u);
  EXPECT_EQ(byte, 's');
  ASSERT_EQ(object->Read(1, 1, &byte), 1u);
  EXPECT_EQ(byte, 'i');
  transaction.Rollback();
  other.ExecSQL("SELECT lo_unlink(" + IntToStr(first) + "), lo_unlink(" + IntToStr(second) + ")");
}

}  // namespace
}  // namespace pg_large_object_test
}  // namespace tervane::testing
