#include "data/access/sql/SQLInfo.h"

#include "data/access/sql/ColumnsInfo.h"
#include "data/access/sql/TablesInfo.h"
#include "platform/classes/Strings.h"
#include "platform/core/Exceptions.h"
#include "platform/text/Locale.h"
#include "platform/text/StrUtils.h"

namespace tervane {

namespace {

constexpr const char* kModule = "CRAccess";
// The code dialects give the keyword ONLY ("FROM ONLY t"); the generic list leaves it free.
constexpr Integer kOnlyKeyword = 129;
// Brackets in a FROM list nested deeper than this are stepped over whole instead of read: the
// reader recurses per level and the text is untrusted.
constexpr Integer kMaxFromDepth = 64;

bool IsUpper(AnsiChar c) { return c >= 'A' && c <= 'Z'; }
bool IsLower(AnsiChar c) { return c >= 'a' && c <= 'z'; }
bool IsDigit(AnsiChar c) { return c >= '0' && c <= '9'; }

// Reads lexemes of one parser with one lexeme of look-ahead held in code_ and lexem_.
class LexemeReader {
 public:
  explicit LexemeReader(TSQLParser& parser) : parser_(parser) {}

 protected:
  void Next() { code_ = parser_.GetNext(lexem_); }
  bool AtEnd() const { return code_ == lcEnd; }
  // A symbol by its text: listed symbols have codes above 0, others lcSymbol. Strings, names
  // and numbers never match.
  bool Is(const char* symbol) const {
    return (code_ == lcSymbol || (code_ > 0 && !IsKeyword())) && lexem_ == symbol;
  }
  bool IsKeyword() const { return code_ > 0 && parser_.KeywordList().Find(lexem_) >= 0; }
  bool IsWord() const { return code_ == lcIdent || IsKeyword(); }
  bool IsClause() const { return parser_.IsClauseLexem(code_); }
  bool IsJoinKeyword() const {
    return code_ == lxFULL || code_ == lxINNER || code_ == lxJOIN || code_ == lxLEFT || code_ == lxOUTER ||
           code_ == lxRIGHT;
  }
  // To the ")" that closes the bracket (or to the end): from its "(" with depth 0, from a lexeme
  // inside it with depth 1.
  void SkipToClosingBracket(Integer depth) {
    for (; !AtEnd(); Next()) {
      if (Is("(")) ++depth;
      else if (Is(")") && --depth == 0) return;
    }
  }

  TSQLParser& parser_;
  Integer code_ = lcEnd;
  AnsiString lexem_;
};

// Words that follow a table reference in a join and so are never its alias.
bool IsJoinWord(const AnsiString& word) {
  return SameText(word, "CROSS") || SameText(word, "NATURAL") || SameText(word, "USING");
}

class FromListReader : public LexemeReader {
 public:
  FromListReader(const TSQLInfo& info, TSQLParser& parser, TCRTablesInfo& tables)
      : LexemeReader(parser), info_(info), tables_(tables) {}

  // With the parser just after the top-level FROM.
  void Read() {
    Next();
    ReadList(true, 0);
  }

 private:
  void ReadList(bool topLevel, Integer depth) {
    for (;;) {
      if (AtEnd() || (topLevel && IsClause()) || Is(")")) return;
      if (IsJoinKeyword() || Is(",")) {
        Next();
        continue;
      }
      if (Is("(")) {
        Next();
        // A derived table adds nothing.
        if (code_ == lxSELECT || code_ == lxWITH || depth >= kMaxFromDepth) {
          SkipToClosingBracket(1);
        } else {
          ReadList(false, depth + 1);
        }
        if (Is(")")) Next();
      } else {
        ReadReference();
      }
      SkipRest(topLevel);
    }
  }

  // One table reference: [ONLY] name [[AS] alias]. A name followed by "(" is a function.
  void ReadReference() {
    if (code_ == kOnlyKeyword) Next();
    if (!IsWord()) return;
    AnsiString name = lexem_;
    Next();
    while (Is(".")) {
      name += lexem_;
      Next();
      if (!IsWord()) break;
      name += lexem_;
      Next();
    }
    if (code_ == lxAS) Next();
    AnsiString alias;
    if (IsAlias()) {
      alias = lexem_;
      Next();
    }
    // "(" after an alias opens its column names, not a call.
    if (alias.empty() && Is("(")) return;
    TCRTableInfo& table = tables_.Add();
    table.SetTableName(info_.NormalizeName(name, false, false));
    table.SetTableAlias(info_.NormalizeName(alias, false, false));
  }

  bool IsAlias() const {
    if (code_ == lcIdent) return !IsJoinWord(lexem_);
    return IsKeyword() && !IsJoinKeyword() && code_ != lxON && code_ != lxFETCH && !IsClause();
  }

  // To the next join keyword, "," or ")" (at the top level also a clause keyword); bracketed
  // parts are stepped over whole.
  void SkipRest(bool topLevel) {
    for (; !AtEnd(); Next()) {
      if (IsJoinKeyword() || Is(",") || Is(")") || (topLevel && IsClause())) return;
      if (Is("(")) {
        SkipToClosingBracket(0);
        if (AtEnd()) return;
      }
    }
  }

  const TSQLInfo& info_;
  TCRTablesInfo& tables_;
};

class SelectListReader : public LexemeReader {
 public:
  SelectListReader(const TSQLInfo& info, TSQLParser& parser, const AnsiString& sql, TColumnsInfo& columns)
      : LexemeReader(parser), info_(info), sql_(sql), columns_(columns) {}

  // With the parser just after SELECT.
  void Read() {
    do {
      Advance();
      while (parser_.IsSelectModifier(code_)) Advance();
      ReadColumn();
    } while (Is(","));
  }

 private:
  // 0-based offsets of the current lexeme in the text: the parser keeps quotes, so every lexeme's
  // text is as long as its source.
  Int64 LexemeEnd() const { return parser_.CurrentPosition(); }
  Int64 LexemeStart() const { return LexemeEnd() - static_cast<Int64>(lexem_.size()); }

  // Next, remembering what the lexeme left behind was: where it ended and whether an alias may
  // follow it.
  void Advance() {
    lastEnd_ = LexemeEnd();
    lastIsAs_ = code_ == lxAS;
    lastAllowsAlias_ = code_ == lcIdent || code_ == lcNumber || code_ == lcString || IsKeyword() || Is(")");
    Next();
  }

  bool AtColumnEnd(Integer depth) const {
    if (AtEnd()) return true;
    if (depth != 0) return false;
    // ")" ends a select list that stood in brackets; ";" and a clause end one without FROM.
    return Is(",") || code_ == lxFROM || Is(")") || Is(";") || IsClause();
  }

  bool IsNameStart() const { return (IsWord() && code_ != lxFROM) || Is("*"); }
  bool IsNull() const { return code_ == lcIdent && parser_.IsNullText(UpperCase(lexem_)); }

  // Whether the current lexeme may be an alias after the last one: after AS any name; otherwise
  // after a name, number, string, keyword or ")", except END and NULL, which close an expression
  // ("CASE ... END", "IS NULL").
  bool MayBeAlias() const {
    if (!IsWord() || code_ == lxFROM || IsClause()) return false;
    if (lastIsAs_) return true;
    return lastAllowsAlias_ && code_ != lxEND && !IsNull();
  }

  void ReadColumn() {
    if (AtColumnEnd(0)) return;
    const Int64 start = LexemeStart();
    if (IsNameStart()) {
      AnsiString name = lexem_, qualifier;
      bool isNull = IsNull();
      Int64 nameEnd = LexemeEnd();
      Advance();
      bool plain = true;
      for (Integer parts = 1; parts < 4 && Is("."); ++parts) {
        Advance();
        if (!IsNameStart()) {
          plain = false;
          break;
        }
        qualifier = qualifier.empty() ? name : qualifier + "." + name;
        name = lexem_;
        isNull = false;
        Advance();
      }
      if (plain) {
        Int64 before = parser_.CurrentPosition();
        info_.SkipTypeCast(parser_, code_, lexem_);
        if (parser_.CurrentPosition() != before) {
          // The cast's type name was the last lexeme read.
          lastEnd_ = parser_.PreviousPosition();
          lastIsAs_ = false;
          lastAllowsAlias_ = true;
        }
        AnsiString alias;
        if (code_ == lxAS) Advance();
        if (MayBeAlias()) {
          alias = lexem_;
          Advance();
        }
        if (AtColumnEnd(0)) {
          TColumnInfo& column = columns_.Add();
          if (isNull && qualifier.empty()) {
            column.Expr = SourceText(start, nameEnd);
          } else {
            column.Name = info_.NormalizeName(name, false, true);
            column.Table = info_.NormalizeName(qualifier, false, true);
          }
          column.Alias = info_.NormalizeName(alias, false, true);
          return;
        }
      }
    }
    ReadExpression(start);
  }

  // From the current lexeme to the end of the column; what was read of it before belongs to the
  // expression too. The expression is the source text from `start`; a name standing last at
  // depth 0 where an alias may stand is the alias.
  void ReadExpression(Int64 start) {
    Int64 end = LexemeStart() > start ? lastEnd_ : start;
    AnsiString alias;
    Integer depth = 0;
    for (; !AtColumnEnd(depth); Advance()) {
      if (depth == 0 && MayBeAlias()) {
        alias = lexem_;
      } else if (depth != 0 || code_ != lxAS) {
        alias.clear();
        end = LexemeEnd();
      }
      if (Is("(")) ++depth;
      else if (Is(")")) --depth;
    }
    if (end <= start) return;
    TColumnInfo& column = columns_.Add();
    column.Expr = SourceText(start, end);
    column.Alias = info_.NormalizeName(alias, false, true);
  }

  AnsiString SourceText(Int64 start, Int64 end) const {
    return sql_.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
  }

  const TSQLInfo& info_;
  const AnsiString& sql_;
  TColumnsInfo& columns_;
  Int64 lastEnd_ = 0;
  bool lastIsAs_ = false;
  bool lastAllowsAlias_ = false;
};

}  // namespace

TSQLInfo::TSQLInfo(TSQLParserClass parserClass) : parserClass_(parserClass) {}

void TSQLInfo::SkipTypeCast(TSQLParser&, Integer&, AnsiString&) const {}

bool TSQLInfo::FirstCharNeedsQuote(AnsiChar c, TIdentCase identCase) const {
  switch (identCase) {
    case icUpper: return !IsUpper(c);
    case icLower: return !IsLower(c);
    default: return !IsUpper(c) && !IsLower(c);
  }
}

bool TSQLInfo::NextCharNeedsQuote(AnsiChar c, TIdentCase identCase) const {
  if (IsDigit(c) || c == '_' || c == '$') return false;
  return FirstCharNeedsQuote(c, identCase);
}

AnsiChar TSQLInfo::LeftQuote() const { return '"'; }
AnsiChar TSQLInfo::RightQuote() const { return '"'; }
TIdentCase TSQLInfo::IdentCase() const { return icMixed; }
bool TSQLInfo::ParamQuoteAllowed() const { return true; }
AnsiChar TSQLInfo::ParamLeadChar() const { return ':'; }

AnsiString TSQLInfo::Quote(const AnsiString& name, AnsiChar left, AnsiChar right) const {
  if (IsQuoted(name)) return name;
  return left + name + right;
}

AnsiString TSQLInfo::UnQuote(const AnsiString& name) const {
  if (!IsQuoted(name)) return name;
  return name.substr(1, name.size() - 2);
}

bool TSQLInfo::IsQuoted(const AnsiString& name) const {
  return name.size() > 1 && name.front() == LeftQuote() && name.back() == RightQuote();
}

bool TSQLInfo::QuotesNeeded(const AnsiString& name) const {
  if (name.empty()) return false;
  TIdentCase identCase = IdentCase();
  if (FirstCharNeedsQuote(name[0], identCase)) return true;
  for (std::size_t i = 1; i < name.size(); ++i)
    if (NextCharNeedsQuote(name[i], identCase)) return true;
  return false;
}

AnsiString TSQLInfo::NormalizeName(const AnsiString& name, bool quoteNames, bool unQuote) const {
  return NormalizeNameQuoted(name, LeftQuote(), RightQuote(), quoteNames, unQuote);
}

namespace {

// Where a dotted name splits: the first "." of an unquoted start, or the "." after the closing
// quote of a quoted one (a doubled quote inside stays inside). npos when it is one part.
std::size_t FindSplitPoint(std::string_view name, AnsiChar left, AnsiChar right) {
  if (name.empty() || name[0] != left) return name.find('.');
  for (std::size_t i = 1; i < name.size(); ++i) {
    if (name[i] != right) continue;
    if (left == right && i + 1 < name.size() && name[i + 1] == right) {
      ++i;
      continue;
    }
    if (i + 1 < name.size() && name[i + 1] == '.') return i + 1;
  }
  return std::string_view::npos;
}

}  // namespace

AnsiString TSQLInfo::NormalizeNameQuoted(const AnsiString& name, AnsiChar left, AnsiChar right, bool quoteNames,
                                         bool unQuote) const {
  auto normalizePart = [&](AnsiString part) -> AnsiString {
    if (part.empty()) return part;
    if (!quoteNames && !IsQuoted(part)) {
      if (IdentCase() == icUpper) part = AnsiUpperCase(part);
      else if (IdentCase() == icLower) part = AnsiLowerCase(part);
    }
    if (unQuote) return UnQuote(part);
    if (quoteNames || QuotesNeeded(part)) return Quote(part, left, right);
    return UnQuote(part);
  };
  // Part by part, left to right (a loop, not recursion: names come from untrusted text).
  AnsiString result;
  std::string_view rest = name;
  for (;;) {
    std::size_t split = FindSplitPoint(rest, left, right);
    if (split == std::string_view::npos) return result + normalizePart(AnsiString(rest));
    result += normalizePart(AnsiString(rest.substr(0, split)));
    result += '.';
    rest.remove_prefix(split + 1);
  }
}

TExtTableInfo TSQLInfo::SplitObjectName(const AnsiString& name) const {
  TExtTableInfo info;
  AnsiString* parts[] = {&info.Table, &info.Schema, &info.Catalog};
  const AnsiChar left = LeftQuote(), right = RightQuote();
  std::size_t filled = 0;
  std::size_t partEnd = name.size();
  bool inQuotes = false;
  for (std::size_t i = name.size(); i-- > 0;) {
    AnsiChar c = name[i];
    if (!inQuotes && c == right) {
      inQuotes = true;
    } else if (inQuotes && c == left) {
      inQuotes = false;
    } else if (!inQuotes && c == '.') {
      if (filled < 3) *parts[filled++] = name.substr(i + 1, partEnd - i - 1);
      partEnd = i;
    }
  }
  if (filled < 3) *parts[filled] = name.substr(0, partEnd);
  return info;
}

std::unique_ptr<TSQLParser> TSQLInfo::CreateParser(const AnsiString& sql) const {
  if (!parserClass_) throw EAssertionFailed("SQL info without a parser class", kModule, __LINE__);
  std::unique_ptr<TSQLParser> parser = parserClass_.Create(sql);
  parser->SetSkipBlanks(true);
  parser->SetSkipComments(true);
  return parser;
}

void TSQLInfo::ParseTablesInfo(const AnsiString& sql, TCRTablesInfo& tablesInfo) const {
  tablesInfo.Clear();
  std::unique_ptr<TSQLParser> parser = CreateParser(sql);
  tablesInfo.BeginUpdate();
  try {
    if (parser->ToLexem(lxSELECT) != lcEnd && parser->ToLexem(lxFROM, true) != lcEnd)
      FromListReader(*this, *parser, tablesInfo).Read();
  } catch (...) {
    tablesInfo.EndUpdate();
    throw;
  }
  tablesInfo.EndUpdate();
}

void TSQLInfo::ParseColumnsInfo(const AnsiString& sql, TColumnsInfo& columns) const {
  std::unique_ptr<TSQLParser> parser = CreateParser(sql);
  parser->SetKeepQuotes(true);
  if (parser->ToLexem(lxSELECT) == lcEnd) return;
  SelectListReader(*this, *parser, sql, columns).Read();
}

AnsiString TSQLInfo::NamesFromList(const TStrings& list) const {
  AnsiString text;
  for (Integer i = 0; i < list.Count(); ++i) {
    if (i > 0) text += ';';
    text += list.Strings(i);
  }
  return text;
}

void TSQLInfo::NamesToList(const AnsiString& text, TStrings& list) const {
  list.Clear();
  std::string_view rest = TrimmedView(text);
  while (!rest.empty()) {
    std::size_t end = rest.find_first_of(",;");
    std::string_view piece = TrimmedView(rest.substr(0, end));
    if (!piece.empty()) list.Add(AnsiString(piece));
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
}

AnsiString TSQLInfo::ToStringConst(const AnsiString& text) { return QuotedStr(text); }

}  // namespace tervane
