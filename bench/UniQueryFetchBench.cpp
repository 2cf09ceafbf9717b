// The launcher's road over many rows: a universal query with the PostgreSQL provider
// (UseUnicode=True) opens "SELECT id, name, stamp" over the 1,000,000 rows of the pg-fetch table
// and walks them with Next, reading every field through AsInteger, AsString and AsDateTime; beside
// libpq converting every value to the same native forms: an integer, 8-bit text in the client's
// ANSI code page (from UTF-8, as UseUnicode delivers it), a date-time. Neither side uses TLS.
//
// The cases, each against the peers a user of that case would pick:
//   - rows kept (a query's default: every row fetched at open and kept) against libpq's whole
//     result (the rows read from the result, then PQclear): PQexec with text results, parsed, and
//     PQexecParams with binary results (as our driver asks for integers and timestamps), read as
//     network-order numbers; both peers once more with the C library's heap trimming off
//     (GLIBC_TUNABLES, in the child's environment), what a user tuning a client for large results
//     would do: the margin is otherwise much the peer's heap growing and shrinking;
//   - forward-only (UniDirectional: the rows a block at a time, the block before freed) with the
//     default FetchRows and with 1,000, against libpq's single-row mode.
// Every case runs in a fresh process of this program (a child started with "--case NAME"), which
// opens the query twice: the first open (with everything a process does once) and the second are
// separate figures, as is the peak memory after each (the process's peak resident size above what
// it held before the first open). The parent starts the cases in rounds, each case once per round,
// in the opposite order every other round (so that no case always follows the same one: a process
// that frees much memory leaves the machine in another state for the next), and prints the medians
// over the rounds of the client's CPU time (user + system) and wall time, with the spread of the
// CPU time. A ratio is the median of the rounds' own ratios (the two processes of a round ran
// minutes apart at most), with their spread. A first open costs mostly the fresh memory it touches,
// whose price in a virtual machine moves from minute to minute; five rounds keep one slow minute
// from setting a median.
// The last line is the larger of the rows-kept case's first-open CPU ratios against PQexec (text)
// and PQexecParams (binary); the lines above it give the tuned peers, the second open, the memory
// and the forward-only ratios.
//
// The table is the one of the pg-fetch benchmark, in the database "tervane_bench" of the test
// cluster (TERVANE_PG_PORT); it is made here too when missing.

#include <arpa/inet.h>
#include <endian.h>
#include <libpq-fe.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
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
constexpr int kRounds = 5;
const char* const kDatabase = "tervane_bench";
const char* const kQuery = "SELECT id, name, stamp FROM fetch_rows";
// The peer's heap with trimming off: freed memory stays with the process for the next result.
const char* const kTunedHeap = "GLIBC_TUNABLES=glibc.malloc.trim_threshold=4294967295";

// One open of one side: the client's CPU and wall time, and the process's peak resident memory
// after it (above what the process held before its first open).
struct Figures {
  double cpu = 0;
  double wall = 0;
  double peakMB = 0;
};

// A resident-size figure of /proc/self/status ("VmRSS", "VmHWM"), in MB.
double StatusMB(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::size_t length = std::strlen(key);
  while (std::getline(status, line))
    if (line.compare(0, length, key) == 0 && line.size() > length && line[length] == ':')
      return std::strtod(line.c_str() + length + 1, nullptr) / 1024;
  return 0;
}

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

// Times one open of `work` (which reads every row into the sink it is given).
template <class Work>
Figures Measure(double baselineMB, Work&& work) {
  Sink sink;
  const double cpu = bench::ProcessCpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  work(sink);
  const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
  const Figures figures{bench::ProcessCpuSeconds() - cpu, wall.count(), StatusMB("VmHWM") - baselineMB};
  if (sink.rows != kRows) std::printf("%d rows!\n", sink.rows);
  return figures;
}

void FetchOurs(TUniConnection& connection, bool uniDirectional, Integer fetchRows, Sink& sink) {
  TUniQuery query(nullptr);
  query.SetConnection(&connection);
  query.SQL().SetText(kQuery);
  query.SetUniDirectional(uniDirectional);
  if (fetchRows > 0) query.SetFetchRows(fetchRows);
  query.Open();
  TField* id = query.Fields()[0];
  TField* name = query.Fields()[1];
  TField* stamp = query.Fields()[2];
  for (; !query.Eof(); query.Next()) sink.Take(id->AsInteger(), name->AsString(), stamp->AsDateTime());
  query.Close();
}

void TakeRow(const PGresult* result, int row, Sink& sink) {
  const Integer id = static_cast<Integer>(std::strtol(PQgetvalue(result, row, 0), nullptr, 10));
  const AnsiString name = WideToAnsi(Utf8ToWide(PQgetvalue(result, row, 1)));
  sink.Take(id, name, ParseStamp(PQgetvalue(result, row, 2)));
}

// The whole result at once, then every row read from it.
void FetchLibpqWhole(PGconn* connection, Sink& sink) {
  PGresult* result = PQexec(connection, kQuery);
  if (PQresultStatus(result) != PGRES_TUPLES_OK) {
    PQclear(result);
    throw Exception(std::string("libpq: ") + PQerrorMessage(connection));
  }
  for (int row = 0, rows = PQntuples(result); row < rows; ++row) TakeRow(result, row, sink);
  PQclear(result);
}

template <class T>
T NetworkValue(const char* bytes) {
  T value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

// 2000-01-01, the server's epoch, in days since 1899-12-30.
constexpr double kPgEpochDays = 36526.0;

// The whole result in binary form: integers and timestamps as network-order numbers.
void FetchLibpqWholeBinary(PGconn* connection, Sink& sink) {
  PGresult* result = PQexecParams(connection, kQuery, 0, nullptr, nullptr, nullptr, nullptr, 1);
  if (PQresultStatus(result) != PGRES_TUPLES_OK) {
    PQclear(result);
    throw Exception(std::string("libpq: ") + PQerrorMessage(connection));
  }
  for (int row = 0, rows = PQntuples(result); row < rows; ++row) {
    const auto id = static_cast<Integer>(ntohl(NetworkValue<std::uint32_t>(PQgetvalue(result, row, 0))));
    const AnsiString name =
        WideToAnsi(Utf8ToWide(std::string_view(PQgetvalue(result, row, 1), static_cast<std::size_t>(PQgetlength(result, row, 1)))));
    const auto micros = static_cast<std::int64_t>(be64toh(NetworkValue<std::uint64_t>(PQgetvalue(result, row, 2))));
    // Milliseconds, as the client's date-time holds them, then days.
    const double stamp = kPgEpochDays + static_cast<double>(micros / 1000) / 86400000.0;
    sink.Take(id, name, stamp);
  }
  PQclear(result);
}

void FetchLibpqSingleRows(PGconn* connection, Sink& sink) {
  if (!PQsendQueryParams(connection, kQuery, 0, nullptr, nullptr, nullptr, nullptr, 0) ||
      !PQsetSingleRowMode(connection))
    throw Exception(std::string("libpq: ") + PQerrorMessage(connection));
  while (PGresult* result = PQgetResult(connection)) {
    if (PQresultStatus(result) == PGRES_SINGLE_TUPLE) TakeRow(result, 0, sink);
    PQclear(result);
  }
}

// The cases, each run by a child process.
struct Case {
  const char* name;
  const char* title;
  bool ours;
  bool uniDirectional;  // ours: forward-only; libpq: single-row mode
  Integer fetchRows;    // ours: 0 for the default
  bool binary = false;  // libpq: binary results
  bool tuned = false;   // the child's heap trimming off
};

const Case kCases[] = {
    {"kept", "TUniQuery, rows kept", true, false, 0},
    {"whole", "libpq PQexec, text", false, false, 0},
    {"whole-binary", "libpq PQexecParams, binary", false, false, 0, true},
    {"whole-tuned", "  ... PQexec, no trimming", false, false, 0, false, true},
    {"whole-binary-tuned", "  ... binary, no trimming", false, false, 0, true, true},
    {"forward", "TUniQuery forward-only", true, true, 0},
    {"forward-1000", "  ... with FetchRows 1000", true, true, 1000},
    {"single-row", "libpq single-row mode", false, true, 0},
};

// The child: connects, opens the case's query twice and prints "figures:" with both opens.
int RunCase(const Case& which) {
  InitializeUniProviders();
  RegisterPostgreSQLProvider();
  int status = 0;
  try {
    Figures first, second;
    if (which.ours) {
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
      const double baseline = StatusMB("VmRSS");
      auto work = [&](Sink& sink) { FetchOurs(connection, which.uniDirectional, which.fetchRows, sink); };
      first = Measure(baseline, work);
      second = Measure(baseline, work);
      connection.Close();
    } else {
      PGconn* peer = PQconnectdb(ConnectionInfo(kDatabase).c_str());
      struct PeerCloser {
        PGconn* peer;
        ~PeerCloser() { PQfinish(peer); }
      } closer{peer};
      if (PQstatus(peer) != CONNECTION_OK) throw Exception(std::string("libpq: ") + PQerrorMessage(peer));
      const double baseline = StatusMB("VmRSS");
      auto work = [&](Sink& sink) {
        if (which.uniDirectional)
          FetchLibpqSingleRows(peer, sink);
        else if (which.binary)
          FetchLibpqWholeBinary(peer, sink);
        else
          FetchLibpqWhole(peer, sink);
      };
      first = Measure(baseline, work);
      second = Measure(baseline, work);
    }
    std::printf("figures: %.6f %.6f %.3f %.6f %.6f %.3f\n", first.cpu, first.wall, first.peakMB, second.cpu,
                second.wall, second.peakMB);
  } catch (const Exception& e) {
    std::printf("error: %s\n", e.Message().c_str());
    status = 1;
  }
  UnRegisterPostgreSQLProvider();
  FinalizeUniProviders();
  return status;
}

// Runs one case in a fresh process of this program: its first and second open.
bool RunChild(const char* program, const Case& which, Figures& first, Figures& second) {
  const std::string command = (which.tuned ? std::string(kTunedHeap) + " " : std::string()) + program + " --case " + which.name;
  FILE* child = popen(command.c_str(), "r");
  if (!child) return false;
  char line[512];
  bool found = false;
  while (std::fgets(line, sizeof line, child)) {
    if (std::sscanf(line, "figures: %lf %lf %lf %lf %lf %lf", &first.cpu, &first.wall, &first.peakMB, &second.cpu,
                    &second.wall, &second.peakMB) == 6)
      found = true;
    else
      std::printf("%s: %s", which.name, line);
  }
  return pclose(child) == 0 && found;
}

double Median(const std::vector<Figures>& runs, double Figures::*member) {
  std::vector<double> values;
  for (const Figures& run : runs) values.push_back(run.*member);
  return Median(values);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--case") == 0) {
    for (const Case& which : kCases)
      if (which.name == std::string(argv[2])) return RunCase(which);
    std::printf("no case %s\n", argv[2]);
    return 1;
  }
  if (!PrepareTable()) {
    std::printf("uniquery-fetch needs the test cluster on 127.0.0.1:%s (TERVANE_PG_PORT): tools/bench starts it\n",
                bench::TestClusterPort().c_str());
    return 1;
  }
  // The children are started through the shell, for which /proc/self/exe is the shell.
  char path[4096];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return 1;
  const std::string program(path, static_cast<std::size_t>(length));
  std::map<std::string, std::vector<Figures>> firsts, seconds;
  constexpr std::size_t kCaseCount = std::size(kCases);
  for (int round = 0; round < kRounds; ++round) {
    for (std::size_t turn = 0; turn < kCaseCount; ++turn) {
      const Case& which = kCases[round % 2 == 0 ? turn : kCaseCount - 1 - turn];
      Figures first, second;
      if (!RunChild(program.c_str(), which, first, second)) {
        std::printf("case %s failed\n", which.name);
        return 1;
      }
      firsts[which.name].push_back(first);
      seconds[which.name].push_back(second);
    }
  }
  std::printf("uniquery-fetch, %d rows of (integer, text(30), timestamp), no TLS, UseUnicode; medians of %d fresh "
              "processes, interleaved (CPU spread lowest to highest)\n",
              kRows, kRounds);
  std::printf("%-30s %22s %8s %8s   %22s %8s %8s\n", "", "1st CPU s", "wall s", "peak MB", "2nd CPU s", "wall s",
              "peak MB");
  auto spread = [](const std::vector<Figures>& runs) {
    double low = 1e300, high = 0;
    for (const Figures& run : runs) {
      low = std::min(low, run.cpu);
      high = std::max(high, run.cpu);
    }
    char text[48];
    std::snprintf(text, sizeof text, "%.3f (%.3f-%.3f)", Median(runs, &Figures::cpu), low, high);
    return std::string(text);
  };
  for (const Case& which : kCases) {
    const auto& a = firsts[which.name];
    const auto& b = seconds[which.name];
    std::printf("%-30s %22s %8.3f %8.1f   %22s %8.3f %8.1f\n", which.title, spread(a).c_str(), Median(a, &Figures::wall),
                Median(a, &Figures::peakMB), spread(b).c_str(), Median(b, &Figures::wall), Median(b, &Figures::peakMB));
  }
  // The median over the rounds of a round's ratio of case `ours` over case `peer`, and the spread.
  struct Ratio {
    double median, low, high;
  };
  auto ratio = [&](const char* ours, const char* peer, bool first, double Figures::*member) {
    const auto& a = (first ? firsts : seconds)[ours];
    const auto& b = (first ? firsts : seconds)[peer];
    std::vector<double> values;
    for (std::size_t k = 0; k < a.size(); ++k) values.push_back(a[k].*member / b[k].*member);
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    return Ratio{Median(values), *low, *high};
  };
  auto show = [](const Ratio& r) {
    char text[48];
    std::snprintf(text, sizeof text, "%.3f (%.3f-%.3f)", r.median, r.low, r.high);
    return std::string(text);
  };
  const Ratio keptText = ratio("kept", "whole", true, &Figures::cpu);
  const Ratio keptBinary = ratio("kept", "whole-binary", true, &Figures::cpu);
  std::printf("rows kept, first open, CPU ratio: against PQexec text %s, against PQexecParams binary %s\n",
              show(keptText).c_str(), show(keptBinary).c_str());
  std::printf("rows kept, first open, CPU ratio against the peers with trimming off: text %s, binary %s\n",
              show(ratio("kept", "whole-tuned", true, &Figures::cpu)).c_str(),
              show(ratio("kept", "whole-binary-tuned", true, &Figures::cpu)).c_str());
  std::printf("rows kept, second open, CPU ratio: text %s, binary %s; trimming off: text %s, binary %s\n",
              show(ratio("kept", "whole", false, &Figures::cpu)).c_str(),
              show(ratio("kept", "whole-binary", false, &Figures::cpu)).c_str(),
              show(ratio("kept", "whole-tuned", false, &Figures::cpu)).c_str(),
              show(ratio("kept", "whole-binary-tuned", false, &Figures::cpu)).c_str());
  std::printf("rows kept, peak memory ratio (first open): text %s, binary %s; after the second: text %s, binary %s\n",
              show(ratio("kept", "whole", true, &Figures::peakMB)).c_str(),
              show(ratio("kept", "whole-binary", true, &Figures::peakMB)).c_str(),
              show(ratio("kept", "whole", false, &Figures::peakMB)).c_str(),
              show(ratio("kept", "whole-binary", false, &Figures::peakMB)).c_str());
  std::printf("forward-only against single-row mode, first open, CPU ratio: %s (default FetchRows), %s (1,000)\n",
              show(ratio("forward", "single-row", true, &Figures::cpu)).c_str(),
              show(ratio("forward-1000", "single-row", true, &Figures::cpu)).c_str());
  std::printf("ratio: %.3f\n", std::max(keptText.median, keptBinary.median));
  return 0;
}
