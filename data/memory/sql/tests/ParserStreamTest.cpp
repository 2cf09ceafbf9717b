// The lexer over a stream, window by window, gives what it gives over the whole text.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "data/memory/sql/SQLParser.h"
#include "data/memory/sql/tests/SqlScript.h"
#include "data/memory/utilities/Encoding.h"
#include "platform/classes/Streams.h"
#include "platform/text/CodePage.h"

namespace tervane {
namespace {

// Equality covers positions, line and column as well as code and text, so a stream run with the
// right texts at shifted offsets still fails.
struct StreamLexeme {
  Integer code;
  AnsiString text;
  Int64 previous, current, line, column;
  bool operator==(const StreamLexeme&) const = default;
};

void PrintTo(const StreamLexeme& l, std::ostream* os) {
  *os << l.code << ":" << ::testing::PrintToString(l.text) << " @" << l.previous << "-" << l.current << " line "
      << l.line << " col " << l.column;
}

std::vector<StreamLexeme> LexStream(TParser& parser) {
  std::vector<StreamLexeme> result;
  AnsiString text;
  // The getters describe the latest GetNext, so they are read before the next call. The closing
  // lcEnd is not stored.
  for (Integer code = parser.GetNext(text); code != lcEnd; code = parser.GetNext(text))
    result.push_back({code, text, parser.PreviousPosition(), parser.CurrentPosition(), parser.CurrentLine(),
                      parser.PreviousColumn()});
  return result;
}

// Blanks are kept as lexemes so that they are compared too. Both the text and the stream runs need
// these settings, or their lists would differ.
void Configure(TParser& parser) {
  parser.SetSkipBlanks(false);
  parser.SetCountLinesInStrings(true);  // what a stream always does
}

std::vector<StreamLexeme> LexText(const AnsiString& text) {
  TSQLParser parser(text);
  Configure(parser);
  return LexStream(parser);
}

// The lead bytes must be neither lexed nor counted: the results are compared with positions that
// start at 0 in the plain text.
std::vector<StreamLexeme> LexStream(const std::string& bytes, const Encoding* encoding, std::size_t lead = 0) {
  TStringStream stream(std::string(lead, 'X') + bytes);
  stream.SetPosition(static_cast<Int64>(lead));  // the lexer starts at the stream's position
  TSQLParser parser(stream, encoding);
  Configure(parser);
  return LexStream(parser);
}

std::string Utf16Bytes(const WideString& text) {
  TBytes bytes = Encoding::Unicode().GetBytes(text);
  return bytes.ToString();
}

void ExpectSameLexemes(const std::vector<StreamLexeme>& expected, const std::vector<StreamLexeme>& actual) {
  // A size mismatch returns from this helper before actual[i] can run past the end; the calling
  // test itself goes on.
  ASSERT_EQ(expected.size(), actual.size());
  for (std::size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(expected[i], actual[i]) << "lexeme " << i;
}

// About 700 KB: eleven windows, with lexemes across window ends.
const std::string& Script(bool hangul) {
  // Both scripts are generated on the first call, whichever is asked for, and the returned
  // references stay valid for later tests.
  static const std::string ascii = test::SqlScriptGenerator(7, false).Generate(700000);
  static const std::string korean = test::SqlScriptGenerator(7, true).Generate(700000);
  return hangul ? korean : ascii;
}

TEST(ParserStream, EightBitStreamLexesLikeTheText) {
  for (bool hangul : {false, true}) {
    SCOPED_TRACE(hangul ? "Hangul" : "ASCII");
    std::vector<StreamLexeme> expected = LexText(Script(hangul));
    ASSERT_GT(expected.size(), 100000u);
    ExpectSameLexemes(expected, LexStream(Script(hangul), nullptr, 3));
    ExpectSameLexemes(expected, LexStream(Script(hangul), &Encoding::Default()));
  }
}

TEST(ParserStream, Utf16StreamLexesLikeTheText) {
  for (bool hangul : {false, true}) {
    SCOPED_TRACE(hangul ? "Hangul" : "ASCII");
    const std::string& script = Script(hangul);
    // UTF-16 doubles the bytes of an ASCII script, yet the positions must equal those of the 8-bit
    // text, so they count converted characters, not stream bytes.
    ExpectSameLexemes(LexText(script), LexStream(Utf16Bytes(AnsiToWide(script)), &Encoding::Unicode()));
  }
}

TEST(ParserStream, Utf8StreamLexesLikeTheText) {
  const std::string& script = Script(true);
  ExpectSameLexemes(LexText(script), LexStream(AnsiToUtf8(script), &Encoding::UTF8()));
}

// Characters cut by a window's end: a UTF-8 sequence and a surrogate pair that straddle it.
TEST(ParserStream, CharactersAcrossWindowEndsStayWhole) {
  for (std::size_t shift = 0; shift < 4; ++shift) {
    // The first three-byte sequence starts at offset kWindowSize - 1 - shift. Shifts 0 and 1 cut
    // it after one and two bytes, shift 2 ends it exactly at the boundary, and shift 3 cuts the
    // second sequence after its first byte.
    const std::size_t run = TParser::kWindowSize - 2 - shift;
    std::string utf8(1, '\'');
    utf8.append(run, 'a');
    utf8.append("\xEA\xB0\x80\xEA\xB0\x80' x");
    std::vector<StreamLexeme> lexemes = LexStream(utf8, &Encoding::UTF8());
    ASSERT_EQ(lexemes.size(), 3u);
    std::string expected(run, 'a');
    expected.append("\xB0\xA1\xB0\xA1");
    EXPECT_EQ(lexemes[0].text, expected);
  }
  WideString wide(1, u'\'');
  // Quote and letters fill kWindowSize - 2 bytes, so the high surrogate is the window's last unit
  // and the low one starts the next window.
  wide.append(TParser::kWindowSize / 2 - 2, u'a');
  wide.append(u"\U0001F600' x");
  std::vector<StreamLexeme> lexemes = LexStream(Utf16Bytes(wide), &Encoding::Unicode());
  ASSERT_EQ(lexemes.size(), 3u);
  // Dropping four units removes the opening quote and the closing quote, blank and "x".
  EXPECT_EQ(lexemes[0].text, WideToAnsi(wide.substr(1, wide.size() - 4)));
}

TEST(ParserStream, LexemeLongerThanAWindow) {
  std::string body(3 * TParser::kWindowSize + 17, 'q');
  std::string text = "select '" + body + "' /* " + body + " */ z";
  std::vector<StreamLexeme> lexemes = LexStream(text, nullptr);
  ExpectSameLexemes(LexText(text), lexemes);
  // Seven lexemes: the keyword, the string, the comment and "z", with three blanks between them.
  ASSERT_EQ(lexemes.size(), 7u);
  EXPECT_EQ(lexemes[2].text, body);
}

TEST(ParserStream, BackAndResetAcrossWindows) {
  // "abcdef" has three letters on each side of the window's end, so it ends at kWindowSize + 3.
  std::string text = std::string(TParser::kWindowSize - 3, ' ') + "abcdef ghi";
  TStringStream stream(text);
  TSQLParser parser(stream, nullptr);
  AnsiString lexem;
  EXPECT_EQ(parser.GetNext(lexem), lcIdent);
  EXPECT_EQ(lexem, "abcdef");
  parser.Back();  // to the scan start, before the blanks, in the first window
  EXPECT_EQ(parser.GetNext(lexem), lcIdent);
  EXPECT_EQ(lexem, "abcdef");
  EXPECT_EQ(parser.GetNext(lexem), lcIdent);
  EXPECT_EQ(lexem, "ghi");
  parser.Reset();
  EXPECT_EQ(parser.GetNext(lexem), lcIdent);
  EXPECT_EQ(lexem, "abcdef");
  EXPECT_EQ(parser.CurrentPosition(), TParser::kWindowSize + 3);
}

}  // namespace
}  // namespace tervane
