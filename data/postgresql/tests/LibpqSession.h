// libpq handles for the tests that ask the test cluster directly what it makes of our texts and
// statements: the connection and results free themselves.
#pragma once

#include <libpq-fe.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace tervane::testing {

struct LibpqConnectionDeleter {
  void operator()(PGconn* connection) const { PQfinish(connection); }
};
using LibpqConnection = std::unique_ptr<PGconn, LibpqConnectionDeleter>;

struct LibpqResultDeleter {
  void operator()(PGresult* result) const { PQclear(result); }
};
using LibpqResult = std::unique_ptr<PGresult, LibpqResultDeleter>;

// A connection to the test database (tools/services) as its role rqvt, at TERVANE_PG_HOST and
// TERVANE_PG_PORT where they are set; check PQstatus before use.
inline LibpqConnection ConnectToTestDatabase(const std::string& password = "wfxo3962",
                                             const std::string& encoding = "UTF8") {
  const auto env = [](const char* name, const char* fallback) -> std::string {
    const char* value = std::getenv(name);
    return value && *value ? value : fallback;
  };
  const std::string info = "host=" + env("TERVANE_PG_HOST", "127.0.0.1") + " port=" + env("TERVANE_PG_PORT", "5506") +
                           " dbname=Tervane_Main user=rqvt password=" + password + " client_encoding=" + encoding +
                           " connect_timeout=10";
  return LibpqConnection(PQconnectdb(info.c_str()));
}

}  // namespace tervane::testing
