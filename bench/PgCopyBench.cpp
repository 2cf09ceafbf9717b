// Bulk loading of 1,000,000 rows (integer, 30-character text, timestamp) by COPY, in text and in
// binary form, beside libpq's PQputCopyData loading the same rows, encoded the same way, in the
// same run; neither side uses TLS. The libpq side builds its data as a careful user would: one
// buffer reserved once and sent in 64 KiB pieces, integers written in network order by memcpy, text
// fields formatted by hand (std::to_chars and two-digit pairs, no printf per field), each text
// checked for the bytes COPY's text form escapes, and the same bytes as the loader's (a time
// stamp's fraction and zone too). The loader sends blocks of the same 64 KiB (its BufferSize; the
// default, 8 KiB, sends eight times as often).
// Each side loads into a temporary table of its own, emptied before every run. What a client costs
// is its own CPU time (the server's work is the same for both, and its wall time moves with the
// machine's load). The sides are measured interleaved over kRounds rounds: each round loads once
// with each side and form in turn (ours and libpq's text, then ours and libpq's binary; which side
// goes first alternates), so a slow minute of the machine falls on every side alike. Each figure is
// the median client CPU time (user + system) over the rounds, with the spread (lowest to highest)
// and the median wall time; a ratio is the median of the rounds' own ratios, ours over libpq's by
// CPU time, with their spread. The last line is the larger of the text and binary ratios.
// Each round also times making the rows' values as the loader takes them (a text and three
// variants a row) with nothing loaded: the share of our figures that is the caller's own.
//
// Needs the test cluster on 127.0.0.1 (TERVANE_PG_PORT); tools/bench starts it.

#include <arpa/inet.h>
#include <endian.h>
#include <libpq-fe.h>
#include <sys/resource.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/BenchRounds.h"
#include "bench/BenchTimer.h"
#include "data/memory/store/DataTypes.h"
#include "data/postgresql/server/PgSQLConnection.h"
#include "data/postgresql/server/PgSQLLoader.h"
#include "platform/values/DateTime.h"
#include "platform/values/TimeZone.h"

using namespace tervane;
using bench::MedianOf;

namespace {

constexpr int kRows = 1000000;
constexpr int kRounds = 5;
constexpr std::size_t kPiece = 65536;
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

// A side's wall and client CPU time in each round.
struct Figures {
  std::vector<double> wall;
  std::vector<double> cpu;
};

void Keep(Figures& side, double wall) {
  side.wall.push_back(wall);
  side.cpu.push_back(lastCpu);
}

void Print(const char* name, const Figures& f) {
  std::printf("%-24s client CPU %.3f s (%.3f to %.3f), wall %.3f s\n", name, MedianOf(f.cpu),
              *std::min_element(f.cpu.begin(), f.cpu.end()), *std::max_element(f.cpu.begin(), f.cpu.end()),
              MedianOf(f.wall));
}

// The median of the rounds' CPU ratios of ours over the peer's, printed with their spread.
double PrintRatio(const char* name, const Figures& ours, const Figures& peer) {
  std::vector<double> ratios;
  for (std::size_t k = 0; k < ours.cpu.size(); ++k) ratios.push_back(ours.cpu[k] / peer.cpu[k]);
  const double median = MedianOf(ratios);
  std::printf("client CPU ratio, %s: %.3f (rounds %.3f to %.3f)\n", name, median,
              *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()));
  return median;
}

// Row i: i, a 30-character text that changes with i, and a timestamp i seconds after the base.
// Both sides make it alike ("name-" and i in 25 digits), cheaply: it is the rows' input, not the
// encoding measured.
void RowText(int i, char* text) {
  std::memcpy(text, "name-0000000000000000000000000", 30);
  char digits[12];
  const char* end = std::to_chars(digits, digits + sizeof digits, i).ptr;
  const auto length = static_cast<std::size_t>(end - digits);
  std::memcpy(text + 30 - length, digits, length);
  text[30] = '\0';
}

double Ours(TPgSQLConnection& connection, bool textMode) {
  connection.ExecSQL("TRUNCATE ours");
  TPgSQLLoader loader;
  loader.SetConnection(&connection);
  loader.SetTableName("ours");
  loader.SetProp(prTextMode, textMode);
  loader.SetProp(prBufferSize, static_cast<Integer>(kPiece));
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

// The values of the rows as the loader takes them, made and passed to a call that keeps nothing.
[[gnu::noinline]] void TakeNothing(int column, int row, const Variant& value) {
  asm volatile("" : : "r"(column), "r"(row), "r"(&value) : "memory");
}

double ValuesAlone() {
  return Seconds([] {
    char text[32];
    for (int i = 0; i < kRows; ++i) {
      RowText(i, text);
      TakeNothing(0, i + 1, i);
      TakeNothing(1, i + 1, AnsiString(text, 30));
      TakeNothing(2, i + 1, VarFromDateTime(kBaseDay + i / 86400.0));
    }
  });
}

// The peer's output: a buffer reserved once, written through a cursor and sent a piece at a time.
class TCopyBuffer {
 public:
  explicit TCopyBuffer(PGconn* connection) : connection_(connection), data_(kPiece + 256) {}
  // Room for `bytes` more; sends what the buffer holds when a piece is full.
  char* Room(std::size_t bytes) {
    if (used_ + bytes > kPiece) Send();
    return data_.data() + used_;
  }
  void Advance(std::size_t bytes) { used_ += bytes; }
  void Append(const void* bytes, std::size_t count) {
    std::memcpy(Room(count), bytes, count);
    used_ += count;
  }
  void Send() {
    if (used_ > 0) PQputCopyData(connection_, data_.data(), static_cast<int>(used_));
    used_ = 0;
  }

 private:
  PGconn* connection_;
  std::vector<char> data_;
  std::size_t used_ = 0;
};

template <class T>
char* PutRaw(char* out, T value) {
  std::memcpy(out, &value, sizeof value);
  return out + sizeof value;
}

char* PutTwoDigits(char* out, int value) {
  out[0] = static_cast<char>('0' + value / 10);
  out[1] = static_cast<char>('0' + value % 10);
  return out + 2;
}

// A binary row: field count, then each field's length and value in network order.
void PutBinaryRow(TCopyBuffer& buffer, int i, const char* text) {
  char* const start = buffer.Room(2 + 4 + 4 + 4 + 30 + 4 + 8);
  char* out = start;
  out = PutRaw(out, htons(3));
  out = PutRaw(out, htonl(4));
  out = PutRaw(out, htonl(static_cast<std::uint32_t>(i)));
  out = PutRaw(out, htonl(30));
  std::memcpy(out, text, 30);
  out += 30;
  out = PutRaw(out, htonl(8));
  out = PutRaw(out, htobe64(static_cast<std::uint64_t>(kBasePgMicros + std::int64_t{i} * 1000000)));
  buffer.Advance(static_cast<std::size_t>(out - start));
}

// Whether a text goes into a COPY text field as it is: no backslash and no control byte (a tab,
// a line end) that the field would have to escape. Every byte is looked at, with no early way out,
// so the compiler checks many at a time.
bool IsPlainField(const char* text, std::size_t length) {
  bool escaped = false;
  for (std::size_t k = 0; k < length; ++k) {
    const auto byte = static_cast<unsigned char>(text[k]);
    escaped |= (byte < 0x20) | (byte == '\\');
  }
  return !escaped;
}

// A text field that needs escaping, written byte by byte: a backslash doubled, a control byte as
// a backslash and three octal digits. Room for four bytes a byte.
char* PutEscapedField(char* out, const char* text, std::size_t length) {
  for (std::size_t k = 0; k < length; ++k) {
    const auto byte = static_cast<unsigned char>(text[k]);
    if (byte == '\\') {
      *out++ = '\\';
      *out++ = '\\';
    } else if (byte < 0x20) {
      *out++ = '\\';
      *out++ = static_cast<char>('0' + (byte >> 6));
      *out++ = static_cast<char>('0' + (byte >> 3 & 7));
      *out++ = static_cast<char>('0' + (byte & 7));
    } else {
      *out++ = static_cast<char>(byte);
    }
  }
  return out;
}

// A text row: "id<TAB>name<TAB>2026-01-DD HH:MM:SS.000000+00<LF>".
void PutTextRow(TCopyBuffer& buffer, int i, const char* text) {
  char* const start = buffer.Room(11 + 1 + 4 * 30 + 1 + 29 + 1);
  char* out = std::to_chars(start, start + 11, i).ptr;
  *out++ = '\t';
  if (IsPlainField(text, 30)) {
    std::memcpy(out, text, 30);
    out += 30;
  } else {
    out = PutEscapedField(out, text, 30);
  }
  *out++ = '\t';
  const int seconds = i % 86400;
  std::memcpy(out, "2026-01-", 8);
  out = PutTwoDigits(out + 8, 1 + i / 86400);
  *out++ = ' ';
  out = PutTwoDigits(out, seconds / 3600);
  *out++ = ':';
  out = PutTwoDigits(out, seconds / 60 % 60);
  *out++ = ':';
  out = PutTwoDigits(out, seconds % 60);
  std::memcpy(out, ".000000+00\n", 11);
  out += 11;
  buffer.Advance(static_cast<std::size_t>(out - start));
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
    TCopyBuffer buffer(connection);
    if (!textMode) {
      buffer.Append("PGCOPY\n\377\r\n\0", 11);
      const std::uint32_t flagsAndExtension[2] = {0, 0};
      buffer.Append(flagsAndExtension, sizeof flagsAndExtension);
    }
    char text[32];
    for (int i = 0; i < kRows; ++i) {
      RowText(i, text);
      if (textMode)
        PutTextRow(buffer, i, text);
      else
        PutBinaryRow(buffer, i, text);
    }
    if (!textMode) buffer.Append("\377\377", 2);
    buffer.Send();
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
  // The loader writes a time stamp's text with the client's zone offset; in UTC it is the peer's
  // "+00", whatever the machine's zone.
  const TLocalTimeZoneScope utc{TTimeZoneInformation()};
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
    Figures text, binary, libpqText, libpqBinary, values;
    for (int round = 0; round < kRounds; ++round) {
      const bool oursFirst = round % 2 == 0;
      Keep(values, ValuesAlone());
      for (const bool textMode : {true, false}) {
        Figures& oursSide = textMode ? text : binary;
        Figures& peerSide = textMode ? libpqText : libpqBinary;
        for (const bool ourTurn : {oursFirst, !oursFirst}) {
          if (ourTurn)
            Keep(oursSide, Ours(ours, textMode));
          else
            Keep(peerSide, Libpq(connection, textMode));
        }
        if (round == 0) Check(ours, connection, textMode ? "text" : "binary");
      }
    }
    PQfinish(connection);
    std::printf("copy, %d rows (integer, 30-character text, timestamp), no TLS, median of %d interleaved rounds "
                "(lowest to highest)\n",
                kRows, kRounds);
    Print("tervane loader, text:", text);
    Print("libpq, text:", libpqText);
    Print("tervane loader, binary:", binary);
    Print("libpq, binary:", libpqBinary);
    Print("the rows' values alone:", values);
    std::printf("wall-time ratios: text %.3f, binary %.3f\n", MedianOf(text.wall) / MedianOf(libpqText.wall),
                MedianOf(binary.wall) / MedianOf(libpqBinary.wall));
    const double textRatio = PrintRatio("text", text, libpqText);
    const double binaryRatio = PrintRatio("binary", binary, libpqBinary);
    std::printf("ratio: %.3f\n", std::max(textRatio, binaryRatio));
  } catch (const Exception& e) {
    std::printf("error: %s\n", e.Message().c_str());
    std::printf("copy needs the test cluster on 127.0.0.1:%s (TERVANE_PG_PORT)\n", Port().c_str());
    return 1;
  }
  return 0;
}
