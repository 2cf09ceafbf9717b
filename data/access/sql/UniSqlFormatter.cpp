/*
 * Turns universal SQL into a provider's dialect by lexing the text and rebuilding it lexem by
 * lexem. Parse copies ordinary lexems through Rewrite, calls itself for the arguments of a "{...}"
 * escape, and hands the finished escape to ExpandEscape, which picks the function table, a literal
 * format or a macro. A macro's text goes back through ExpandText with a new lexer but the same
 * Expansion, so the depth count and the stack of open macros span the whole recursion. Tables and
 * macro lists are borrowed from the provider and the connection.
 */
#include "data/access/sql/UniSqlFormatter.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "platform/classes/Strings.h"
#include "platform/core/Exceptions.h"
#include "platform/text/Format.h"
#include "platform/text/Locale.h"
#include "platform/text/StrUtils.h"

namespace tervane {

namespace {

constexpr const char* kModule = "UniProvider";

// A parser may report a symbol under a positive code as well as under lcSymbol, so the text of the
// lexem decides.
bool IsSymbol(Integer code, const AnsiString& lexem, std::string_view symbol) {
  return (code == lcSymbol || code > 0) && lexem == symbol;
}

// Escape names such as "if" or "date" may be keywords of the dialect, so keywords count as words
// too. The keyword look-up keeps out positive codes that stand for something else.
bool IsWord(const TParser& lexer, Integer code, const AnsiString& lexem) {
  return code == lcIdent || (code > 0 && lexer.KeywordList().Find(lexem) >= 0);
}

// A "--" comment can become a block comment only when the block reads back as one comment: with
// no delimiter inside and no "/" before the closing "*/" (the server nests block comments).
bool CanBeBlockComment(std::string_view body) {
  return body.find("*/") == std::string_view::npos && body.find("/*") == std::string_view::npos &&
         (body.empty() || body.back() != '/');
}

}  // namespace

// ---- TSqlFormatterTable ----

void TSqlFormatterTable::Add(const AnsiString& name, const AnsiString& text) { entries_.push_back({name, text}); }

const AnsiString* TSqlFormatterTable::Find(std::string_view name) const {
  for (const Entry& entry : entries_)
    if (AnsiSameText(entry.name, name)) return &entry.text;
  // A result points into entries_, so a later Add may leave it dangling; fill a table before it is
  // searched.
  return nullptr;
}

// ---- One expansion ----

// The state of one Expand: the macros being expanded (to stop a macro that uses itself) and the
// nesting depth of escapes and macro values.
class TUniSqlFormatter::Expansion {
 public:
  explicit Expansion(TUniSqlFormatter& formatter) : formatter_(formatter) {}

  // The whole text, parsed with a new lexer.
  AnsiString ExpandText(const AnsiString& text) {
    std::unique_ptr<TSQLParser> lexer = CreateLexer(text);
    // The result is the joined lexems, so blanks and comments must come through as lexems or they
    // would vanish from the SQL. Rewrite and LiteralEscape look for the quotes, and keywords keep
    // the case they were written in.
    lexer->SetSkipBlanks(false);
    lexer->SetSkipComments(false);
    lexer->SetKeepQuotes(true);
    lexer->SetUpperKeywords(false);
    return Parse(*lexer, false, true);
  }

 private:
  class Nesting {
   public:
    explicit Nesting(Integer& depth) : depth_(depth) {
      // Raising before the increment keeps the count right: the destructor does not run for an
      // object whose constructor threw.
      if (depth_ >= kMaxNesting) throw Exception("SQL escapes or macros are nested too deeply");
      ++depth_;
    }
    ~Nesting() { --depth_; }
    Nesting(const Nesting&) = delete;
    Nesting& operator=(const Nesting&) = delete;

   private:
    Integer& depth_;
  };

  std::unique_ptr<TSQLParser> CreateLexer(const AnsiString& text) const {
    if (!formatter_.parserClass_) throw EAssertionFailed("SQL formatter without a parser class", kModule, __LINE__);
    return formatter_.parserClass_.Create(text);
  }

  // Up to the end of the text or, when `nested`, to the "}" that closes the escape. Text of a
  // branch that a condition drops is not expanded; `outerActive` is false inside such a branch.
  AnsiString Parse(TSQLParser& lexer, bool nested, bool outerActive) {
    Nesting nesting(depth_);
    AnsiString result;
    // Both lists belong to one Parse call, so an {if} must be closed within the same argument text
    // or macro value that opened it.
    std::vector<bool> conditions;  // of the open {if}s, innermost last
    std::vector<bool> elseSeen;
    bool active = outerActive;
    auto recompute = [&] {
      // Text is kept when each open condition holds: in {if A}{if B}x{endif}{endif}, x is dropped
      // if A is undefined, whatever B is. With no open {if}, all_of gives true and outerActive
      // decides.
      active = outerActive && std::all_of(conditions.begin(), conditions.end(), [](bool value) { return value; });
    };
    AnsiString lexem;
    for (;;) {
      Integer code = lexer.GetNext(lexem);
      // Outside an escape a "}" has nothing to close and is copied like other text.
      if (code == lcEnd || (nested && IsSymbol(code, lexem, "}"))) break;
      if (!IsSymbol(code, lexem, "{")) {
        if (active) result += Rewrite(code, lexem);
        continue;
      }
      AnsiString name;
      // Blanks are not skipped here, so the name must follow the brace directly: "{ fn" raises.
      // These syntax checks also run in dropped branches.
      if (!IsWord(lexer, lexer.GetNext(name), name)) throw Exception("Empty macro or function name");
      AnsiString args;
      AnsiString next;
      Integer nextCode = lexer.GetNext(next);
      // The arguments are parsed in a dropped branch too, to consume the matching "}"; their
      // result is then empty.
      if (nextCode == lcBlank)
        args = Parse(lexer, true, active);
      else if (!IsSymbol(nextCode, next, "}"))
        throw Exception("Unexpected character");

      if (SameText(name, "if")) {
        // In a dropped branch args is empty and the condition counts as true. That does no harm,
        // since a false outer condition still holds the text back, but the entry is needed to pair
        // with its {endif}.
        conditions.push_back(formatter_.IsDefinedMacro(args));
        elseSeen.push_back(false);
        recompute();
      } else if (SameText(name, "else")) {
        if (conditions.empty() || elseSeen.back()) throw Exception("Unexpected {else}");
        elseSeen.back() = true;
        conditions.back() = !conditions.back();
        recompute();
      } else if (SameText(name, "endif")) {
        if (conditions.empty()) throw Exception("Unexpected {endif}");
        conditions.pop_back();
        elseSeen.pop_back();
        recompute();
      } else if (active) {
        result += ExpandEscape(name, args);
      }
    }
    if (!conditions.empty()) throw Exception("{if} statement not completed");
    return result;
  }

  AnsiString Rewrite(Integer code, const AnsiString& lexem) const {
    if (code == lcIdent && lexem.size() > 1 && lexem.front() == '"' && lexem.back() == '"')
      return formatter_.LeftQuote() + lexem.substr(1, lexem.size() - 2) + formatter_.RightQuote();
    if (code == lcComment && lexem.size() > 1 && lexem.starts_with("--")) {
      std::string_view body = std::string_view(lexem).substr(2);
      if (CanBeBlockComment(body)) return "/*" + AnsiString(body) + "*/";
    }
    return lexem;
  }

  // The built-in names are tried first, so a macro called FN, DATE, TIME or TIMESTAMP is not
  // reached from here.
  AnsiString ExpandEscape(const AnsiString& name, const AnsiString& args) {
    if (SameText(name, "fn")) return FunctionEscape(args);
    if (SameText(name, "date"))
      return LiteralEscape(args, "__DATE_LITERAL", "Invalid year-month-day string. The format is {date 'yyyy-mm-dd'}");
    if (SameText(name, "time"))
      return LiteralEscape(args, "__TIME_LITERAL", "Invalid hour-minute-second string. The format is {time 'hh:mm:ss'}");
    if (SameText(name, "timestamp"))
      return LiteralEscape(args, "__DATE_TIME_LITERAL",
                           "Invalid timestamp string. The format is {timestamp 'yyyy-mm-dd hh:mm:ss'}");
    return MacroEscape(name, args);
  }

  // NAME or NAME(arguments); each argument is its exact source text between the separators.
  AnsiString FunctionEscape(const AnsiString& text) {
    // Parse has already expanded escapes inside `text`, so a nested {fn ...} arrives here as
    // finished SQL.
    std::unique_ptr<TSQLParser> lexer = CreateLexer(text);
    lexer->SetSkipBlanks(true);
    AnsiString name;
    if (!IsWord(*lexer, lexer->GetNext(name), name)) throw Exception("Empty function name");
    std::vector<AnsiString> args;
    AnsiString lexem;
    Integer code = lexer->GetNext(lexem);
    if (IsSymbol(code, lexem, "(")) {
      // Arguments are cut from `text` by position, not rebuilt from lexems. For "CONCAT(a, b)" the
      // first starts at 7 and ends at the comma at 8, giving "a"; the second runs from 9 to the
      // bracket at 11, giving " b" with its blank. Subtracting 1 steps back over the one-character
      // separator.
      Int64 argStart = lexer->CurrentPosition();
      Integer depth = 0;
      bool closed = false;
      for (code = lexer->GetNext(lexem); code != lcEnd; code = lexer->GetNext(lexem)) {
        if (closed) throw Exception("Invalid bracket count in function call");
        // Separators count at depth 0 alone, so "F(a, G(b, c))" has two arguments, "a" and " G(b,
        // c)".
        bool separator = depth == 0 && (IsSymbol(code, lexem, ",") || IsSymbol(code, lexem, ")"));
        if (separator) {
          Int64 end = lexer->CurrentPosition() - 1;
          args.push_back(text.substr(static_cast<std::size_t>(argStart), static_cast<std::size_t>(end - argStart)));
          argStart = lexer->CurrentPosition();
          closed = lexem == ")";
        } else if (IsSymbol(code, lexem, "(")) {
          ++depth;
        } else if (IsSymbol(code, lexem, ")")) {
          --depth;
        }
      }
      if (!closed) throw Exception("Invalid bracket count in function call");
    } else if (code != lcEnd) {
      throw Exception("Unexpected character");
    }

    const AnsiString* format = formatter_.functions_ ? formatter_.functions_->Find(name) : nullptr;
    if (!format) return formatter_.ProcessUnknownFunction(name, args);
    switch (args.size()) {
      // Reached when the name has no brackets; the entry is returned without Format, so percent
      // signs in it stay as they are. "NAME()" has one empty argument and takes the next case.
      case 0: return *format;
      case 1: return Format(*format, {args[0]});
      case 2: return Format(*format, {args[0], args[1]});
      case 3: return Format(*format, {args[0], args[1], args[2]});
      default: throw Exception(Format("Wrong argument count for function: %s", {name}));
    }
  }

  AnsiString LiteralEscape(const AnsiString& args, const char* entry, const char* invalidMessage) const {
    AnsiString literal = Trim(args);
    // The size test rejects a lone apostrophe, which would otherwise pass as both first and last
    // character. The literal goes into the format with its apostrophes.
    if (literal.size() < 2 || literal.front() != '\'' || literal.back() != '\'') throw Exception(invalidMessage);
    const AnsiString* format = formatter_.functions_ ? formatter_.functions_->Find(entry) : nullptr;
    if (!format) throw EAssertionFailed(AnsiString("No ") + entry + " format", kModule, __LINE__);
    return Format(*format, {literal});
  }

  AnsiString MacroEscape(const AnsiString& name, const AnsiString& args) {
    AnsiString key = AnsiUpperCase(Trim(name));
    std::optional<AnsiString> value = formatter_.FindMacro(key);
    if (!value) return {};
    // With macro T defined as "emp", {T e} gives "emp e". The arguments were expanded before the
    // key goes on the stack, so {T {T}} is no self-reference and gives "emp emp".
    AnsiString text = args.empty() ? *value : *value + " " + args;
    if (text.empty()) return text;
    // A macro that reaches itself again would expand without end.
    if (std::find(expanding_.begin(), expanding_.end(), key) != expanding_.end())
      throw Exception(Format("Macro %s refers to itself", {key}));
    expanding_.push_back(key);
    // Takes the key off again when ExpandText raises as well as when it returns.
    struct Pop {
      std::vector<AnsiString>& stack;
      ~Pop() { stack.pop_back(); }
    } pop{expanding_};
    return ExpandText(text);
  }

  TUniSqlFormatter& formatter_;
  // Upper-case keys of the macros whose values are being expanded, innermost last.
  std::vector<AnsiString> expanding_;
  // Counts the Parse calls in progress, including the one for the outermost text.
  Integer depth_ = 0;
};

// ---- TUniSqlFormatter ----

TUniSqlFormatter::TUniSqlFormatter() : parserClass_(TSQLParserClass::Of<TSQLParser>()) {}

AnsiChar TUniSqlFormatter::LeftQuote() const { return '"'; }
AnsiChar TUniSqlFormatter::RightQuote() const { return '"'; }

AnsiString TUniSqlFormatter::ProcessUnknownFunction(const AnsiString& name, const std::vector<AnsiString>&) {
  throw Exception(Format("Unknown function: %s", {name}));
}

void TUniSqlFormatter::Expand(AnsiString& text) {
  // A new Expansion per call starts with depth 0 and no open macros, even after an earlier call
  // raised.
  AnsiString expanded = Expansion(*this).ExpandText(text);
  text = std::move(expanded);
}

void TUniSqlFormatter::SetMacros(const TStrings* names, const TStrings* values) {
  macroNames_ = names;
  macroValues_ = values;
}

std::optional<AnsiString> TUniSqlFormatter::FindMacro(const AnsiString& key) const {
  if (macroNames_ && macroValues_) {
    Integer index = macroNames_->IndexOf(key);
    // A name without a value at its index falls through to the predefined macros. An empty value
    // is still a value: it hides a predefined macro of the same name.
    if (index >= 0 && index < macroValues_->Count()) return macroValues_->Strings(index);
  }
  if (const AnsiString* value = predefinedMacros_ ? predefinedMacros_->Find(key) : nullptr) return *value;
  return std::nullopt;
}

bool TUniSqlFormatter::IsDefinedMacro(const AnsiString& name) const {
  AnsiString key = AnsiUpperCase(Trim(name));
  // An {if} without a name keeps its text and drops its {else} part.
  if (key.empty()) return true;
  if (macroNames_ && macroNames_->IndexOf(key) >= 0) return true;
  return predefinedMacros_ && predefinedMacros_->Find(key);
}

}  // namespace tervane
