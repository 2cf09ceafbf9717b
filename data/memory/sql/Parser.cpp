/*
 * Cuts a text or a stream into lexemes, one for each GetNext. GetNext notes where the scan begins,
 * lets Scan find the kind and extent of the lexeme, then takes its text from the symbol list or
 * through Slice and looks identifiers up among the keywords. Scan reads through GetChar and AtEnd,
 * which pull in further windows by ReadWindow once the position passes the current one. The scan
 * start tells ReadWindow which earlier windows to keep, so that Slice and Back can still reach
 * them. The searches at the end repeat GetNext until a lexeme matches.
 */
#include "data/memory/sql/Parser.h"

#include <algorithm>
#include <cstdio>

#include "data/memory/utilities/Encoding.h"
#include "data/memory/utilities/StringBuilders.h"
#include "platform/classes/Streams.h"
#include "platform/core/Exceptions.h"
#include "platform/text/FormatSettings.h"
#include "platform/text/Locale.h"

namespace tervane {

namespace {

constexpr const char* kModule = "CRParser";
constexpr AnsiChar kCR = '\r';
constexpr AnsiChar kLF = '\n';
// Windows are dropped only this far before the scan start: a dialect may look at the characters
// just before a string's opening quote.
constexpr Int64 kLookBehind = 2;

bool IsLineBreak(AnsiChar c) { return c == kCR || c == kLF; }

// The length of a UTF-8 sequence cut by the end of `bytes`, or 0 when the last one is whole.
std::size_t CutUtf8Tail(const AnsiString& bytes) {
  // Walks back over continuation bytes to the lead byte, whose value gives the full length. For a
  // tail E2 82 the lead is found at back 2 and asks for 3 bytes, so 2 are cut. Three steps
  // suffice, as a sequence has at most 4 bytes.
  for (std::size_t back = 1; back <= 3 && back <= bytes.size(); ++back) {
    Byte b = static_cast<Byte>(bytes[bytes.size() - back]);
    if ((b & 0xC0) == 0x80) continue;
    std::size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    return length > back ? back : 0;
  }
  return 0;
}

// The bytes of a UTF-16 (little-endian) unit cut by the end, or of a high surrogate whose pair
// is in the next window.
std::size_t CutUtf16Tail(const AnsiString& bytes) {
  std::size_t odd = bytes.size() % 2;
  if (bytes.size() - odd < 2) return odd;
  // The high byte of the last whole unit. In 41 00 3D D8 00 the odd byte is 00 and the high byte
  // is D8, so 3 bytes wait for the next window.
  Byte high = static_cast<Byte>(bytes[bytes.size() - odd - 1]);
  return high >= 0xD8 && high <= 0xDB ? odd + 2 : odd;
}

}  // namespace

const TLexemeList& CommonSymbolList() {
  static const TLexemeList list{{"!", 1},  {"\"", 2}, {"#", 3},  {"$", 4},  {"%", 5},  {"&", 6},  {"'", 7},
                                {"(", 8},  {")", 9},  {"*", 10}, {"+", 11}, {",", 12}, {"-", 13}, {".", 14},
                                {"/", 15}, {":", 16}, {";", 17}, {"<", 18}, {"=", 19}, {">", 20}, {"?", 21},
                                {"@", 22}, {"[", 23}, {"\\", 24}, {"]", 25}, {"^", 26}, {"_", 27}, {"`", 28}};
  return list;
}

const TLexemeList& CommonKeywordList() {
  static const TLexemeList list{{"AND", 29}, {"NOT", 30}, {"OR", 31}};
  return list;
}

TParser::TParser(const AnsiString& text) : window_(text) { InitParser(); }

TParser::TParser(TStream& stream, const Encoding* encoding)
    : stream_(&stream), encoding_(encoding), streamStart_(stream.Position()), exhausted_(false) {
  InitParser();
}

TParser::~TParser() = default;

// Leaves the switches for comments, line counting in strings, dollar quoting, nesting and keywords
// as they are.
void TParser::InitParser() {
  SetSymbolList(CommonSymbolList());
  SetKeywordList(CommonKeywordList());
  blockCommentBegin_ = "/*";
  blockCommentEnd_ = "*/";
  decimalChar_ = FormatSettings().DecimalSeparator;
  skipBlanks_ = true;
  upperKeywords_ = true;
  keepQuotes_ = false;
  Reset();
}

void TParser::SetText(const AnsiString& text) {
  // The stream must be cleared before Reset, which would otherwise rewind it and empty the window.
  // With exhausted_ set, ReadWindow returns before it touches the stream.
  stream_ = nullptr;
  encoding_ = nullptr;
  kept_.clear();
  carried_.clear();
  exhausted_ = true;
  window_ = text;
  windowStart_ = 1;
  Reset();
}

void TParser::Reset() {
  pos_ = 1;
  scanStart_ = prevScanStart_ = 1;
  line_ = scanLine_ = 0;
  lineStart_ = scanLineStart_ = 1;
  lexemStart_ = -1;
  lexemLength_ = 0;
  if (stream_) ResetStream();
}

// ---- Character classes ----

bool TParser::IsBlank(AnsiChar c) const { return c == ' ' || c == '\t' || c == kLF || c == kCR; }

// The underscore (95) is left out because Scan takes it as part of an identifier.
bool TParser::IsSymbol(AnsiChar c) const {
  Byte b = static_cast<Byte>(c);
  return (b >= 33 && b <= 47) || (b >= 58 && b <= 64) || (b >= 91 && b <= 94) || b == 96 || (b >= 123 && b <= 126);
}

bool TParser::IsAlpha(AnsiChar c) const {
  Byte b = static_cast<Byte>(c);
  return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b >= 128;
}

bool TParser::IsNumber(AnsiChar c) const { return c >= '0' && c <= '9'; }
bool TParser::IsStringQuote(AnsiChar c) const { return c == '"' || c == '\''; }
bool TParser::IsIdentQuote(AnsiChar) const { return false; }

// A "//" that ends the text is no comment; with the common list it scans as two "/" symbols.
bool TParser::IsInlineComment(Int64 position) {
  return GetChar(position) == '/' && GetChar(position + 1) == '/' && !AtEnd(position + 2);
}

// ---- The text and its windows ----

AnsiChar TParser::GetCharSlow(Int64 position) {
  // Lets a dialect look behind the first character without a range check of its own.
  if (position < 1) return '\0';
  if (position < windowStart_) {
    for (const Window& window : kept_)
      if (position >= window.start && position - window.start < static_cast<Int64>(window.text.size()))
        return window.text[static_cast<std::size_t>(position - window.start)];
    throw EAssertionFailed("Position not held by the kept windows", kModule, __LINE__);
  }
  // Loops because a window may convert to no text while the stream still has bytes; the end is
  // reached when ReadWindow answers false.
  while (position - windowStart_ >= static_cast<Int64>(window_.size()))
    if (!ReadWindow()) return '\0';
  return window_[static_cast<std::size_t>(position - windowStart_)];
}

bool TParser::AtEndSlow(Int64 position) {
  if (position < windowStart_) {
    if (position < 1) return true;
    GetCharSlow(position);  // an internal assertion when no kept window holds it
    return false;
  }
  while (position - windowStart_ >= static_cast<Int64>(window_.size()))
    if (!ReadWindow()) return true;
  return false;
}

void TParser::ResetStream() {
  stream_->SetPosition(streamStart_);
  kept_.clear();
  window_.clear();
  windowStart_ = 1;
  carried_.clear();
  exhausted_ = false;
}

bool TParser::ReadWindow() {
  if (exhausted_) return false;
  // Keep only the windows that hold text from the scan start (or an earlier lexeme start) on.
  Int64 earliest = std::min(scanStart_, pos_);
  // While a lexeme is being built, its start also holds windows back, so Slice can join the whole
  // of it.
  if (lexemStart_ >= 1) earliest = std::min(earliest, lexemStart_);
  earliest -= kLookBehind;
  // Computed before window_ is moved into kept_, since its size is needed here.
  Int64 nextStart = windowStart_ + static_cast<Int64>(window_.size());
  if (!window_.empty() && earliest < nextStart) kept_.push_back({windowStart_, std::move(window_)});
  // A window goes once its last character lies before the earliest position still needed. Windows
  // are in text order, so checking from the front is enough.
  while (!kept_.empty() && kept_.front().start + static_cast<Int64>(kept_.front().text.size()) <= earliest)
    kept_.pop_front();

  AnsiString bytes = std::move(carried_);
  carried_.clear();
  std::size_t filled = bytes.size();
  bytes.resize(filled + kWindowSize);
  // A read may return fewer bytes than asked for, so it repeats until the buffer is full. Zero or
  // less counts as the end of the stream.
  while (filled < bytes.size()) {
    Integer got = stream_->Read(bytes.data() + filled, static_cast<Integer>(bytes.size() - filled));
    if (got <= 0) {
      exhausted_ = true;
      break;
    }
    filled += static_cast<std::size_t>(got);
  }
  bytes.resize(filled);

  AnsiString text;
  // Without an encoding, or with the base Encoding itself, the bytes already are the 8-bit text
  // and no character can be cut.
  if (!encoding_ || IsExactly<Encoding>(*encoding_)) {
    text = std::move(bytes);
  } else {
    // A character cut by the window's end waits for the rest of its bytes.
    std::size_t cut = 0;
    if (dynamic_cast<const UnicodeEncoding*>(encoding_))
      cut = exhausted_ ? bytes.size() % 2 : CutUtf16Tail(bytes);
    else if (dynamic_cast<const UTF8Encoding*>(encoding_) && !exhausted_)
      cut = CutUtf8Tail(bytes);
    std::string_view whole(bytes.data(), bytes.size() - cut);
    // At the end of the stream nothing is carried, because no later window could complete the
    // character; an odd last UTF-16 byte is dropped.
    if (cut > 0 && !exhausted_) carried_ = bytes.substr(whole.size());
    if (!whole.empty()) text = encoding_->GetString(TBytes(whole.data(), whole.size()));
  }
  window_ = std::move(text);
  windowStart_ = nextStart;
  // An empty window before the end still answers true, so callers must test the position again.
  return !window_.empty() || !exhausted_;
}

AnsiString TParser::Slice(Int64 start, Int64 length) {
  if (length <= 0) return {};
  if (start < 1) throw EAssertionFailed("Lexeme without a start", kModule, __LINE__);
  Int64 offset = start - windowStart_;
  if (offset >= 0 && offset + length <= static_cast<Int64>(window_.size()))
    return window_.substr(static_cast<std::size_t>(offset), static_cast<std::size_t>(length));
  // Across windows.
  AnsiStringBuilder builder(static_cast<Integer>(length));
  // Appends the part of the range that one window holds. For start 65530 and length 10, a window
  // of 1 to 65536 gives 7 characters and the next gives 3. Visiting kept_ first and window_ last
  // keeps the pieces in text order.
  auto take = [&](Int64 windowStart, const AnsiString& text) {
    Int64 from = std::max(start, windowStart);
    Int64 to = std::min(start + length, windowStart + static_cast<Int64>(text.size()));
    if (from < to)
      builder.AppendSubstring(text, static_cast<Integer>(from - windowStart), static_cast<Integer>(to - from));
  };
  for (const Window& window : kept_) take(window.start, window.text);
  take(windowStart_, window_);
  if (builder.Length() != length) throw EAssertionFailed("Lexeme not held by the kept windows", kModule, __LINE__);
  return builder.ToString();
}

bool TParser::StartsWithAt(Int64 position, std::string_view text) {
  // An empty delimiter matches nowhere, so an empty BlockCommentBegin turns block comments off.
  // Testing the last position first keeps a match from running past the end.
  if (text.empty() || AtEnd(position + static_cast<Int64>(text.size()) - 1)) return false;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (GetChar(position + static_cast<Int64>(i)) != text[i]) return false;
  return true;
}

// The position must be on a CR or LF. The next line starts just after the break, which is what the
// column accessors measure from.
void TParser::SkipLineBreak() {
  if (GetChar(pos_) == kCR && GetChar(pos_ + 1) == kLF) ++pos_;
  ++pos_;
  ++line_;
  lineStart_ = pos_;
}

// With line counting, a CR LF is passed in one step, so the position may move by two.
void TParser::Step(bool countLines) {
  if (countLines && IsLineBreak(GetChar(pos_)))
    SkipLineBreak();
  else
    ++pos_;
}

// ---- Scanning ----

Integer TParser::GetNext(AnsiString& lexem) {
  // These are saved before Scan moves anything, so Back can restore the position together with its
  // line and line start.
  prevScanStart_ = scanStart_;
  scanStart_ = pos_;
  scanLine_ = line_;
  scanLineStart_ = lineStart_;
  lexemStart_ = -1;
  lexemLength_ = 0;
  symbolIndex_ = -1;

  Integer code = Scan();
  if (code == lcEnd) {
    lexem.clear();
    return lcEnd;
  }
  lexem = symbolIndex_ >= 0 ? symbols_->Text(symbolIndex_) : Slice(lexemStart_, lexemLength_);
  if (searching_) {
    found_ = MatchesSearchText(lexem);
    return code;
  }
  // Quoted identifiers also arrive as lcIdent, but the quotes kept in their text stop them from
  // matching a keyword entry written without quotes.
  if (code == lcIdent && !keywordsOff_) {
    Integer index = keywords_->Find(lexem);
    if (index >= 0) {
      code = keywords_->Code(index);
      if (code < 1) throw EAssertionFailed("Keyword code below 1", kModule, __LINE__);
      if (upperKeywords_) lexem = UpperCase(lexem);
    }
  }
  return code;
}

Integer TParser::GetNextCode() {
  AnsiString lexem;
  return GetNext(lexem);
}

Integer TParser::Scan() {
  kind_ = Kind::End;
  // Each round passes one run of blanks and at most one comment; the loop ends at a character that
  // starts neither.
  for (;;) {
    if (AtEnd(pos_)) return lcEnd;
    Int64 blankStart = pos_;
    // The end is tested as well because GetChar answers 0 there, which a dialect might count as
    // blank.
    for (AnsiChar c = GetChar(pos_); IsBlank(c) && !AtEnd(pos_); c = GetChar(pos_)) Step(true);
    if (pos_ > blankStart && !skipBlanks_) {
      kind_ = Kind::Blank;
      SetLexeme(blankStart, pos_);
      return lcBlank;
    }
    if (AtEnd(pos_)) return lcEnd;

    Int64 commentStart = pos_;
    if (IsInlineComment(pos_)) {
      // Stops on the line break rather than after it, so the next round counts the line while
      // skipping blanks.
      do ++pos_;
      while (!AtEnd(pos_) && !IsLineBreak(GetChar(pos_)));
    } else if (StartsWithAt(pos_, blockCommentBegin_)) {
      SkipBlockComment();
    }
    if (pos_ == commentStart) break;
    if (!skipComments_) {
      kind_ = Kind::Comment;
      SetLexeme(commentStart, pos_);
      return lcComment;
    }
  }

  AnsiChar c = GetChar(pos_);
  // Quote characters are looked for inside this branch, so a dialect's quote must also pass
  // IsSymbol to be recognized.
  if (IsSymbol(c)) {
    if (IsStringQuote(c)) {
      kind_ = Kind::String;
      return ScanString(c, lcString, keepQuotes_);
    }
    if (IsIdentQuote(c)) {
      kind_ = Kind::QuotedIdent;
      return ScanString(c, lcIdent, true);
    }
    // A "$" before a digit or at the very end goes on to ScanSymbol, so "$1" gives a symbol and
    // then a number.
    if (dollarQuoting_ && c == '$' && !AtEnd(pos_ + 1) && !IsNumber(GetChar(pos_ + 1))) {
      kind_ = Kind::String;
      return ScanDollarString();
    }
    return ScanSymbol(c);
  }
  Int64 start = pos_;
  if (IsAlpha(c) || c == '_') {
    kind_ = Kind::Ident;
    // Needs no end test: GetChar answers 0 past the end, and the base classes accept 0 neither as
    // a letter nor as a digit.
    for (++pos_;; ++pos_) {
      c = GetChar(pos_);
      if (!IsAlpha(c) && !IsNumber(c) && c != '_') break;
    }
    SetLexeme(start, pos_);
    return lcIdent;
  }
  if (IsNumber(c)) {
    kind_ = Kind::Number;
    while (IsNumber(GetChar(pos_))) ++pos_;
    // The separator joins the number when a digit follows. With ".", "1.5" is one number while
    // "1." is the number 1 and a symbol. Exponents are not read: "1e5" gives the number 1 and the
    // identifier "e5".
    if (GetChar(pos_) == decimalChar_ && !AtEnd(pos_) && IsNumber(GetChar(pos_ + 1))) {
      ++pos_;
      while (IsNumber(GetChar(pos_))) ++pos_;
    }
    SetLexeme(start, pos_);
    return lcNumber;
  }
  // Reached by control characters other than the blanks, and by 127; byte 1 is shown as $0001.
  char hex[8];
  std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(static_cast<Byte>(c)));
  throw Exception("Parser: The unknown symbol '" + AnsiString(1, c) + "'  $" + hex);
}

void TParser::SkipBlockComment() {
  // Flat comments search the end from the first character of the opening delimiter: "/*/" is a
  // comment. Nested ones step over it first and count the delimiters.
  Integer depth = 1;
  if (nestedComments_) pos_ += static_cast<Int64>(blockCommentBegin_.size());
  for (;;) {
    // An unclosed comment runs to the end without an error.
    if (AtEnd(pos_)) return;
    if (StartsWithAt(pos_, blockCommentEnd_)) {
      pos_ += static_cast<Int64>(blockCommentEnd_.size());
      if (--depth == 0) return;
    } else if (nestedComments_ && StartsWithAt(pos_, blockCommentBegin_)) {
      pos_ += static_cast<Int64>(blockCommentBegin_.size());
      ++depth;
    } else {
      Step(true);
    }
  }
}

void TParser::ToEndOfString(AnsiChar quote) {
  // A stream needs the character-wise form, since the closing quote may lie in a window not yet
  // read.
  if (countLinesInStrings_ || stream_)
    ToEndOfStringStream(quote);
  else
    ToEndOfStringText(quote);
}

void TParser::ToEndOfStringStream(AnsiChar quote) {
  while (!AtEnd(pos_) && GetChar(pos_) != quote) Step(true);
}

void TParser::ToEndOfStringText(AnsiChar quote) {
  // A dialect may call this form directly in stream mode, where searching window_ alone would not
  // be enough.
  if (stream_) {
    while (!AtEnd(pos_) && GetChar(pos_) != quote) ++pos_;
    return;
  }
  // In text mode the window starts at position 1, so index and position differ by one. For 'ab'
  // the search begins at index 1, finds the quote at index 3 and leaves the position at 4. Without
  // a quote the position ends just past the text.
  std::size_t from = static_cast<std::size_t>(std::max<Int64>(pos_ - 1, 0));
  std::size_t found = window_.find(quote, from);
  pos_ = found == AnsiString::npos ? std::max(pos_, static_cast<Int64>(window_.size()) + 1)
                                   : static_cast<Int64>(found) + 1;
}

// A doubled quote has no special meaning here: 'it''s' gives two strings, "it" and "s", unless a
// dialect overrides ToEndOfString.
Integer TParser::ScanString(AnsiChar quote, Integer code, bool keepQuotes) {
  Int64 start = pos_;
  lexemStart_ = start;
  ++pos_;
  ToEndOfString(quote);
  // Noted before the closing quote is passed, so the text without quotes can end here.
  Int64 contentEnd = pos_;
  if (!AtEnd(pos_)) ++pos_;  // the closing quote; an unclosed string runs to the end
  if (keepQuotes)
    SetLexeme(start, pos_);
  else
    SetLexeme(start + 1, std::max(contentEnd, start + 1));
  return code;
}

Integer TParser::ScanDollarString() {
  bool countLines = countLinesInStrings_ || stream_;
  Int64 start = pos_;
  lexemStart_ = start;
  // The tag: up to the next "$".
  for (++pos_; !AtEnd(pos_) && GetChar(pos_) != '$';) Step(countLines);
  if (AtEnd(pos_)) {
    // The tag itself was never finished, so there is no body: the lexeme is empty unless quotes
    // are kept.
    SetLexeme(keepQuotes_ ? start : pos_, pos_);
    return lcString;
  }
  // Both "$" belong to the tag. In "$a$x$a$" the tag is "$a$", the body starts at 4 and ends
  // before 5, and scanning goes on at 8. "$$" is a valid tag with nothing between.
  AnsiString tag = Slice(start, pos_ - start + 1);  // "$tag$"
  Int64 bodyStart = ++pos_;
  for (;;) {
    if (AtEnd(pos_)) {
      SetLexeme(keepQuotes_ ? start : bodyStart, pos_);
      return lcString;
    }
    // Every "$" starts a candidate closing tag.
    if (GetChar(pos_) == '$' && StartsWithAt(pos_, tag)) {
      Int64 bodyEnd = pos_;
      // Stepped over like the opening tag, which may hold a line break.
      const Int64 tagEnd = pos_ + static_cast<Int64>(tag.size());
      while (pos_ < tagEnd) Step(countLines);
      if (keepQuotes_)
        SetLexeme(start, pos_);
      else
        SetLexeme(bodyStart, bodyEnd);
      return lcString;
    }
    Step(countLines);
  }
}

// Takes the longest entry that can be reached one character at a time, so each shorter beginning
// of an entry must be an entry too: ":=" is found only if ":" is listed. With the common list "<="
// gives "<" (18) and then "=" (19).
Integer TParser::ScanSymbol(AnsiChar first) {
  Int64 start = pos_;
  lexemStart_ = start;
  Integer foundIndex = -1;
  Int64 foundLength = 0;
  if (symbolStarts_.Contains(static_cast<Byte>(first))) {
    // Grow while each longer run of symbol characters is still an entry.
    AnsiString candidate(1, first);
    for (;;) {
      Integer index = symbols_->Find(candidate);
      if (index < 0) break;
      foundIndex = index;
      foundLength = static_cast<Int64>(candidate.size());
      Int64 next = start + foundLength;
      if (AtEnd(next) || !IsSymbol(GetChar(next))) break;
      candidate.push_back(GetChar(next));
    }
  }
  // Characters such as "{" or "|", absent from the common list, come out one at a time.
  if (foundIndex < 0) {
    kind_ = Kind::OtherSymbol;
    pos_ = start + 1;
    SetLexeme(start, pos_);
    return lcSymbol;
  }
  Integer code = symbols_->Code(foundIndex);
  if (code < 1) throw EAssertionFailed("Symbol code below 1", kModule, __LINE__);
  kind_ = Kind::ListSymbol;
  symbolIndex_ = foundIndex;
  pos_ = start + foundLength;
  SetLexeme(start, pos_);
  return code;
}

// ---- Moving about ----

void TParser::Back() {
  // The scan start itself stays, so a second Back in a row changes nothing. In stream mode the
  // windows from there on are still held.
  pos_ = scanStart_;
  line_ = scanLine_;
  lineStart_ = scanLineStart_;
}

Integer TParser::ToLexem(Integer code, bool nested) {
  // Depth is counted from where the call begins. A ")" that closes an earlier "(" takes it to -1,
  // and matches then wait until it is 0 again.
  Integer depth = 0;
  AnsiString lexem;
  for (;;) {
    Integer found = GetNext(lexem);
    if (found == lcEnd) return lcEnd;
    if (nested && found == lcSymbol) {
      if (lexem == "(") ++depth;
      else if (lexem == ")") --depth;
    }
    if (found == code && (!nested || depth == 0)) return found;
  }
}

Integer TParser::ToLexemInList(std::span<const Integer> codes) {
  Integer depth = 0;
  AnsiString lexem;
  for (;;) {
    Integer found = GetNext(lexem);
    if (found == lcEnd) return lcEnd;
    if (found == lcSymbol) {
      if (lexem == "(") ++depth;
      else if (lexem == ")") --depth;
      // Skips the comparison, so lcSymbol among the codes is never answered.
      continue;
    }
    if (depth == 0 && std::find(codes.begin(), codes.end(), found) != codes.end()) return found;
  }
}

bool TParser::MatchesSearchText(const AnsiString& lexem) const {
  switch (kind_) {
    case Kind::Ident:
      // The whole identifier: one that is only the start of the search text is no match.
      if (lexem.size() != searchText_.size()) return false;
      // searchText_ was upper-cased by ToLexemText, so folding the lexeme's letters is enough.
      for (std::size_t i = 0; i < lexem.size(); ++i) {
        AnsiChar c = lexem[i];
        if (c >= 'a' && c <= 'z') c = static_cast<AnsiChar>(c - ('a' - 'A'));
        if (c != searchText_[i]) return false;
      }
      return true;
    case Kind::Number:
    case Kind::OtherSymbol:
    case Kind::ListSymbol:
      return lexem == searchText_;
    default:
      return false;
  }
}

bool TParser::ToLexemText(const AnsiString& text) {
  struct SearchScope {
    TParser& parser;
    // Runs on every way out, also when GetNext throws; otherwise later GetNext calls would go on
    // skipping the keyword lookup.
    ~SearchScope() {
      parser.searchText_.clear();
      parser.searching_ = false;
    }
  } scope{*this};
  searchText_ = AnsiUpperCase(text);
  searching_ = true;
  AnsiString lexem;
  for (;;) {
    // GetNext leaves found_ alone at the end, so a hit from an earlier search would otherwise be
    // reported again there.
    found_ = false;
    Integer code = GetNext(lexem);
    if (found_) return true;
    if (code == lcEnd) return false;
  }
}

}  // namespace tervane
