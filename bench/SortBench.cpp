// Sorting the memory record store: 1,000,000 records sorted by an integer key and by a Korean
// text key, and filtered with a two-condition expression. Two peers sort the same records from the
// same starting order (the store's order before its own sort) with std::stable_sort:
//   - pointers to the records with the store's own record comparison: this compares the sort
//     loops alone;
//   - what a user would write: structs holding each record's key, read from the records and (the
//     text) converted to UTF-16 once, sorted with a direct typed comparison (nulls first, the text
//     by the same locale comparison of the UTF-16 forms). The store converts each text key once
//     too, so both sides do the same work.
// Every side is timed from the same starting point, the records in the starting order, to its
// result in key order: the typed peer's figure holds its reading of the keys into its structs, as
// the store's holds its own key reading. The sides are measured interleaved: each of kRounds
// rounds sorts by each key with every side (the store and the typed peer in the opposite order
// every other round), so a slow minute of the machine falls on every side alike. Figures are the
// median CPU time of a side over the rounds with the spread (lowest to highest); a ratio is the
// median of the rounds' own ratios, with their spread. Each peer's result is checked against the
// store's order. The last line is the integer-key ratio against the typed peer; the line above it
// gives the text key against it, and the line above that both keys against the record comparison.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchRounds.h"
#include "bench/BenchTimer.h"
#include "data/memory/memstore/tests/MemDataTestSupport.h"
#include "data/memory/utilities/MemoryUtilities.h"
#include "platform/text/CodePage.h"

using namespace tervane;
using bench::MedianOf;

namespace {

constexpr int kRecords = 1'000'000;
constexpr int kRounds = 5;

// A Korean name of two or three syllables in code page 949 (the syllables from 0xB0A1 on).
std::string KoreanName(std::mt19937& random) {
  std::string name;
  for (unsigned n = 2 + random() % 2; n-- > 0;) {
    name += static_cast<char>(0xB0 + random() % 0x17);
    name += static_cast<char>(0xA1 + random() % 0x5E);
  }
  return name;
}

// Both keys of a record, for checking the orders.
struct TypedRow {
  Integer id = 0;
  bool idNull = false;
  WideString name;
  bool nameNull = false;
  void* record = nullptr;
};

bool IdLess(const TypedRow& a, const TypedRow& b) {
  if (a.idNull || b.idNull) return a.idNull && !b.idNull;
  return a.id < b.id;
}

bool NameLess(const TypedRow& a, const TypedRow& b) {
  if (a.nameNull || b.nameNull) return a.nameNull && !b.nameNull;
  return LocaleCompareStrW(a.name.c_str(), b.name.c_str()) < 0;
}

// The typed peer's structs: each holds the one key it is sorted by and its record.
struct IdRow {
  Integer id = 0;
  bool null = false;
  void* record = nullptr;
};
struct NameRow {
  WideString name;
  bool null = false;
  void* record = nullptr;
};

bool IdRowLess(const IdRow& a, const IdRow& b) {
  if (a.null || b.null) return a.null && !b.null;
  return a.id < b.id;
}

bool NameRowLess(const NameRow& a, const NameRow& b) {
  if (a.null || b.null) return a.null && !b.null;
  return LocaleCompareStrW(a.name.c_str(), b.name.c_str()) < 0;
}

template <class Row>
std::vector<void*> RecordsOf(const std::vector<Row>& rows) {
  std::vector<void*> records;
  records.reserve(rows.size());
  for (const Row& row : rows) records.push_back(row.record);
  return records;
}

// A side's CPU time in each round.
struct Side {
  std::vector<double> seconds;

  std::string Describe() const {
    char text[64];
    std::snprintf(text, sizeof text, "%.3f s (%.3f to %.3f)", MedianOf(seconds),
                  *std::min_element(seconds.begin(), seconds.end()), *std::max_element(seconds.begin(), seconds.end()));
    return text;
  }
  std::vector<double> RatiosTo(const Side& peer) const {
    std::vector<double> ratios;
    for (std::size_t k = 0; k < seconds.size(); ++k) ratios.push_back(seconds[k] / peer.seconds[k]);
    return ratios;
  }
  // The median of the rounds' ratios of this side over the peer, and their spread.
  std::string RatioTo(const Side& peer) const {
    const std::vector<double> ratios = RatiosTo(peer);
    char text[64];
    std::snprintf(text, sizeof text, "%.2f (rounds %.2f to %.2f)", MedianOf(ratios),
                  *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()));
    return text;
  }
  double MedianRatioTo(const Side& peer) const { return MedianOf(RatiosTo(peer)); }
};

struct Figures {
  Side store, recordComparison, typedComparison;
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
  // Structs of the records holding the keys `which` names, for the checks.
  enum Keys { IdKey = 1, NameKey = 2, BothKeys = 3 };
  auto typedRows = [&](const std::vector<void*>& pointers, int which) {
    std::vector<TypedRow> rows(pointers.size());
    char name[21];
    for (std::size_t k = 0; k < pointers.size(); ++k) {
      rows[k].record = pointers[k];
      if (which & IdKey) data.GetField(1, pointers[k], rows[k].idNull, false, &rows[k].id);
      if (which & NameKey) {
        data.GetField(2, pointers[k], rows[k].nameNull, false, name);
        if (!rows[k].nameNull) rows[k].name = AnsiToWide(name);
      }
    }
    return rows;
  };

  // One key's input: the records in the starting order.
  struct Key {
    const char* index;
    int keys;
    bool (*less)(const TypedRow&, const TypedRow&);
    std::vector<void*> input;
    Figures figures;
  };
  Key keys[] = {{"ID", IdKey, IdLess, {}, {}}, {"NAME", NameKey, NameLess, {}, {}}};
  data.SetIndexFieldNames(startOrder);
  for (Key& key : keys) key.input = records();

  for (int round = 0; round < kRounds; ++round) {
    for (Key& key : keys) {
      auto store = [&] {
        data.SetIndexFieldNames(startOrder);
        key.figures.store.seconds.push_back(bench::BestCpuSeconds(1, [&] { data.SetIndexFieldNames(key.index); }));
      };
      // The peer starts from its own copy of the records in the starting order (not timed).
      std::vector<void*> peerOrder;
      auto typed = [&] {
        const std::vector<void*> input = key.input;
        double seconds = 0;
        if (key.keys == IdKey) {
          std::vector<IdRow> rows;
          seconds = bench::BestCpuSeconds(1, [&] {
            rows.resize(input.size());
            for (std::size_t k = 0; k < input.size(); ++k) {
              rows[k].record = input[k];
              data.GetField(1, input[k], rows[k].null, false, &rows[k].id);
            }
            std::stable_sort(rows.begin(), rows.end(), IdRowLess);
          });
          peerOrder = RecordsOf(rows);
        } else {
          std::vector<NameRow> rows;
          seconds = bench::BestCpuSeconds(1, [&] {
            rows.resize(input.size());
            char name[21];
            for (std::size_t k = 0; k < input.size(); ++k) {
              rows[k].record = input[k];
              data.GetField(2, input[k], rows[k].null, false, name);
              if (!rows[k].null) rows[k].name = AnsiToWide(name);
            }
            std::stable_sort(rows.begin(), rows.end(), NameRowLess);
          });
          peerOrder = RecordsOf(rows);
        }
        key.figures.typedComparison.seconds.push_back(seconds);
      };
      if (round % 2 == 0) {
        store();
        typed();
      } else {
        typed();
        store();
      }
      // The record comparison works with the store's sort columns, which the store's own sort has
      // just set.
      std::vector<void*> byRecord = key.input;
      key.figures.recordComparison.seconds.push_back(bench::BestCpuSeconds(1, [&] {
        std::stable_sort(byRecord.begin(), byRecord.end(), [&](void* a, void* b) { return data.CompareRecords(a, b) < 0; });
      }));

      // Every side must have produced the same order of keys.
      if (round > 0) continue;
      const std::vector<TypedRow> sorted = typedRows(records(), BothKeys);
      const std::vector<TypedRow> peerSorted = typedRows(byRecord, BothKeys);
      const std::vector<TypedRow> byType = typedRows(peerOrder, BothKeys);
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

  std::printf("%d records, CPU time, median of %d interleaved rounds (lowest to highest)\n", kRecords, kRounds);
  std::printf("sort by integer key: store %s, record comparison %s, typed peer %s\n", integer.store.Describe().c_str(),
              integer.recordComparison.Describe().c_str(), integer.typedComparison.Describe().c_str());
  std::printf("sort by Korean text: store %s, record comparison %s, typed peer %s\n", text.store.Describe().c_str(),
              text.recordComparison.Describe().c_str(), text.typedComparison.Describe().c_str());
  std::printf("filter with two conditions: %.3f s (%d of %d records)\n", filterSeconds, filtered, kRecords);
  std::printf("against the record comparison: integer key %s, text key %s\n",
              integer.store.RatioTo(integer.recordComparison).c_str(), text.store.RatioTo(text.recordComparison).c_str());
  std::printf("against the typed peer: integer key %s, text key %s\n",
              integer.store.RatioTo(integer.typedComparison).c_str(), text.store.RatioTo(text.typedComparison).c_str());
  std::printf("text-key ratio against the typed peer: %.2f\n", text.store.MedianRatioTo(text.typedComparison));
  std::printf("ratio: %.2f\n", integer.store.MedianRatioTo(integer.typedComparison));
  return 0;
}
