#include "skin/engine/description/SkinValues.h"

#include <algorithm>

#include "platform/graphics/Colors.h"
#include "platform/text/FormatSettings.h"
#include "platform/text/Locale.h"
#include "platform/text/NumberText.h"

namespace tervane {

namespace {

constexpr const char* kParentKey = "PARENTCLASS";

// The parent named by `section`, or empty when it names none, itself, or a section already on the
// chain.
AnsiString ParentOf(TMemIniFile& options, const AnsiString& section, std::vector<AnsiString>& chain) {
  const AnsiString parent = options.ReadString(section, kParentKey, "?");
  if (parent.empty() || parent == "?" || parent == section) return {};
  if (std::find(chain.begin(), chain.end(), parent) != chain.end()) return {};
  chain.push_back(parent);
  return parent;
}

}  // namespace

Integer ReadSkinInteger(TMemIniFile& options, const AnsiString& section, const AnsiString& key, Integer defaultValue) {
  return options.ReadInteger(section, key, defaultValue);
}

Integer ReadInheritedInteger(TMemIniFile& options, const AnsiString& section, const AnsiString& key,
                             Integer defaultValue) {
  const Integer own = options.ReadInteger(section, key, -1);
  if (own != -1) return own;
  std::vector<AnsiString> chain{section};
  for (AnsiString parent = ParentOf(options, section, chain); !parent.empty();
       parent = ParentOf(options, parent, chain)) {
    const Integer value = options.ReadInteger(parent, key, -1);
    if (value != -1) return ColorToRGB(value);
  }
  return defaultValue;
}

AnsiString ReadInheritedString(TMemIniFile& options, const AnsiString& section, const AnsiString& key,
                               const AnsiString& defaultValue) {
  AnsiString value = options.ReadString(section, key, "?");
  if (value != "?") return value;
  std::vector<AnsiString> chain{section};
  for (AnsiString parent = ParentOf(options, section, chain); !parent.empty();
       parent = ParentOf(options, parent, chain)) {
    value = options.ReadString(parent, key, "?");
    if (value != "?") return value;
  }
  return defaultValue;
}

bool ReadInheritedFlag(TMemIniFile& options, const AnsiString& section, const AnsiString& key) {
  const AnsiString text = AnsiUpperCase(ReadInheritedString(options, section, key, "0"));
  return text == "1" || text == "TRUE";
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
