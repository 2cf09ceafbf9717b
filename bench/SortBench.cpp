// Sorting the memory record store: 1,000,000 records sorted by an integer key and by a Korean
// text key, and filtered with a two-condition expression. Two peers sort the same records from the
// same starting order (the store's order before its own sort) with std::stable_sort:
//   - pointers to the records with the store's own record comparison: this compares the sort
//     loops alone;
//   - structs holding the keys, read once from the records, with a direct typed comparison of the
//     same keys (nulls first, the text by the same locale comparison): what a user would write.
// The sides are measured interleaved: each of three runs sorts by each key with the store, then
// with each peer, so a slow minute of the machine falls on every side alike rather than on one.
// Every figure is a side's best CPU time over the runs; each peer's result is checked against the
// store's order. The last line is the ratio of the integer-key sort times against the second peer
// (the typed comparison a user would write); the lines above it give the text key against it and
// both keys against the first.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchTimer.h"
#include "data/memory/memstore/tests/MemDataTestSupport.h"
#include "data/memory/utilities/MemoryUtilities.h"

using namespace tervane;

namespace {

constexpr int kRecords = 1'000'000;
constexpr int kRuns = 3;

// A Korean name of two or three syllables in code page 949 (the syllables from 0xB0A1 on).
std::string KoreanName(std::mt19937& random) {
  std::string name;
  for (unsigned n = 2 + random() % 2; n-- > 0;) {
    name += static_cast<char>(0xB0 + random() % 0x17);
    name += static_cast<char>(0xA1 + random() % 0x5E);
  }
  return name;
}

// The keys of one record as a user's own struct would hold them.
struct TypedRow {
  Integer id = 0;
  bool idNull = false;
  std::string name;
  bool nameNull = false;
  void* record = nullptr;
};

bool IdLess(const TypedRow& a, const TypedRow& b) {
  if (a.idNull || b.idNull) return a.idNull && !b.idNull;
  return a.id < b.id;
}

bool NameLess(const TypedRow& a, const TypedRow& b) {
  if (a.nameNull || b.nameNull) return a.nameNull && !b.nameNull;
  return LocaleCompareStrA(a.name, b.name) < 0;
}

struct Figures {
  double store = 0;
  double recordComparison = 0;
  double typedComparison = 0;
};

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

  // The starting order of every sort: one unrelated to both keys.
  const char* const startOrder = "AMOUNT DESC";
  auto records = [&] {
    std::vector<void*> pointers;
    pointers.reserve(kRecords);
    for (TItemHeader* item = data.FirstItem(); item; item = item->Next) pointers.push_back(TBlockManager::GetRecordPtr(item));
    return pointers;
  };
  auto typedRows = [&](const std::vector<void*>& pointers) {
    std::vector<TypedRow> rows(pointers.size());
    char name[21];
    for (std::size_t k = 0; k < pointers.size(); ++k) {
      rows[k].record = pointers[k];
      data.GetField(1, pointers[k], rows[k].idNull, false, &rows[k].id);
      data.GetField(2, pointers[k], rows[k].nameNull, false, name);
      if (!rows[k].nameNull) rows[k].name = name;
    }
    return rows;
  };

  // One key's inputs: the records in the starting order, and the typed peer's structs of them.
  struct Key {
    const char* index;
    bool (*less)(const TypedRow&, const TypedRow&);
    std::vector<void*> input;
    std::vector<TypedRow> typedInput;
    Figures figures{1e300, 1e300, 1e300};
  };
  Key keys[] = {{"ID", IdLess, {}, {}}, {"NAME", NameLess, {}, {}}};
  data.SetIndexFieldNames(startOrder);
  for (Key& key : keys) {
    key.input = records();
    key.typedInput = typedRows(key.input);
  }

  for (int run = 0; run < kRuns; ++run) {
    for (Key& key : keys) {
      data.SetIndexFieldNames(startOrder);
      key.figures.store = std::min(key.figures.store, bench::BestCpuSeconds(1, [&] { data.SetIndexFieldNames(key.index); }));

      // The record comparison works with the store's sort columns, which the store's own sort has
      // just set. Each peer sorts a fresh copy of the input; the copy is not timed.
      std::vector<void*> byRecord = key.input;
      key.figures.recordComparison = std::min(key.figures.recordComparison, bench::BestCpuSeconds(1, [&] {
        std::stable_sort(byRecord.begin(), byRecord.end(), [&](void* a, void* b) { return data.CompareRecords(a, b) < 0; });
      }));
      std::vector<TypedRow> byType = key.typedInput;
      key.figures.typedComparison = std::min(key.figures.typedComparison,
                                             bench::BestCpuSeconds(1, [&] { std::stable_sort(byType.begin(), byType.end(), key.less); }));

      // Every side must have produced the same order of keys.
      if (run > 0) continue;
      const std::vector<TypedRow> sorted = typedRows(records());
      const std::vector<TypedRow> peerSorted = typedRows(byRecord);
      for (std::size_t k = 0; k < sorted.size(); ++k) {
        if (key.less(sorted[k], byType[k]) || key.less(byType[k], sorted[k]) || key.less(sorted[k], peerSorted[k]) ||
            key.less(peerSorted[k], sorted[k])) {
          std::printf("sort by %s: the orders differ at record %zu\n", key.index, k);
          std::exit(1);
        }
      }
    }
  }
  const Figures& integer = keys[0].figures;
  const Figures& text = keys[1].figures;

  const AnsiString firstSyllable = "\xB0\xA1";
  const double filterSeconds = bench::BestCpuSeconds(1, [&] {
    data.SetFilterText("ID >= 250000 AND NAME LIKE '" + firstSyllable + "%'");
    data.FilterUpdated();
  });
  const Integer filtered = data.GetRecordCount();

  std::printf("%d records, CPU time, best of %d runs; std::stable_sort with the record comparison / with a typed one\n",
              kRecords, kRuns);
  std::printf("sort by integer key: store %.3f s, record comparison %.3f s, typed comparison %.3f s\n", integer.store,
              integer.recordComparison, integer.typedComparison);
  std::printf("sort by Korean text: store %.3f s, record comparison %.3f s, typed comparison %.3f s\n", text.store,
              text.recordComparison, text.typedComparison);
  std::printf("filter with two conditions: %.3f s (%d of %d records)\n", filterSeconds, filtered, kRecords);
  std::printf("against the record comparison: integer key %.2f, text key %.2f\n",
              integer.store / integer.recordComparison, text.store / text.recordComparison);
  std::printf("text-key ratio against the typed comparison: %.2f\n", text.store / text.typedComparison);
  std::printf("ratio: %.2f\n", integer.store / integer.typedComparison);
  return 0;
}
