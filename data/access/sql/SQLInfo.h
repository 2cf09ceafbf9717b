#pragma once
// TSQLInfo: what the server-access layer knows of one SQL dialect: the identifier quotes, how
// unquoted identifiers are folded, which names need quotes, how a qualified name is normalised
// and split, and how the tables and the columns of a SELECT are read. A provider derives its
// dialect from it; one instance serves a connection and its commands.

#include "data/memory/sql/SQLParser.h"
#include "platform/core/ClassInfo.h"
#include "platform/core/Types.h"

namespace tervane {

class TCRTablesInfo;
class TColumnsInfo;
class TStrings;

// How a dialect stores unquoted identifiers.
enum TIdentCase : Integer {
  icUpper = 0,  // folded to upper case
  icLower = 1,  // folded to lower case
  icMixed = 2,  // kept as written
};

// The parts of a qualified object name, as SplitObjectName fills them; each keeps its quotes.
struct TExtTableInfo {
  AnsiString Table;
  AnsiString Schema;
  AnsiString Catalog;
  // A fourth part some dialects use (a database link); the base leaves it empty.
  AnsiString DBLink;
};

class TSQLInfo;
using TSQLInfoClass = TMetaClass<TSQLInfo, TSQLParserClass>;

class TSQLInfo : public TObject {
  TERVANE_CLASS(TSQLInfo, TObject)

 public:
  // The parser class reads SQL of this dialect; the two parse routines need one.
  explicit TSQLInfo(TSQLParserClass parserClass);

  const TSQLParserClass& ParserClass() const { return parserClass_; }

  // Reads past a postfix type cast after a column name; `code` and `lexem` hold the lexeme after
  // the name on entry and the one after the cast on return. Nothing in the base.
  virtual void SkipTypeCast(TSQLParser& parser, Integer& code, AnsiString& lexem) const;
  // Whether `c` cannot start (continue) an unquoted identifier under `identCase`.
  virtual bool FirstCharNeedsQuote(AnsiChar c, TIdentCase identCase) const;
  virtual bool NextCharNeedsQuote(AnsiChar c, TIdentCase identCase) const;

  virtual AnsiChar LeftQuote() const;
  virtual AnsiChar RightQuote() const;
  virtual TIdentCase IdentCase() const;
  // Whether the SQL generator may quote a generated parameter name.
  virtual bool ParamQuoteAllowed() const;
  virtual AnsiChar ParamLeadChar() const;
  // What joins a stored procedure's name and its overload number ("name:2").
  virtual AnsiChar ProcedureOverloadSeparator() const { return ':'; }

  // left + name + right, or the name itself when it is quoted already.
  virtual AnsiString Quote(const AnsiString& name, AnsiChar left, AnsiChar right) const;
  // The name without its first and last character when it is quoted.
  virtual AnsiString UnQuote(const AnsiString& name) const;
  // Longer than one character, starting with LeftQuote and ending with RightQuote.
  virtual bool IsQuoted(const AnsiString& name) const;
  // Whether some character of the name cannot stand in an unquoted identifier; a quoted name
  // therefore needs quotes. False for an empty name.
  virtual bool QuotesNeeded(const AnsiString& name) const;

  // A name that may be qualified (parts separated by "." outside quotes), normalised part by part:
  // unquoted parts take the dialect's identifier case (unless quoteNames); then `unQuote` removes
  // the quotes, otherwise a part is quoted when `quoteNames` is set or it needs quotes, and
  // unquoted when it does not.
  //   (false, false) names written back into SQL; (false, true) bare names to compare or to use as
  //   values; (true, false) always quoted.
  virtual AnsiString NormalizeName(const AnsiString& name, bool quoteNames = false, bool unQuote = false) const;
  virtual AnsiString NormalizeNameQuoted(const AnsiString& name, AnsiChar left, AnsiChar right, bool quoteNames,
                                         bool unQuote) const;
  // Up to three parts from the right: object name, schema, catalog; further parts are dropped.
  virtual TExtTableInfo SplitObjectName(const AnsiString& name) const;

  // The tables of a SELECT's FROM clause (derived tables and functions add none). Text that is
  // no SELECT gives an empty list.
  virtual void ParseTablesInfo(const AnsiString& sql, TCRTablesInfo& tablesInfo) const;
  // The columns of a SELECT's select list, added to `columns`.
  virtual void ParseColumnsInfo(const AnsiString& sql, TColumnsInfo& columns) const;

  // The items joined with ";".
  virtual AnsiString NamesFromList(const TStrings& list) const;
  // Clears the list, then adds every trimmed, non-empty piece of the text between "," and ";".
  virtual void NamesToList(const AnsiString& text, TStrings& list) const;

  AnsiString QuoteName(const AnsiString& name) const { return Quote(name, LeftQuote(), RightQuote()); }
  AnsiString QuoteIfNeed(const AnsiString& name) const { return QuotesNeeded(name) ? QuoteName(name) : name; }
  // The text as a string literal: in single quotes, inner single quotes doubled.
  static AnsiString ToStringConst(const AnsiString& text);

 private:
  std::unique_ptr<TSQLParser> CreateParser(const AnsiString& sql) const;

  TSQLParserClass parserClass_;
};

}  // namespace tervane
