/*
 * Checks how the HTTP options and the proxy options nested in them are compared and copied. One
 * helper gives an object a known set of values; the tests then alter single values, copy whole
 * objects or mix the two classes, and look at equality, at the proxy's address and at the
 * exception raised.
 */
#include "data/access/transport/HttpOptions.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/core/Exceptions.h"

namespace tervane {
namespace {

void Fill(THttpOptions& options) {
  options.SetUrl("http://tunnel.example/db");
  options.SetUsername("user");
  options.SetPassword("secret");
  options.ProxyOptions()->SetHostname("proxy");
  options.ProxyOptions()->SetPort(3128);
  options.ProxyOptions()->SetUsername("puser");
  options.ProxyOptions()->SetPassword("ppass");
}

TEST(HttpOptions, EqualOnlyWhenEveryValueIsTheSame) {
  THttpOptions mine;
  Fill(mine);
  EXPECT_FALSE(mine.Equals(nullptr));
  EXPECT_TRUE(mine.Equals(&mine));

  // Each change on its own makes the two differ; texts compare case-sensitively.
  std::vector<std::function<void(THttpOptions&)>> changes = {
      [](THttpOptions& o) { o.SetUrl("http://tunnel.example/DB"); },
      [](THttpOptions& o) { o.SetUsername("User"); },
      [](THttpOptions& o) { o.SetPassword(""); },
      [](THttpOptions& o) { o.ProxyOptions()->SetHostname("proxy2"); },
      [](THttpOptions& o) { o.ProxyOptions()->SetPort(3129); },
      [](THttpOptions& o) { o.ProxyOptions()->SetUsername("PUSER"); },
      [](THttpOptions& o) { o.ProxyOptions()->SetPassword("x"); },
  };
  for (std::size_t i = 0; i < changes.size(); ++i) {
    SCOPED_TRACE(i);
    // A new object each round keeps the changes from adding up: in round 1 only the user name
    // differs, the URL being the filled one again. Equality before the change proves that the
    // change alone breaks it.
    THttpOptions theirs;
    Fill(theirs);
    EXPECT_TRUE(mine.Equals(&theirs));
    changes[i](theirs);
    EXPECT_FALSE(mine.Equals(&theirs));
    EXPECT_FALSE(theirs.Equals(&mine));
  }
}

TEST(HttpOptions, AssignCopiesIntoTheDestinationsOwnProxy) {
  THttpOptions source;
  Fill(source);
  THttpOptions copy;
  // Taken before the copy, so the comparison below shows that Assign fills this same object and
  // doesn't swap the pointer.
  TProxyOptions* ownProxy = copy.ProxyOptions();
  copy.Assign(&source);
  EXPECT_TRUE(copy.Equals(&source));
  EXPECT_EQ(copy.ProxyOptions(), ownProxy);

  // Setting the proxy copies too: the given object stays the caller's.
  TProxyOptions proxy;
  proxy.SetHostname("other");
  proxy.SetPort(8080);
  copy.SetProxyOptions(&proxy);
  EXPECT_EQ(copy.ProxyOptions(), ownProxy);
  EXPECT_EQ(ownProxy->Hostname(), "other");
  EXPECT_EQ(ownProxy->Port(), 8080);
  // Unset values are copied too: "puser", which came with the Assign above, gives way to the new
  // proxy's empty name.
  EXPECT_EQ(ownProxy->Username(), "");
}

TEST(HttpOptions, AssigningAcrossClassesIsAnError) {
  THttpOptions http;
  TProxyOptions proxy;
  EXPECT_THROW(http.Assign(&proxy), EConvertError);
  EXPECT_THROW(proxy.Assign(&http), EConvertError);
  EXPECT_THROW(http.Assign(nullptr), EConvertError);
}

}  // namespace
}  // namespace tervane
