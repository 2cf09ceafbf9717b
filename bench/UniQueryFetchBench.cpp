// The launcher's road over many rows: a universal query with the PostgreSQL provider opens
// "SELECT id, name, stamp" over the 1,000,000 rows of the pg-fetch table and walks them with Next,
// reading every field through AsInteger, AsString and AsDateTime; beside libpq in the same run
// (single-row mode), converting every value to the same native forms: an integer, 8-bit text in
// the client's ANSI code page (from UTF-8, as UseUnicode delivers it), a date-time. Neither side
// uses TLS. Prints the client's CPU time (user + system, getrusage) and wall time of the best of
// three runs for each; the last line is the CPU-time ratio, ours over libpq's.
//
// The table is the one of the pg-fetch benchmark, in the database "tervane_bench" of the test
// cluster (TERVANE_PG_PORT); it is made here too when missing.

#include <libpq-fe.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/BenchTimer.h"
#include "data/access/UniConnection.h"
#include "data/access/UniDataSet.h"
#include "data/access/UniProvider.h"
#include "data/postgresql/PgUniProvider.h"
#include "platform/CodePage.h"
#include "platform/DateTime.h"

using namespace tervane;

namespace {

constexpr int kRows = 1000000;
constexpr int kRuns = 3;
const char* const kDatabase = "tervane_bench";
const char* const kQuery = "SELECT id, name, stamp FROM fetch_rows";

struct Figures {
  double cpu = 1e300;
  double wall = 1e300;
};

// What both sides produce from every row, so neither can skip a conversion.
struct Sink {
  long long sum = 0;
  double days = 0;
  int rows = 0;
  void Take(Integer id, const AnsiString& name, TDateTime stamp) {
    sum += id + static_cast<long long>(name.size()) + static_cast<unsigned char>(name.empty() ? 0 : name[0]);
    days += stamp;
    ++rows;
  }
};

std::string ConnectionInfo(const char* database) {
  return "host=127.0.0.1 port=" + bench::TestClusterPort() + " dbname=" + database +
         " user=postgres password=postgres sslmode=disable client_encoding=UTF8";
}

bool Exec(PGconn* connection, const std::string& sql) {
  PGresult* result = PQexec(connection, sql.c_str());
  const ExecStatusType status = PQresultStatus(result);
  PQclear(result);
  if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return true;
  std::printf("libpq: %s", PQerrorMessage(connection));
  return false;
}

std::string Value(PGconn* connection, const std::string& sql) {
  PGresult* result = PQexec(connection, sql.c_str());
  std::string value = PQresultStatus(result) == PGRES_TUPLES_OK && PQntuples(result) > 0 ? PQgetvalue(result, 0, 0) : "";
  PQclear(result);
  return value;
}

bool PrepareTable() {
  PGconn* admin = PQconnectdb(ConnectionInfo("postgres").c_str());
  if (PQstatus(admin) != CONNECTION_OK) {
    std::printf("libpq: %s", PQerrorMessage(admin));
    PQfinish(admin);
    return false;
  }
  bool ok = Value(admin, std::string("SELECT count(*) FROM pg_database WHERE datname = '") + kDatabase + "'") != "0" ||
            Exec(admin, std::string("CREATE DATABASE ") + kDatabase);
  PQfinish(admin);
  if (!ok) return false;
  PGconn* connection = PQconnectdb(ConnectionInfo(kDatabase).c_str());
  ok = PQstatus(connection) == CONNECTION_OK &&
       Exec(connection, "CREATE TABLE IF NOT EXISTS fetch_rows (id integer, name text, stamp timestamp)");
  if (ok && Value(connection, "SELECT count(*) FROM fetch_rows") != std::to_string(kRows)) {
    std::printf("filling %d rows...\n", kRows);
    ok = Exec(connection, "TRUNCATE fetch_rows") &&
         Exec(connection,
              "INSERT INTO fetch_rows SELECT g, left(md5(g::text), 30), timestamp '2020-01-01' + g * interval '1 "
              "second' FROM generate_series(1, " + std::to_string(kRows) + ") g") &&
         Exec(connection, "VACUUM ANALYZE fetch_rows");
  }
  PQfinish(connection);
  return ok;
}

void Keep(Figures& best, double cpu, double wall) {
  best.cpu = std::min(best.cpu, cpu);
  best.wall = std::min(best.wall, wall);
}

void FetchOurs(TUniConnection& connection, Figures& best) {
  Sink sink;
  const double cpu = bench::ProcessCpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  {
    TUniQuery query(nullptr);
    query.SetConnection(&connection);
    query.SQL().SetText(kQuery);
    query.Open();
    TField* id = query.Fields()[0];
    TField* name = query.Fields()[1];
    TField* stamp = query.Fields()[2];
    for (; !query.Eof(); query.Next()) sink.Take(id->AsInteger(), name->AsString(), stamp->AsDateTime());
    query.Close();
  }
  const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
  Keep(best, bench::ProcessCpuSeconds() - cpu, wall.count());
  if (sink.rows != kRows) std::printf("ours: %d rows!\n", sink.rows);
}

// "YYYY-MM-DD HH:MM:SS[.ffffff]" as a platform date-time.
TDateTime ParseStamp(const char* text) {
  auto number = [&text](int digits) {
    int value = 0;
    for (int i = 0; i < digits && *text >= '0' && *text <= '9'; ++i) value = value * 10 + (*text++ - '0');
    return value;
  };
  const int year = number(4);
  ++text;
  const int month = number(2);
  ++text;
  const int day = number(2);
  ++text;
  const int hour = number(2);
  ++text;
  const int minute = number(2);
  ++text;
  const int second = number(2);
  int msec = 0;
  if (*text == '.') {
    ++text;
    msec = number(3);
  }
  return EncodeDate(year, month, day) + EncodeTime(hour, minute, second, msec);
}

void FetchLibpq(PGconn* connection, Figures& best) {
  Sink sink;
  const double cpu = bench::ProcessCpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  if (!PQsendQueryParams(connection, kQuery, 0, nullptr, nullptr, nullptr, nullptr, 0) ||
      !PQsetSingleRowMode(connection)) {
    std::printf("libpq: %s", PQerrorMessage(connection));
    return;
  }
  while (PGresult* result = PQgetResult(connection)) {
    if (PQresultStatus(result) == PGRES_SINGLE_TUPLE) {
      const Integer id = static_cast<Integer>(std::strtol(PQgetvalue(result, 0, 0), nullptr, 10));
      const AnsiString name = WideToAnsi(Utf8ToWide(PQgetvalue(result, 0, 1)));
      sink.Take(id, name, ParseStamp(PQgetvalue(result, 0, 2)));
    }
    PQclear(result);
  }
  const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
  Keep(best, bench::ProcessCpuSeconds() - cpu, wall.count());
  if (sink.rows != kRows) std::printf("libpq: %d rows!\n", sink.rows);
}

void Print(const char* name, const Figures& figures) {
  std::printf("%-24s %10.0f rows/s  wall %.3f s  client CPU %.3f s\n", name, kRows / figures.wall, figures.wall,
              figures.cpu);
}

}  // namespace

int main() {
  if (!PrepareTable()) {
    std::printf("uniquery-fetch needs the test cluster on 127.0.0.1:%s (TERVANE_PG_PORT): tools/bench starts it\n",
                bench::TestClusterPort().c_str());
    return 1;
  }
  InitializeUniProviders();
  RegisterPostgreSQLProvider();
  int status = 0;
  try {
    TUniConnection connection(nullptr);
    connection.SetProviderName("PostgreSQL");
    connection.SetServer("127.0.0.1");
    connection.SetPort(std::atoi(bench::TestClusterPort().c_str()));
    connection.SetDatabase(kDatabase);
    connection.SetUsername("postgres");
    connection.SetPassword("postgres");
    connection.SetLoginPrompt(false);
    connection.SpecificOptions().Add("PostgreSQL.UseUnicode=True");
    connection.Open();
    PGconn* peer = PQconnectdb(ConnectionInfo(kDatabase).c_str());
    if (PQstatus(peer) != CONNECTION_OK) {
      std::printf("libpq: %s", PQerrorMessage(peer));
      PQfinish(peer);
      return 1;
    }
    Figures mine, theirs;
    for (int run = 0; run < kRuns; ++run) {
      FetchOurs(connection, mine);
      FetchLibpq(peer, theirs);
    }
    PQfinish(peer);
    connection.Close();
    std::printf("uniquery-fetch, %d rows of (integer, text(30), timestamp), no TLS, best of %d runs\n", kRows, kRuns);
    Print("TUniQuery + Next:", mine);
    Print("libpq single-row mode:", theirs);
    std::printf("ratio: %.3f\n", mine.cpu / theirs.cpu);
  } catch (const Exception& e) {
    std::printf("error: %s\n", e.Message().c_str());
    status = 1;
  }
  UnRegisterPostgreSQLProvider();
  FinalizeUniProviders();
  return status;
}
