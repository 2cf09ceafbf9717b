// SQL lexer throughput over a generated 10 MB script, from a string and from a stream.

#include <cstdio>
#include <string>

#include "bench/BenchTimer.h"
#include "data/memory/sql/SQLParser.h"
#include "data/memory/sql/tests/SqlScript.h"
#include "platform/classes/Streams.h"

using namespace tervane;

namespace {

// Drains the parser up to lcEnd, which is not itself counted; one text buffer serves every call.
long LexAll(TParser& parser) {
  long count = 0;
  AnsiString text;
  while (parser.GetNext(text) != lcEnd) ++count;
  return count;
}

}  // namespace

int main() {
  // Made once, outside the timed work, so all three measurements lex the same bytes.
  const std::string script = test::SqlScriptGenerator(2024, true).Generate(10'000'000);
  const double megabytes = script.size() / 1e6;
  long lexemes = 0;

  double fromText = bench::BestSeconds(5, [&] {
    TSQLParser parser(script);
    // Each run overwrites the count, which is taken with the parser's default blank setting; the
    // pass with blanks discards its own.
    lexemes = LexAll(parser);
  });
  double withBlanks = bench::BestSeconds(5, [&] {
    TSQLParser parser(script);
    parser.SetSkipBlanks(false);
    LexAll(parser);
  });
  double fromStream = bench::BestSeconds(5, [&] {
    // A new stream for each run, since the previous parser has read its stream to the end;
    // building both is timed too.
    TStringStream stream(script);
    TSQLParser parser(stream, nullptr);
    LexAll(parser);
  });

  std::printf("input: %.2f MB of SQL (code page 949), %ld lexemes\n", megabytes, lexemes);
  // Best time of five: 10 MB in 0.05 s prints 200.0.
  std::printf("from a string:              %8.1f MB/s\n", megabytes / fromText);
  std::printf("from a string, with blanks: %8.1f MB/s\n", megabytes / withBlanks);
  std::printf("from a stream:              %8.1f MB/s\n", megabytes / fromStream);
}
