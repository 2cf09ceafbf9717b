// Fetching 1,000,000 rows (integer, 30-character text, timestamp) through the protocol's extended
// query and row reading, every value copied into a caller buffer; beside libpq on the same server
// in the same run, doing the same copies. Neither side uses TLS. Ours streams the rows, so the
// like-for-like peer is libpq's single-row mode (PQsetSingleRowMode); libpq's default, the whole
// result built in memory (PQexecParams), is the second line. Prints rows per second (wall time)
// and the client's own CPU time (user + system, getrusage) of the best of three runs for each; the
// last line is the CPU-time ratio, ours over libpq's single-row mode.
//
// The table lives in a database of its own on the test cluster (TERVANE_PG_PORT), filled by the
// first run; tools/bench starts the cluster when it is not running.

#include <libpq-fe.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/BenchTimer.h"
#include "data/postgresql/protocol/PgProtocol30.h"

using namespace tervane;

namespace {

constexpr int kRows = 1000000;
constexpr int kRuns = 3;
const char* const kDatabase = "tervane_bench";
const char* const kQuery = "SELECT id, name, stamp FROM fetch_rows";

std::string Port() { return bench::TestClusterPort(); }

double CpuSeconds() { return bench::ProcessCpuSeconds(); }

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

// Copies one row of a libpq result into the caller's buffer, as ReadField does for ours.
void CopyRow(const PGresult* result, int r, RowBuffer& row) {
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

void FetchLibpqWhole(PGconn* connection, Figures& best) {
  RowBuffer row{};
  double cpu = CpuSeconds();
  auto start = std::chrono::steady_clock::now();
  PGresult* result = PQexecParams(connection, kQuery, 0, nullptr, nullptr, nullptr, nullptr, 0);
  int rows = PQntuples(result);
  for (int r = 0; r < rows; ++r) CopyRow(result, r, row);
  PQclear(result);
  std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
  Keep(best, CpuSeconds() - cpu, wall.count());
  if (row.rows != kRows) std::printf("libpq: %d rows!\n", row.rows);
}

void FetchLibpqSingleRow(PGconn* connection, Figures& best) {
  RowBuffer row{};
  double cpu = CpuSeconds();
  auto start = std::chrono::steady_clock::now();
  if (!PQsendQueryParams(connection, kQuery, 0, nullptr, nullptr, nullptr, nullptr, 0) ||
      !PQsetSingleRowMode(connection)) {
    std::printf("libpq: %s", PQerrorMessage(connection));
    return;
  }
  while (PGresult* result = PQgetResult(connection)) {
    if (PQresultStatus(result) == PGRES_SINGLE_TUPLE) CopyRow(result, 0, row);
    PQclear(result);
  }
  std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
  Keep(best, CpuSeconds() - cpu, wall.count());
  if (row.rows != kRows) std::printf("libpq single-row: %d rows!\n", row.rows);
}

void Print(const char* name, const Figures& figures) {
  std::printf("%-26s %10.0f rows/s  wall %.3f s  client CPU %.3f s\n", name, kRows / figures.wall, figures.wall,
              figures.cpu);
}

}  // namespace

int main() {
  try {
    PrepareTable();
  } catch (const Exception& e) {
    std::printf("error: %s\n", e.Message().c_str());
    std::printf("pg-fetch needs the test cluster on 127.0.0.1:%s (TERVANE_PG_PORT): tools/bench starts it, "
                "or start it with tools/services start-pg\n",
                Port().c_str());
    return 1;
  }
  try {
    TPgSQLProtocol30 ours;
    Connect(ours, kDatabase);
    // libpq would otherwise try TLS first (sslmode=prefer) and pay for encryption ours does not.
    std::string info = "host=127.0.0.1 port=" + Port() + " dbname=" + kDatabase +
                       " user=postgres password=postgres sslmode=disable";
    PGconn* connection = PQconnectdb(info.c_str());
    if (PQstatus(connection) != CONNECTION_OK) {
      std::printf("libpq: %s", PQerrorMessage(connection));
      return 1;
    }
    Figures mine, singleRow, whole;
    for (int run = 0; run < kRuns; ++run) {
      FetchOurs(ours, mine);
      FetchLibpqSingleRow(connection, singleRow);
      FetchLibpqWhole(connection, whole);
    }
    PQfinish(connection);
    ours.Terminate();
    std::printf("pg-fetch, %d rows of (integer, text(30), timestamp), no TLS, best of %d runs\n", kRows, kRuns);
    Print("tervane (streaming):", mine);
    Print("libpq single-row mode:", singleRow);
    Print("libpq whole result:", whole);
    std::printf("CPU ratio against the whole result: %.3f\n", mine.cpu / whole.cpu);
    std::printf("ratio: %.3f\n", mine.cpu / singleRow.cpu);
  } catch (const Exception& e) {
    std::printf("error: %s\n", e.Message().c_str());
    return 1;
  }
  return 0;
}
