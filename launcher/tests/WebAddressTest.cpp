// The web server's address: a host starting with "1" is a dotted address, anything else a domain
// whose web server is "www." + host.

#include <gtest/gtest.h>

#include <string>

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

// What the server names in its version table becomes the database host and the start of the URL
// the main application is fetched from and run: only a bare host is taken.
TEST(IsHostName, OnlyABareNameOrDottedAddressIsAHost) {
  struct Case {
    const char* text;
    bool host;
  };
  const Case cases[] = {
      {"127.0.0.1", true},
      {"192.168.0.10", true},
      {"tervane.example", true},
      {"db-1.tervane.example", true},
      {"localhost", true},
      {"1host.example", true},
      {"", false},
      {"evil.example:8080", false},
      {"evil.example/x", false},
      {"user@evil.example", false},
      {"evil.example#", false},
      {"evil.example?x", false},
      {"evil .example", false},
      {"evil.example\\x", false},
      {".tervane.example", false},
      {"tervane..example", false},
      {"tervane.example.", false},
      {"-tervane.example", false},
      {"tervane-.example", false},
      {"256.0.0.1", false},
      {"1.2.3", false},
      {"1.2.3.4.5", false},
      {"01234.1.1.1", false},
      {"\xB0\xA1.example", false},
      {"[::1]", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsHostName(c.text), c.host) << c.text;
  EXPECT_TRUE(IsHostName(std::string(63, 'a') + ".example"));
  EXPECT_FALSE(IsHostName(std::string(64, 'a') + ".example"));
  std::string longest;
  while (longest.size() < 250) longest += "abcdefgh.";
  EXPECT_FALSE(IsHostName(longest + "abcd"));
}

}  // namespace
}  // namespace tervane
