#include "data/access/sql/SqlClauses.h"

#include <algorithm>
#include <memory>

#include "platform/text/StrUtils.h"

namespace tervane {

namespace {

// The lexemes of a statement after its SELECT, with what the clause routines need to know of
// each: where it starts and ends, the bracket depth, whether it follows the macro character, and
// where the last lexeme other than blanks ended. Positions are 0-based offsets into the text.
class TClauseScan {
 public:
  // Starts after what the parser has scanned so far.
  explicit TClauseScan(TSQLParser& parser)
      : parser_(parser), start_(parser.PreviousPosition()), end_(parser.CurrentPosition()), solidEnd_(end_) {}

  // The next lexeme (or the one handed back with Unread).
  Integer Next() {
    if (unread_) {
      unread_ = false;
      return code_;
    }
    if (code_ != lcBlank && code_ != lcEnd) solidEnd_ = end_;
    prevCode_ = code_;
    prevStart_ = start_;
    const bool afterMacroChar = code_ == lcSymbol && text_.size() == 1 && text_[0] == MacroChar;
    const Int64 macroEnd = end_;

    code_ = parser_.GetNext(text_);
    start_ = parser_.PreviousPosition();
    end_ = parser_.CurrentPosition();
    // A macro reference is the macro character directly followed by its name.
    afterMacro_ = afterMacroChar && end_ - static_cast<Int64>(text_.size()) == macroEnd;
    outerBracket_ = false;
    if (code_ == lcSymbol && text_ == "(") {
      ++depth_;
    } else if (code_ == lcSymbol && text_ == ")") {
      // A bracket opened before the SELECT: the depth stays at 0 and the caller decides.
      if (depth_ > 0)
        --depth_;
      else
        outerBracket_ = true;
    }
    return code_;
  }
  // Hands the current lexeme back: the next Next answers it again.
  void Unread() { unread_ = true; }
  // The next lexeme, stepping over one run of blanks.
  Integer NextAfterBlank() {
    Integer code = Next();
    return code == lcBlank ? Next() : code;
  }

  Integer Code() const { return code_; }
  Int64 Start() const { return start_; }  // where the scan of the lexeme began (before skipped text)
  Int64 End() const { return end_; }
  Integer PrevCode() const { return prevCode_; }
  Int64 PrevStart() const { return prevStart_; }
  // The end of the last lexeme other than blanks before the current one.
  Int64 SolidEndBefore() const { return solidEnd_; }

  // A keyword of this statement: outside brackets and not a macro's name.
  bool AtTopLevel() const { return depth_ == 0 && !afterMacro_; }
  // A clause keyword of this statement other than `except`.
  bool IsClause(Integer except) const {
    return AtTopLevel() && code_ != except && parser_.IsClauseLexem(code_);
  }
  // A ";" at the top level, which ends the statement.
  bool IsStatementEnd() const { return depth_ == 0 && code_ > 0 && text_ == ";"; }
  // A ")" that closes a bracket opened before the SELECT: it ends the clause being read.
  bool ClosesOuterBracket() const { return outerBracket_; }

 private:
  TSQLParser& parser_;
  Integer code_ = lcEnd;
  AnsiString text_;
  Int64 start_ = 0;
  Int64 end_ = 0;
  Integer prevCode_ = lcEnd;
  Int64 prevStart_ = 0;
  Int64 solidEnd_ = 0;
  Integer depth_ = 0;
  bool afterMacro_ = false;
  bool outerBracket_ = false;
  bool unread_ = false;
};

std::unique_ptr<TSQLParser> CreateParser(const AnsiString& sql, const TSQLParserClass& parserClass) {
  return parserClass.Create(sql);
}

// Scans to the statement's SELECT. After a WITH part, the SELECT that follows it at the top level
// (`afterWith`); otherwise the first SELECT of the text, wherever it is.
bool ToSelect(TSQLParser& parser, bool afterWith) {
  if (!afterWith) return parser.ToLexem(lxSELECT) == lxSELECT;
  static constexpr Integer starts[] = {lxWITH, lxSELECT};
  Integer code = parser.ToLexemInList(starts);
  if (code == lxWITH) code = parser.ToLexem(lxSELECT, true);
  return code == lxSELECT;
}

// The 0-based offset where a clause's text starts after its keyword, which ended at `end`: past
// one blank that follows the keyword.
Int64 ClauseTextStart(const AnsiString& sql, Int64 end) {
  auto offset = static_cast<std::size_t>(end);
  if (offset < sql.size() && (sql[offset] == ' ' || sql[offset] == '\t' || sql[offset] == '\r' || sql[offset] == '\n'))
    return end + 1;
  return end;
}

bool FollowedByBlank(const AnsiString& sql, Int64 end) { return ClauseTextStart(sql, end) != end; }

void InsertAt(AnsiString& text, const AnsiString& insert, Int64 offset) {
  text.insert(static_cast<std::size_t>(std::clamp<Int64>(offset, 0, static_cast<Int64>(text.size()))), insert);
}

void EraseRange(AnsiString& text, Int64 from, Int64 to) {
  from = std::max<Int64>(from, 0);
  to = std::min<Int64>(to, static_cast<Int64>(text.size()));
  if (to > from) text.erase(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
}

bool IsBlankText(std::string_view text) { return TrimmedView(text).empty(); }

// The text before `offset` has a line break: added clauses then go on a line of their own.
bool HasCarriageReturnBefore(const AnsiString& text, Int64 offset) {
  return text.find('\r') < static_cast<std::size_t>(std::max<Int64>(offset, 0));
}

AnsiString GetClause(const AnsiString& sql, const TSQLParserClass& parserClass, bool skipComments, Integer keyword) {
  auto parser = CreateParser(sql, parserClass);
  parser->SetSkipComments(skipComments);
  if (!ToSelect(*parser, false)) return {};
  TClauseScan scan(*parser);
  Int64 start = -1;
  Int64 end = static_cast<Int64>(sql.size());
  for (Integer code; (code = scan.Next()) != lcEnd;) {
    if (scan.IsClause(keyword) || scan.IsStatementEnd() || (start >= 0 && scan.ClosesOuterBracket())) {
      // The clause ends with the lexeme before (comments included when they are lexemes).
      end = scan.Start();
      break;
    }
    if (code == keyword && scan.AtTopLevel()) start = ClauseTextStart(sql, scan.End());
  }
  if (start < 0 || end <= start) return {};
  return sql.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
}

// Replaces the text of a clause, [from, end), with `text` (a blank first when `needsBlank`), or
// drops it with `remove`; without a clause (from < 0) appends `keyword` and the text at `end`.
AnsiString RewriteClause(const AnsiString& sql, Int64 from, Int64 end, bool remove, bool needsBlank,
                         const char* keyword, const AnsiString& text) {
  AnsiString result = sql;
  if (from >= 0) EraseRange(result, from, end);
  if (remove) return result;
  AnsiString insert;
  if (from < 0) {
    from = end;
    if (HasCarriageReturnBefore(result, from)) insert = "\r ";
    insert.append(" ").append(keyword).append(" ");
  } else if (needsBlank) {
    insert = " ";
  }
  insert += text;
  InsertAt(result, insert, from);
  return result;
}

}  // namespace

AnsiString AddWhere(const AnsiString& sql, const AnsiString& condition, const TSQLParserClass& parserClass,
                    bool skipComments) {
  if (IsBlankText(condition)) return sql;
  auto parser = CreateParser(sql, parserClass);
  parser->SetSkipComments(skipComments);
  if (!ToSelect(*parser, true)) return sql;

  TClauseScan scan(*parser);
  Int64 conditionStart = -1;  // the old condition, to be put in brackets
  Int64 insertAt = -1;        // where the clause that follows begins
  Integer before = lcEnd;     // the lexeme before that point
  for (;;) {
    Integer code = scan.Next();
    if (code == lcEnd) break;
    if (scan.IsClause(lxWHERE) || scan.IsStatementEnd() || (conditionStart >= 0 && scan.ClosesOuterBracket())) {
      insertAt = scan.Start();
      before = scan.PrevCode();
      break;
    }
    if (code == lxWHERE && scan.AtTopLevel()) conditionStart = ClauseTextStart(sql, scan.End());
    before = code;
  }

  AnsiString result = sql;
  if (insertAt < 0) {
    // At the end: after the last lexeme, dropping trailing blanks but keeping a trailing comment
    // that the lexer stepped over (the addition must not land inside it).
    Int64 lastEnd = scan.SolidEndBefore();
    insertAt = lastEnd;
    if (IsBlankText(std::string_view(sql).substr(static_cast<std::size_t>(lastEnd)))) result.resize(lastEnd);
  }
  // After a line comment, the closing bracket goes on the next line.
  const AnsiString closing = before == lcComment ? "\r)" : ")";
  if (conditionStart >= 0) {
    InsertAt(result, closing + " AND " + condition + " ", insertAt);
    InsertAt(result, "(", conditionStart);
  } else {
    InsertAt(result, "\rWHERE " + condition + " ", insertAt);
  }
  return result;
}

AnsiString SetWhere(const AnsiString& sql, const AnsiString& condition, const TSQLParserClass& parserClass) {
  const bool remove = IsBlankText(condition);
  auto parser = CreateParser(sql, parserClass);
  parser->SetSkipBlanks(false);
  parser->SetSkipComments(true);
  if (!ToSelect(*parser, true)) return sql;

  TClauseScan scan(*parser);
  Int64 from = -1;  // what to replace or remove starts here
  bool needsBlank = false;
  for (;;) {
    Integer code = scan.Next();
    if (code == lcEnd) break;
    if (scan.IsClause(lxWHERE) || scan.IsStatementEnd() || (from >= 0 && scan.ClosesOuterBracket())) break;
    if (code != lxWHERE || !scan.AtTopLevel()) continue;
    if (remove) {
      // The WHERE clause goes with the blanks before it.
      from = scan.PrevCode() == lcBlank ? scan.PrevStart() : scan.Start();
    } else {
      needsBlank = !FollowedByBlank(sql, scan.End());
      from = ClauseTextStart(sql, scan.End());
    }
  }
  // The clause ends with the last lexeme before the blanks that precede the stop.
  const Int64 end = scan.SolidEndBefore();

  return RewriteClause(sql, from, end, remove, needsBlank, "WHERE", condition);
}

AnsiString GetFrom(const AnsiString& sql, const TSQLParserClass& parserClass, bool skipComments) {
  return GetClause(sql, parserClass, skipComments, lxFROM);
}

AnsiString GetWhere(const AnsiString& sql, const TSQLParserClass& parserClass, bool skipComments) {
  return GetClause(sql, parserClass, skipComments, lxWHERE);
}

AnsiString SetOrderBy(const AnsiString& sql, const AnsiString& fields, const TSQLParserClass& parserClass) {
  AnsiString list = fields;
  std::replace(list.begin(), list.end(), ';', ',');
  const bool remove = IsBlankText(list);

  auto parser = CreateParser(sql, parserClass);
  parser->SetSkipBlanks(false);
  parser->SetSkipComments(true);
  if (!ToSelect(*parser, false)) return sql;

  TClauseScan scan(*parser);
  Int64 from = -1;
  bool needsBlank = false;
  for (;;) {
    Integer code = scan.Next();
    if (code == lcEnd) break;
    if ((scan.AtTopLevel() && parser->CompareClauses(code, lxORDER) > 0) || scan.IsStatementEnd() ||
        (from >= 0 && scan.ClosesOuterBracket()))
      break;
    if (code != lxORDER || !scan.AtTopLevel()) continue;
    const Int64 clauseStart = scan.PrevCode() == lcBlank ? scan.PrevStart() : scan.Start();
    if (scan.NextAfterBlank() != lxBY) {
      scan.Unread();
      from = -1;
      continue;
    }
    if (remove) {
      from = clauseStart;
    } else {
      needsBlank = !FollowedByBlank(sql, scan.End());
      from = ClauseTextStart(sql, scan.End());
    }
  }
  const Int64 end = scan.SolidEndBefore();

  return RewriteClause(sql, from, end, remove, needsBlank, "ORDER BY", list);
}

AnsiString GetOrderBy(const AnsiString& sql, const TSQLParserClass& parserClass) {
  auto parser = CreateParser(sql, parserClass);
  parser->SetSkipBlanks(false);
  parser->SetSkipComments(true);
  if (!ToSelect(*parser, false)) return {};

  Int64 listStart = -1;
  {
    TClauseScan scan(*parser);
    for (Integer code; listStart < 0 && (code = scan.Next()) != lcEnd;) {
      if (scan.IsStatementEnd()) return {};
      if (code != lxORDER || !scan.AtTopLevel()) continue;
      if (scan.NextAfterBlank() == lxBY)
        listStart = ClauseTextStart(sql, scan.End());
      else
        scan.Unread();
    }
  }
  if (listStart < 0) return {};

  // The list runs to the next clause of the statement.
  AnsiString list = sql.substr(static_cast<std::size_t>(listStart));
  parser->SetText(list);
  TClauseScan scan(*parser);
  for (Integer code; (code = scan.Next()) != lcEnd;) {
    if (scan.IsClause(lcEnd) || scan.IsStatementEnd() || scan.ClosesOuterBracket()) {
      list.resize(static_cast<std::size_t>(scan.Start()));
      break;
    }
  }
  return Trim(list);
}

}  // namespace tervane
