#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "data/access/server/ServerRecordSet.h"
#include "data/access/tests/RaisedMessage.h"
#include "data/access/tests/provider/TestConnection.h"
#include "data/access/tests/provider/TestRecordSet.h"
#include "data/access/tests/provider/TestServer.h"
#include "data/crypto/Encryptor.h"
#include "data/memory/mapping/ConverterManager.h"
#include "data/memory/mapping/DBTypeInfos.h"
#include "data/memory/mapping/DataMappingErrors.h"
#include "data/memory/store/Blob.h"
#include "platform/core/Exceptions.h"

namespace tervane::testing {
namespace {

using ::testing::StartsWith;

constexpr const char* kMappedQuery = "select * from mapped";

// Server type codes of these tests, registered once for the whole process.
constexpr Word dbTestInt = 901;
constexpr Word dbTestText = 902;
constexpr Word dbTestBytes = 903;
constexpr Word dbTestDate = 904;

// A record set over one row of the given columns, with its rules filled before it opens.
class FieldServicesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    TDBTypeInfos& infos = DBTypeInfos();
    if (!infos.FindTypeInfo(dbTestInt)) {
      infos.Add(dbTestInt, "testint", false, false);
      infos.Add(dbTestText, "testtext", true, false);
      infos.Add(dbTestBytes, "testbytes", true, false);
      infos.Add(dbTestDate, "testdate", false, false);
    }
  }

  void SetUp() override {
    connection.SetServer(server.Name());
    connection.Connect("");
    recordSet.SetConnection(&connection);
    recordSet.SetSQL(kMappedQuery);
  }

  void Open(std::vector<TTestColumn> columns, std::vector<std::vector<Variant>> rows) {
    server.SetResult(kMappedQuery, TTestRows{std::move(columns), std::move(rows)});
    recordSet.Open();
    recordSet.GetNextRecord(nullptr);
  }

  TCRFieldDesc& Field(const char* name) { return static_cast<TCRFieldDesc&>(*recordSet.FieldByName(name)); }
  Byte* Record() { return TBlockManager::GetRecordPtr(recordSet.CurrentItem()); }
  Variant Value(const char* name) { return recordSet.GetFieldAsVariant(Field(name).FieldNo(), Record()); }
  static void NameRule(TCRMapRules& rules, const AnsiString& name, Word type, Integer length = -1, Integer scale = -1,
                       bool ignoreErrors = false) {
    rules.AddRule(name, 0, -1, -1, -1, -1, type, length, scale, ignoreErrors);
  }

  TTestServer server;
  TTestConnection connection;
  TTestRecordSet recordSet;
};

struct TMappingCase {
  const char* name;
  bool ruled;
  bool converted;
  Integer mappedLength;
  Integer mappedScale;
};

TEST_F(FieldServicesTest, MappingRulesChooseConverterLengthAndScale) {
  TCRMapRules& rules = recordSet.MapRules();
  NameRule(rules, "N", dtString);
  NameRule(rules, "S5", dtString, 5);
  NameRule(rules, "SAME", dtInt32);
  NameRule(rules, "TXT", dtString);
  NameRule(rules, "TXT2", dtString, 10);
  NameRule(rules, "W", dtWideString);
  NameRule(rules, "DEC", dtBcd);
  NameRule(rules, "NOCONV", dtCursor);
  Open(
      {
          {"N", dtInt32, 0, 0, dbTestInt},
          {"S5", dtInt32, 0, 0, dbTestInt},
          {"SAME", dtInt32, 0, 0, dbTestInt},
          {"TXT", dtString, 10, 0, dbTestText, 10},
          {"TXT2", dtString, 10, 0, dbTestText, 30},
          {"W", dtString, 10, 0, dbTestText, 10},
          {"DEC", dtInt32, 0, 0, dbTestInt},
          {"NOCONV", dtInt32, 0, 0, dbTestInt},
      },
      {{1, 2, 3, "t", "t", "w", 4, 5}});
  const TMappingCase cases[] = {
      // No length and no length calculator: 20 for a text type.
      {"N", true, true, 20, 0},
      {"S5", true, true, 5, 0},
      // The rule's type is the field's and its length and scale are open: dropped.
      {"SAME", false, false, -1, -1},
      {"TXT", false, false, -1, -1},
      // A rule that describes the field as it is changes nothing.
      {"TXT2", false, false, -1, -1},
      {"W", true, true, 10, 0},
      {"DEC", true, true, 0, 0},
      // A rule without a converter is kept alone.
      {"NOCONV", true, false, -1, -1},
  };
  for (const TMappingCase& c : cases) {
    TCRFieldDesc& field = Field(c.name);
    EXPECT_EQ(field.MapRule() != nullptr, c.ruled) << c.name;
    EXPECT_EQ(field.Converter() != nullptr, c.converted) << c.name;
    EXPECT_EQ(field.MappedLength(), c.mappedLength) << c.name;
    EXPECT_EQ(field.MappedScale(), c.mappedScale) << c.name;
  }
}

TEST_F(FieldServicesTest, RulesAreFoundByNameBeforeTypeAndOwnBeforeTheConnections) {
  TCRMapRules& own = recordSet.MapRules();
  TCRMapRules& shared = connection.MapRules();
  NameRule(own, "A", dtString, 4);
  NameRule(shared, "A", dtString, 3);
  NameRule(shared, "B", dtString, 3);
  own.AddRule("", dbTestInt, -1, -1, -1, -1, dtFloat, -1, -1, false);
  shared.AddRule("", dbTestInt, -1, -1, -1, -1, dtInt64, -1, -1, false);
  shared.AddRule("", dbTestDate, -1, -1, -1, -1, dtDateTime, -1, -1, false);
  Open({{"A", dtInt32, 0, 0, dbTestInt}, {"B", dtInt32, 0, 0, dbTestInt}, {"C", dtInt32, 0, 0, dbTestInt},
        {"D", dtDate, 0, 0, dbTestDate}},
       {{1, 2, 3, VarFromDateTime(EncodeDate(2024, 1, 15))}});
  EXPECT_EQ(Field("A").MappedLength(), 4);
  EXPECT_EQ(Field("B").MappedLength(), 3);
  EXPECT_EQ(Field("C").MapRule()->FieldType(), dtFloat);
  EXPECT_EQ(Field("D").MapRule()->FieldType(), dtDateTime);

  // Rules that are switched off map nothing, the connection's included.
  recordSet.Close();
  own.SetEnabled(false);
  recordSet.Open();
  for (const char* name : {"A", "B", "C", "D"}) EXPECT_EQ(Field(name).MapRule(), nullptr) << name;
}

TEST_F(FieldServicesTest, MappedValuesGoThroughTheConverter) {
  TCRMapRules& rules = recordSet.MapRules();
  NameRule(rules, "N", dtString);
  NameRule(rules, "S1", dtString, 1);
  NameRule(rules, "D", dtDateTime);
  const TDateTime day = EncodeDate(2024, 1, 15);
  Open({{"N", dtInt32}, {"S1", dtInt32}, {"D", dtDate}}, {{42, 42, VarFromDateTime(day)}});
  bool isNull = true;
  char text[21] = {};
  recordSet.GetField(Field("N").FieldNo(), Record(), isNull, true, text);
  EXPECT_FALSE(isNull);
  EXPECT_STREQ(text, "42");
  // Without the convert flag the stored form.
  Integer number = 0;
  recordSet.GetField(Field("N").FieldNo(), Record(), isNull, false, &number);
  EXPECT_EQ(number, 42);

  // A date is handed to the converter in its exchange form (a day number) and comes out as a
  // date-time in its (milliseconds).
  double msecs = 0;
  recordSet.GetField(Field("D").FieldNo(), Record(), isNull, true, &msecs);
  Integer dayNumber = 0;
  recordSet.GetField(Field("D").FieldNo(), Record(), isNull, false, &dayNumber);
  EXPECT_EQ(msecs, static_cast<double>(dayNumber) * 86400000.0);
  const double nextDay = msecs + 86400000.0;
  recordSet.PutField(Field("D").FieldNo(), Record(), true, false, &nextDay);
  EXPECT_EQ(Value("D").AsDateTime(), day + 1);

  // Writing converts back into the stored type.
  recordSet.PutField(Field("N").FieldNo(), Record(), true, false, "7");
  EXPECT_EQ(Value("N"), Variant(7));

  // A converter's error names the field and keeps its class.
  try {
    recordSet.GetField(Field("S1").FieldNo(), Record(), isNull, true, text);
    FAIL();
  } catch (const EDataMappingError& error) {
    EXPECT_THAT(error.Message(), StartsWith("Field: S1\r\n"));
    EXPECT_GT(error.Message().size(), std::strlen("Field: S1\r\n"));
  }
  EXPECT_THAT(RaisedMessage([&] { recordSet.PutField(Field("N").FieldNo(), Record(), true, false, "x"); }),
              StartsWith("Field: N\r\n"));
}

// A large object mapped to another large-object type is shared, each slot holding a reference of
// its own: the record keeps a written blob alive after the writer lets go, frees the blob it held
// before, and a reader's buffer gets a reference it gives back.
TEST_F(FieldServicesTest, LargeObjectsMappedToAnotherLargeObjectTypeShareCountedReferences) {
  NameRule(recordSet.MapRules(), "M", dtWideMemo);
  Open({{"M", dtMemo}}, {{AnsiString("fetched")}});
  ASSERT_NE(Field("M").Converter(), nullptr);

  auto* written = new TBlob(true);
  written->SetAsWideString(u"written");
  TSharedObject* slot = written;
  recordSet.PutField(Field("M").FieldNo(), Record(), true, false, &slot);
  EXPECT_EQ(written->RefCount(), 2);
  written->Release();  // the writer's reference; the record's keeps the blob
  EXPECT_EQ(recordSet.GetBlob(Field("M").FieldNo(), Record())->GetAsWideString(), u"written");

  auto* previous = new TBlob(true);
  TSharedObject* read = previous;
  bool isNull = true;
  recordSet.GetField(Field("M").FieldNo(), Record(), isNull, true, &read);
  ASSERT_EQ(read, written);
  EXPECT_EQ(written->RefCount(), 2);
  read->Release();
}

TEST_F(FieldServicesTest, WideTextBuffersAreDereferencedOthersNot) {
  NameRule(recordSet.MapRules(), "NW", dtWideString, 10);
  Open({{"W", dtWideString, 5}, {"N", dtInt32}, {"NW", dtInt32}}, {{u"w", 1, 2}});
  const WideChar* text = u"abc";
  const void* buffer = &text;
  EXPECT_EQ(recordSet.GetMappedFieldBuf(&Field("W"), buffer), text);
  EXPECT_EQ(recordSet.GetMappedFieldBuf(&Field("NW"), buffer), text);
  // An integer's buffer is shorter than a pointer: it is passed on unread.
  Integer number = 5;
  EXPECT_EQ(recordSet.GetMappedFieldBuf(&Field("N"), &number), &number);
  const void* none = nullptr;
  EXPECT_EQ(recordSet.GetMappedFieldBuf(&Field("W"), &none), &none);
  EXPECT_EQ(recordSet.GetMappedFieldBuf(&Field("W"), nullptr), nullptr);
}

TEST_F(FieldServicesTest, EncryptionRefusesFieldsThatCannotHoldCipherText) {
  TCREncryptor encryptor;
  encryptor.SetPassword("secret");
  recordSet.SetEncryptor(&encryptor);
  const std::vector<TTestColumn> columns = {
      {"TEXT", dtString, 10},
      {"CALC", dtString, 10, 0, 0, 0, 0, fdkCalculated},
      {"FIXED", dtBytes, 4, 0, dbTestBytes, 4},
      {"NUM", dtInt32, 0, 0, dbTestInt},
  };
  server.SetResult(kMappedQuery, TTestRows{columns, {}});
  const struct {
    const char* fields;
    const char* message;
  } cases[] = {
      {"text, calc", "Data type cannot be encrypted: 1"},
      {"FIXED", "Data type cannot be encrypted: testbytes"},
      {"TEXT;NUM", "Data type cannot be encrypted: testint"},
      {"Text", "(no exception)"},
  };
  for (const auto& c : cases) {
    recordSet.SetProp(prEncryptedFields, c.fields);
    EXPECT_EQ(RaisedMessage([&] { recordSet.Prepare(); }), c.message) << c.fields;
    EXPECT_EQ(recordSet.Prepared(), AnsiString(c.message) == "(no exception)") << c.fields;
  }
  EXPECT_TRUE(Field("TEXT").IsEncrypted());
  EXPECT_EQ(Field("TEXT").Encryptor(), &encryptor);
  EXPECT_TRUE(Field("TEXT").EncryptValue().Assigned());
  EXPECT_FALSE(Field("NUM").IsEncrypted());
  // An encrypted column is fetched as it is stored, whatever the rules say.
  NameRule(recordSet.MapRules(), "TEXT", dtInt32);
  NameRule(recordSet.MapRules(), "NUM", dtString);
  EXPECT_EQ(recordSet.DetectFetchConverter("TEXT", dbTestText, 10, 0), nullptr);
  // A listed column whose rule has a fetch converter loses it only while there is an encryptor:
  // without one nothing is encrypted and the rule applies as to any other column.
  TConverterManager& converters = *recordSet.MapRules().GetConverterManager();
  if (!converters.DetectFetchConverter(dbTestDate, 0, 0, dtFloat)) converters.AddFetchConverter(dbTestDate, dtFloat);
  NameRule(recordSet.MapRules(), "STAMP", dtFloat);
  recordSet.SetProp(prEncryptedFields, "Text;Stamp");
  EXPECT_EQ(recordSet.DetectFetchConverter("STAMP", dbTestDate, 0, 0), nullptr);
  recordSet.SetEncryptor(nullptr);
  EXPECT_NE(recordSet.DetectFetchConverter("STAMP", dbTestDate, 0, 0), nullptr);
}

// The stored form of a value encrypted by `encryptor` as a column of data kind `kind` holds it.
Variant Encrypted(TCREncryptor& encryptor, const void* data, Cardinal size, Word kind) {
  Variant result;
  encryptor.EncryptValue(data, kind, size, result);
  return result;
}
Variant Encrypted(TCREncryptor& encryptor, const AnsiString& text) {
  return Encrypted(encryptor, text.data(), static_cast<Cardinal>(text.size()), dtString);
}
Variant Encrypted(TCREncryptor& encryptor, const WideString& text) {
  return Encrypted(encryptor, text.data(), static_cast<Cardinal>(text.size() * 2), dtWideString);
}
Variant Encrypted(TCREncryptor& encryptor, const TBytes& bytes) {
  return Encrypted(encryptor, bytes.Data(), static_cast<Cardinal>(bytes.Length()), dtBytes);
}

TEST_F(FieldServicesTest, FetchedValuesOfEveryEncryptableKindAreDecrypted) {
  TCREncryptor encryptor;
  encryptor.SetPassword("secret");
  encryptor.SetInvalidHashAction(TCRInvalidHashAction::ihSkipData);
  const AnsiString text = "hello";
  const WideString wide = u"\uc640\uc774\ub4dc";
  const TBytes bytes{0, 1, 2, 0xFF, 7};
  // A stored value whose hash no longer fits: skipped, so it reads as null.
  AnsiString damaged = Encrypted(encryptor, text).AsString();
  damaged.back() = damaged.back() == '0' ? '1' : '0';

  recordSet.SetEncryptor(&encryptor);
  recordSet.SetProp(prEncryptedFields, "S,HS;VB, HVB,W,HW,B,M,WM,PLAIN,NONE,BAD");
  Open(
      {
          {"S", dtString, 200},
          {"HS", dtHeapString, 200},
          {"VB", dtVarBytes, 100},
          {"HVB", dtHeapVarBytes, 100},
          {"W", dtWideString, 200},
          {"HW", dtHeapWideString, 200},
          {"B", dtBlob},
          {"M", dtMemo},
          {"WM", dtWideMemo},
          {"PLAIN", dtString, 20},
          {"NONE", dtString, 20},
          {"BAD", dtString, 200},
      },
      {{Encrypted(encryptor, text), Encrypted(encryptor, text), Encrypted(encryptor, bytes),
        Encrypted(encryptor, bytes), Encrypted(encryptor, wide), Encrypted(encryptor, wide), Encrypted(encryptor, bytes),
        Encrypted(encryptor, AnsiString("memo text")), Encrypted(encryptor, wide), "stored before", Null(), damaged}});

  EXPECT_EQ(Value("S"), Variant(text));
  EXPECT_EQ(Value("HS"), Variant(text));
  EXPECT_EQ(Value("VB"), Variant(bytes));
  EXPECT_EQ(Value("HVB"), Variant(bytes));
  EXPECT_EQ(Value("W").AsWideString(), wide);
  EXPECT_EQ(Value("HW").AsWideString(), wide);
  EXPECT_EQ(Variant(recordSet.GetBlob(Field("B").FieldNo(), Record())->GetAsBytes()), Variant(bytes));
  TBlob* memo = recordSet.GetBlob(Field("M").FieldNo(), Record());
  EXPECT_EQ(memo->GetAsString(), "memo text");
  EXPECT_FALSE(memo->GetModified());
  TBlob* wideMemo = recordSet.GetBlob(Field("WM").FieldNo(), Record());
  EXPECT_EQ(wideMemo->GetAsWideString(), wide);
  EXPECT_FALSE(wideMemo->GetModified());
  // A value without the envelope's tag was stored before encryption: read as it is.
  EXPECT_EQ(Value("PLAIN"), Variant("stored before"));
  EXPECT_TRUE(VarIsNull(Value("NONE")));
  EXPECT_TRUE(VarIsNull(Value("BAD")));
}

TEST_F(FieldServicesTest, DescriptorCopyAndQuotedNames) {
  Open({{"plain", dtInt32, 0, 0, dbTestInt, 4, 1}, {"with blank", dtInt32}}, {{1, 2}});
  TCRFieldDesc& source = Field("plain");
  source.SetMappedLength(9);
  TCREncryptor encryptor;
  source.SetEncryptor(&encryptor);
  TCRFieldDesc copy;
  copy.Assign(source);
  EXPECT_EQ(copy.DBType(), dbTestInt);
  EXPECT_EQ(copy.DBLength(), 4);
  EXPECT_EQ(copy.DBScale(), 1);
  EXPECT_EQ(copy.MappedLength(), 9);
  EXPECT_EQ(copy.Encryptor(), nullptr);
  TFieldDesc plain;
  EXPECT_THROW(copy.Assign(plain), EAssertionFailed);

  TSQLInfo& info = connection.GetSQLInfo();
  EXPECT_EQ(Field("plain").GetActualName(info, qmWhenNeeded), "plain");
  EXPECT_EQ(Field("plain").GetActualNameQuoted(info, true), "\"plain\"");
  EXPECT_EQ(Field("with blank").GetActualNameQuoted(info, false), "\"with blank\"");
  EXPECT_EQ(Field("plain").GetActualName(info, qmExpression), "\"plain\"");
  EXPECT_EQ(Field("plain").GetFieldParam(), 0);
}

}  // namespace
}  // namespace tervane::testing
