// Composite row types: described from the catalog of the test cluster, values in the composite
// text form and in the server's binary form.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "data/access/tests/RaisedMessage.h"
#include "data/access/tests/ScriptedTransport.h"
#include "data/memory/store/Blob.h"
#include "data/postgresql/protocol/PgMessageBuffer.h"
#include "data/postgresql/server/PgBinaryConverter.h"
#include "data/postgresql/server/PgObjects.h"
#include "data/postgresql/server/PgRowTypes.h"
#include "data/postgresql/server/PgSQLCommand.h"
#include "data/postgresql/server/PgSQLLoader.h"
#include "data/postgresql/server/PgSQLRecordSet.h"
#include "data/postgresql/server/PgTextConverter.h"
#include "data/postgresql/tests/PgSQLTestConnection.h"
#include "data/postgresql/types/PgDataTypes.h"
#include "data/postgresql/values/PgGeometric.h"
#include "data/postgresql/values/PgInterval.h"
#include "data/postgresql/values/PgTimeStamp.h"
#include "platform/core/Exceptions.h"
#include "platform/text/NumberText.h"
#include "platform/values/DateTime.h"

namespace tervane {
namespace pg_row_types_test {
namespace {

using namespace tervane::testing;

const char* const kRowFixture[] = {
    "DROP SCHEMA IF EXISTS row_fix CASCADE",
    "CREATE SCHEMA row_fix",
    "CREATE TYPE row_fix.item AS (n integer, label varchar(20), note varchar(20), extra varchar(20))",
    "CREATE TYPE row_fix.holder AS (id bigint, inner_item row_fix.item, day date, ok boolean, ratio float8)",
    "CREATE TYPE row_fix.texts AS (title text, body text, data bytea)",
    "CREATE TYPE row_fix.objects AS (lo oid, cur refcursor, d date, ts timestamp, iv interval, pt point, bx box, "
    "circ circle, pth path)",
    "CREATE TYPE row_fix.zoned AS (tz timestamptz, ttz timetz)",
    "CREATE TYPE row_fix.scalars AS (b boolean, data bytea, m money, f float8, n numeric(10,2), u uuid)",
    "CREATE TYPE row_fix.dotted AS (\"a.b\" integer, c varchar(10))",
    "CREATE TYPE row_fix.dotholder AS (\"x.y\" row_fix.dotted, n integer)",
    // While the session's gate is shut, the catalog's types read through row_fix first fail.
    "CREATE FUNCTION row_fix.catalog_gate() RETURNS boolean LANGUAGE plpgsql AS $$ BEGIN "
    "IF current_setting('tervane.catalog_gate', true) = 'shut' THEN RAISE EXCEPTION 'catalog unreadable'; END IF; "
    "RETURN true; END $$",
    "CREATE VIEW row_fix.pg_type AS SELECT * FROM pg_catalog.pg_type WHERE row_fix.catalog_gate()",
    "CREATE TABLE row_fix.holders (id integer PRIMARY KEY, h row_fix.holder)",
    "INSERT INTO row_fix.holders VALUES (1, ROW(42, ROW(1, 'a b', NULL, ''), '2024-03-15', true, 0.5)), "
    "(2, ROW(7, NULL, '1999-12-31', false, NULL)), (3, NULL)",
};

// A row owned by the test.
using RowRef = TSharedRef<TPgRow>;

class PgRowTypes : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    TPgSQLConnection setup;
    SetUpTestConnection(setup, "rqvt", "wfxo3962", "Tervane_Main");
    setup.Connect("");
    for (const char* sql : kRowFixture) setup.ExecSQL(sql);
  }
  static void TearDownTestSuite() {
    TPgSQLConnection setup;
    SetUpTestConnection(setup, "rqvt", "wfxo3962", "Tervane_Main");
    setup.Connect("");
    setup.ExecSQL("DROP SCHEMA IF EXISTS row_fix CASCADE");
  }
  void SetUp() override {
    SetUpTestConnection(connection, "rqvt", "wfxo3962", "Tervane_Main");
    connection.SetProp(prUseCompositeTypes, true);
    connection.Connect("");
  }

  TPgRowType& Item() {
    TPgRowType* type = connection.GetTypes().GetRowTypeByName("row_fix.item");
    if (!type) throw Exception("row_fix.item not described");
    return *type;
  }
  RowRef NewRow(TPgRowType& type) { return RowRef::Adopt(new TPgRow(&type)); }
  std::string TypeOid(const char* name) {
    return QueryText(connection, (std::string("SELECT '") + name + "'::regtype::oid::bigint").c_str());
  }

  TPgSQLConnection connection;
};

TEST_F(PgRowTypes, ATypeMadeByCreateTypeIsDescribedByNameAndByOid) {
  auto named = TSharedRef<TPgRowType>::Adopt(new TPgRowType());
  ASSERT_TRUE(named->DescribeByName(connection, "Row_Fix.ITEM"));
  EXPECT_EQ(named->Name(), "row_fix.item");
  EXPECT_EQ(std::to_string(named->TypeOID), TypeOid("row_fix.item"));
  EXPECT_EQ(named->DataType(), dtObject);
  ASSERT_EQ(named->AttributeCount(), 4);
  const char* names[] = {"n", "label", "note", "extra"};
  Integer offset = 0;
  for (Integer i = 0; i < 4; ++i) {
    TAttribute* attribute = named->Attributes(i);
    EXPECT_EQ(attribute->Name(), names[i]);
    EXPECT_EQ(attribute->AttributeNo(), i + 1);
    EXPECT_EQ(attribute->Offset(), offset);
    offset += attribute->Size();
  }
  EXPECT_EQ(named->Attributes(0)->DataType(), dtInt32);
  EXPECT_EQ(named->Attributes(1)->DataType(), dtWideString);
  EXPECT_EQ(named->Attributes(1)->Length(), 20);
  EXPECT_EQ(static_cast<TPgAttribute*>(named->Attributes(1))->TypeOID, 1043);
  EXPECT_EQ(named->Size(), offset);
  EXPECT_EQ(named->BufferSize, offset + 4);

  auto byOid = TSharedRef<TPgRowType>::Adopt(new TPgRowType());
  ASSERT_TRUE(byOid->DescribeByOID(connection, named->TypeOID));
  EXPECT_EQ(byOid->Name(), "row_fix.item");
  EXPECT_EQ(byOid->TableOID, named->TableOID);
  EXPECT_EQ(byOid->AttributeCount(), 4);

  // Not a composite type, or none at all.
  auto none = TSharedRef<TPgRowType>::Adopt(new TPgRowType());
  EXPECT_FALSE(none->DescribeByName(connection, "row_fix.missing"));
  EXPECT_FALSE(none->DescribeByOID(connection, 23));

  // The registry describes a type once, by name or by OID, and nests composite attributes.
  TPgRowType& item = Item();
  EXPECT_EQ(connection.GetTypes().GetRowTypeByOID(item.TypeOID), &item);
  EXPECT_EQ(connection.GetTypes().GetRowTypeByName("row_fix.\"item\""), &item);
  TPgRowType* holder = connection.GetTypes().GetRowTypeByName("row_fix.holder");
  ASSERT_NE(holder, nullptr);
  EXPECT_EQ(holder->Attributes(1)->DataType(), dtObject);
  EXPECT_EQ(holder->Attributes(1)->ObjectType(), &item);
}

// A registry whose seam, between describing a type and keeping it, plays what another thread
// might do meanwhile: describe and keep the same type, or fail (out of memory) before the keep.
class InterleavedRowTypes : public TPgSQLTypes {
 public:
  using Lookup = std::function<TPgRowType*(TPgSQLTypes&)>;
  enum class Step { None, DescribeAgain, Fail };

  InterleavedRowTypes(TPgSQLConnection& connection, Lookup lookup, Step step)
      : TPgSQLTypes(connection.Settings(), &connection), lookup_(std::move(lookup)), step_(step) {}

  // The description the seam saw first, held by the test.
  TSharedRef<TPgRowType> late;
  // What the other caller's lookup gave.
  TPgRowType* meanwhile = nullptr;

 protected:
  void RowTypeDescribed(TPgRowType& rowType) override {
    const Step step = std::exchange(step_, Step::None);
    if (step == Step::None) return;
    late = TSharedRef<TPgRowType>::Share(&rowType);
    if (step == Step::Fail) throw std::bad_alloc();
    meanwhile = lookup_(*this);
  }

 private:
  Lookup lookup_;
  Step step_;
};

TEST_F(PgRowTypes, TheRegistryKeepsOneDescriptionOfATypeAndFreesTheRest) {
  const Integer itemOid = Item().TypeOID;
  struct Road {
    const char* what;
    InterleavedRowTypes::Lookup lookup;
  };
  const Road roads[] = {
      {"by OID", [itemOid](TPgSQLTypes& types) { return types.GetRowTypeByOID(itemOid); }},
      {"by name", [](TPgSQLTypes& types) { return types.GetRowTypeByName("row_fix.item"); }},
  };
  for (const Road& road : roads) {
    SCOPED_TRACE(road.what);
    {
      // The description kept first is the one every caller gets; the later one is freed (the
      // test's reference is its last).
      InterleavedRowTypes types(connection, road.lookup, InterleavedRowTypes::Step::DescribeAgain);
      TPgRowType* got = road.lookup(types);
      ASSERT_NE(types.meanwhile, nullptr);
      ASSERT_NE(types.late.Get(), types.meanwhile);
      EXPECT_EQ(got, types.meanwhile);
      EXPECT_EQ(types.late->RefCount(), 1);
      EXPECT_EQ(types.meanwhile->RefCount(), 1);
      EXPECT_EQ(types.GetRowTypeByOID(itemOid), got);
      EXPECT_EQ(types.GetRowTypeByName("row_fix.item"), got);
    }
    {
      // A failure after describing leaves the new description to the test alone and keeps
      // nothing: the next lookup describes the type again.
      InterleavedRowTypes types(connection, road.lookup, InterleavedRowTypes::Step::Fail);
      EXPECT_THROW(road.lookup(types), std::bad_alloc);
      ASSERT_NE(types.late.Get(), nullptr);
      EXPECT_EQ(types.late->RefCount(), 1);
      TPgRowType* again = road.lookup(types);
      ASSERT_NE(again, nullptr);
      EXPECT_NE(again, types.late.Get());
      EXPECT_EQ(again->TypeOID, itemOid);
    }
  }
}

TEST_F(PgRowTypes, CompositeTextRoundTrip) {
  TPgRowType& item = Item();
  RowRef row = NewRow(item);
  row->ParseRowText("(1,\"a b\",,\"\")");
  EXPECT_EQ(row->GetAttributeAsVariant("n").AsInteger(), 1);
  EXPECT_EQ(row->GetAttributeAsVariant("label").AsString(), "a b");
  EXPECT_TRUE(VarIsNull(row->GetAttributeAsVariant("note")));
  EXPECT_TRUE(row->GetAttrIsNull("NOTE"));
  EXPECT_EQ(row->GetAttributeAsVariant("extra").AsString(), "");
  EXPECT_EQ(row->RowToText(), "(1,\"a b\",,\"\")");

  // Doubled quotes inside quotes stand for one; written back with backslashes.
  row->ParseRowText(" (2,\"say \"\"hi\"\"\",\\,x,back\\\\slash)  ");
  EXPECT_EQ(row->GetAttributeAsVariant("label").AsString(), "say \"hi\"");
  EXPECT_EQ(row->GetAttributeAsVariant("note").AsString(), ",x");
  EXPECT_EQ(row->GetAttributeAsVariant("extra").AsString(), "back\\slash");
  EXPECT_EQ(row->RowToText(), "(2,\"say \\\"hi\\\"\",\",x\",\"back\\\\slash\")");

  // Attributes without a value are NULL; a value is cut to the attribute's length.
  row->ParseRowText("(5)");
  EXPECT_EQ(row->RowToText(), "(5,,,)");
  row->SetAttributeAsVariant("label", Variant("0123456789012345678901234"));
  EXPECT_EQ(row->GetAttributeAsVariant("label").AsString(), "01234567890123456789");

  // The server reads our text as the same value.
  row->ParseRowText("(1,\"a b\",,\"\")");
  EXPECT_EQ(QueryText(connection, ("SELECT ('" + row->RowToText() + "'::row_fix.item).label || '|' || "
                                   "(('" + row->RowToText() + "'::row_fix.item).note IS NULL)::text")
                                      .c_str()),
            "a b|true");

  const struct {
    const char* text;
  } invalid[] = {{"(1,a,b,c,d)"}, {"(1,a,b,c) x"}, {"1,a"}, {"(1,a"}, {"(1,\"a"}, {"(1,a\\"}, {""}};
  for (const auto& c : invalid) {
    RowRef fresh = NewRow(item);
    try {
      fresh->ParseRowText(c.text);
      ADD_FAILURE() << c.text;
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), "Invalid ROW string") << c.text;
    }
  }
}

TEST_F(PgRowTypes, VariantsNestedRowsAndCopies) {
  TPgRowType* holder = connection.GetTypes().GetRowTypeByName("row_fix.holder");
  ASSERT_NE(holder, nullptr);
  RowRef row = NewRow(*holder);
  row->SetAttributeAsVariant("day", VarFromDateTime(EncodeDate(2024, 3, 15)));
  EXPECT_EQ(VarToDateTime(row->GetAttributeAsVariant("day")), EncodeDate(2024, 3, 15));
  row->SetAttributeAsVariant("inner_item", Variant("(7,seven,,)"));
  row->SetAttributeAsVariant("id", Variant(Int64{1} << 40));
  row->SetAttributeAsVariant("ok", Variant(true));
  EXPECT_EQ(row->RowToText(), "(1099511627776,\"(7,seven,,)\",2024-03-15,t,)");
  EXPECT_EQ(row->GetAttributeAsVariant("inner_item").AsString(), "(7,seven,,)");
  // A failed conversion leaves the attribute as it was.
  EXPECT_THROW(row->SetAttributeAsVariant("ratio", Variant("not a number")), Exception);
  EXPECT_TRUE(row->GetAttrIsNull("ratio"));

  // Paths reach into nested rows; setting a nested value gives the enclosing attribute a value.
  RowRef paths = NewRow(*holder);
  EXPECT_TRUE(VarIsNull(paths->GetAttributeAsVariant("inner_item.label")));
  paths->SetAttributeAsVariant("inner_item.label", Variant("deep"));
  EXPECT_FALSE(paths->GetAttrIsNull("inner_item"));
  EXPECT_EQ(paths->RowToText(), "(,\"(,deep,,)\",,,)");
  paths->SetAttrIsNull("inner_item.label", true);
  EXPECT_TRUE(paths->GetAttrIsNull("inner_item.label"));
  EXPECT_EQ(RaisedMessage([&] { paths->GetAttributeAsVariant("ok.x"); }), "Attribute ok.x not found");
  EXPECT_EQ(RaisedMessage([&] { paths->SetAttributeAsVariant("inner_item.none", Variant(1)); }),
            "Attribute none not found");

  // An object in exchange form (the address of its reference) is copied into the row's own.
  RowRef source = NewRow(Item());
  source->ParseRowText("(9,nine,,)");
  TPgRow* reference = source.Get();
  paths->SetAttributeValue("inner_item", &reference);
  source = RowRef();
  EXPECT_EQ(paths->GetAttributeAsVariant("inner_item").AsString(), "(9,nine,,)");
  paths->SetAttributeValue("inner_item", nullptr);
  EXPECT_TRUE(paths->GetAttrIsNull("inner_item"));

  // A copy owns nested rows of its own.
  RowRef copy = NewRow(*holder);
  copy->CopyFrom(*row.Get());
  row->SetAttributeAsVariant("inner_item", Variant("(8,eight,,)"));
  row = RowRef();
  EXPECT_EQ(copy->RowToText(), "(1099511627776,\"(7,seven,,)\",2024-03-15,t,)");

  // Without a type.
  RowRef untyped = RowRef::Adopt(new TPgRow());
  EXPECT_TRUE(VarIsNull(untyped->GetAttributeAsVariant("n")));
  EXPECT_EQ(RaisedMessage([&] { untyped->SetAttributeAsVariant("n", Variant(1)); }), "Row type not set");
  EXPECT_EQ(untyped->RowToText(), "");
}

TEST_F(PgRowTypes, TextAndByteaAttributesAreBlobs) {
  TPgRowType* texts = connection.GetTypes().GetRowTypeByName("row_fix.texts");
  ASSERT_NE(texts, nullptr);
  EXPECT_EQ(texts->Attributes(0)->DataType(), dtWideMemo);
  EXPECT_EQ(texts->Attributes(2)->DataType(), dtBlob);
  RowRef row = NewRow(*texts);
  row->ParseRowText("(\"long, long text\",,abc)");
  EXPECT_EQ(row->GetAttributeAsVariant("title").AsString(), "long, long text");
  EXPECT_TRUE(row->GetAttrIsNull("body"));
  EXPECT_EQ(row->RowToText(), "(\"long, long text\",,abc)");

  // A copy shares the blobs, each row holding its own reference.
  RowRef copy = NewRow(*texts);
  copy->CopyFrom(*row.Get());
  row = RowRef();
  EXPECT_EQ(copy->GetAttributeAsVariant("title").AsString(), "long, long text");
  EXPECT_EQ(copy->GetAttributeAsVariant("data").AsString(), "abc");
}

// The server's binary form of a value, from its send function.
std::string ServerBinary(TPgSQLConnection& connection, const std::string& value) {
  const AnsiString hex = QueryText(connection, ("SELECT encode(record_send(" + value + "), 'hex')").c_str());
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return bytes;
}

TEST_F(PgRowTypes, ARowReadAndWrittenInBinaryForm) {
  TPgRowType* holder = connection.GetTypes().GetRowTypeByName("row_fix.holder");
  ASSERT_NE(holder, nullptr);
  const std::string server =
      ServerBinary(connection, "ROW(42, ROW(1, 'a b', NULL, '')::row_fix.item, '2024-03-15', true, 0.5)::row_fix.holder");

  // Read: the attributes from the server's bytes, nothing left over.
  RowRef row = NewRow(*holder);
  {
    TPgSQLNet net;
    auto transport = std::make_unique<TScriptedTransport>();
    transport->Incoming.push_back(server + '\x7E');
    net.SetVio(std::move(transport));
    TPgBinaryConverter::ReadRow(net, static_cast<Integer>(server.size()), connection.Settings(), false, *row.Get());
    EXPECT_EQ(net.ReadByte(), 0x7E);
  }
  EXPECT_EQ(row->RowToText(), "(42,\"(1,\\\"a b\\\",,\\\"\\\")\",2024-03-15,t,0.5)");

  // Write: the same bytes the server sends, behind their length.
  TPgSQLNet net;
  auto transport = std::make_unique<TScriptedTransport>();
  transport->SendAnswers.push_back(1 << 20);
  TScriptedTransport* sent = transport.get();
  net.SetVio(std::move(transport));
  TPgBinaryConverter::WriteValue(VarFromObject(row.Get()), net, connection.Settings(), holder, 0, dtObject);
  net.Flush();
  ASSERT_GE(sent->Sent.size(), 4u);
  EXPECT_EQ(sent->Sent.substr(4), server);

  // Text and bytea attributes, read twice into one row: the blobs are refilled, not appended to.
  TPgRowType* texts = connection.GetTypes().GetRowTypeByName("row_fix.texts");
  ASSERT_NE(texts, nullptr);
  const std::string textBytes = ServerBinary(connection, "ROW('title', NULL, '\\x00ff41'::bytea)::row_fix.texts");
  RowRef textRow = NewRow(*texts);
  for (int pass = 0; pass < 2; ++pass) {
    TPgSQLNet textIn;
    auto textTransport = std::make_unique<TScriptedTransport>();
    textTransport->Incoming.push_back(textBytes);
    textIn.SetVio(std::move(textTransport));
    TPgBinaryConverter::ReadRow(textIn, static_cast<Integer>(textBytes.size()), connection.Settings(), false,
                                *textRow.Get());
  }
  EXPECT_EQ(textRow->GetAttributeAsVariant("title").AsString(), "title");
  EXPECT_EQ(textRow->GetAttributeAsVariant("data").AsString(), std::string("\0\xff" "A", 3));
  TPgSQLNet textOut;
  auto textOutTransport = std::make_unique<TScriptedTransport>();
  textOutTransport->SendAnswers.push_back(1 << 20);
  TScriptedTransport* textSent = textOutTransport.get();
  textOut.SetVio(std::move(textOutTransport));
  TPgBinaryConverter::WriteValue(VarFromObject(textRow.Get()), textOut, connection.Settings(), texts, 0, dtObject);
  textOut.Flush();
  EXPECT_EQ(textSent->Sent.substr(4), textBytes);

  // A record of another attribute count is refused after all its bytes.
  std::string wrong = server;
  wrong[3] = 4;
  TPgSQLNet in;
  auto wrongTransport = std::make_unique<TScriptedTransport>();
  wrongTransport->Incoming.push_back(wrong + '\x7E');
  in.SetVio(std::move(wrongTransport));
  EXPECT_THROW(TPgBinaryConverter::ReadRow(in, static_cast<Integer>(wrong.size()), connection.Settings(), false, *row.Get()),
               EConvertError);
  EXPECT_EQ(in.ReadByte(), 0x7E);

  // A held row of another type than the one wanted is refused, not sent as if it were one.
  RowRef item = NewRow(Item());
  item->ParseRowText("(1,a,b,c)");
  TPgSQLNet otherOut;
  auto otherTransport = std::make_unique<TScriptedTransport>();
  otherTransport->SendAnswers.push_back(1 << 20);
  otherOut.SetVio(std::move(otherTransport));
  EXPECT_EQ(RaisedMessage([&] {
              TPgBinaryConverter::WriteValue(VarFromObject(item.Get()), otherOut, connection.Settings(), holder, 0,
                                             dtObject);
            }),
            "Cannot convert type");
  // So is its text where the wanted type is known; without one the server reads the text itself.
  EXPECT_EQ(RaisedMessage([&] {
              TPgTextConverter::ValueToText(VarFromObject(item.Get()), dtObject, false, false, false, false, 0, holder);
            }),
            "Cannot convert type");
  EXPECT_EQ(TPgTextConverter::ValueToText(VarFromObject(item.Get()), dtObject, false, false, false, false, 0, &Item()),
            "(1,a,b,c)");
  EXPECT_EQ(TPgTextConverter::ValueToText(VarFromObject(item.Get()), dtObject, false, false, false, false, 0),
            "(1,a,b,c)");
}


// Reads the server's binary form of a composite value into a row.
void ReadServerRow(TPgSQLConnection& connection, const std::string& bytes, TPgRow& row) {
  TPgSQLNet net;
  auto transport = std::make_unique<TScriptedTransport>();
  transport->Incoming.push_back(bytes + '\x7E');
  net.SetVio(std::move(transport));
  TPgBinaryConverter::ReadRow(net, static_cast<Integer>(bytes.size()), connection.Settings(), false, row);
  EXPECT_EQ(net.ReadByte(), 0x7E);
}

// The bytes WriteValue sends for a row, without their length.
std::string WrittenRow(TPgSQLConnection& connection, TPgRow& row) {
  TPgSQLNet net;
  auto transport = std::make_unique<TScriptedTransport>();
  transport->SendAnswers.push_back(1 << 20);
  TScriptedTransport* sent = transport.get();
  net.SetVio(std::move(transport));
  TPgBinaryConverter::WriteValue(VarFromObject(&row), net, connection.Settings(), row.GetRowType(), 0, dtObject);
  net.Flush();
  return sent->Sent.size() >= 4 ? sent->Sent.substr(4) : std::string();
}

// Attributes kept as value objects: a large object's identifier, a cursor's name, date-time,
// interval and geometric objects, in the server's text and binary forms.
TEST_F(PgRowTypes, AttributesOfValueObjectKinds) {
  TPgSQLConnection objects;
  SetUpTestConnection(objects, "rqvt", "wfxo3962", "Tervane_Main");
  objects.SetProp(prUseCompositeTypes, true);
  objects.SetProp(prUseDateTimeObjects, true);
  objects.SetProp(prUseGeometricObjects, true);
  objects.Connect("");
  TPgRowType* type = objects.GetTypes().GetRowTypeByName("row_fix.objects");
  ASSERT_NE(type, nullptr);
  const Word kinds[] = {dtPgLargeObject, dtCursor, dtPgDate, dtPgTimeStamp, dtPgInterval,
                        dtPgPoint,       dtPgBox,  dtPgCircle, dtPgPath};
  ASSERT_EQ(type->AttributeCount(), 9);
  for (Integer i = 0; i < 9; ++i) EXPECT_EQ(type->Attributes(i)->DataType(), kinds[i]) << i;

  const std::string value =
      "ROW(123456, 'my cur', '2024-03-15', '2024-03-15 10:20:30.25', '1 mon 2 days 03:04:05.5', '(1.5,-2)', "
      "'((3,4),(1,2))', '<(1,2),3>', '[(0,0),(1,1),(2,0)]')::row_fix.objects";
  const AnsiString serverText = QueryText(objects, ("SELECT " + value + "::text").c_str());

  // Text: every attribute from its server text, and our text read back the same by the server.
  RowRef row = RowRef::Adopt(new TPgRow(type));
  row->ParseRowText(serverText);
  auto* largeObject = static_cast<TPgSQLLargeObject*>(VarToObject(row->GetAttributeAsVariant("lo", true)));
  ASSERT_NE(largeObject, nullptr);
  EXPECT_EQ(largeObject->OID(), 123456);
  EXPECT_FALSE(TPgObjectsUtils::LargeObjectOIDChanged(largeObject));
  EXPECT_EQ(row->GetAttributeAsVariant("cur").AsString(), "my cur");
  auto* day = static_cast<TCustomPgTimeStamp*>(VarToObject(row->GetAttributeAsVariant("d", true)));
  EXPECT_EQ(day->GetAsDateTime(), EncodeDate(2024, 3, 15));
  auto* interval = static_cast<TPgInterval*>(VarToObject(row->GetAttributeAsVariant("iv", true)));
  EXPECT_EQ(interval->Months(), 1);
  EXPECT_EQ(interval->Days(), 2);
  EXPECT_DOUBLE_EQ(interval->Seconds(), 3 * 3600 + 4 * 60 + 5.5);
  EXPECT_EQ(row->GetAttributeAsVariant("pt").AsString(), "(1.5,-2)");
  EXPECT_EQ(row->GetAttributeAsVariant("circ").AsString(), "<(1,2),3>");
  EXPECT_EQ(QueryText(objects, ("SELECT '" + row->RowToText() + "'::row_fix.objects::text").c_str()), serverText);

  // Binary: read from the server's bytes and written back byte for byte.
  const std::string server = ServerBinary(objects, value);
  RowRef binary = RowRef::Adopt(new TPgRow(type));
  ReadServerRow(objects, server, *binary.Get());
  EXPECT_EQ(binary->RowToText(), row->RowToText());
  EXPECT_FALSE(TPgObjectsUtils::LargeObjectOIDChanged(
      static_cast<TPgSQLLargeObject*>(VarToObject(binary->GetAttributeAsVariant("lo", true)))));
  EXPECT_EQ(WrittenRow(objects, *binary.Get()), server);

  // A copy owns date-time, interval and geometric values of its own and shares the large object.
  RowRef copy = RowRef::Adopt(new TPgRow(type));
  copy->CopyFrom(*row.Get());
  row->SetAttributeAsVariant("pt", Variant("(9,9)"));
  row->SetAttributeAsVariant("iv", Variant("3 hours"));
  row->SetAttributeAsVariant("d", VarFromDateTime(EncodeDate(2025, 1, 2)));
  EXPECT_EQ(VarToObject(copy->GetAttributeAsVariant("lo", true)), largeObject);
  row = RowRef();
  EXPECT_EQ(QueryText(objects, ("SELECT '" + copy->RowToText() + "'::row_fix.objects::text").c_str()), serverText);

  // Values set from variants; a cursor is only named by the server; a failed parse keeps the value.
  copy->SetAttributeAsVariant("d", VarFromDateTime(EncodeDate(2025, 1, 2)));
  EXPECT_EQ(QueryText(objects, ("SELECT ('" + copy->RowToText() + "'::row_fix.objects).d::text").c_str()),
            "2025-01-02");
  copy->SetAttributeAsVariant("bx", Variant("((0,0),(2,2))"));
  EXPECT_EQ(QueryText(objects, ("SELECT ('" + copy->RowToText() + "'::row_fix.objects).bx::text").c_str()),
            "(2,2),(0,0)");
  EXPECT_THROW(copy->SetAttributeAsVariant("pt", Variant("not a point")), EConvertError);
  EXPECT_EQ(copy->GetAttributeAsVariant("pt").AsString(), "(1.5,-2)");
  EXPECT_EQ(RaisedMessage([&] { copy->SetAttributeAsVariant("cur", Variant("other")); }), "Cannot convert type");
  copy->SetAttributeAsVariant("iv", Null());
  EXPECT_TRUE(copy->GetAttrIsNull("iv"));
}

// Values with a time zone keep their instant through the composite text and binary forms.
TEST_F(PgRowTypes, ZonedAttributesKeepTheirInstant) {
  TPgSQLConnection objects;
  SetUpTestConnection(objects, "rqvt", "wfxo3962", "Tervane_Main");
  objects.SetProp(prUseCompositeTypes, true);
  objects.SetProp(prUseDateTimeObjects, true);
  objects.Connect("");
  TPgRowType* type = objects.GetTypes().GetRowTypeByName("row_fix.zoned");
  ASSERT_NE(type, nullptr);
  const std::string value = "ROW('2024-03-15 10:20:30.25+00', '10:20:30+05:30')::row_fix.zoned";
  const AnsiString serverText = QueryText(objects, ("SELECT " + value + "::text").c_str());
  RowRef row = RowRef::Adopt(new TPgRow(type));
  row->ParseRowText(serverText);
  auto same = [&](TPgRow& read, const char* attribute, const char* expected) {
    return QueryText(objects, ("SELECT timezone('UTC', ('" + read.RowToText() + "'::row_fix.zoned)." + attribute +
                               ") = '" + expected + "'")
                                  .c_str());
  };
  EXPECT_EQ(same(*row.Get(), "tz", "2024-03-15 10:20:30.25"), "True") << row->RowToText();
  // A time with time zone read in binary form is moved to local time, so its offset is written back.
  RowRef binary = RowRef::Adopt(new TPgRow(type));
  ReadServerRow(objects, ServerBinary(objects, value), *binary.Get());
  EXPECT_EQ(same(*binary.Get(), "tz", "2024-03-15 10:20:30.25"), "True") << binary->RowToText();
  EXPECT_EQ(same(*binary.Get(), "ttz", "04:50:30+00"), "True") << binary->RowToText();
}

// A catalog read that fails is the caller's error: the type is not taken for an ordinary one
// meanwhile, so once the catalog can be read again the column is a row.
TEST_F(PgRowTypes, ACatalogThatCannotBeReadIsTheCallersError) {
  connection.ExecSQL("SET search_path = row_fix, pg_catalog, public");
  auto columnType = [&] {
    TPgSQLRecordSet recordSet;
    recordSet.SetConnection(&connection);
    recordSet.SetSQL("SELECT ROW(1, 'a', 'b', 'c')::row_fix.item AS r");
    recordSet.Open();
    const Word type = recordSet.FieldByName("r")->DataType();
    recordSet.Close();
    return type;
  };
  connection.ExecSQL("SET tervane.catalog_gate = 'shut'");
  EXPECT_NE(RaisedMessage([&] { columnType(); }).find("catalog unreadable"), std::string::npos);
  EXPECT_NE(RaisedMessage([&] { connection.GetTypes().GetRowTypeByName("row_fix.texts"); }).find("catalog unreadable"),
            std::string::npos);
  connection.ExecSQL("SET tervane.catalog_gate = 'open'");
  EXPECT_EQ(columnType(), dtObject);
  EXPECT_NE(connection.GetTypes().GetRowTypeByName("row_fix.texts"), nullptr);
}

// An attribute whose own name holds a point is that attribute, not a path into a nested row; a
// path still reaches through a composite attribute so named.
TEST_F(PgRowTypes, AnAttributeNameWithAPointIsItsOwnName) {
  TPgRowType* type = connection.GetTypes().GetRowTypeByName("row_fix.dotholder");
  ASSERT_NE(type, nullptr);
  const std::string value = "ROW(ROW(5, 'p')::row_fix.dotted, 7)::row_fix.dotholder";
  const AnsiString serverText = QueryText(connection, ("SELECT " + value + "::text").c_str());
  RowRef text = NewRow(*type);
  RowRef binary = NewRow(*type);
  ASSERT_EQ(RaisedMessage([&] { text->ParseRowText(serverText); }), "(no exception)");
  ReadServerRow(connection, ServerBinary(connection, value), *binary.Get());
  for (TPgRow* row : {text.Get(), binary.Get()}) {
    EXPECT_EQ(RaisedMessage([&] { EXPECT_EQ(row->RowToText(), serverText); }), "(no exception)");
    EXPECT_EQ(RaisedMessage([&] { EXPECT_EQ(row->GetAttributeAsVariant("x.y.a.b").AsInteger(), 5); }),
              "(no exception)");
    EXPECT_EQ(RaisedMessage([&] { row->SetAttributeAsVariant("x.y.a.b", Variant(Integer{6})); }), "(no exception)");
    EXPECT_EQ(RaisedMessage([&] { EXPECT_EQ(row->GetAttributeAsVariant("x.y.c").AsString(), "p"); }),
              "(no exception)");
    EXPECT_EQ(RaisedMessage([&] { row->GetAttributeAsVariant("x.a.b"); }), "Attribute x.a.b not found");
  }
  EXPECT_EQ(text->RowToText(), "(\"(6,p)\",7)");
}

// Scalar attributes are read from the server's own text forms: "t", bytea escapes, money with its
// sign, NaN.
TEST_F(PgRowTypes, ScalarAttributesReadFromTheServersText) {
  TPgRowType* type = connection.GetTypes().GetRowTypeByName("row_fix.scalars");
  ASSERT_NE(type, nullptr);
  const std::string value =
      "ROW(true, '\\x00ff41'::bytea, 1234.5, 'NaN', 12.25, 'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11')::row_fix.scalars";
  const AnsiString serverText = QueryText(connection, ("SELECT " + value + "::text").c_str());
  RowRef row = NewRow(*type);
  row->ParseRowText(serverText);
  EXPECT_TRUE(row->GetAttributeAsVariant("b").AsBoolean());
  EXPECT_EQ(row->GetAttributeAsVariant("data").AsString(), std::string("\0\xff" "A", 3));
  EXPECT_EQ(row->GetAttributeAsVariant("m").AsCurrency().Raw(), 12345000);
  EXPECT_TRUE(std::isnan(row->GetAttributeAsVariant("f").AsDouble()));
  EXPECT_DOUBLE_EQ(row->GetAttributeAsVariant("n").AsDouble(), 12.25);
  EXPECT_EQ(row->GetAttributeAsVariant("u").AsString(), "a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11");
  // The escape form of bytea too.
  row->ParseRowText("(f,\"a\\\\\\\\b\\\\001\",,,,)");
  EXPECT_FALSE(row->GetAttributeAsVariant("b").AsBoolean());
  EXPECT_EQ(row->GetAttributeAsVariant("data").AsString(), std::string("a\\b\x01"));
}

// Composite columns through the record set: a row object per record, its attributes as
// sub-fields ("h.day", "h.inner_item.label"), in the text and the binary form.
TEST_F(PgRowTypes, TheRecordSetReadsCompositeColumnsIntoRows) {
  for (bool unprepared : {true, false}) {
    SCOPED_TRACE(unprepared ? "text" : "binary");
    TPgSQLRecordSet recordSet;
    recordSet.SetConnection(&connection);
    recordSet.SetProp(prUnpreparedExecute, unprepared);
    recordSet.SetSQL("SELECT id, h FROM row_fix.holders ORDER BY id");
    recordSet.Open();
    TFieldDesc* h = recordSet.FieldByName("h");
    ASSERT_EQ(h->DataType(), dtObject);
    ASSERT_NE(h->ObjectType(), nullptr);
    EXPECT_EQ(static_cast<TPgSQLFieldDesc*>(h)->TextFormat(), unprepared);
    TFieldDesc* day = recordSet.FindFieldByActualName("h.day");
    TFieldDesc* label = recordSet.FindFieldByActualName("h.inner_item.label");
    TFieldDesc* inner = recordSet.FindFieldByActualName("h.inner_item");
    ASSERT_NE(day, nullptr);
    ASSERT_NE(label, nullptr);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(day->DataType(), dtDate);

    Byte* recBuf = recordSet.AllocRecBuf();
    recordSet.SetToBegin();
    recordSet.GetNextRecord(recBuf);
    ASSERT_FALSE(recordSet.GetEOF());
    auto* row = static_cast<TPgRow*>(recordSet.GetObject(h->FieldNo(), recBuf));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->GetConnection(), &connection);
    EXPECT_EQ(row->RowToText(), "(42,\"(1,\\\"a b\\\",,\\\"\\\")\",2024-03-15,t,0.5)");
    EXPECT_EQ(VarToDateTime(recordSet.GetFieldAsVariant(day->FieldNo(), recBuf)), EncodeDate(2024, 3, 15));
    EXPECT_EQ(recordSet.GetFieldAsVariant(label->FieldNo(), recBuf).AsString(), "a b");
    // A date in the exchange form: the day number.
    bool isNull = true;
    Integer dayNumber = 0;
    recordSet.GetField(day->FieldNo(), recBuf, isNull, false, &dayNumber);
    EXPECT_FALSE(isNull);
    EXPECT_EQ(dayNumber, DateTimeToTimeStamp(EncodeDate(2024, 3, 15)).Date);
    // Sub-fields written: the row takes the exchange forms.
    dayNumber = DateTimeToTimeStamp(EncodeDate(2025, 1, 2)).Date;
    recordSet.PutField(day->FieldNo(), recBuf, false, false, &dayNumber);
    EXPECT_EQ(VarToDateTime(recordSet.GetFieldAsVariant(day->FieldNo(), recBuf)), EncodeDate(2025, 1, 2));
    recordSet.SetNull(label->FieldNo(), recBuf, true);
    EXPECT_TRUE(recordSet.GetNull(label->FieldNo(), recBuf));

    // A NULL nested row keeps its attributes NULL; a NULL composite column too.
    recordSet.GetNextRecord(recBuf);
    EXPECT_TRUE(recordSet.GetNull(inner->FieldNo(), recBuf));
    EXPECT_TRUE(recordSet.GetNull(label->FieldNo(), recBuf));
    EXPECT_EQ(VarToDateTime(recordSet.GetFieldAsVariant(day->FieldNo(), recBuf)), EncodeDate(1999, 12, 31));
    recordSet.GetNextRecord(recBuf);
    EXPECT_TRUE(recordSet.GetNull(h->FieldNo(), recBuf));
    EXPECT_TRUE(recordSet.GetNull(day->FieldNo(), recBuf));
    recordSet.FreeRecBuf(recBuf);
    recordSet.Close();
  }
}

// Attributes of object kinds inside a composite column compare through their objects, read
// through a buffer of the sub-field's size.
TEST_F(PgRowTypes, RecordSetComparesObjectAttributesOfCompositeColumns) {
  TPgSQLConnection objects;
  SetUpTestConnection(objects, "rqvt", "wfxo3962", "Tervane_Main");
  objects.SetProp(prUseCompositeTypes, true);
  objects.SetProp(prUseDateTimeObjects, true);
  objects.SetProp(prUseGeometricObjects, true);
  objects.Connect("");
  TPgSQLRecordSet recordSet;
  recordSet.SetConnection(&objects);
  recordSet.SetSQL("SELECT ROW(1, 'c', '2024-03-15', '2024-03-15 10:00', '2 days', '(1,2)', NULL, NULL, NULL)"
                   "::row_fix.objects AS o");
  recordSet.Open();
  TFieldDesc* day = recordSet.FindFieldByActualName("o.d");
  TFieldDesc* interval = recordSet.FindFieldByActualName("o.iv");
  TFieldDesc* point = recordSet.FindFieldByActualName("o.pt");
  ASSERT_NE(day, nullptr);
  ASSERT_EQ(day->DataType(), dtPgDate);
  Byte* recBuf = recordSet.AllocRecBuf();
  recordSet.SetToBegin();
  recordSet.GetNextRecord(recBuf);
  EXPECT_EQ(recordSet.CompareFields("2024-03-15", dtString, 0, recBuf, day), 0);
  EXPECT_LT(recordSet.CompareFields("2024-03-14", dtString, 0, recBuf, day), 0);
  EXPECT_GT(recordSet.CompareFields("1 mon", dtString, 0, recBuf, interval), 0);
  EXPECT_EQ(recordSet.CompareFields("(1,2)", dtString, 0, recBuf, point), 0);

  // Record copies copy the row into the other record's own row.
  Byte* other = recordSet.AllocRecBuf();
  recordSet.InitRecord(other);
  recordSet.CreateComplexFields(other, true);
  recordSet.CopyComplexFields(recBuf, other, false);
  TFieldDesc* o = recordSet.FieldByName("o");
  auto* source = static_cast<TPgRow*>(recordSet.GetObject(o->FieldNo(), recBuf));
  auto* copy = static_cast<TPgRow*>(recordSet.GetObject(o->FieldNo(), other));
  ASSERT_NE(copy, source);
  EXPECT_EQ(copy->RowToText(), source->RowToText());
  recordSet.FreeComplexFields(other, true);
  recordSet.FreeRecBuf(other);
  recordSet.FreeRecBuf(recBuf);
}

// A text set into an attribute is cut to the attribute's slot between two characters: never inside
// a surrogate pair, nor inside a character of the client encoding, which the server would refuse.
TEST_F(PgRowTypes, TextsSetIntoAttributesAreCutBetweenCharacters) {
  RowRef wide = NewRow(Item());
  wide->SetConnection(&connection);
  ASSERT_EQ(Item().Attributes(1)->DataType(), dtWideString);
  wide->SetAttributeAsVariant("label", Variant(WideString(19, u'a') + u"\U0001F600"));
  EXPECT_EQ(wide->GetAttributeAsVariant("label").AsWideString(), WideString(19, u'a'));

  TPgSQLConnection narrow;
  SetUpTestConnection(narrow, "rqvt", "wfxo3962", "Tervane_Main");
  narrow.SetProp(prUseUnicode, false);
  narrow.SetProp(prCharset, "UTF8");
  narrow.SetProp(prUseCompositeTypes, true);
  narrow.Connect("");
  TPgRowType* item = narrow.GetTypes().GetRowTypeByName("row_fix.item");
  ASSERT_NE(item, nullptr);
  TAttribute* label = item->Attributes(1);
  ASSERT_EQ(label->DataType(), dtString);
  const std::size_t room = static_cast<std::size_t>(label->Size() - 1);
  RowRef row = NewRow(*item);
  row->SetConnection(&narrow);
  row->SetAttributeAsVariant("n", Variant(1));
  // The two bytes of an e with an acute accent would straddle the slot's end.
  row->SetAttributeAsVariant("label", Variant(std::string(room - 1, 'a') + "\xC3\xA9"));
  EXPECT_EQ(row->GetAttributeAsVariant("label").AsString(), std::string(room - 1, 'a'));
  EXPECT_EQ(QueryText(narrow, "SELECT length(('" + row->RowToText() + "'::row_fix.item).label)"),
            IntToStr(static_cast<Int64>(room - 1)));
}

// A composite output parameter takes the returned row as an object: a row of its own, or the
// row the parameter already holds when it is of the returned type; a NULL row sets it null.
TEST_F(PgRowTypes, ACompositeOutputParameterTakesTheRow) {
  TPgRowType* holder = connection.GetTypes().GetRowTypeByName("row_fix.holder");
  ASSERT_NE(holder, nullptr);
  for (bool unprepared : {false, true}) {
    SCOPED_TRACE(unprepared ? "text" : "binary");
    // The returned row's text, "null" for a null parameter; `own` is given to the parameter first.
    auto readRow = [&](Integer id, TPgRow* own) -> std::string {
      TPgSQLCommand command;
      command.SetConnection(&connection);
      command.SetProp(prUnpreparedExecute, unprepared);
      command.SetSQL("SELECT h FROM row_fix.holders WHERE id = " + IntToStr(id));
      TParamDesc* out = command.AddParam();
      out->SetName("h");
      out->SetParamType(ptOutput);
      out->SetDataType(dtObject);
      if (own) out->SetObject(own);
      command.Execute(1);
      if (out->GetNull()) return "null";
      auto* row = dynamic_cast<TPgRow*>(out->GetObject());
      if (!row) return "no row";
      if (own && row != own) return "another row";
      EXPECT_EQ(row->GetRowType(), holder);
      return row->RowToText();
    };
    EXPECT_EQ(readRow(1, nullptr), "(42,\"(1,\\\"a b\\\",,\\\"\\\")\",2024-03-15,t,0.5)");
    RowRef own = NewRow(*holder);
    EXPECT_EQ(readRow(2, own.Get()), "(7,,1999-12-31,f,)");
    EXPECT_EQ(readRow(3, nullptr), "null");
  }
}

// Binary COPY of a composite column: the column's row type comes from its type name.
TEST_F(PgRowTypes, BinaryCopyWritesCompositeColumns) {
  connection.ExecSQL("CREATE TEMP TABLE row_load (id integer, item row_fix.item)");
  for (bool textMode : {false, true}) {
    SCOPED_TRACE(textMode ? "text" : "binary");
    connection.ExecSQL("TRUNCATE row_load");
    TPgSQLLoader loader;
    loader.SetConnection(&connection);
    loader.SetTableName("row_load");
    loader.SetProp(prTextMode, textMode);
    auto id = std::make_unique<TPgSQLLoaderColumn>();
    id->SetName("id");
    id->SetDataType(dtInt32);
    loader.Columns().Add(std::move(id));
    auto item = std::make_unique<TPgSQLLoaderColumn>();
    item->SetName("item");
    item->SetDataType(dtObject);
    item->SetRowTypeName("row_fix.item");
    TPgSQLLoaderColumn* itemColumn = item.get();
    loader.Columns().Add(std::move(item));
    loader.Prepare();
    EXPECT_EQ(itemColumn->RowType() != nullptr, !textMode);
    loader.PutColumnData(0, 1, 1);
    loader.PutColumnData(1, 1, Variant("(1,\"a b\",,\"\")"));
    RowRef held = NewRow(Item());
    held->ParseRowText("(2,x,y,z)");
    loader.PutColumnData(0, 2, 2);
    loader.PutColumnData(1, 2, VarFromObject(held.Get()));
    loader.DoLoad();
    loader.Finish();
    EXPECT_EQ(QueryText(connection, "SELECT string_agg(item::text, ';' ORDER BY id) FROM row_load"),
              "(1,\"a b\",,\"\");(2,x,y,z)");
  }

  // Columns made from a record set's fields carry the row type.
  TPgSQLRecordSet recordSet;
  recordSet.SetConnection(&connection);
  recordSet.SetSQL("SELECT id, item FROM row_load WHERE false");
  recordSet.Open();
  TPgSQLLoader loader;
  auto column = std::make_unique<TPgSQLLoaderColumn>();
  loader.FillColumn(*column, *recordSet.FieldByName("item"));
  EXPECT_EQ(column->RowType(), &Item());
  EXPECT_EQ(column->RowTypeName(), "row_fix.item");
}

}  // namespace
}  // namespace pg_row_types_test
}  // namespace tervane
