// The universal parameters over the test provider: which types hold a value object, and the
// provider's native blob or cursor a server command binds.

#include "data/access/universal/UniParams.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "data/access/universal/UniSQL.h"
#include "data/access/universal/UniConnection.h"
#include "data/access/provider/UniProvider.h"
#include "data/access/tests/RaisedMessage.h"
#include "data/access/tests/provider/TestProvider.h"
#include "data/memory/store/Blob.h"

namespace tervane::testing {
namespace {

// A statement on a connection of the test provider, and a parameter list belonging to that
// statement. This chain is how a parameter finds the provider that makes its native object.
class UniParamsTest : public ::testing::Test {
 protected:
  UniParamsTest() {
    // The registry and the test provider have to exist before the connection is given a provider
    // name.
    InitializeUniProviders();
    RegisterTestProvider();
    connection = std::make_unique<TUniConnection>(nullptr);
    connection->SetProviderName(TTestUniProvider::Name);
    sql = std::make_unique<TUniSQL>(nullptr);
    sql->SetConnection(connection.get());
    params = std::make_unique<TUniParams>(sql.get());
  }
  ~UniParamsTest() override {
    // The objects are released by hand, last made first, because members would otherwise outlive
    // this body and be destroyed after the provider was unregistered.
    params.reset();
    sql.reset();
    connection.reset();
    UnRegisterTestProvider();
    FinalizeUniProviders();
  }

  // Each call adds a new parameter, so the cases of a loop do not share a value object.
  TUniParam& Param(TFieldType type) {
    auto* param = static_cast<TUniParam*>(params->Add());
    param->SetDataType(type);
    return *param;
  }

  std::unique_ptr<TUniConnection> connection;
  std::unique_ptr<TUniSQL> sql;
  std::unique_ptr<TUniParams> params;
};

TEST_F(UniParamsTest, ObjectTypesGetAProviderIndependentValueObject) {
  struct Case {
    TFieldType type;
    bool object;
    bool blob;
    const char* valueClass;  // null: no value object
  };
  // Being an object type does not imply having a value object: ftADT and ftArray count as objects
  // but get none, while ftString is neither.
  const std::vector<Case> cases = {
      {ftCursor, true, false, "TUniCursor"}, {ftBlob, true, true, "TUniBlob"},   {ftMemo, true, true, "TUniBlob"},
      {ftOraBlob, true, true, "TUniBlob"},   {ftOraClob, true, true, "TUniBlob"}, {ftADT, true, false, nullptr},
      {ftArray, true, false, nullptr},       {ftString, false, false, nullptr},
  };
  for (const Case& c : cases) {
    // Adds the field type's number to a failure message, as all cases run through the same checks.
    SCOPED_TRACE(static_cast<int>(c.type));
    TUniParam& param = Param(c.type);
    EXPECT_EQ(param.IsObjectDataType(), c.object);
    EXPECT_EQ(param.IsBlob(), c.blob);
    if (c.valueClass) {
      ASSERT_NE(param.ParamObject(), nullptr);
      EXPECT_STREQ(param.ParamObject()->ClassName(), c.valueClass);
    } else {
      EXPECT_EQ(param.ParamObject(), nullptr);
      // For a type with no value object the call returns null and does not raise.
      EXPECT_EQ(param.GetNativeParamObject(), nullptr);
    }
  }
}

TEST_F(UniParamsTest, ACursorsNativeObjectIsMadeOnceAndForwardedTo) {
  TUniParam& param = Param(ftCursor);
  auto* cursor = dynamic_cast<TUniCursor*>(param.ParamObject());
  ASSERT_NE(cursor, nullptr);
  EXPECT_FALSE(cursor->CanFetch());  // no native cursor yet

  // Asking for the native object is what creates it. The second call returns the same pointer, and
  // CanFetch changes from false to true because the value object now has a cursor to ask.
  TSharedObject* native = param.GetNativeParamObject();
  ASSERT_NE(native, nullptr);
  EXPECT_STREQ(native->ClassName(), "TTestCursor");
  EXPECT_EQ(param.GetNativeParamObject(), native);
  EXPECT_TRUE(cursor->CanFetch());
}

TEST_F(UniParamsTest, ABlobOfAnotherClassIsReplacedByTheProvidersWithTheSameBytes) {
  TUniParam& param = Param(ftBlob);
  auto* blob = dynamic_cast<TUniBlob*>(param.ParamObject());
  ASSERT_NE(blob, nullptr);
  const char bytes[] = "abcdef";
  // sizeof counts the closing zero, so 7 bytes are written, and the read below must return 7 as
  // well.
  blob->Write(0, sizeof bytes, bytes);
  // What another provider's class left there.
  blob->SetNativeBlob(MakeSharedObject<TBlob>());
  // Kept for comparing addresses only; the object may be gone once the provider's blob has taken
  // its place.
  TBlob* previous = blob->NativeBlob();

  auto* native = dynamic_cast<TBlob*>(param.GetNativeParamObject());
  ASSERT_NE(native, nullptr);
  EXPECT_NE(native, previous);
  // The provider's class for ftBlob is TCompressedBlob. The plain TBlob set above is its base, yet
  // it is replaced, so an exact class is wanted. The bytes were written before either swap and
  // survive both.
  EXPECT_STREQ(native->ClassName(), "TCompressedBlob");
  char read[sizeof bytes] = {};
  EXPECT_EQ(native->Read(0, sizeof read, read), sizeof bytes);
  EXPECT_EQ(std::memcmp(read, bytes, sizeof bytes), 0);
  // The same class next time: kept.
  EXPECT_EQ(param.GetNativeParamObject(), native);
}

// A native blob with a server-side part, as a large object is.
class TLinkedBlob : public TBlob {
 public:
  // Counts the calls, so the test can tell a single disconnect from none or several.
  void Disconnect() override { ++disconnects; }
  Integer disconnects = 0;
};

TEST_F(UniParamsTest, DisconnectingTheParametersReachesTheNativeBlob) {
  TUniParam& param = Param(ftBlob);
  auto* blob = dynamic_cast<TUniBlob*>(param.ParamObject());
  ASSERT_NE(blob, nullptr);
  params->DisconnectObjects();  // no native blob yet: nothing to reach

  // The raw pointer serves to read the counter; the blob holds the object through the adopted
  // reference, so the test must not delete it.
  auto* native = new TLinkedBlob();
  blob->SetNativeBlob(TSharedRef<TBlob>::Adopt(native));
  params->DisconnectObjects();
  EXPECT_EQ(native->disconnects, 1);
}

TEST_F(UniParamsTest, ANativeObjectNeedsAStatementOfAUniversalConnection) {
  // This list was created without a statement, so its parameter has no way to a connection.
  TUniParams loose;
  auto* param = static_cast<TUniParam*>(loose.Add());
  param->SetDataType(ftBlob);
  EXPECT_EQ(RaisedMessage([&] { param->GetNativeParamObject(); }), "Connection is not defined");

  connection->SetProviderName("");
  // Param() adds to the fixture's list, which does have a statement and a connection, so the
  // search gets further and fails at the provider, with a different message.
  EXPECT_EQ(RaisedMessage([&] { Param(ftCursor).GetNativeParamObject(); }), "Provider is not defined");
}

}  // namespace
}  // namespace tervane::testing
