// UTF-8 to UTF-16 of the lexer's generated script (as UTF-8), beside iconv doing the same.

#include <iconv.h>

#include <cstdio>
#include <string>

#include "bench/BenchTimer.h"
#include "data/memory/utilities/CodePageFunctions.h"
#include "data/memory/sql/tests/SqlScript.h"
#include "platform/CodePage.h"

using namespace tervane;

namespace {

struct Result {
  double ours, peer;
};

Result Measure(const std::string& utf8) {
  WideString check = Utf8ToUnicode(utf8);
  double ours = bench::BestSeconds(7, [&] {
    WideString wide = Utf8ToUnicode(utf8);
    bench::KeepAlive(wide);
  });

  iconv_t cd = iconv_open("UTF-16LE", "UTF-8");
  double peer = bench::BestSeconds(7, [&] {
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

}  // namespace

int main() {
  const std::string korean = AnsiToUtf8(test::SqlScriptGenerator(2024, true).Generate(10'000'000));
  const std::string ascii = test::SqlScriptGenerator(2024, false).Generate(10'000'000);

  Result ascii_ = Measure(ascii);
  Result korean_ = Measure(korean);
  std::printf("ASCII script:  %.2f MB  Utf8ToUnicode %8.1f MB/s  iconv %8.1f MB/s  ratio %.3f\n", ascii.size() / 1e6,
              ascii.size() / 1e6 / ascii_.ours, ascii.size() / 1e6 / ascii_.peer, ascii_.ours / ascii_.peer);
  std::printf("Hangul script: %.2f MB  Utf8ToUnicode %8.1f MB/s  iconv %8.1f MB/s  ratio %.3f\n", korean.size() / 1e6,
              korean.size() / 1e6 / korean_.ours, korean.size() / 1e6 / korean_.peer, korean_.ours / korean_.peer);
  std::printf("ratio: %.3f\n", korean_.ours / korean_.peer);
}
