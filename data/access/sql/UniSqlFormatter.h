#pragma once
// TUniSqlFormatter: rewrites the portable escapes of universal SQL into the dialect of the
// connection's provider:
//   {fn NAME(args)}        a function, through the provider's function table
//   {date '...'} {time '...'} {timestamp '...'}   literals, through the table's
//                          "__DATE_LITERAL", "__TIME_LITERAL" and "__DATE_TIME_LITERAL" formats
//   {if NAME} {else} {endif}   keeps or drops text by whether the macro NAME is defined
//   {NAME [args]}          a connection macro or a predefined macro of the provider, with args
//                          appended; an unknown name expands to nothing
// Escapes inside strings and comments are left alone. Quoted identifiers get the formatter's
// quotes; "--" comments become block comments. Macro values are expanded again, so a macro may
// use escapes, but not itself.

#include <optional>
#include <string_view>
#include <vector>

#include "data/memory/sql/SQLParser.h"
#include "platform/core/ClassInfo.h"
#include "platform/core/Types.h"

namespace tervane {

class TStrings;

// The function or macro table of a provider: names, looked up ignoring case, and their texts.
class TSqlFormatterTable {
 public:
  void Add(const AnsiString& name, const AnsiString& text);
  // The text of the first entry with that name, or null.
  const AnsiString* Find(std::string_view name) const;
  Integer Count() const { return static_cast<Integer>(entries_.size()); }

 private:
  struct Entry {
    AnsiString name;
    AnsiString text;
  };
  std::vector<Entry> entries_;
};

class TUniSqlFormatter;
using TUniSqlFormatterClass = TMetaClass<TUniSqlFormatter>;

class TUniSqlFormatter : public TObject {
  TERVANE_CLASS(TUniSqlFormatter, TObject)

 public:
  // Escapes and macro values nested deeper than this raise: the expansion recurses per level.
  static constexpr Integer kMaxNesting = 64;

  // No tables: every function is unknown and the literal escapes fail an assertion.
  TUniSqlFormatter();

  virtual AnsiChar LeftQuote() const;
  virtual AnsiChar RightQuote() const;
  // A function the table does not have; the base raises "Unknown function: <name>".
  virtual AnsiString ProcessUnknownFunction(const AnsiString& name, const std::vector<AnsiString>& args);

  // Replaces `text` by its expansion. Errors are exceptions; `text` is then unchanged.
  void Expand(AnsiString& text);
  // True for an empty name and for a connection macro or predefined macro of that name (trimmed,
  // any case).
  bool IsDefinedMacro(const AnsiString& name) const;

  // The connection's macros: parallel lists of upper-case names and their values. Borrowed: they
  // must outlive the formatter or be replaced.
  void SetMacros(const TStrings* names, const TStrings* values);
  // The lexer of the provider's dialect; TSQLParser at creation.
  const TSQLParserClass& ParserClass() const { return parserClass_; }
  void SetParserClass(TSQLParserClass parserClass) { parserClass_ = parserClass; }

 protected:
  // A provider's tables, borrowed (they live as long as the program).
  void SetFunctions(const TSqlFormatterTable* functions) { functions_ = functions; }
  void SetPredefinedMacros(const TSqlFormatterTable* macros) { predefinedMacros_ = macros; }

 private:
  class Expansion;

  // A connection macro first, then a predefined one; `key` is upper case.
  std::optional<AnsiString> FindMacro(const AnsiString& key) const;

  const TSqlFormatterTable* functions_ = nullptr;
  const TSqlFormatterTable* predefinedMacros_ = nullptr;
  const TStrings* macroNames_ = nullptr;
  const TStrings* macroValues_ = nullptr;
  TSQLParserClass parserClass_;
};

}  // namespace tervane
