// The cluster that tools/services starts is the one the launcher and the provider expect:
// "Tervane_Main" on 127.0.0.1:5506, role rqvt with an md5 password, Korean shop names stored intact.

#include <gtest/gtest.h>

#include <string>

#include "data/postgresql/tests/LibpqSession.h"

namespace {

using tervane::testing::ConnectToTestDatabase;
using tervane::testing::LibpqConnection;
using Result = tervane::testing::LibpqResult;

// Gives the first column of the first row as text. A failed query is reported here without
// stopping the caller, which then gets an empty string, as it does for no rows or an SQL null.
std::string FirstValue(PGconn* connection, const char* sql) {
  Result result(PQexec(connection, sql));
  EXPECT_EQ(PQresultStatus(result.get()), PGRES_TUPLES_OK) << PQerrorMessage(connection);
  if (PQntuples(result.get()) < 1) return {};
  // The characters belong to the result, so they are copied into the string before `result` goes.
  return PQgetvalue(result.get(), 0, 0);
}

TEST(DatabaseCluster, ShopNameReadsBackUnchangedInUtf8AndCodePage949) {
  LibpqConnection utf8 = ConnectToTestDatabase("wfxo3962", "UTF8");
  ASSERT_EQ(PQstatus(utf8.get()), CONNECTION_OK)
      << PQerrorMessage(utf8.get()) << "(is the cluster of tools/services running?)";
  // True only if the server asked for a password; under a trust rule the connection would succeed
  // but this would be false.
  EXPECT_TRUE(PQconnectionUsedPassword(utf8.get()));
  const char* sql = "select shop_name from tb_user where shop_code='A000001' and shop_branch='001'";
  // Six syllables and a space, from the same row both times: 19 bytes in UTF-8, at three a
  // syllable, and 13 in UHC, at two.
  EXPECT_EQ(FirstValue(utf8.get(), sql), "\xEA\xB0\x80\xEB\x82\x98\xEB\x8B\xA4 \xED\x8C\x90\xEB\xA7\xA4\xEC\xA0\x90");

  // The server's name for code page 949 is UHC.
  LibpqConnection korean = ConnectToTestDatabase("wfxo3962", "UHC");
  ASSERT_EQ(PQstatus(korean.get()), CONNECTION_OK) << PQerrorMessage(korean.get());
  EXPECT_EQ(FirstValue(korean.get(), sql), "\xB0\xA1\xB3\xAA\xB4\xD9 \xC6\xC7\xB8\xC5\xC1\xA1");

  EXPECT_EQ(FirstValue(utf8.get(), "select domain_name from tb_version"), "127.0.0.1");
}

TEST(DatabaseCluster, PasswordsAreCheckedWithMd5) {
  LibpqConnection connection = ConnectToTestDatabase("wfxo3962", "UTF8");
  ASSERT_EQ(PQstatus(connection.get()), CONNECTION_OK) << PQerrorMessage(connection.get());
  EXPECT_EQ(FirstValue(connection.get(), "show password_encryption"), "md5");

  LibpqConnection refused = ConnectToTestDatabase("wrong", "UTF8");
  EXPECT_EQ(PQstatus(refused.get()), CONNECTION_BAD);
  // An unreachable server gives CONNECTION_BAD too, so the message must show that the password was
  // the reason. The text matches only while the server sends English messages.
  EXPECT_NE(std::string(PQerrorMessage(refused.get())).find("password authentication failed"), std::string::npos)
      << PQerrorMessage(refused.get());
}

}  // namespace
