// Composite row types: described from the catalog of the test cluster, values in the composite
// text form and in the server's binary form.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "data/access/tests/RaisedMessage.h"
#include "data/access/tests/ScriptedTransport.h"
#include "data/postgresql/PgBinaryConverter.h"
#include "data/postgresql/PgMessageBuffer.h"
#include "data/postgresql/PgRowTypes.h"
#include "data/postgresql/PgTextConverter.h"
#include "data/postgresql/tests/PgSQLTestConnection.h"
#include "platform/DateTime.h"
#include "platform/Exceptions.h"

namespace tervane {
namespace {

using namespace tervane::testing;

const char* const kRowFixture[] = {
    "DROP SCHEMA IF EXISTS row_fix CASCADE",
    "CREATE SCHEMA row_fix",
    "CREATE TYPE row_fix.item AS (n integer, label varchar(20), note varchar(20), extra varchar(20))",
    "CREATE TYPE row_fix.holder AS (id bigint, inner_item row_fix.item, day date, ok boolean, ratio float8)",
    "CREATE TYPE row_fix.texts AS (title text, body text, data bytea)",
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
}

}  // namespace
}  // namespace tervane
