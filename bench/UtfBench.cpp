// UTF-8 to UTF-16 beside iconv doing the same: the lexer's generated script (as UTF-8) in ASCII
// and with Korean names and strings (a few per cent of its bytes), and a text of Hangul syllables
// only (three bytes each). CPU time, the best of seven runs. The last line is the worst of the
// three ratios: the script with Korean names is mostly ASCII, and the launcher's texts are Korean
// as often as not, so no one text stands for what users convert.

#include <iconv.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "bench/BenchTimer.h"
#include "data/memory/sql/tests/SqlScript.h"
#include "data/memory/utilities/CodePageFunctions.h"
#include "platform/text/CodePage.h"

using namespace tervane;

namespace {

struct Result {
  double ours, peer;
};

Result Measure(const std::string& utf8) {
  WideString check = Utf8ToUnicode(utf8);
  double ours = bench::BestCpuSeconds(7, [&] {
    WideString wide = Utf8ToUnicode(utf8);
    bench::KeepAlive(wide);
  });

  iconv_t cd = iconv_open("UTF-16LE", "UTF-8");
  double peer = bench::BestCpuSeconds(7, [&] {
    // The same work as ours: a result string of one unit per byte, cut to what was produced.
    WideString wide(utf8.size() + 1, u'\0');
    char* in = const_cast<char*>(utf8.data());
    std::size_t inLeft = utf8.size();
    char* out = reinterpret_cast<char*>(wide.data());
    std::size_t outLeft = wide.size() * 2;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    iconv(cd, &in, &inLeft, &out, &outLeft);
    wide.resize(wide.size() - outLeft / 2);
    bench::KeepAlive(wide);
    if (wide.size() != check.size()) std::printf("iconv produced %zu units, we %zu\n", wide.size(), check.size());
  });
  iconv_close(cd);
  return {ours, peer};
}

// `bytes` of Hangul syllables (U+AC00 to U+D7A3) in UTF-8, spread over the whole block.
std::string HangulText(std::size_t bytes) {
  std::string text;
  text.reserve(bytes + 3);
  std::uint32_t state = 2024;
  while (text.size() < bytes) {
    state = state * 1664525u + 1013904223u;
    const char32_t c = 0xAC00 + (state >> 8) % 11172;
    text += static_cast<char>(0xE0 | (c >> 12));
    text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (c & 0x3F));
  }
  return text;
}

}  // namespace

int main() {
  const std::string korean = AnsiToUtf8(test::SqlScriptGenerator(2024, true).Generate(10'000'000));
  const std::string ascii = test::SqlScriptGenerator(2024, false).Generate(10'000'000);
  const std::string hangul = HangulText(10'000'000);

  auto print = [](const char* name, const std::string& text, const Result& result) {
    std::printf("%-14s %.2f MB  Utf8ToUnicode %8.1f MB/s  iconv %8.1f MB/s  ratio %.3f\n", name, text.size() / 1e6,
                text.size() / 1e6 / result.ours, text.size() / 1e6 / result.peer, result.ours / result.peer);
  };
  Result ascii_ = Measure(ascii);
  Result korean_ = Measure(korean);
  Result hangul_ = Measure(hangul);
  print("ASCII script:", ascii, ascii_);
  print("Hangul script:", korean, korean_);
  print("all Hangul:", hangul, hangul_);
  std::printf("ratio: %.3f\n", std::max({ascii_.ours / ascii_.peer, korean_.ours / korean_.peer,
                                          hangul_.ours / hangul_.peer}));
}
