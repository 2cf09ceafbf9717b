/*
 * Reads typed values out of a skin description by two separate paths. The inherited reads ask a
 * section for its own value first and, failing that, walk up its "PARENTCLASS" chain; the answers
 * are kept per key in a memo that lives as long as the reader. The free functions for inherited
 * values build a reader for a single call, so nothing is kept between them. The second path works
 * on plain text without an INI object: text is split into lines, lines into sections, and a key is
 * then searched for line by line.
 */
#include "skin/engine/description/SkinValues.h"

#include <optional>
#include <unordered_map>

#include "platform/graphics/Colors.h"
#include "platform/text/FormatSettings.h"
#include "platform/text/Locale.h"
#include "platform/text/NumberText.h"
#include "skin/engine/description/ParentChainAnswers.h"

namespace tervane {

namespace {

constexpr const char* kParentKey = "PARENTCLASS";

}  // namespace

// The kept answers of the reads, per key (ParentChainAnswers.h), over the chain of sections by
// name, each section numbered once for all keys.
class TacInheritedReader::TMemo {
 public:
  // The size is taken before the insertion, so new sections get 0, 1, 2 and so on without gaps,
  // and a known section keeps its number whichever key asks.
  std::size_t Number(const AnsiString& section) {
    return numbers_.try_emplace(section, numbers_.size()).first->second;
  }

  // The chain of `options` for one key, `own` telling a section's own value.
  template <class T, class TOwn>
  struct TChain {
    TMemo& memo;
    TMemIniFile& options;
    TOwn own;
    std::size_t Slot(const AnsiString& section) const { return memo.Number(section); }
    std::optional<T> Own(const AnsiString& section) const { return own(section); }
    std::optional<AnsiString> Parent(const AnsiString& section) const {
      AnsiString parent = options.ReadString(section, kParentKey, "?");
      // Only a section that names itself is caught here; a longer loop such as A, B, A still
      // yields a parent at every step.
      if (parent.empty() || parent == "?" || parent == section) return std::nullopt;
      return parent;
    }
  };

  std::unordered_map<AnsiString, TacChainAnswers<Integer>> integers;
  // Texts are kept shared: a section's answer is the text object of the section that has it.
  std::unordered_map<AnsiString, TacChainAnswers<std::shared_ptr<const AnsiString>>> strings;

 private:
  std::unordered_map<AnsiString, std::size_t> numbers_;
};

// The description is held by reference and must outlive the reader.
TacInheritedReader::TacInheritedReader(TMemIniFile& options) : options_(options), memo_(std::make_unique<TMemo>()) {}

// Defined here because the unique_ptr can delete TMemo only where that class is complete.
TacInheritedReader::~TacInheritedReader() = default;

Integer TacInheritedReader::ReadInteger(const AnsiString& section, const AnsiString& key, Integer defaultValue) {
  const auto own = [&](const AnsiString& name) -> std::optional<Integer> {
    // A key written as -1 cannot be told from a missing one, so it too falls through to the
    // parent.
    const Integer value = options_.ReadInteger(name, key, -1);
    return value == -1 ? std::nullopt : std::optional<Integer>(value);
  };
  // The section's own value is read once: a value of its own is taken as written, an inherited
  // one as an RGB colour.
  if (const auto value = own(section)) return *value;
  const TMemo::TChain<Integer, decltype(own)> chain{*memo_, options_, own};
  const auto inherited = memo_->integers[key].Walk(section, chain, true, true);
  // The conversion applies to whatever key is inherited, so a system colour comes back raw from
  // its own section but as RGB from a child; the default is returned unconverted.
  return inherited ? ColorToRGB(*inherited) : defaultValue;
}

std::shared_ptr<const AnsiString> TacInheritedReader::ReadSharedString(const AnsiString& section,
                                                                       const AnsiString& key) {
  using TText = std::shared_ptr<const AnsiString>;
  const auto own = [&](const AnsiString& name) -> std::optional<TText> {
    AnsiString value = options_.ReadString(name, key, "?");
    // Only "?" means missing: an empty text is an answer and ends the search up the chain.
    if (value == "?") return std::nullopt;
    return std::make_shared<const AnsiString>(std::move(value));
  };
  const TMemo::TChain<TText, decltype(own)> chain{*memo_, options_, own};
  const auto value = memo_->strings[key].Walk(section, chain);
  return value ? *value : nullptr;
}

AnsiString TacInheritedReader::ReadString(const AnsiString& section, const AnsiString& key,
                                          const AnsiString& defaultValue) {
  const auto value = ReadSharedString(section, key);
  return value ? *value : defaultValue;
}

bool TacInheritedReader::ReadFlag(const AnsiString& section, const AnsiString& key) {
  const AnsiString text = AnsiUpperCase(ReadString(section, key, "0"));
  return text == "1" || text == "TRUE";
}

Integer ReadSkinInteger(TMemIniFile& options, const AnsiString& section, const AnsiString& key, Integer defaultValue) {
  return options.ReadInteger(section, key, defaultValue);
}

Integer ReadInheritedInteger(TMemIniFile& options, const AnsiString& section, const AnsiString& key,
                             Integer defaultValue) {
  return TacInheritedReader(options).ReadInteger(section, key, defaultValue);
}

AnsiString ReadInheritedString(TMemIniFile& options, const AnsiString& section, const AnsiString& key,
                               const AnsiString& defaultValue) {
  return TacInheritedReader(options).ReadString(section, key, defaultValue);
}

bool ReadInheritedFlag(TMemIniFile& options, const AnsiString& section, const AnsiString& key) {
  return TacInheritedReader(options).ReadFlag(section, key);
}

Integer ReadStrictInteger(TMemIniFile& options, const AnsiString& section, const AnsiString& key,
                          const AnsiString& defaultText) {
  // The default text goes through the same conversion, so it must be a valid number itself.
  return StrToInt(options.ReadString(section, key, defaultText));
}

double ReadSkinVersion(TMemIniFile& options) {
  // A copy is changed, so the program's own separator stays as it is while "6.5" still parses
  // under a comma locale.
  TFormatSettings settings = FormatSettings();
  settings.DecimalSeparator = '.';
  double value = 0;
  if (!TryStrToFloat(options.ReadString("GLOBALINFO", "VERSION", "0"), value, settings)) return 0;
  return value;
}

// ---- INI text ------------------------------------------------------------------------------------

std::vector<AnsiString> SplitTextLines(const AnsiString& text) {
  std::vector<AnsiString> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == AnsiString::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    // CR LF counts as one break: "a\r\n\r\nb" gives "a", "" and "b", and a break at the very end
    // adds no empty line.
    if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ++end;
    start = end + 1;
  }
  return lines;
}

std::vector<TacIniTextSection> SplitIniSections(const std::vector<AnsiString>& lines) {
  std::vector<TacIniTextSection> sections;
  for (const AnsiString& line : lines) {
    if (line.empty() || line[0] == ';') continue;
    // A header must fill its line: "[A] " with a trailing space is stored as a line of the section
    // before it. A repeated name opens a second entry and is not merged.
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      sections.push_back({line.substr(1, line.size() - 2), {}});
    } else if (!sections.empty()) {
      sections.back().Lines.push_back(line);
    }
  }
  return sections;
}

AnsiString ReadSectionString(const TacIniTextSection& section, const AnsiString& key, const AnsiString& defaultValue) {
  for (const AnsiString& line : section.Lines) {
    const auto equals = line.find('=');
    if (equals == AnsiString::npos) continue;
    // The key is compared untrimmed, so "Size =5" does not answer "Size"; only the first '='
    // splits, so "A=b=c" gives "b=c".
    if (AnsiSameText(line.substr(0, equals), key)) return line.substr(equals + 1);
  }
  return defaultValue;
}

Integer ReadSectionInteger(const TacIniTextSection& section, const AnsiString& key, Integer defaultValue) {
  AnsiString text = ReadSectionString(section, key, "");
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    // "0x1F" becomes "0$1F", then "$1F", which converts to 31.
    text[1] = '$';
    text.erase(0, 1);
  }
  return StrToIntDef(text, defaultValue);
}

}  // namespace tervane
