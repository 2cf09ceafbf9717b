// The memory record store: append and read back 1,000,000 records of (32-bit integer,
// 20-character text, double, nullable date) through TMemData, beside a std::vector of equivalent
// structs doing the same work (each side copies every name out; the vector reserves its million
// records first, as code that knows its row count writes it). Prints records per second (CPU
// time, best of three runs) and the heap memory each side holds per record once filled, as the
// allocator counts it; the last line is the ratio of the times (append + read).

#include <malloc.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "bench/BenchTimer.h"
#include "data/memory/memstore/tests/MemDataTestSupport.h"

using namespace tervane;

namespace {

constexpr int kRecords = 1'000'000;

struct PlainRecord {
  Integer id;
  char name[21];
  double amount;
  Integer day;
  bool dayNull;
};

void NameOf(int k, char* name) { std::snprintf(name, 21, "name-%014d", k); }

// Bytes of heap in use, large blocks the allocator maps on their own included.
double HeapInUse() {
  const struct mallinfo2 info = mallinfo2();
  return static_cast<double>(info.uordblks + info.hblkhd);
}

}  // namespace

int main() {
  double storeSeconds = 0, vectorSeconds = 0;
  double storeBytes = 0;
  long long checksum = 0;

  storeSeconds = bench::BestCpuSeconds(3, [&] {
    const double heapBefore = HeapInUse();
    test::TTestMemData data({{"ID", dtInt32}, {"NAME", dtString, 20}, {"AMOUNT", dtFloat}, {"DAY", dtDate}});
    data.Start();
    std::vector<Byte> record(static_cast<std::size_t>(data.RecordSize()));
    char name[21];
    for (int k = 0; k < kRecords; ++k) {
      data.InitRecord(record.data());
      Integer id = k;
      double amount = k * 0.5;
      Integer day = 730000 + k % 1000;
      NameOf(k, name);
      data.PutField(1, record.data(), false, false, &id);
      data.PutField(2, record.data(), false, false, name);
      data.PutField(3, record.data(), false, false, &amount);
      if (k % 7 != 0) data.PutField(4, record.data(), false, false, &day);
      data.AppendRecord(record.data());
    }
    storeBytes = (HeapInUse() - heapBefore) / kRecords;
    long long sum = 0;
    bool isNull = false;
    data.SetToBegin();
    for (data.GetNextRecord(record.data()); !data.GetEOF(); data.GetNextRecord(record.data())) {
      Integer id = 0, day = 0;
      double amount = 0;
      data.GetField(1, record.data(), isNull, false, &id);
      data.GetField(2, record.data(), isNull, false, name);
      data.GetField(3, record.data(), isNull, false, &amount);
      data.GetField(4, record.data(), isNull, false, &day);
      sum += id + name[5] + static_cast<long long>(amount) + (isNull ? 0 : day);
    }
    checksum = sum;
  });
  bench::KeepAlive(checksum);

  double vectorBytes = 0;
  vectorSeconds = bench::BestCpuSeconds(3, [&] {
    const double heapBefore = HeapInUse();
    std::vector<PlainRecord> records;
    records.reserve(kRecords);
    for (int k = 0; k < kRecords; ++k) {
      PlainRecord r{};
      r.id = k;
      NameOf(k, r.name);
      r.amount = k * 0.5;
      r.dayNull = k % 7 == 0;
      r.day = r.dayNull ? 0 : 730000 + k % 1000;
      records.push_back(r);
    }
    vectorBytes = (HeapInUse() - heapBefore) / kRecords;
    long long sum = 0;
    char name[21];
    for (const PlainRecord& r : records) {
      std::memcpy(name, r.name, sizeof name);
      bench::KeepAlive(name);  // the copy is made, as the store's GetField makes it
      sum += r.id + name[5] + static_cast<long long>(r.amount) + (r.dayNull ? 0 : r.day);
    }
    checksum = sum;
  });
  bench::KeepAlive(checksum);

  std::printf("TMemData:    %.0f records/s, %.1f bytes/record\n", kRecords / storeSeconds, storeBytes);
  std::printf("std::vector: %.0f records/s, %.1f bytes/record\n", kRecords / vectorSeconds, vectorBytes);
  std::printf("memory ratio: %.2f\n", storeBytes / vectorBytes);
  std::printf("ratio: %.2f\n", storeSeconds / vectorSeconds);
  return 0;
}
