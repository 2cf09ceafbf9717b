// The memory dataset over 1,000,000 records of (32-bit integer, 20-character text, 32-bit
// integer): a walk from the first record to the last with Next, reading the three fields through
// AsInteger and AsString, and a Locate of a key near the end, by scan and (sorted on the key) by
// binary search. Prints the times.

#include <cstdio>

#include "bench/BenchTimer.h"
#include "data/memory/dataset/tests/MemDataSetSearchSupport.h"

using namespace tervane;

namespace {

constexpr int kRecords = 1'000'000;

void NameOf(int k, char* name) { std::snprintf(name, 21, "name-%014d", k); }

}  // namespace

int main() {
  test::TSearchDataSet dataSet({{"ID", dtInt32}, {"NAME", dtString, 20}, {"QTY", dtInt32}});
  dataSet.Open();
  test::TCountingMemData& data = dataSet.Data();
  const double fillSeconds = bench::BestSeconds(1, [&] {
    Byte* record = data.AllocRecBuf();
    char name[21];
    for (int k = 0; k < kRecords; ++k) {
      data.InitRecord(record);
      Integer id = k;
      Integer qty = k % 1000;
      NameOf(k, name);
      data.PutField(1, record, false, false, &id);
      data.PutField(2, record, false, false, name);
      data.PutField(3, record, false, false, &qty);
      data.SetToEnd();
      data.InsertRecord(record);
    }
    data.FreeRecBuf(record);
    dataSet.First();
  });

  long long checksum = 0;
  const double walkSeconds = bench::BestSeconds(3, [&] {
    long long sum = 0;
    TField* id = dataSet.FieldByName("ID");
    TField* name = dataSet.FieldByName("NAME");
    TField* qty = dataSet.FieldByName("QTY");
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next())
      sum += id->AsInteger() + static_cast<long long>(name->AsString().size()) + qty->AsInteger();
    checksum = sum;
  });
  bench::KeepAlive(checksum);

  const Integer key = kRecords - 10;
  bool found = false;
  const double scanSeconds = bench::BestSeconds(3, [&] {
    dataSet.First();
    found = dataSet.Locate("ID", key, {});
  });
  if (!found || dataSet.FieldByName("ID")->AsInteger() != key) {
    std::printf("locate by scan failed\n");
    return 1;
  }
  dataSet.SetIndexFieldNames("ID");
  const double binarySeconds = bench::BestSeconds(3, [&] {
    dataSet.First();
    found = dataSet.Locate("ID", key, {});
  });
  if (!found || dataSet.FieldByName("ID")->AsInteger() != key) {
    std::printf("locate by binary search failed\n");
    return 1;
  }

  std::printf("fill (record store): %.3f s\n", fillSeconds);
  std::printf("walk with Next, 3 fields: %.3f s (%.0f records/s)\n", walkSeconds, kRecords / walkSeconds);
  std::printf("locate near the end, scan: %.3f s\n", scanSeconds);
  std::printf("locate near the end, binary search: %.6f s\n", binarySeconds);
  return 0;
}
