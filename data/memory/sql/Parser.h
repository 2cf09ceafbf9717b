#pragma once
// TParser: splits a text into lexemes (blanks, comments, quoted strings, quoted identifiers,
// identifiers, numbers, symbols and keywords). GetNext answers each lexeme's code and its text.
//
// The lexer works on bytes of 8-bit text in the ANSI code page (bytes from 128 up count as
// letters, so double-byte characters stay inside identifiers). A stream in another encoding is
// converted window by window through an Encoding; a character cut by a window's end is carried to
// the next window, so the text is the same as the whole stream converted at once.
//
// Positions are 1-based inside the lexer; the position accessors answer them 0-based. Lines count
// from 0; CR LF, CR and LF are each one line break.
//
// Dialects derive from TParser (or TSQLParser) and change the character classes, the lists and
// the string scanning. A class that overrides InitParser calls it again at the end of its own
// constructors: C++ runs the base class's version while the base is being built.

#include <deque>
#include <memory>
#include <span>
#include <string_view>

#include "data/memory/sql/LexemeList.h"
#include "platform/core/ClassInfo.h"
#include "platform/core/Types.h"

namespace tervane {

class Encoding;
class TStream;

// Lexeme codes of the lexer itself; list entries have codes from 1 up.
constexpr Integer lcEnd = 0;
constexpr Integer lcSymbol = -102;   // a symbol character that no list entry matches
constexpr Integer lcIdent = -103;    // identifier, or quoted identifier with its quotes
constexpr Integer lcNumber = -105;
constexpr Integer lcString = -106;
constexpr Integer lcBlank = -107;    // only when SkipBlanks is off
constexpr Integer lcComment = -108;  // only when SkipComments is off

// The lists of the base lexer: the printable ASCII symbols ("!" 1 ... "`" 28) and AND 29, NOT 30,
// OR 31. Built on first use, shared and never changed.
const TLexemeList& CommonSymbolList();
const TLexemeList& CommonKeywordList();

class TParser : public TObject {
  TERVANE_CLASS(TParser, TObject)

 public:
  // Reading windows of this many bytes in stream mode.
  static constexpr Integer kWindowSize = 65536;

  explicit TParser(const AnsiString& text);
  // Scans `stream` from its current position. A null encoding reads the bytes as 8-bit text as
  // they are; any other converts them to 8-bit text. The stream must outlive the lexer.
  TParser(TStream& stream, const Encoding* encoding);
  ~TParser() override;
  TParser(const TParser&) = delete;
  TParser& operator=(const TParser&) = delete;

  // Replaces the scanned text (leaving stream mode) and resets.
  void SetText(const AnsiString& text);
  // Back to the start of the text (of the stream, in stream mode).
  virtual void Reset();

  // The next lexeme: its code, and its text in `lexem`. At the end: 0 and an empty text. A byte
  // that belongs to no class raises Exception "Parser: The unknown symbol '<c>'  $<hex4>" and the
  // position stays on it.
  virtual Integer GetNext(AnsiString& lexem);
  Integer GetNextCode();
  // Moves back to where the last GetNext began, so the same lexeme (with the blanks and comments
  // before it) is scanned again.
  void Back();
  // GetNext until `code` or the end; answers the code met (0 at the end). With `nested`, "(" and ")"
  // read as lcSymbol open and close a depth, and only a match at depth 0 counts.
  Integer ToLexem(Integer code, bool nested = false);
  // Like a nested ToLexem for the first of `codes`; lcSymbol lexemes only move the depth.
  Integer ToLexemInList(std::span<const Integer> codes);
  // Scans to the first lexeme whose text is `text`: an identifier ignoring the case of "a"-"z", a
  // number exactly, a symbol by its text. Strings, comments and blanks never match; keywords are
  // not looked up meanwhile. False at the end.
  bool ToLexemText(const AnsiString& text);

  Int64 CurrentPosition() const { return pos_ - 1; }
  // Where the scans of the last lexeme and of the one before began (before skipped blanks).
  Int64 PreviousPosition() const { return scanStart_ - 1; }
  Int64 PrevPrevPosition() const { return prevScanStart_ - 1; }
  Int64 CurrentLine() const { return line_; }
  Int64 CurrentColumn() const { return pos_ - lineStart_; }
  Int64 PreviousColumn() const { return scanStart_ - scanLineStart_; }

  // The byte at a 1-based position; 0 beyond the end.
  AnsiChar GetChar(Int64 position) {
    Int64 offset = position - windowStart_;
    if (static_cast<UInt64>(offset) < static_cast<UInt64>(window_.size())) return window_[static_cast<std::size_t>(offset)];
    return GetCharSlow(position);
  }

  bool SkipBlanks() const { return skipBlanks_; }
  void SetSkipBlanks(bool value) { skipBlanks_ = value; }
  bool SkipComments() const { return skipComments_; }
  void SetSkipComments(bool value) { skipComments_ = value; }
  bool UpperKeywords() const { return upperKeywords_; }
  void SetUpperKeywords(bool value) { upperKeywords_ = value; }
  bool KeepQuotes() const { return keepQuotes_; }
  void SetKeepQuotes(bool value) { keepQuotes_ = value; }
  // Also in text mode, strings count their line breaks (a stream always does).
  bool CountLinesInStrings() const { return countLinesInStrings_; }
  void SetCountLinesInStrings(bool value) { countLinesInStrings_ = value; }
  // "$tag$ ... $tag$" strings; a "$" before a digit stays a symbol.
  bool DollarQuoting() const { return dollarQuoting_; }
  void SetDollarQuoting(bool value) { dollarQuoting_ = value; }
  // Block comments nest: each inner BlockCommentBegin needs its own BlockCommentEnd, and the
  // opening delimiter is stepped over before the end is searched.
  bool NestedComments() const { return nestedComments_; }
  void SetNestedComments(bool value) { nestedComments_ = value; }
  bool KeywordsOff() const { return keywordsOff_; }
  void SetKeywordsOff(bool value) { keywordsOff_ = value; }
  AnsiChar DecimalChar() const { return decimalChar_; }
  void SetDecimalChar(AnsiChar value) { decimalChar_ = value; }
  const AnsiString& BlockCommentBegin() const { return blockCommentBegin_; }
  void SetBlockCommentBegin(const AnsiString& value) { blockCommentBegin_ = value; }
  const AnsiString& BlockCommentEnd() const { return blockCommentEnd_; }
  void SetBlockCommentEnd(const AnsiString& value) { blockCommentEnd_ = value; }

  const TLexemeList& SymbolList() const { return *symbols_; }
  const TLexemeList& KeywordList() const { return *keywords_; }

 protected:
  // Installs the common lists, "/*" "*/" comments, the locale's decimal separator, SkipBlanks and
  // UpperKeywords on, KeepQuotes off; then Reset.
  virtual void InitParser();

  virtual bool IsBlank(AnsiChar c) const;
  virtual bool IsSymbol(AnsiChar c) const;
  virtual bool IsAlpha(AnsiChar c) const;
  virtual bool IsNumber(AnsiChar c) const;
  virtual bool IsStringQuote(AnsiChar c) const;
  virtual bool IsIdentQuote(AnsiChar c) const;
  // An inline comment starts at `position` ("//" followed by at least one character).
  virtual bool IsInlineComment(Int64 position);

  // Called with the position just after an opening quote; leave it on the closing quote, or past
  // the end when there is none. The stream form counts line breaks; the text form does not.
  virtual void ToEndOfString(AnsiChar quote);
  virtual void ToEndOfStringStream(AnsiChar quote);
  virtual void ToEndOfStringText(AnsiChar quote);

  // The lists are borrowed: they must outlive the lexer (the shared ones live as long as the
  // program).
  void SetSymbolList(const TLexemeList& list) {
    symbols_ = &list;
    symbolStarts_ = list.Starts();
  }
  void SetKeywordList(const TLexemeList& list) { keywords_ = &list; }

  // The scan position (1-based) for dialects' string scanning.
  Int64 Position() const { return pos_; }
  void SetPosition(Int64 position) { pos_ = position; }
  // True when `position` lies past the text's end (in stream mode this reads on as needed).
  bool AtEnd(Int64 position) {
    if (position >= windowStart_ && position - windowStart_ < static_cast<Int64>(window_.size())) return false;
    return AtEndSlow(position);
  }
  bool InStreamMode() const { return stream_ != nullptr; }
  // Steps over the line break at the position (CR LF, CR or LF), counting it.
  void SkipLineBreak();

 private:
  // What the raw scan found; ToLexemText matches by it.
  enum class Kind { End, Blank, Comment, String, QuotedIdent, Ident, Number, ListSymbol, OtherSymbol };

  struct Window {
    Int64 start;
    AnsiString text;
  };

  Integer Scan();
  Integer ScanString(AnsiChar quote, Integer code, bool keepQuotes);
  Integer ScanDollarString();
  Integer ScanSymbol(AnsiChar first);
  void SkipBlockComment();
  // Steps over one character, counting a line break when `countLines`.
  void Step(bool countLines);
  bool StartsWithAt(Int64 position, std::string_view text);
  bool MatchesSearchText(const AnsiString& lexem) const;
  void SetLexeme(Int64 start, Int64 end) {
    lexemStart_ = start;
    lexemLength_ = end - start;
  }
  // `length` characters from `start`, across windows if need be.
  AnsiString Slice(Int64 start, Int64 length);

  AnsiChar GetCharSlow(Int64 position);
  bool AtEndSlow(Int64 position);
  // Reads and converts the next window of the stream; false when there is no more.
  bool ReadWindow();
  void ResetStream();

  // Scan starts of the last lexeme and of the one before, and the line and line start at the
  // last scan start (Back returns to them).
  Int64 scanStart_ = 1;
  Int64 prevScanStart_ = 1;
  Int64 scanLine_ = 0;
  Int64 scanLineStart_ = 1;
  Int64 line_ = 0;
  Int64 lineStart_ = 1;

  // The lexeme being built: one contiguous slice, or a list entry for a symbol found in the list.
  Int64 lexemStart_ = -1;
  Int64 lexemLength_ = 0;
  Integer symbolIndex_ = -1;
  Kind kind_ = Kind::End;

  bool skipBlanks_ = true;
  bool skipComments_ = false;
  bool upperKeywords_ = true;
  bool keepQuotes_ = false;
  bool countLinesInStrings_ = false;
  bool dollarQuoting_ = false;
  bool nestedComments_ = false;
  bool keywordsOff_ = false;
  AnsiChar decimalChar_ = '.';
  AnsiString blockCommentBegin_ = "/*";
  AnsiString blockCommentEnd_ = "*/";

  // The text. In text mode it is all one window; in stream mode the current window, with the
  // earlier windows that hold text still needed (from the scan start on) in kept_.
  Int64 pos_ = 1;
  AnsiString window_;
  Int64 windowStart_ = 1;
  std::deque<Window> kept_;

  TStream* stream_ = nullptr;
  const Encoding* encoding_ = nullptr;
  Int64 streamStart_ = 0;
  AnsiString carried_;  // bytes of a character cut by the last window's end
  bool exhausted_ = true;

  const TLexemeList* symbols_ = nullptr;
  TSymbolStarts symbolStarts_;
  const TLexemeList* keywords_ = nullptr;

  // ToLexemText's state.
  AnsiString searchText_;
  bool searching_ = false;
  bool found_ = false;
};

// A lexer class that creates its lexer over a text or over a stream (the constructors of TParser).
class TParserClass {
 public:
  TParserClass() = default;

  template <class Derived>
  static TParserClass Of() {
    TParserClass parserClass;
    parserClass.fromText_ = TMetaClass<TParser, const AnsiString&>::Of<Derived>();
    parserClass.fromStream_ = TMetaClass<TParser, TStream&, const Encoding*>::Of<Derived>();
    return parserClass;
  }

  explicit operator bool() const { return static_cast<bool>(fromText_); }
  const TClassInfo& Info() const { return fromText_.Info(); }
  std::unique_ptr<TParser> Create(const AnsiString& text) const { return fromText_.Create(text); }
  std::unique_ptr<TParser> Create(TStream& stream, const Encoding* encoding) const {
    return fromStream_.Create(stream, encoding);
  }

  friend bool operator==(const TParserClass& a, const TParserClass& b) { return a.fromText_ == b.fromText_; }

 private:
  TMetaClass<TParser, const AnsiString&> fromText_;
  TMetaClass<TParser, TStream&, const Encoding*> fromStream_;
};

}  // namespace tervane
