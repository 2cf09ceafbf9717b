// The launcher's road over many rows: a universal query with the PostgreSQL provider opens
// "SELECT id, name, stamp" over the 1,000,000 rows of the pg-fetch table and walks them with Next,
// reading every field through AsInteger, AsString and AsDateTime; beside libpq in the same run
// (single-row mode), converting every value to the same native forms: an integer, 8-bit text in
// the client's ANSI code page (from UTF-8, as UseUnicode delivers it), a date-time. Neither side
// uses TLS. The client's CPU time is user + system from getrusage.
//
// Our side keeps every row (a query fetches all rows at open by default) and so touches some
// hundreds of megabytes the system has to hand over: on a shared machine its time moves far more
// with the load than libpq's. So after one unmeasured warm-up run of each side, the two sides run
// in rounds, back to back (which goes first alternates), each round giving one ratio; the figures
// printed are the medians over the rounds, and the last line is the median of the rounds' CPU-time
// ratios, ours over libpq's. Our run ends with the merging of the blocks its query freed (see
// FetchOurs), which glibc would otherwise leave to the next run of either side. (This replaced the
// best of three runs of each side, taken apart, whose ratio paired one side's quietest moment with
// the other's, and in which libpq always ran right after us and paid that merging.)
//
// The table is the one of the pg-fetch benchmark, in the database "tervane_bench" of the test
// cluster (TERVANE_PG_PORT); it is made here too when missing.

#include <libpq-fe.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/BenchTimer.h"
#include "data/access/provider/UniProvider.h"
#include "data/access/universal/UniConnection.h"
#include "data/access/universal/UniDataSet.h"
#include "data/postgresql/universal/PgUniProvider.h"
#include "platform/text/CodePage.h"
#include "platform/values/DateTime.h"

using namespace tervane;

namespace {

constexpr int kRows = 1000000;
constexpr int kRounds = 7;
const char* const kDatabase = "tervane_bench";
const char* const kQuery = "SELECT id, name, stamp FROM fetch_rows";

// One run of one side.
struct Figures {
  double cpu = 0;
  double wall = 0;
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

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

Figures FetchOurs(TUniConnection& connection) {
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
  // glibc keeps the small blocks a closed query frees unmerged until some later allocation of a
  // kilobyte or more merges them all, which would charge that work to whichever side runs next:
  // one such allocation here does it inside our own figures.
  void* large = std::malloc(4096);
  bench::KeepAlive(large);
  std::free(large);
  const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
  const Figures figures{bench::ProcessCpuSeconds() - cpu, wall.count()};
  if (sink.rows != kRows) std::printf("ours: %d rows!\n", sink.rows);
  return figures;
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

Figures FetchLibpq(PGconn* connection) {
  Sink sink;
  const double cpu = bench::ProcessCpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  if (!PQsendQueryParams(connection, kQuery, 0, nullptr, nullptr, nullptr, nullptr, 0) ||
      !PQsetSingleRowMode(connection))
    throw Exception(std::string("libpq: ") + PQerrorMessage(connection));
  while (PGresult* result = PQgetResult(connection)) {
    if (PQresultStatus(result) == PGRES_SINGLE_TUPLE) {
      const Integer id = static_cast<Integer>(std::strtol(PQgetvalue(result, 0, 0), nullptr, 10));
      const AnsiString name = WideToAnsi(Utf8ToWide(PQgetvalue(result, 0, 1)));
      sink.Take(id, name, ParseStamp(PQgetvalue(result, 0, 2)));
    }
    PQclear(result);
  }
  const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
  const Figures figures{bench::ProcessCpuSeconds() - cpu, wall.count()};
  if (sink.rows != kRows) std::printf("libpq: %d rows!\n", sink.rows);
  return figures;
}

void Print(const char* name, const std::vector<Figures>& runs) {
  std::vector<double> cpu, wall;
  for (const Figures& run : runs) {
    cpu.push_back(run.cpu);
    wall.push_back(run.wall);
  }
  const double medianWall = Median(wall);
  std::printf("%-24s %10.0f rows/s  wall %.3f s  client CPU %.3f s (CPU from %.3f to %.3f s)\n", name,
              kRows / medianWall, medianWall, Median(cpu), *std::min_element(cpu.begin(), cpu.end()),
              *std::max_element(cpu.begin(), cpu.end()));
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
    // The peer is closed on every way out, a failing round's included.
    struct PeerCloser {
      PGconn* peer;
      ~PeerCloser() { PQfinish(peer); }
    } closer{peer};
    FetchOurs(connection);
    FetchLibpq(peer);
    std::vector<Figures> mine, theirs;
    std::vector<double> ratios;
    for (int round = 0; round < kRounds; ++round) {
      if (round % 2 == 0) {
        mine.push_back(FetchOurs(connection));
        theirs.push_back(FetchLibpq(peer));
      } else {
        theirs.push_back(FetchLibpq(peer));
        mine.push_back(FetchOurs(connection));
      }
      ratios.push_back(mine.back().cpu / theirs.back().cpu);
    }
    connection.Close();
    std::printf("uniquery-fetch, %d rows of (integer, text(30), timestamp), no TLS, medians of %d rounds\n", kRows,
                kRounds);
    Print("TUniQuery + Next:", mine);
    Print("libpq single-row mode:", theirs);
    std::printf("round ratios:");
    for (double ratio : ratios) std::printf(" %.3f", ratio);
    std::printf("\nratio: %.3f\n", Median(ratios));
  } catch (const Exception& e) {
    std::printf("error: %s\n", e.Message().c_str());
    status = 1;
  }
  UnRegisterPostgreSQLProvider();
  FinalizeUniProviders();
  return status;
}
