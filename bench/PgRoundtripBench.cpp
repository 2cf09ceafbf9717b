// Round trips of one small statement, "SELECT $1::int", 10,000 times on one connection, beside
// libpq in the same run; neither side uses TLS. Two roads: a command prepared once and executed
// with a new value each time (beside PQprepare and PQexecPrepared), and a new command for every
// query, executed without being prepared first as a dataset that is not prepared does (beside
// PQexecParams). Both read the answer back as a number. Prints the wall time, and the client's CPU
// time, of the best of five runs of each; the last line is the worse of the two ratios (ours over
// libpq's, wall time).
//
// Needs the test cluster on 127.0.0.1 (TERVANE_PG_PORT); tools/bench starts it.

#include <libpq-fe.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/BenchTimer.h"
#include "data/postgresql/server/PgSQLCommand.h"
#include "data/postgresql/server/PgSQLConnection.h"

using namespace tervane;

namespace {

constexpr int kQueries = 10000;
constexpr int kRuns = 5;

std::string Port() { return bench::TestClusterPort(); }

double CpuSeconds() { return bench::ProcessCpuSeconds(); }

// The client's CPU time of the last measured loop, printed beside the wall time.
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

void Check(long long sum, const char* road) {
  const long long expected = static_cast<long long>(kQueries) * (kQueries - 1) / 2;
  if (sum != expected) std::printf("%s: sum %lld, expected %lld!\n", road, sum, expected);
}

// One statement through a command, its parameter set to i; the answer read into `result`.
long long RunCommand(TPgSQLCommand& command, TParamDesc& param, TParamDesc& result, int i) {
  param.SetValue(i);
  command.Execute(1);
  return result.GetValue().AsInteger();
}

double OursPrepared(TPgSQLConnection& connection) {
  TPgSQLCommand command;
  command.SetConnection(&connection);
  command.SetSQL("SELECT :a::int");
  TParamDesc& param = *command.GetParam(0);
  TParamDesc& result = *command.AddParam();
  result.SetParamType(ptOutput);
  command.Prepare();
  long long sum = 0;
  double seconds = Seconds([&] {
    for (int i = 0; i < kQueries; ++i) sum += RunCommand(command, param, result, i);
  });
  command.Unprepare();
  Check(sum, "ours prepared");
  return seconds;
}

double OursOneOff(TPgSQLConnection& connection) {
  long long sum = 0;
  double seconds = Seconds([&] {
    for (int i = 0; i < kQueries; ++i) {
      TPgSQLCommand command;
      command.SetConnection(&connection);
      command.SetSQL("SELECT :a::int");
      TParamDesc& param = *command.GetParam(0);
      TParamDesc& result = *command.AddParam();
      result.SetParamType(ptOutput);
      sum += RunCommand(command, param, result, i);
    }
  });
  Check(sum, "ours one-off");
  return seconds;
}

double LibpqPrepared(PGconn* connection) {
  PQclear(PQprepare(connection, "roundtrip", "SELECT $1::int", 1, nullptr));
  long long sum = 0;
  double seconds = Seconds([&] {
    for (int i = 0; i < kQueries; ++i) {
      std::string value = std::to_string(i);
      const char* values[] = {value.c_str()};
      PGresult* result = PQexecPrepared(connection, "roundtrip", 1, values, nullptr, nullptr, 0);
      sum += std::atoi(PQgetvalue(result, 0, 0));
      PQclear(result);
    }
  });
  PQclear(PQexec(connection, "DEALLOCATE roundtrip"));
  Check(sum, "libpq prepared");
  return seconds;
}

double LibpqOneOff(PGconn* connection) {
  long long sum = 0;
  double seconds = Seconds([&] {
    for (int i = 0; i < kQueries; ++i) {
      std::string value = std::to_string(i);
      const char* values[] = {value.c_str()};
      PGresult* result = PQexecParams(connection, "SELECT $1::int", 1, nullptr, values, nullptr, nullptr, 0);
      sum += std::atoi(PQgetvalue(result, 0, 0));
      PQclear(result);
    }
  });
  Check(sum, "libpq one-off");
  return seconds;
}

struct Figures {
  double wall = 1e300;
  double cpu = 0;
};

template <class F>
void Keep(Figures& best, F&& run) {
  double wall = run();
  if (wall < best.wall) best = {wall, lastCpu};
}

void Print(const char* name, const Figures& f) {
  std::printf("%-28s wall %.3f s  %6.1f us per query  client CPU %.3f s\n", name, f.wall, f.wall * 1e6 / kQueries,
              f.cpu);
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
    ours.SetProp(prUseUnicode, true);
    ours.Connect("");
    // libpq would otherwise try TLS first (sslmode=prefer).
    std::string info = "host=127.0.0.1 port=" + Port() + " dbname=postgres user=postgres password=postgres sslmode=disable";
    PGconn* connection = PQconnectdb(info.c_str());
    if (PQstatus(connection) != CONNECTION_OK) {
      std::printf("libpq: %s", PQerrorMessage(connection));
      return 1;
    }
    Figures prepared, oneOff, libpqPrepared, libpqOneOff;
    for (int run = 0; run < kRuns; ++run) {
      Keep(prepared, [&] { return OursPrepared(ours); });
      Keep(libpqPrepared, [&] { return LibpqPrepared(connection); });
      Keep(oneOff, [&] { return OursOneOff(ours); });
      Keep(libpqOneOff, [&] { return LibpqOneOff(connection); });
    }
    PQfinish(connection);
    std::printf("pg-roundtrip, %d x SELECT $1::int, no TLS, best of %d runs\n", kQueries, kRuns);
    Print("tervane prepared command:", prepared);
    Print("libpq PQexecPrepared:", libpqPrepared);
    Print("tervane one-off command:", oneOff);
    Print("libpq PQexecParams:", libpqOneOff);
    const double preparedRatio = prepared.wall / libpqPrepared.wall;
    const double oneOffRatio = oneOff.wall / libpqOneOff.wall;
    std::printf("prepared ratio: %.3f\n", preparedRatio);
    std::printf("one-off ratio: %.3f\n", oneOffRatio);
    std::printf("ratio: %.3f\n", std::max(preparedRatio, oneOffRatio));
  } catch (const Exception& e) {
    std::printf("error: %s\n", e.Message().c_str());
    std::printf("pg-roundtrip needs the test cluster on 127.0.0.1:%s (TERVANE_PG_PORT)\n", Port().c_str());
    return 1;
  }
  return 0;
}
