// A large UTF-16 text read as 8-bit text: AsString of a wide memo (the road of a PostgreSQL text
// column with UseUnicode) and the 8-bit size of a UTF-16 blob (what a blob stream's Size and a
// memo's AsBytes ask), for texts of 1 MB and 10 MB (UTF-16 bytes) of Korean mixed with ASCII. Beside
// them the floor: one conversion of the same units into a buffer made beforehand. CPU time of this
// thread, the median of the rounds with the spread beside it; each round starts with the next side.
// The 10 MB figure over ten times the 1 MB one shows the cost stays linear; the last line is
// AsString over the one conversion at 10 MB (1 would be one conversion, 2 two).

#include <algorithm>
#include <cstdio>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "bench/BenchTimer.h"
#include "data/memory/dataset/tests/MemDataSetTestSupport.h"
#include "data/memory/store/Blob.h"
#include "data/memory/store/tests/BlobTestSupport.h"
#include "platform/text/CodePage.h"

using namespace tervane;

namespace {

constexpr int kRounds = 7;

// `bytes` of UTF-16 text: eight Hangul syllables, then twenty-four ASCII characters, repeated.
WideString MixedText(std::size_t bytes) {
  const WideString piece = u"\uAC00\uB098\uB2E4 \uD310\uB9E4\uC810\uC785\uB2C8 order 1234, street 56;";
  WideString text;
  text.reserve(bytes / 2 + piece.size());
  while (text.size() * 2 < bytes) text += piece;
  text.resize(bytes / 2);
  return text;
}

struct Spread {
  double median, low, high;
};

Spread Summary(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return {values[values.size() / 2], values.front(), values.back()};
}

struct Sizes {
  Spread asString, sizeAnsi, floor;
};

Sizes Measure(std::size_t bytes) {
  const WideString text = MixedText(bytes);
  test::TTestMemDataSet dataSet({{"WM", dtWideMemo}}, {{Variant(text)}});
  dataSet.Open();
  TField* memo = dataSet.FieldByName("WM");
  test::Owned<TBlob> blob(new TBlob(true));
  blob->SetAsWideString(text);
  const AnsiString expected = WideToAnsi(text);
  AnsiString out(expected.size(), '\0');

  std::vector<double> asString, sizeAnsi, floor;
  const std::function<void()> sides[] = {
      [&] {
        AnsiString value;
        asString.push_back(bench::BestCpuSeconds(1, [&] { value = memo->AsString(); }));
        if (value != expected) {
          std::printf("AsString differs from the conversion\n");
          std::exit(1);
        }
      },
      [&] {
        Cardinal size = 0;
        sizeAnsi.push_back(bench::BestCpuSeconds(1, [&] { size = blob->GetSizeAnsi(); }));
        if (size != expected.size()) {
          std::printf("GetSizeAnsi %u, the conversion %zu\n", size, expected.size());
          std::exit(1);
        }
      },
      [&] {
        floor.push_back(bench::BestCpuSeconds(1, [&] {
          WideToMultiByte(code_page::Acp, 0, text.data(), static_cast<int>(text.size()), out.data(),
                          static_cast<int>(out.size()));
        }));
      },
  };
  // Each round starts with the next side, so that none always runs first (on cold caches) or last.
  constexpr std::size_t kSides = std::size(sides);
  for (int round = 0; round < kRounds; ++round)
    for (std::size_t k = 0; k < kSides; ++k) sides[(static_cast<std::size_t>(round) + k) % kSides]();
  return {Summary(asString), Summary(sizeAnsi), Summary(floor)};
}

void Print(const char* name, const Spread& s) {
  std::printf("  %-34s %8.2f ms  (%.2f to %.2f)\n", name, s.median * 1e3, s.low * 1e3, s.high * 1e3);
}

}  // namespace

int main() {
  const Sizes small = Measure(1u << 20);
  const Sizes large = Measure(10u << 20);
  std::printf("UTF-16 text of Korean and ASCII to code page 949, CPU time, median of %d rounds (spread)\n",
              kRounds);
  for (const auto& [label, sizes] : {std::pair{"1 MB", &small}, std::pair{"10 MB", &large}}) {
    std::printf("%s:\n", label);
    Print("wide memo AsString", sizes->asString);
    Print("blob GetSizeAnsi", sizes->sizeAnsi);
    Print("one conversion (the floor)", sizes->floor);
  }
  std::printf("10 MB over ten times 1 MB: AsString %.2f, GetSizeAnsi %.2f\n",
              large.asString.median / (10 * small.asString.median), large.sizeAnsi.median / (10 * small.sizeAnsi.median));
  std::printf("GetSizeAnsi over one conversion at 10 MB: %.2f\n", large.sizeAnsi.median / large.floor.median);
  std::printf("ratio: %.2f\n", large.asString.median / large.floor.median);
}
