// The web server's address: a host starting with "1" is a dotted address, anything else a domain
// whose web server is "www." + host.

#include <gtest/gtest.h>

#include "launcher/WebAddress.h"

namespace tervane {
namespace {

TEST(ProductUrl, DottedAddressesStartingWithOneAreUsedAsTheyStand) {
  struct Case {
    const char* host;
    const char* url;
  };
  const Case cases[] = {
      {"127.0.0.1", "http://127.0.0.1/tervane/VersionList.txt"},
      {"192.168.0.10", "http://192.168.0.10/tervane/VersionList.txt"},
      {"1host.example", "http://1host.example/tervane/VersionList.txt"},
      // Only the first character counts: an address starting with another digit is taken as a name.
      {"210.1.2.3", "http://www.210.1.2.3/tervane/VersionList.txt"},
      {"tervane.example", "http://www.tervane.example/tervane/VersionList.txt"},
      {"", "http://www./tervane/VersionList.txt"},
  };
  for (const Case& c : cases) EXPECT_EQ(ProductUrl(c.host, "/tervane/VersionList.txt"), c.url) << c.host;
}

}  // namespace
}  // namespace tervane
