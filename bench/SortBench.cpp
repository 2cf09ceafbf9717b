// Sorting the memory record store: 1,000,000 records sorted by an integer key and by a Korean
// text key, and filtered with a two-condition expression. The peer is std::stable_sort over an
// array of pointers to the same records with the same comparison function. The last line is the
// ratio of the integer-key sort times.

#include <algorithm>
#include <functional>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchTimer.h"
#include "data/memory/memstore/tests/MemDataTestSupport.h"

using namespace tervane;

namespace {

constexpr int kRecords = 1'000'000;

// A Korean name of two or three syllables in code page 949 (the syllables from 0xB0A1 on).
std::string KoreanName(std::mt19937& random) {
  std::string name;
  for (unsigned n = 2 + random() % 2; n-- > 0;) {
    name += static_cast<char>(0xB0 + random() % 0x17);
    name += static_cast<char>(0xA1 + random() % 0x5E);
  }
  return name;
}

double Seconds(const std::function<void()>& work) { return bench::BestSeconds(1, work); }

}  // namespace

int main() {
  test::TTestMemData data({{"ID", dtInt32}, {"NAME", dtString, 20}, {"AMOUNT", dtFloat}, {"DAY", dtDate}});
  data.Start();
  std::mt19937 random(2026);
  std::vector<Integer> ids(kRecords);
  for (int k = 0; k < kRecords; ++k) ids[static_cast<std::size_t>(k)] = k;
  std::shuffle(ids.begin(), ids.end(), random);
  std::vector<Byte> record(static_cast<std::size_t>(data.RecordSize()));
  for (int k = 0; k < kRecords; ++k) {
    data.InitRecord(record.data());
    Integer id = ids[static_cast<std::size_t>(k)];
    double amount = k * 0.25;
    Integer day = 730000 + k % 1000;
    const std::string name = KoreanName(random);
    data.PutField(1, record.data(), false, false, &id);
    data.PutField(2, record.data(), false, false, name.c_str());
    data.PutField(3, record.data(), false, false, &amount);
    data.PutField(4, record.data(), false, false, &day);
    data.AppendRecord(record.data());
  }

  // The peer sorts pointers to the records in their present (unsorted) order.
  auto peerSort = [&](const char* index) {
    data.SetIndexFieldNames("");
    std::vector<void*> pointers;
    pointers.reserve(kRecords);
    for (TItemHeader* item = data.FirstItem(); item; item = item->Next) pointers.push_back(TBlockManager::GetRecordPtr(item));
    data.SetIndexFieldNames(index);  // the sort columns; the store sorts here too, untimed
    // Back to an unsorted order for the store's own timed sort below.
    std::vector<void*> copy = pointers;
    const double seconds = Seconds([&] {
      std::stable_sort(copy.begin(), copy.end(), [&](void* a, void* b) { return data.CompareRecords(a, b) < 0; });
    });
    bench::KeepAlive(copy.front());
    return seconds;
  };
  auto storeSort = [&](const char* index) {
    data.SetIndexFieldNames("AMOUNT DESC");  // an order unrelated to the key
    return Seconds([&] { data.SetIndexFieldNames(index); });
  };

  const double peerInteger = peerSort("ID");
  const double storeInteger = storeSort("ID");
  const double peerText = peerSort("NAME");
  const double storeText = storeSort("NAME");

  const AnsiString firstSyllable = "\xB0\xA1";
  const double filterSeconds = Seconds([&] {
    data.SetFilterText("ID >= 250000 AND NAME LIKE '" + firstSyllable + "%'");
    data.FilterUpdated();
  });
  const Integer filtered = data.GetRecordCount();

  std::printf("sort by integer key: store %.3f s, std::stable_sort %.3f s\n", storeInteger, peerInteger);
  std::printf("sort by Korean text: store %.3f s, std::stable_sort %.3f s\n", storeText, peerText);
  std::printf("filter with two conditions: %.3f s (%d of %d records)\n", filterSeconds, filtered, kRecords);
  std::printf("text-key ratio: %.2f\n", storeText / peerText);
  std::printf("ratio: %.2f\n", storeInteger / peerInteger);
  return 0;
}
