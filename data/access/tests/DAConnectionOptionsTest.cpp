// The connection's option objects and the components' mapping rules, over the test provider.

#include "data/access/components/DAConnectionOptions.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "data/access/components/DAConnection.h"
#include "data/access/components/DAMapRules.h"
#include "data/access/module/FieldTypeInfos.h"
#include "data/access/tests/ConnectionScenarios.h"
#include "data/access/tests/RaisedMessage.h"
#include "data/access/tests/TestProviderScenario.h"
#include "data/memory/dataset/FieldTypeMap.h"
#include "data/memory/mapping/DataMappingErrors.h"
#include "platform/tests/ArrayDataSet.h"

namespace tervane::testing {
namespace {

using ::testing::ElementsAre;

// Each test gets its own provider and its own connection. The constructor configures the
// connection but leaves it closed, so a test can set options or mapping rules before the first
// Open.
class DAConnectionOptionsTest : public ::testing::Test {
 protected:
  // The login prompt is on by default, as the check on a fresh connection below shows, so it is
  // switched off here before any test opens the connection.
  DAConnectionOptionsTest() {
    connection = std::make_unique<TScenarioConnection>(nullptr, provider);
    connection->SetLoginPrompt(false);
    provider.Configure(*connection);
  }

  // The calls of one operation that the server connection received since the last look.
  std::vector<AnsiString> TakeServerCalls(const AnsiString& operation) {
    // Clear takes no operation, so the whole log is emptied and not just the entries returned. A
    // test that needs two kinds of calls from the same step can't fetch them with two calls to
    // this helper.
    TTestCallLog& log = TTestScenarioProvider::ServerConnectionOf(*connection).Log();
    std::vector<AnsiString> calls = log.Texts(operation);
    log.Clear();
    return calls;
  }

  // Members are destroyed in reverse order of declaration, so the connection goes before the
  // provider it was constructed with. Keep this order.
  TTestScenarioProvider provider;
  std::unique_ptr<TScenarioConnection> connection;
};

TEST_F(DAConnectionOptionsTest, OptionsStartAtTheirDefaults) {
  const TDAConnectionOptions& options = connection->Options();
  EXPECT_EQ(options.Owner(), connection.get());
  EXPECT_TRUE(options.KeepDesignConnected());
  EXPECT_FALSE(options.DisconnectedMode());
  EXPECT_FALSE(options.LocalFailover());
  EXPECT_EQ(options.DefaultSortType(), stCaseSensitive);
  EXPECT_FALSE(options.EnableBCD());
  EXPECT_FALSE(options.EnableFMTBCD());

  const TPoolingOptions& pooling = connection->PoolingOptions();
  EXPECT_EQ(pooling.MaxPoolSize(), 100);
  EXPECT_EQ(pooling.MinPoolSize(), 0);
  EXPECT_EQ(pooling.ConnectionLifetime(), 0);
  EXPECT_FALSE(pooling.Validate());

  // The fixture has already changed the prompt on its own connection and configured it, so these
  // defaults are read from an untouched one.
  TScenarioConnection fresh(nullptr, provider);
  EXPECT_TRUE(fresh.LoginPrompt());
  EXPECT_TRUE(fresh.AutoCommit());
  EXPECT_EQ(fresh.DataTypeMap().Count(), 0);
}

// Each value set on the source is the opposite of its default, so an option that was not copied
// cannot pass by chance. The sort type takes three different values: stCaseSensitive by default,
// stBinary in the source and stCaseInsensitive in the target. The final check therefore tells a
// kept value from a copied or a reset one.
TEST_F(DAConnectionOptionsTest, AssignCopiesEverythingButTheDefaultSortType) {
  TDAConnectionOptions source(nullptr);
  source.SetKeepDesignConnected(false);
  source.SetDisconnectedMode(true);
  source.SetLocalFailover(true);
  source.SetDefaultSortType(stBinary);
  source.SetEnableBCD(true);
  source.SetEnableFMTBCD(true);

  connection->Options().SetDefaultSortType(stCaseInsensitive);
  // Opened before the assignment so that the last check on these options can see the disconnect.
  connection->Open();
  connection->SetOptions(source);
  const TDAConnectionOptions& options = connection->Options();
  EXPECT_FALSE(options.KeepDesignConnected());
  EXPECT_TRUE(options.DisconnectedMode());
  EXPECT_TRUE(options.LocalFailover());
  EXPECT_TRUE(options.EnableBCD());
  EXPECT_TRUE(options.EnableFMTBCD());
  EXPECT_EQ(options.DefaultSortType(), stCaseInsensitive);
  // Through the setter: the changed disconnected mode disconnected first.
  EXPECT_FALSE(connection->Connected());

  // All four values differ from the defaults of 100, 0, 0 and False, so each check proves a copy.
  TPoolingOptions pooling(nullptr);
  pooling.SetMaxPoolSize(5);
  pooling.SetMinPoolSize(1);
  pooling.SetConnectionLifetime(60000);
  pooling.SetValidate(true);
  connection->SetPoolingOptions(pooling);
  EXPECT_EQ(connection->PoolingOptions().MaxPoolSize(), 5);
  EXPECT_EQ(connection->PoolingOptions().MinPoolSize(), 1);
  EXPECT_EQ(connection->PoolingOptions().ConnectionLifetime(), 60000);
  EXPECT_TRUE(connection->PoolingOptions().Validate());

  // The two option classes refuse each other in both directions; the message names the source
  // class first, then the target.
  EXPECT_EQ(RaisedMessage([&] { pooling.Assign(&source); }),
            "Cannot assign a TDAConnectionOptions to a TPoolingOptions");
  EXPECT_EQ(RaisedMessage([&] { source.Assign(&pooling); }),
            "Cannot assign a TPoolingOptions to a TDAConnectionOptions");
}

TEST_F(DAConnectionOptionsTest, OptionsReachTheServerConnectionAsPropertyIds) {
  connection->Open();
  // Drops the properties logged so far, so that the lists below hold only what the setters send.
  TakeServerCalls("SetProp");

  connection->Options().SetDisconnectedMode(false);
  EXPECT_TRUE(connection->Connected()) << "the same value does nothing";
  EXPECT_THAT(TakeServerCalls("SetProp"), ElementsAre());

  // A real change closes the connection, yet the property still reaches the server connection
  // object, whose log can be read after the disconnect.
  connection->Options().SetDisconnectedMode(true);
  EXPECT_FALSE(connection->Connected());
  EXPECT_THAT(TakeServerCalls("SetProp"), ElementsAre("SetProp(31, True)"));

  // The second identical sort type adds no entry, so 48 appears once. EnableBCD is already False,
  // but its setter passes the value on all the same, which gives the entry for 41. All of this
  // happens while the connection is closed.
  connection->Options().SetDefaultSortType(stCaseInsensitive);
  connection->Options().SetDefaultSortType(stCaseInsensitive);
  connection->Options().SetEnableBCD(false);
  connection->Options().SetEnableFMTBCD(true);
  connection->SetConvertEOL(true);
  EXPECT_THAT(TakeServerCalls("SetProp"),
              ElementsAre("SetProp(48, 1)", "SetProp(41, False)", "SetProp(42, True)", "SetProp(28, True)"));
  EXPECT_EQ(connection->ServerConnection()->DefaultSortType(), stCaseInsensitive);
}

TEST_F(DAConnectionOptionsTest, TheFieldTypeTableListsTheMappableTypes) {
  const TFieldTypeInfos& infos = TDAFieldTypeMap::GetFieldTypeInfos();
  std::vector<std::string> names;
  for (Integer i = 0; i < infos.Count(); ++i) names.push_back(infos.Items(i).Name());
  EXPECT_THAT(names, ElementsAre("Boolean", "Smallint", "Word", "Integer", "Largeint", "Float", "Currency", "BCD",
                                 "FMTBCD", "Date", "Time", "DateTime", "TimeStamp", "String", "WideString", "Memo",
                                 "Bytes", "VarBytes", "Guid"));
  // FMTBCD takes both a length and a scale. ftAutoInc has no entry, so its lookup gives null; the
  // rule checks below refuse that same type as unsupported.
  const TFieldTypeInfo* bcd = infos.FindTypeInfo(ftFMTBcd);
  ASSERT_NE(bcd, nullptr);
  EXPECT_TRUE(bcd->LengthAllowed());
  EXPECT_TRUE(bcd->ScaleAllowed());
  EXPECT_EQ(infos.FindTypeInfo(ftAutoInc), nullptr);
  // Compares addresses: the connection's rules use the one shared table, not an equal copy.
  EXPECT_EQ(&connection->DataTypeMap().GetFieldTypeInfos(), &infos);
}

// One call of CheckRule and the message it must raise, or "(no exception)". A length or scale of
// -1 means not given: ftInteger is refused with length 4 but ftTimeStamp passes with -1. A dbType
// of 0 names no database type, which is accepted only when a field name is present.
struct TRuleCase {
  const char* fieldName;
  Word dbType;
  Integer dbLengthMin;
  TFieldType fieldType;
  Integer fieldLength;
  Integer fieldScale;
  const char* raised;
};

TEST_F(DAConnectionOptionsTest, CheckRuleRefusesWhatTheFieldTypeDoesNotTake) {
  // The row with neither name nor database type also carries scale 2 on a String, which the second
  // row shows is an error of its own. The database message wins, which proves the order of the
  // checks.
  const std::vector<TRuleCase> cases = {
      {"NAME", 0, -1, ftString, 20, -1, "(no exception)"},
      {"NAME", 0, -1, ftString, 20, 2, "Scale cannot be specified for the \"String\" field type"},
      {"ID", 0, -1, ftAutoInc, -1, -1, "Unsupported field type: 14"},
      {"ID", 0, -1, ftUnknown, -1, -1, "Field type is not defined"},
      {"ID", 0, -1, ftInteger, 4, -1, "Length cannot be specified for the \"Integer\" field type"},
      {"PRICE", 0, -1, ftBCD, 10, 2, "(no exception)"},
      {"AT", 0, -1, ftTimeStamp, -1, -1, "(no exception)"},
      // The database side is checked first, by the type registry.
      {"", 0, -1, ftString, 20, 2, "Database type is not defined"},
      {"", 9999, -1, ftString, 20, -1, "Unsupported database type: 9999"},
  };
  const TDAMapRules& rules = connection->DataTypeMap();
  for (const TRuleCase& row : cases) {
    SCOPED_TRACE(std::string(row.fieldName) + " " + FieldTypeName(row.fieldType));
    EXPECT_EQ(RaisedMessage([&] {
                rules.CheckRule(row.fieldName, row.dbType, row.dbLengthMin, -1, -1, -1, row.fieldType,
                                row.fieldLength, row.fieldScale);
              }),
              row.raised);
  }
  // The table compares only message texts; this pins the exception class, calling the field type
  // check directly.
  EXPECT_THROW(CheckFieldType(rules.GetFieldTypeInfos(), ftAutoInc, -1, -1), EInvalidFieldTypeMapping);
}

TEST_F(DAConnectionOptionsTest, AChangeOfTheRulesDisconnectsTheConnection) {
  // The rows run in order on the same rules and depend on each other. The list starts with the one
  // rule for ID, the first row makes it two, the second overwrites rule 0 in place and the third
  // deletes it. The added rule gets a name because the next pass opens the connection again.
  const std::vector<std::pair<const char*, std::function<void(TDAMapRules&)>>> changes = {
      {"a rule added", [](TDAMapRules& rules) { rules.AddRule()->SetFieldName("NAME"); }},
      {"a rule assigned",
       [](TDAMapRules& rules) {
         // The source rule lives in a separate, ownerless collection, so only the Assign touches
         // the connection's rules.
         TDAConnectionMapRules other(nullptr);
         TDAMapRule* source = other.AddRule();
         source->SetFieldName("ID");
         source->SetFieldType(ftLargeint);
         rules.Items(0)->Assign(source);
       }},
      {"a rule deleted", [](TDAMapRules& rules) { rules.Delete(0); }},
  };
  // A rule names a column or a database type: the connect writes it into the server connection.
  connection->DataTypeMap().AddRule()->SetFieldName("ID");
  for (const auto& [name, change] : changes) {
    SCOPED_TRACE(name);
    // The previous change closed the connection, so each pass must open it again for its own
    // disconnect to show.
    connection->Open();
    change(connection->DataTypeMap());
    EXPECT_FALSE(connection->Connected());
  }
}

TEST_F(DAConnectionOptionsTest, AChangeOfADatasetsRulesClosesTheDataset) {
  TArrayDataSet dataSet;
  dataSet.FieldDefs().Add("ID", ftInteger);
  dataSet.Open();
  // The dataset's field type map, here the connection's.
  TDADataSetMapRules rules(&dataSet,
                           TDAFieldTypeMapSource(static_cast<TCustomDAConnection*>(connection.get()),
                                                 &TCustomDAConnection::GetFieldTypeMapClass));
  EXPECT_EQ(rules.GetDataTypeOf(ftInteger), TFieldTypeMap::GetDataType(ftInteger));
  // A check that fails changes nothing: the dataset is still active afterwards.
  EXPECT_EQ(RaisedMessage([&] { rules.CheckRule("ID", 0, -1, -1, -1, -1, ftAutoInc, -1, -1); }),
            "Unsupported field type: 14");
  EXPECT_TRUE(dataSet.Active());
  // Adding the rule is enough to close the dataset, even before the rule is given a name or a
  // type.
  rules.AddRule();
  EXPECT_FALSE(dataSet.Active());
}

// The rules are set while the connection is closed, since changing them later would disconnect it;
// Open then writes them across in list order.
TEST_F(DAConnectionOptionsTest, TheRulesReachTheServerConnectionWhenItConnects) {
  TDAMapRule* byName = connection->DataTypeMap().AddRule();
  byName->SetFieldName("ID");
  byName->SetFieldType(ftLargeint);
  byName->SetIgnoreErrors(true);
  TDAMapRule* withLength = connection->DataTypeMap().AddRule();
  withLength->SetFieldName("NAME");
  withLength->SetFieldType(ftString);
  withLength->SetFieldLength(20);
  connection->Open();

  const TCRMapRules& written = connection->ServerConnection()->MapRules();
  ASSERT_EQ(written.Count(), 2);
  EXPECT_EQ(written.Items(0)->FieldName(), "ID");
  // The written rule holds a data type, not the TFieldType it was set with, so the expected value
  // goes through the same GetDataType mapping.
  EXPECT_EQ(written.Items(0)->FieldType(), TFieldTypeMap::GetDataType(ftLargeint));
  EXPECT_TRUE(written.Items(0)->IgnoreErrors());
  EXPECT_EQ(written.Items(1)->FieldName(), "NAME");
  EXPECT_EQ(written.Items(1)->FieldType(), TFieldTypeMap::GetDataType(ftString));
  EXPECT_EQ(written.Items(1)->FieldLength(), 20);
}

}  // namespace
}  // namespace tervane::testing
