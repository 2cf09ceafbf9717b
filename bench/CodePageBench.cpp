// Code page 949 to UTF-16 through the platform seam, beside the bare iconv call it builds on. Both
// sides are timed in the CPU time of this thread, the best of many runs; the peer's output buffer
// is made once, outside the timing, so the ratio also holds the allocation of our result.

#include <iconv.h>

#include <cstdio>
#include <string>

#include "bench/BenchTimer.h"
#include "platform/text/CodePage.h"

using namespace tervane;

constexpr int kRuns = 50;

int main() {
  // 10,000 shop names: "가나다 판매점 " repeated.
  std::string text;
  for (int i = 0; i < 10000; ++i) text += "\xB0\xA1\xB3\xAA\xB4\xD9 \xC6\xC7\xB8\xC5\xC1\xA1 ";

  double ours = bench::BestCpuSeconds(kRuns, [&] {
    WideString wide = AnsiToWide(text, code_page::Korean);
    bench::KeepAlive(wide);
  });

  iconv_t cd = iconv_open("UTF-16LE", "CP949");
  std::u16string out(text.size(), u'\0');
  double peer = bench::BestCpuSeconds(kRuns, [&] {
    char* in = text.data();
    std::size_t inLeft = text.size();
    char* outPtr = reinterpret_cast<char*>(out.data());
    std::size_t outLeft = out.size() * 2;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    bench::KeepAlive(out);
  });
  iconv_close(cd);

  double megabytes = text.size() / 1e6;
  std::printf("input: %.2f MB of code page 949 text, CPU time, best of %d runs\n", megabytes, kRuns);
  std::printf("AnsiToWide:   %8.2f MB/s\n", megabytes / ours);
  std::printf("iconv alone:  %8.2f MB/s\n", megabytes / peer);
  std::printf("ratio: %.3f\n", ours / peer);
}
