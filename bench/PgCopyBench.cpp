// Bulk loading of 1,000,000 rows (integer, 30-character text, timestamp) by COPY, in text and in
// binary form, beside libpq's PQputCopyData loading the same rows, encoded the same way, in the
// same run; neither side uses TLS. Each side loads into a temporary table of its own, emptied
// before every run. What a client costs is its own CPU time (the server's work is the same for
// both, and its wall time moves with the machine's load): each side's figure is the client's CPU
// time (user + system) of the best of five runs, with that run's wall time beside it. The sides
// are measured interleaved: each run loads once with each side and form in turn (ours and libpq's
// text, then ours and libpq's binary), so a slow minute of the machine falls on every side alike.
// The ratios are ours over libpq's, by CPU time; the last line is the larger of the text and
// binary ratios.
//
// Needs the test cluster on 127.0.0.1 (TERVANE_PG_PORT); tools/bench starts it.

#include <libpq-fe.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/BenchTimer.h"
#include "data/memory/store/DataTypes.h"
#include "data/postgresql/server/PgSQLConnection.h"
#include "data/postgresql/server/PgSQLLoader.h"
#include "platform/values/DateTime.h"

using namespace tervane;

namespace {

constexpr int kRows = 1000000;
constexpr int kRuns = 5;
// 2026-01-01 00:00:00 in days since 1899-12-30, and the same in microseconds since 2000-01-01.
constexpr double kBaseDay = 46023.0;
constexpr std::int64_t kBasePgMicros = 820540800LL * 1000000;

std::string Port() { return bench::TestClusterPort(); }

double CpuSeconds() { return bench::ProcessCpuSeconds(); }

// The client's CPU time of the last measured load.
double lastCpu = 0;

template <class F>
double Seconds(F&& work) {
  double cpu = CpuSeconds();
  auto start = std::chrono::steady_clock::now();
  work();
  std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
  lastCpu = CpuSeconds() - cpu;
  return wall.count();
}

struct Figures {
  double wall = 1e300;
  double cpu = 0;
};

void Keep(Figures& best, double wall) {
  if (best.wall == 1e300 || lastCpu < best.cpu) best = {wall, lastCpu};
}

void Print(const char* name, const Figures& f) {
  std::printf("%-24s wall %.3f s  client CPU %.3f s\n", name, f.wall, f.cpu);
}

// Row i: i, a 30-character text that changes with i, and a timestamp i seconds after the base.
void RowText(int i, char* text) {
  std::snprintf(text, 31, "name-%025d", i);
}

double Ours(TPgSQLConnection& connection, bool textMode) {
  connection.ExecSQL("TRUNCATE ours");
  TPgSQLLoader loader;
  loader.SetConnection(&connection);
  loader.SetTableName("ours");
  loader.SetProp(prTextMode, textMode);
  const char* names[] = {"id", "name", "at"};
  const Word types[] = {dtInt32, dtString, dtDateTime};
  for (int c = 0; c < 3; ++c) {
    auto column = std::make_unique<TPgSQLLoaderColumn>();
    column->SetName(names[c]);
    column->SetDataType(types[c]);
    loader.Columns().Add(std::move(column));
  }
  return Seconds([&] {
    loader.Prepare();
    char text[32];
    for (int i = 0; i < kRows; ++i) {
      RowText(i, text);
      loader.PutColumnData(0, i + 1, i);
      loader.PutColumnData(1, i + 1, AnsiString(text, 30));
      loader.PutColumnData(2, i + 1, VarFromDateTime(kBaseDay + i / 86400.0));
    }
    loader.DoLoad();
    loader.Finish();
  });
}

void PutBigEndian(std::string& out, std::uint64_t value, int size) {
  for (int i = size - 1; i >= 0; --i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

bool LibpqExec(PGconn* connection, const char* sql, ExecStatusType expected) {
  PGresult* result = PQexec(connection, sql);
  bool ok = PQresultStatus(result) == expected;
  if (!ok) std::printf("libpq: %s", PQerrorMessage(connection));
  PQclear(result);
  return ok;
}

double Libpq(PGconn* connection, bool textMode) {
  LibpqExec(connection, "TRUNCATE theirs", PGRES_COMMAND_OK);
  return Seconds([&] {
    LibpqExec(connection, textMode ? "COPY theirs(id, name, at) FROM STDIN" : "COPY BINARY theirs(id, name, at) FROM STDIN",
              PGRES_COPY_IN);
    std::string block;
    if (!textMode) {
      block.append("PGCOPY\n\377\r\n\0", 11);
      PutBigEndian(block, 0, 4);
      PutBigEndian(block, 0, 4);
    }
    char text[32];
    for (int i = 0; i < kRows; ++i) {
      RowText(i, text);
      if (textMode) {
        const int seconds = i % 86400;
        char line[96];
        int n = std::snprintf(line, sizeof line, "%d\t%s\t2026-01-%02d %02d:%02d:%02d\n", i, text, 1 + i / 86400,
                              seconds / 3600, seconds / 60 % 60, seconds % 60);
        block.append(line, static_cast<std::size_t>(n));
      } else {
        PutBigEndian(block, 3, 2);
        PutBigEndian(block, 4, 4);
        PutBigEndian(block, static_cast<std::uint32_t>(i), 4);
        PutBigEndian(block, 30, 4);
        block.append(text, 30);
        PutBigEndian(block, 8, 4);
        PutBigEndian(block, static_cast<std::uint64_t>(kBasePgMicros + std::int64_t{i} * 1000000), 8);
      }
      if (block.size() >= 8192) {
        PQputCopyData(connection, block.data(), static_cast<int>(block.size()));
        block.clear();
      }
    }
    if (!textMode) PutBigEndian(block, 0xFFFF, 2);
    if (!block.empty()) PQputCopyData(connection, block.data(), static_cast<int>(block.size()));
    PQputCopyEnd(connection, nullptr);
    PGresult* result = PQgetResult(connection);
    if (PQresultStatus(result) != PGRES_COMMAND_OK) std::printf("libpq copy: %s", PQerrorMessage(connection));
    PQclear(result);
    while ((result = PQgetResult(connection)) != nullptr) PQclear(result);
  });
}

void Check(TPgSQLConnection& connection, PGconn* libpq, const char* form) {
  // Both tables hold the same rows.
  PGresult* result = PQexec(libpq, "SELECT count(*), sum(id), max(name), max(at)::text FROM theirs");
  std::string theirs = std::string(PQgetvalue(result, 0, 0)) + " " + PQgetvalue(result, 0, 1) + " " +
                       PQgetvalue(result, 0, 2) + " " + PQgetvalue(result, 0, 3);
  PQclear(result);
  TPgSQLResultSet rows(*connection.GetProtocol());
  rows.Open("SELECT count(*), sum(id), max(name), max(at)::text FROM ours");
  std::string ours = std::string(rows.GetValue(0, 0)) + " " + std::string(rows.GetValue(1, 0)) + " " +
                     std::string(rows.GetValue(2, 0)) + " " + std::string(rows.GetValue(3, 0));
  if (ours != theirs) std::printf("%s: ours %s, libpq %s!\n", form, ours.c_str(), theirs.c_str());
}

}  // namespace

int main() {
  try {
    TPgSQLConnection ours;
    ours.SetServer("127.0.0.1");
    ours.SetProp(prPort, std::atoi(Port().c_str()));
    ours.SetProp(prDatabase, "postgres");
    ours.SetUsername("postgres");
    ours.SetPassword("postgres");
    ours.Connect("");
    ours.ExecSQL("SET TIME ZONE 'UTC'");
    ours.ExecSQL("CREATE TEMP TABLE ours (id integer, name text, at timestamp)");
    // libpq would otherwise try TLS first (sslmode=prefer).
    std::string info = "host=127.0.0.1 port=" + Port() + " dbname=postgres user=postgres password=postgres sslmode=disable";
    PGconn* connection = PQconnectdb(info.c_str());
    if (PQstatus(connection) != CONNECTION_OK) {
      std::printf("libpq: %s", PQerrorMessage(connection));
      return 1;
    }
    LibpqExec(connection, "SET TIME ZONE 'UTC'", PGRES_COMMAND_OK);
    LibpqExec(connection, "CREATE TEMP TABLE theirs (id integer, name text, at timestamp)", PGRES_COMMAND_OK);
    Figures text, binary, libpqText, libpqBinary;
    for (int run = 0; run < kRuns; ++run) {
      Keep(text, Ours(ours, true));
      Keep(libpqText, Libpq(connection, true));
      if (run == 0) Check(ours, connection, "text");
      Keep(binary, Ours(ours, false));
      Keep(libpqBinary, Libpq(connection, false));
      if (run == 0) Check(ours, connection, "binary");
    }
    PQfinish(connection);
    std::printf("copy, %d rows (integer, 30-character text, timestamp), no TLS, best of %d runs\n", kRows, kRuns);
    Print("tervane loader, text:", text);
    Print("libpq, text:", libpqText);
    Print("tervane loader, binary:", binary);
    Print("libpq, binary:", libpqBinary);
    std::printf("wall-time ratios: text %.3f, binary %.3f\n", text.wall / libpqText.wall,
                binary.wall / libpqBinary.wall);
    const double textRatio = text.cpu / libpqText.cpu;
    const double binaryRatio = binary.cpu / libpqBinary.cpu;
    std::printf("client CPU ratios: text %.3f, binary %.3f\n", textRatio, binaryRatio);
    std::printf("ratio: %.3f\n", std::max(textRatio, binaryRatio));
  } catch (const Exception& e) {
    std::printf("error: %s\n", e.Message().c_str());
    std::printf("copy needs the test cluster on 127.0.0.1:%s (TERVANE_PG_PORT)\n", Port().c_str());
    return 1;
  }
  return 0;
}
