// Fetching 1,000,000 rows (integer, 30-character text, timestamp) through the protocol's extended
// query and row reading, every value copied into a caller buffer; beside libpq (PQexecParams,
// then the same copies) against the same server in the same run. Prints rows per second and the
// client's own CPU time (user + system, getrusage) of the best of three runs for each; the last
// line is the CPU-time ratio, ours over libpq's.
//
// The table lives in a database of its own on the test cluster (TERVANE_PG_PORT), filled by the
// first run.

#include <libpq-fe.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "data/postgresql/PgProtocol30.h"

using namespace tervane;

namespace {

constexpr int kRows = 1000000;
constexpr int kRuns = 3;
const char* const kDatabase = "tervane_bench";
const char* const kQuery = "SELECT id, name, stamp FROM fetch_rows";

std::string Port() {
  const char* port = std::getenv("TERVANE_PG_PORT");
  return port && *port ? port : "5506";
}

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The caller's buffer: one row of fixed slots, overwritten row after row.
struct RowBuffer {
  char values[3][64];
  Integer lengths[3];
  long long checksum = 0;
  int rows = 0;
};

void ReadField(void* target, TPgSQLNet& buffer, Integer length, Integer field, Integer, void*) {
  auto* row = static_cast<RowBuffer*>(target);
  if (length < 0) {
    row->lengths[field] = -1;
  } else {
    Integer kept = std::min<Integer>(length, 63);
    row->lengths[field] = buffer.ReadStringToBuffer(row->values[field], kept, true);
    buffer.SkipBytes(length - kept);
  }
  if (field == 2) {
    row->checksum += row->lengths[0] + row->lengths[1] + row->lengths[2] + row->values[1][0];
    ++row->rows;
  }
}

void Connect(TPgSQLProtocol& protocol, const char* database) {
  protocol.Connect("127.0.0.1", std::atoi(Port().c_str()), 15, database, "postgres", "postgres", "pg-fetch");
}

void Run(TPgSQLProtocol& protocol, const AnsiString& sql) {
  TPgSQLStatement statement;
  protocol.SimpleQuery(statement, sql, true);
}

AnsiString Value(TPgSQLProtocol& protocol, const AnsiString& sql) {
  TPgSQLResultSet result(protocol);
  result.Open(sql);
  return result.RecordsCount() ? result.GetValue(0, 0) : AnsiString();
}

void PrepareTable() {
  {
    TPgSQLProtocol30 admin;
    Connect(admin, "postgres");
    if (Value(admin, "SELECT count(*) FROM pg_database WHERE datname = '" + AnsiString(kDatabase) + "'") == "0")
      Run(admin, "CREATE DATABASE " + AnsiString(kDatabase));
    admin.Terminate();
  }
  TPgSQLProtocol30 protocol;
  Connect(protocol, kDatabase);
  Run(protocol, "CREATE TABLE IF NOT EXISTS fetch_rows (id integer, name text, stamp timestamp)");
  if (Value(protocol, "SELECT count(*) FROM fetch_rows") != std::to_string(kRows)) {
    std::printf("filling %d rows...\n", kRows);
    Run(protocol, "TRUNCATE fetch_rows");
    Run(protocol,
        "INSERT INTO fetch_rows SELECT g, left(md5(g::text), 30), timestamp '2020-01-01' + g * interval '1 second' "
        "FROM generate_series(1, " + std::to_string(kRows) + ") g");
    Run(protocol, "VACUUM ANALYZE fetch_rows");
  }
  protocol.Terminate();
}

struct Figures {
  double cpu = 1e300;
  double wall = 1e300;
};

void Keep(Figures& best, double cpu, double wall) {
  best.cpu = std::min(best.cpu, cpu);
  best.wall = std::min(best.wall, wall);
}

void FetchOurs(TPgSQLProtocol30& protocol, Figures& best) {
  RowBuffer row{};
  double cpu = CpuSeconds();
  auto start = std::chrono::steady_clock::now();
  TPgSQLStatement statement;
  protocol.PrepareStatement(statement, kQuery, {}, 0);
  protocol.BindExecuteStatement(statement, nullptr, nullptr);
  while (!statement.Eof) protocol.FetchRows(statement, 1000, &ReadField, &row, nullptr);
  protocol.UnprepareStatement(statement);
  std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
  Keep(best, CpuSeconds() - cpu, wall.count());
  if (row.rows != kRows) std::printf("ours: %d rows!\n", row.rows);
}

void FetchLibpq(PGconn* connection, Figures& best) {
  RowBuffer row{};
  double cpu = CpuSeconds();
  auto start = std::chrono::steady_clock::now();
  PGresult* result = PQexecParams(connection, kQuery, 0, nullptr, nullptr, nullptr, nullptr, 0);
  int rows = PQntuples(result);
  for (int r = 0; r < rows; ++r) {
    for (int f = 0; f < 3; ++f) {
      if (PQgetisnull(result, r, f)) {
        row.lengths[f] = -1;
        continue;
      }
      int length = std::min(PQgetlength(result, r, f), 63);
      std::memcpy(row.values[f], PQgetvalue(result, r, f), static_cast<std::size_t>(length));
      row.values[f][length] = 0;
      row.lengths[f] = length;
    }
    row.checksum += row.lengths[0] + row.lengths[1] + row.lengths[2] + row.values[1][0];
    ++row.rows;
  }
  PQclear(result);
  std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
  Keep(best, CpuSeconds() - cpu, wall.count());
  if (row.rows != kRows) std::printf("libpq: %d rows!\n", row.rows);
}

}  // namespace

int main() {
  try {
    PrepareTable();
    TPgSQLProtocol30 ours;
    Connect(ours, kDatabase);
    std::string info = "host=127.0.0.1 port=" + Port() + " dbname=" + kDatabase + " user=postgres password=postgres";
    PGconn* connection = PQconnectdb(info.c_str());
    if (PQstatus(connection) != CONNECTION_OK) {
      std::printf("libpq: %s", PQerrorMessage(connection));
      return 1;
    }
    Figures mine, theirs;
    for (int run = 0; run < kRuns; ++run) {
      FetchOurs(ours, mine);
      FetchLibpq(connection, theirs);
    }
    PQfinish(connection);
    ours.Terminate();
    std::printf("pg-fetch, %d rows of (integer, text(30), timestamp), best of %d runs\n", kRows, kRuns);
    std::printf("tervane: %10.0f rows/s  client CPU %.3f s\n", kRows / mine.wall, mine.cpu);
    std::printf("libpq:   %10.0f rows/s  client CPU %.3f s\n", kRows / theirs.wall, theirs.cpu);
    std::printf("ratio: %.3f\n", mine.cpu / theirs.cpu);
  } catch (const Exception& e) {
    std::printf("error: %s\n", e.Message().c_str());
    return 1;
  }
  return 0;
}
