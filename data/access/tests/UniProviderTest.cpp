// The provider registry and the provider base: lookups, the provider error messages, option
// application by the kind of object, blob classes and the dummy alerter.

#include <gtest/gtest.h>

#include "data/access/components/DADataSet.h"
#include "data/access/components/DADataSetService.h"
#include "data/access/provider/UniProvider.h"
#include "data/access/sql/DAParams.h"
#include "data/access/tests/RaisedMessage.h"
#include "data/access/tests/provider/TestCommand.h"
#include "data/access/tests/provider/TestConnection.h"
#include "data/access/tests/provider/TestConnectionPool.h"
#include "data/access/tests/provider/TestProvider.h"
#include "data/access/tests/provider/TestRecordSet.h"
#include "data/memory/store/Blob.h"
#include "data/memory/store/CompressedBlob.h"
#include "platform/dataset/DatabaseError.h"

namespace tervane::testing {
namespace {

// The registry is shared by the whole process, so each test builds it anew and takes it down again
// in reverse order. The UniProviderBase tests further down do without it and create their
// providers directly.
class UniProviderTest : public ::testing::Test {
 protected:
  UniProviderTest() {
    InitializeUniProviders();
    RegisterTestProvider();
  }
  ~UniProviderTest() override {
    UnRegisterTestProvider();
    FinalizeUniProviders();
  }
};

TEST_F(UniProviderTest, TheRegistryHoldsTheKnownDescriptionsAndLooksUpIgnoringCase) {
  // The later checks go by position, so a wrong count ends the test here.
  ASSERT_EQ(UniProviders().Count(), 14);  // the thirteen known ones and the test provider's
  EXPECT_EQ(UniProviders().Desc(0).ProviderName(), "Access");
  EXPECT_EQ(UniProviders().Desc(12).ProviderName(), "SQLite");
  EXPECT_EQ(UniProviders().FindProviderDesc("postgresql"), UniProviders().FindProviderDesc("PostgreSQL"));
  // Needed next to the line above: two failed lookups would both give null and compare equal.
  EXPECT_NE(UniProviders().FindProviderDesc("postgresql"), nullptr);
  EXPECT_EQ(UniProviders().FindProviderDesc("Foo"), nullptr);

  TUniProvider* provider = UniProviders().GetProvider("TEST");
  ASSERT_NE(provider, nullptr);
  EXPECT_EQ(provider->GetProviderName(), "Test");
  EXPECT_EQ(UniProviders().GetProvider(""), nullptr);
  // Oracle has a description but no registered provider, Foo has neither; GetProvider returns null
  // for both. GetProviderDesc is the strict form and raises for an unknown name.
  EXPECT_EQ(UniProviders().GetProvider("Oracle"), nullptr);
  EXPECT_EQ(UniProviders().GetProvider("Foo"), nullptr);
  EXPECT_EQ(RaisedMessage([] { UniProviders().GetProviderDesc("Foo"); }), "Foo is not a valid provider name");

  // A second description of a known name changes nothing.
  UniProviders().RegisterProviderDesc("ORACLE", "Other", "", "", "");
  EXPECT_EQ(UniProviders().Count(), 14);
  // ORACLE matches the existing Oracle description in spite of its case, so the count stays 14 and
  // the unit name Other is not taken over.
  EXPECT_EQ(UniProviders().GetProviderDesc("Oracle")->ProviderUnitName(), "OracleUniProvider");
}

TEST_F(UniProviderTest, UnregisteringKeepsTheDescription) {
  // A description and a provider are separate entries: after this the name is still found, but
  // GetProvider returns null until the provider is registered again.
  UnRegisterTestProvider();
  EXPECT_EQ(UniProviders().GetProvider("Test"), nullptr);
  EXPECT_NE(UniProviders().FindProviderDesc("Test"), nullptr);
  RegisterTestProvider();
  EXPECT_NE(UniProviders().GetProvider("Test"), nullptr);
  // A provider component of its own is not the registry's.
  TTestUniProvider onForm(nullptr);
  EXPECT_NE(UniProviders().GetProvider("Test"), &onForm);
}

TEST_F(UniProviderTest, RaiseProviderErrorMessages) {
  struct Case {
    const char* name;
    const char* message;
  };
  // The cases follow the order of the checks: no name, a name with no description, then known
  // names with no provider. "sql server" comes back as SQL Server, so the message takes its
  // spelling and unit name from the description and not from the caller.
  const Case cases[] = {
      {"", "Provider is not defined"},
      {"Foo", "Foo is not a valid provider name"},
      {"MySQL",
       "MySQL provider is not registered. You should add the MySQLUniProvider unit to the uses clause of any unit "
       "in your project or place the TMySQLUniProvider component on the form."},
      {"sql server",
       "SQL Server provider is not registered. You should add the SQLServerUniProvider unit to the uses clause of "
       "any unit in your project or place the TSQLServerUniProvider component on the form."},
  };
  for (const Case& c : cases) EXPECT_EQ(RaisedMessage([&] { RaiseProviderError(c.name); }), c.message) << c.name;
  // The loop compares texts only; this checks the exception's class too.
  EXPECT_THROW(RaiseProviderError(""), EDatabaseError);
}

TEST_F(UniProviderTest, RegisteringAnUnknownNameRaises) {
  class TUnknownProvider : public TTestUniProvider {
   public:
    using TTestUniProvider::TTestUniProvider;
    // This hides the inherited static function, and the class reference picks up the new name. As
    // no description is called Nowhere, registration fails: a description has to exist before its
    // provider.
    static AnsiString ClassProviderName() { return "Nowhere"; }
  };
  EXPECT_EQ(RaisedMessage([] { UniProviders().RegisterProvider(TUniProviderClass::Of<TUnknownProvider>()); }),
            "Nowhere is not a valid provider name");
}

TEST(UniProviderBase, TheBaseProviderNameIsAnAssertion) {
  // The base class has no name to give, so a provider class that does not define its own fails at
  // this call.
  EXPECT_THROW(TUniProvider::ClassProviderName(), EAssertionFailed);
}

// Recording objects of every kind SetObjectProps knows. Each records the ids it is given.
class TRecordingParameters : public TTestConnectionParameters {
  TERVANE_CLASS(TRecordingParameters, TTestConnectionParameters)
};
class TRecordingEnumerator : public TCRServerEnumerator {
  TERVANE_CLASS(TRecordingEnumerator, TCRServerEnumerator)
 public:
  // Only the id is recorded, so the expected text is "SetProp(28)", while the test connection,
  // which logs the value as well, gives "SetProp(28, True)". The same holds for the recorders
  // below.
  bool SetProp(TPropId id, const Variant&) override {
    Log.Record("SetProp", {id});
    return true;
  }
  TTestCallLog Log;
};
class TRecordingDialogService : public TConnectDialogService {
  TERVANE_CLASS(TRecordingDialogService, TConnectDialogService)
 public:
  bool SetProp(TPropId id, const Variant&) override {
    Log.Record("SetProp", {id});
    return true;
  }
  TTestCallLog Log;
};
class TRecordingRecordSet : public TTestRecordSet {
  TERVANE_CLASS(TRecordingRecordSet, TTestRecordSet)
 public:
  bool SetProp(TPropId id, const Variant&) override {
    Log.Record("SetProp", {id});
    return true;
  }
  // This field hides the Log() function inherited from TTestRecordSet, so recordSet.Log in the
  // test is this list, while the command still has its own Log().
  TTestCallLog Log;
};
class TRecordingDataSetService : public TDADataSetService {
  TERVANE_CLASS(TRecordingDataSetService, TDADataSetService)
 public:
  using TDADataSetService::TDADataSetService;
  bool SetProp(Integer id, const Variant&) override {
    Log.Record("SetProp", {id});
    return true;
  }
  TTestCallLog Log;
};
class TPropRecordingLoader : public TCRLoader {
  TERVANE_CLASS(TPropRecordingLoader, TCRLoader)
 public:
  bool SetProp(TPropId id, const Variant&) override {
    Log.Record("SetProp", {id});
    return true;
  }
  TTestCallLog Log;
};
class TRecordingAlerter : public TCRDummyAlerter {
  TERVANE_CLASS(TRecordingAlerter, TCRDummyAlerter)
 public:
  bool SetProp(TPropId id, const Variant&) override {
    Log.Record("SetProp", {id});
    return true;
  }
  TTestCallLog Log;
};
// Belongs to none of the kinds that have an option list; the test uses it to show that such an
// object is passed over.
class TOtherObject : public TObject {
  TERVANE_CLASS(TOtherObject, TObject)
};

// A provider whose lists each hold one option aimed at the recording class of its kind, with an
// id per kind; connection options reach all four connection-side kinds.
class TDispatchProvider : public TTestUniProvider {
  TERVANE_CLASS(TDispatchProvider, TTestUniProvider)
 public:
  using TTestUniProvider::TTestUniProvider;

  TOptionsList& GetConnectionOptions() override {
    return OptionsList(okConnection, [](TOptionsList& list) {
      list.Add(std::make_unique<TBooleanOption>(
          "ConvertEOL", prConvertEOL,
          std::vector<TClass>{&TTestConnection::StaticClass(), &TRecordingParameters::StaticClass(),
                              &TRecordingEnumerator::StaticClass(), &TRecordingDialogService::StaticClass()},
          Variant(false)));
    });
  }
  // The SQL list and the dataset list both hold an AutoCommit option for the command: the first
  // serves a command passed on its own, the second one reached through its record set.
  TOptionsList& GetSQLOptions() override { return One(okSQL, "AutoCommit", prAutoCommit, &TTestCommand::StaticClass()); }
  TOptionsList& GetDataSetOptions() override {
    return OptionsList(okDataSet, [](TOptionsList& list) {
      list.Add(std::make_unique<TBooleanOption>(
          "AutoCommit", prAutoCommit,
          std::vector<TClass>{&TRecordingRecordSet::StaticClass(), &TTestCommand::StaticClass(),
                              &TRecordingDataSetService::StaticClass()},
          Variant(true)));
    });
  }
  TOptionsList& GetLoaderOptions() override { return One(okLoader, "L", 901, &TPropRecordingLoader::StaticClass()); }
  TOptionsList& GetAlerterOptions() override { return One(okAlerter, "A", 902, &TRecordingAlerter::StaticClass()); }

 private:
  // Builds a list with one option for one class. The filler captures by copy, so it does not
  // depend on this function's arguments still being there when it runs.
  TOptionsList& One(TOptionsKind kind, const char* name, TPropId id, TClass target) {
    return OptionsList(kind, [=](TOptionsList& list) {
      list.Add(std::make_unique<TBooleanOption>(name, id, std::vector<TClass>{target}, Variant(true)));
    });
  }
};

TEST(UniProviderBase, SetObjectPropsAppliesTheListOfTheObjectsKind) {
  TDispatchProvider provider(nullptr);
  TStringList lines;
  // ConvertEOL is the only line, so the AutoCommit, L and A options below reach their objects
  // without a line of their own.
  lines.Add("Test.ConvertEOL=True");

  TTestConnection connection;
  provider.SetObjectProps(connection, lines, true);
  EXPECT_EQ(connection.Log().Texts(), std::vector<AnsiString>{"SetProp(28, True)"});
  EXPECT_TRUE(connection.ConvertEOL());

  TRecordingParameters parameters;
  provider.SetObjectProps(parameters, lines, true);
  EXPECT_EQ(parameters.Log.Count("SetProp"), 1);

  TRecordingEnumerator enumerator;
  provider.SetObjectProps(enumerator, lines, true);
  EXPECT_EQ(enumerator.Log.Texts(), std::vector<AnsiString>{"SetProp(28)"});

  TRecordingDialogService service;
  // Called with false, unlike the others; the option that has a line is still applied.
  provider.SetObjectProps(service, lines, false);
  EXPECT_EQ(service.Log.Texts(), std::vector<AnsiString>{"SetProp(28)"});

  TTestCommand command;
  provider.SetObjectProps(command, lines, true);
  EXPECT_EQ(command.Log().Count("SetProp"), 1);

  // The dataset options go to the record set and again to its command.
  TRecordingRecordSet recordSet;
  // One call must produce two records: id 5 in the record set's own log and one SetProp in the log
  // of its command.
  provider.SetObjectProps(recordSet, lines, true);
  EXPECT_EQ(recordSet.Log.Texts(), std::vector<AnsiString>{"SetProp(5)"});
  EXPECT_EQ(recordSet.Command().Log().Count("SetProp"), 1);

  // The dataset is here only because the service cannot be constructed without one.
  TCustomDADataSet dataSet(nullptr);
  TRecordingDataSetService dataSetService(&dataSet);
  provider.SetObjectProps(dataSetService, lines, true);
  EXPECT_EQ(dataSetService.Log.Texts(), std::vector<AnsiString>{"SetProp(5)"});

  TPropRecordingLoader loader;
  provider.SetObjectProps(loader, lines, true);
  EXPECT_EQ(loader.Log.Texts(), std::vector<AnsiString>{"SetProp(901)"});

  TRecordingAlerter alerter;
  provider.SetObjectProps(alerter, lines, true);
  EXPECT_EQ(alerter.Log.Texts(), std::vector<AnsiString>{"SetProp(902)"});

  TOtherObject other;
  // An object of an unknown kind is ignored without an error.
  EXPECT_NO_THROW(provider.SetObjectProps(other, lines, true));
}

// The option names TTestConnection and the object is derived from it, yet nothing is set. A
// provider that brings its own connection class must therefore name that very class in its
// options, or they are dropped without a message.
TEST(UniProviderBase, AnOptionAimedAtABaseClassIsNotAppliedToADescendant) {
  class TDescendantConnection : public TTestConnection {
    TERVANE_CLASS(TDescendantConnection, TTestConnection)
  };
  TDispatchProvider provider(nullptr);
  TStringList lines;
  lines.Add("Test.ConvertEOL=True");
  TDescendantConnection connection;
  provider.SetObjectProps(connection, lines, true);
  EXPECT_EQ(connection.Log().Count("SetProp"), 0);
}

TEST(UniProviderBase, BlobClassesByFieldType) {
  TTestUniProvider provider(nullptr);
  TDAParam param(nullptr);
  param.SetDataType(ftBlob);
  EXPECT_EQ(provider.GetBlobClass(param), &TCompressedBlob::StaticClass());
  // TCompressedBlob derives from TBlob, so an ordinary cast could not tell the two apart in the
  // ftMemo check below; IsExactly can.
  EXPECT_TRUE(IsExactly<TCompressedBlob>(*provider.CreateBlob(param).Get()));
  param.SetDataType(ftMemo);
  EXPECT_EQ(provider.GetBlobClass(param), &TBlob::StaticClass());
  EXPECT_TRUE(IsExactly<TBlob>(*provider.CreateBlob(param).Get()));
  param.SetDataType(ftInteger);
  // A type that is no blob has no blob class. CreateBlob fails with the same message as
  // GetBlobClass and does not fall back to a default.
  EXPECT_EQ(RaisedMessage([&] { provider.GetBlobClass(param); }), "Unknown data type");
  EXPECT_EQ(RaisedMessage([&] { provider.CreateBlob(param); }), "Unknown data type");
}

TEST(UniProviderBase, DefaultsOfTheBase) {
  TTestUniProvider provider(nullptr);
  EXPECT_TRUE(provider.GetAlerterClass().Info().InheritsFrom(TCRDummyAlerter::StaticClass()));
  // The script list is empty but still carries the provider's name, so having no options differs
  // from having no list.
  EXPECT_EQ(provider.GetScriptOptions().Count(), 0);
  EXPECT_EQ(provider.GetScriptOptions().ProviderName(), "Test");
  // Repeated calls return the same list object, while different kinds have lists of their own.
  EXPECT_EQ(&provider.GetScriptOptions(), &provider.GetScriptOptions());
  EXPECT_NE(&provider.GetLoaderOptions(), &provider.GetDumpOptions());

  auto service = provider.GetConnectDialogServiceClass().Create();
  Variant value;
  // Only the start of the message is compared, the id and a space, which leaves the wording after
  // it free to change.
  EXPECT_EQ(RaisedMessage([&] { service->GetProp(1001, value); }).substr(0, 5), "1001 ");
  // Reading an unknown id raises a message that names it; setting one is an assertion failure
  // instead.
  EXPECT_THROW(service->SetProp(7, Variant(1)), EAssertionFailed);
  EXPECT_EQ(service->GetDefaultDatabase(), "");

  auto alerter = provider.GetAlerterClass().Create();
  // The dummy alerter can be created, but starting, stopping and sending all raise this one
  // message, so a caller learns of the missing support at first use.
  const char* message = "Event notification is not supported by DBMS or provider";
  EXPECT_EQ(RaisedMessage([&] { alerter->Start(); }), message);
  EXPECT_EQ(RaisedMessage([&] { alerter->Stop(); }), message);
  EXPECT_EQ(RaisedMessage([&] { alerter->SendEvent("e", "m"); }), message);
}

}  // namespace
}  // namespace tervane::testing
