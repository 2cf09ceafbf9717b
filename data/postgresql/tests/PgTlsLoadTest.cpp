// Loading OpenSSL: the two failures, on every platform. The libraries are hidden behind names that
// do not exist (the real ones are installed on Linux and beside the Windows test programs).

#include <gtest/gtest.h>

#include "data/access/tests/TestPeer.h"
#include "data/postgresql/protocol/PgProtocol30.h"
#include "data/postgresql/protocol/PgTlsTransport.h"

namespace tervane {
namespace pg_tls_load_test {
namespace {

// Restores the default library names when a test ends.
struct LibraryNames : ::testing::Test {
  void TearDown() override {
    SetSSLLibraryNames("", "");
    UnloadSSLLibrary();
  }
};

constexpr const char* kNotLoaded =
    "OpenSSL client library couldn't be loaded. Please place libeay32.dll and ssleay32.dll (or libssl32.dll) to "
    "system folder (included to PATH) or to the folder with executable unit of main program.";

TEST_F(LibraryNames, MissingLibrariesFailTheTransportsCreation) {
  SetSSLLibraryNames("tervane-no-such-crypto.dll", "tervane-no-such-ssl.dll");
  UnloadSSLLibrary();
  try {
    TCRVioTcpSSL vio("127.0.0.1", 5432, "", "", "", "", "");
    FAIL() << "created";
  } catch (const EOSError& e) {
    EXPECT_EQ(e.Message(), kNotLoaded);
    EXPECT_NE(e.ErrorCode(), 0u);
  }
  // A connection that asks for TLS fails the same way, before any byte is sent.
  testing::TTestPeer peer(testing::TTestPeer::Silent, 1, 300);
  TPgSQLProtocol30 protocol;
  protocol.SetSSLOptions(TSSLMode::smRequire, nullptr, "", "", "", "");
  try {
    protocol.Connect("127.0.0.1", peer.Port(), 5, "db", "user", "", "");
    FAIL() << "connected";
  } catch (const EOSError& e) {
    EXPECT_EQ(e.Message(), kNotLoaded);
  }
}

TEST_F(LibraryNames, AMissingEntryPointFailsWhenItIsFirstCalled) {
  SetSSLLibraryNames(TERVANE_FAKE_SSL, TERVANE_FAKE_SSL);
  UnloadSSLLibrary();
  testing::TTestPeer peer(testing::TTestPeer::Silent);
  TCRVioTcpSSL vio("127.0.0.1", peer.Port(), "", "", "", "", "");  // loads: the library is there
  vio.SetTimeout(5);
  vio.Connect();
  try {
    vio.StartTLS(true);
    FAIL() << "secure";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "SSL function is not linked. You should update SSL client library.");
  }
  EXPECT_FALSE(vio.IsSecure());
  vio.Close();
}

}  // namespace
}  // namespace pg_tls_load_test
}  // namespace tervane
