#include "skin/engine/description/SkinValues.h"

#include <optional>
#include <unordered_map>

#include "platform/graphics/Colors.h"
#include "platform/text/FormatSettings.h"
#include "platform/text/Locale.h"
#include "platform/text/NumberText.h"

namespace tervane {

namespace {

constexpr const char* kParentKey = "PARENTCLASS";

}  // namespace

// Answers per key and section: the first value found walking from the section up its chain (the
// section's own included), or none. A walk stops at a value, at the end of the chain, at a section
// it already passed (a loop) or at a section answered before; every section it passed without a
// value takes the walk's answer. That answer is the one a walk started there would find: its own
// chain is the rest of this one, and a loop that returns to it had no value either.
class TacInheritedReader::TMemo {
 public:
  template <class T>
  struct TAnswer {
    bool Known = false;    // answered, or on the chain of the walk under way
    bool Walking = false;  // on the chain of the walk under way
    std::optional<T> Value;
  };
  // By section number (Number), one key's answers.
  template <class T>
  using TAnswers = std::vector<TAnswer<T>>;

  std::size_t Number(const AnsiString& section) {
    return numbers_.try_emplace(section, numbers_.size()).first->second;
  }

  template <class T, class Own>
  std::optional<T> Walk(TMemIniFile& options, TAnswers<T>& answers, const AnsiString& section, Own own) {
    passed_.clear();
    std::optional<T> result;
    AnsiString node = section;
    while (true) {
      result = own(node);
      if (result) break;
      AnsiString parent = options.ReadString(node, kParentKey, "?");
      if (parent.empty() || parent == "?" || parent == node) break;
      // Only sections that pass the read on to a parent keep an answer.
      const std::size_t number = Number(node);
      if (number >= answers.size()) answers.resize(numbers_.size());
      TAnswer<T>& answer = answers[number];
      if (answer.Known) {
        if (!answer.Walking) result = answer.Value;
        break;
      }
      answer.Known = answer.Walking = true;
      passed_.push_back(number);
      node = std::move(parent);
    }
    for (const std::size_t number : passed_) {
      answers[number].Walking = false;
      answers[number].Value = result;
    }
    return result;
  }

  std::unordered_map<AnsiString, TAnswers<Integer>> integers;
  std::unordered_map<AnsiString, TAnswers<AnsiString>> strings;

 private:
  std::unordered_map<AnsiString, std::size_t> numbers_;
  std::vector<std::size_t> passed_;  // the sections the walk under way passed
};

TacInheritedReader::TacInheritedReader(TMemIniFile& options) : options_(options), memo_(std::make_unique<TMemo>()) {}

TacInheritedReader::~TacInheritedReader() = default;

Integer TacInheritedReader::ReadInteger(const AnsiString& section, const AnsiString& key, Integer defaultValue) {
  const auto own = [&](const AnsiString& name) -> std::optional<Integer> {
    const Integer value = options_.ReadInteger(name, key, -1);
    return value == -1 ? std::nullopt : std::optional<Integer>(value);
  };
  if (const auto value = own(section)) return *value;
  const auto inherited = memo_->Walk(options_, memo_->integers[key], section, own);
  return inherited ? ColorToRGB(*inherited) : defaultValue;
}

AnsiString TacInheritedReader::ReadString(const AnsiString& section, const AnsiString& key,
                                          const AnsiString& defaultValue) {
  const auto own = [&](const AnsiString& name) -> std::optional<AnsiString> {
    AnsiString value = options_.ReadString(name, key, "?");
    return value == "?" ? std::nullopt : std::optional<AnsiString>(std::move(value));
  };
  const auto value = memo_->Walk(options_, memo_->strings[key], section, own);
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
  return StrToInt(options.ReadString(section, key, defaultText));
}

double ReadSkinVersion(TMemIniFile& options) {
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
    if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ++end;
    start = end + 1;
  }
  return lines;
}

std::vector<TacIniTextSection> SplitIniSections(const std::vector<AnsiString>& lines) {
  std::vector<TacIniTextSection> sections;
  for (const AnsiString& line : lines) {
    if (line.empty() || line[0] == ';') continue;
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
    if (AnsiSameText(line.substr(0, equals), key)) return line.substr(equals + 1);
  }
  return defaultValue;
}

Integer ReadSectionInteger(const TacIniTextSection& section, const AnsiString& key, Integer defaultValue) {
  AnsiString text = ReadSectionString(section, key, "");
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text[1] = '$';
    text.erase(0, 1);
  }
  return StrToIntDef(text, defaultValue);
}

}  // namespace tervane
