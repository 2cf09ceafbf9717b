/*
 * Reads and writes INI settings in two ways. TIniFile loads the whole file into an IniDocument on
 * each call: a read looks up the parsed lines and drops the document, a write edits the lines and
 * saves them all back, with the text of the untouched ones as it was. TMemIniFile works on
 * TSections instead, which holds sections and entries in vectors with hash indexes over the folded
 * names and keeps no comment lines. Both pass names through CheckWritable before storing a value,
 * and both take their number and boolean access from TCustomIniFile, which builds on the virtual
 * ReadString and WriteString.
 */
#include "platform/system/IniFile.h"

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/classes/Files.h"
#include "platform/classes/Streams.h"
#include "platform/classes/Strings.h"
#include "platform/core/OsError.h"
#include "platform/text/CodePage.h"
#include "platform/text/Locale.h"
#include "platform/text/StrUtils.h"

namespace tervane {

namespace {

// A settings file larger than this is refused rather than read into memory.
constexpr Int64 kMaxIniFileSize = 64 * 1024 * 1024;

// The first and the last index of `c` in `text`, skipping the trail bytes of double-byte
// characters (code pages other than 949 have '[', ']' and '\\' among them).
std::size_t FindChar(const AnsiString& text, char c, bool last) {
  std::size_t found = AnsiString::npos;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // With a lead byte at index 3, the byte at 4 is stepped over and the scan goes on at 5.
    if (IsDBCSLeadByte(code_page::Acp, static_cast<Byte>(text[i]))) {
      ++i;
      continue;
    }
    if (text[i] == c) {
      found = i;
      if (!last) break;
    }
  }
  return found;
}

bool ContainsLineBreak(const AnsiString& text) { return text.find_first_of("\r\n") != AnsiString::npos; }

// One line of the file as read, with what it means.
struct IniLine {
  // Other stands for blank lines, comments and lines that fit neither form: lookups pass over
  // them, but Save still writes them.
  enum Kind { Other, Section, Entry };

  // Save writes this text back, so an untouched line keeps its indentation and inner blanks; name
  // and value are the trimmed forms that lookups compare and answer.
  AnsiString text;
  Kind kind = Other;
  AnsiString name;   // section or key, trimmed
  AnsiString value;  // an entry's value, trimmed

  static IniLine Parse(AnsiString text) {
    IniLine line;
    // Trimmed before the move below, after which the content of the parameter can no longer be
    // relied on.
    AnsiString trimmed = Trim(text);
    line.text = std::move(text);
    if (trimmed.empty() || trimmed[0] == ';') return line;
    if (trimmed[0] == '[') {
      // The last ']' closes the header and what follows it is left out of the name: in "[abc] x"
      // it is at index 4, and the 3 characters from index 1 give "abc". Without a ']' the line
      // stays Other.
      std::size_t close = FindChar(trimmed, ']', true);
      if (close != AnsiString::npos) {
        line.kind = Section;
        line.name = Trim(trimmed.substr(1, close - 1));
      }
      return line;
    }
    std::size_t equals = FindChar(trimmed, '=', false);
    // A line that begins with '=' has no key and stays Other. In "a = b = c" the first '='
    // divides, giving the key "a" and the value "b = c".
    if (equals == AnsiString::npos || equals == 0) return line;
    line.kind = Entry;
    line.name = Trim(trimmed.substr(0, equals));
    line.value = Trim(trimmed.substr(equals + 1));
    return line;
  }

  // The value as the profile API answers it: without matching surrounding quotes.
  AnsiString UnquotedValue() const {
    // At least two characters, so that a lone quote is not taken for both the opening and the
    // closing one.
    if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
      return value.substr(1, value.size() - 2);
    return value;
  }
};

// The lines of one settings file, edited in memory and written back whole.
class IniDocument {
 public:
  // Reading: a file that cannot be read is empty. Writing: only a missing file is; any other
  // failure raises, so a file we could not read is never overwritten.
  static IniDocument Load(const AnsiString& fileName, bool forWriting) {
    IniDocument document;
    document.exists_ = ReadText(fileName, forWriting, document.lines_);
    return document;
  }

  bool Exists() const { return exists_; }

  // Every line gets CR LF, the last one too, whatever ended it when it was read. The text is
  // complete before the file is opened.
  void Save(const AnsiString& fileName) const {
    AnsiString text;
    for (const auto& line : lines_) {
      text += line.text;
      text += "\r\n";
    }
    // Other readers may keep the file open meanwhile, as the profile API allows.
    TFileHandle file(FileCreate(fileName, fmShareDenyWrite));
    if (!file.Valid()) RaiseWriteError(fileName);
    THandleStream stream(file.Get());
    // A failed write reaches the caller as EIniFileException, just as a failed open does.
    try {
      stream.WriteBuffer(text.data(), static_cast<Int64>(text.size()));
    } catch (const EStreamError&) {
      RaiseWriteError(fileName);
    }
  }

  // [begin, end) of the lines after the first header of `section`.
  std::optional<std::pair<std::size_t, std::size_t>> FindSection(const AnsiString& section) const {
    // The range ends before the next header of whatever name, so a later repeat of the section is
    // not part of it. A header directly followed by another gives an empty range.
    for (std::size_t i = 0; i < lines_.size(); ++i)
      if (lines_[i].kind == IniLine::Section && AnsiSameText(lines_[i].name, section))
        return std::make_pair(i + 1, SectionEnd(i + 1));
    return std::nullopt;
  }

  // The pointer leads into lines_ and holds only until the lines change or the document goes.
  const IniLine* FindEntry(const AnsiString& section, const AnsiString& ident) const {
    auto range = FindSection(section);
    if (!range) return nullptr;
    for (std::size_t i = range->first; i < range->second; ++i)
      if (lines_[i].kind == IniLine::Entry && AnsiSameText(lines_[i].name, ident)) return &lines_[i];
    return nullptr;
  }

  // The entries of the section, the first of each key, in file order.
  std::vector<const IniLine*> Entries(const AnsiString& section) const {
    std::vector<const IniLine*> entries;
    auto range = FindSection(section);
    if (!range) return entries;
    // Takes the same line for a key that FindEntry would answer. Contains walks the list built so
    // far, so the work grows with the square of the number of keys.
    for (std::size_t i = range->first; i < range->second; ++i)
      if (lines_[i].kind == IniLine::Entry && !Contains(entries, lines_[i].name)) entries.push_back(&lines_[i]);
    return entries;
  }

  std::vector<const IniLine*> Sections() const {
    std::vector<const IniLine*> sections;
    for (const auto& line : lines_)
      if (line.kind == IniLine::Section && !Contains(sections, line.name)) sections.push_back(&line);
    return sections;
  }

  void SetValue(const AnsiString& section, const AnsiString& ident, const AnsiString& value) {
    auto range = FindSection(section);
    if (!range) {
      // The header goes in first, because an entry belongs to the nearest header above it. Both
      // lines pass through Parse, so they have a kind and a name like lines read from the file.
      lines_.push_back(IniLine::Parse("[" + section + "]"));
      lines_.push_back(IniLine::Parse(ident + "=" + value));
      return;
    }
    for (std::size_t i = range->first; i < range->second; ++i)
      if (lines_[i].kind == IniLine::Entry && AnsiSameText(lines_[i].name, ident)) {
        // Built from the stored name, not from ident, so the key keeps the spelling of the file;
        // blanks that stood around it are gone.
        lines_[i] = IniLine::Parse(lines_[i].name + "=" + value);
        return;
      }
    // After the section's last line that is not blank, so blank lines before the next header stay.
    std::size_t at = range->first;
    // With the header at 0, "a=1" at 1, a blank line at 2 and the next header at 3, the range is 1
    // to 3 and `at` becomes 2. A comment line is not blank, so the new key goes below it.
    for (std::size_t i = range->first; i < range->second; ++i)
      if (!Trim(lines_[i].text).empty()) at = i + 1;
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), IniLine::Parse(ident + "=" + value));
  }

  bool EraseSection(const AnsiString& section) {
    bool changed = false;
    // There is no step forward after an erase: the next header now stands at i and may carry the
    // same name. The loop runs to the end of the lines, so repeats further down go too.
    for (std::size_t i = 0; i < lines_.size();) {
      if (lines_[i].kind == IniLine::Section && AnsiSameText(lines_[i].name, section)) {
        lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(i),
                     lines_.begin() + static_cast<std::ptrdiff_t>(SectionEnd(i + 1)));
        changed = true;
      } else {
        ++i;
      }
    }
    return changed;
  }

  bool DeleteKey(const AnsiString& section, const AnsiString& ident) {
    bool changed = false, inSection = false;
    for (std::size_t i = 0; i < lines_.size();) {
      // The erase below ends the life of this reference, so nothing may use it after that.
      const IniLine& line = lines_[i];
      // Each header switches the flag on or off, so entries under every repeat of the section are
      // reached, not only those in the range FindSection gives.
      if (line.kind == IniLine::Section) inSection = AnsiSameText(line.name, section);
      if (inSection && line.kind == IniLine::Entry && AnsiSameText(line.name, ident)) {
        lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(i));
        changed = true;
      } else {
        ++i;
      }
    }
    return changed;
  }

 private:
  // The first header at or after `from`, or the count of lines when no header follows.
  std::size_t SectionEnd(std::size_t from) const {
    while (from < lines_.size() && lines_[from].kind != IniLine::Section) ++from;
    return from;
  }

  static bool Contains(const std::vector<const IniLine*>& lines, const AnsiString& name) {
    for (const IniLine* line : lines)
      if (AnsiSameText(line->name, name)) return true;
    return false;
  }

  [[noreturn]] static void RaiseWriteError(const AnsiString& fileName) {
    throw EIniFileException("Unable to write to " + fileName);
  }

  // Lines are added only after the whole text has been read, so a failure on the way leaves
  // `lines` as it was.
  static bool ReadText(const AnsiString& fileName, bool forWriting, std::vector<IniLine>& lines) {
    TFileHandle file(FileOpen(fileName, fmOpenRead | fmShareDenyNone));
    if (!file.Valid()) {
      // Fetched right after the failed open, before another system call can replace it.
      LongWord error = GetLastOSError();
      // A file that exists but cannot be opened must stop a write: taken as empty, it would be
      // saved back with nothing but the new key.
      if (forWriting && error != os_error::FileNotFound && error != os_error::PathNotFound)
        RaiseWriteError(fileName);
      return false;
    }
    AnsiString text;
    try {
      THandleStream stream(file.Get());
      Int64 size = stream.Size();
      // Raised for reads as well: it is not an EStreamError, so the catch below lets it through.
      if (size > kMaxIniFileSize) throw EIniFileException("Settings file too large: " + fileName);
      text.resize(static_cast<std::size_t>(size));
      stream.ReadBuffer(text.data(), size);
    } catch (const EStreamError&) {
      if (forWriting) RaiseWriteError(fileName);
      return false;
    }
    std::size_t start = 0;
    while (start < text.size()) {
      std::size_t end = text.find_first_of("\r\n", start);
      if (end == AnsiString::npos) end = text.size();
      lines.push_back(IniLine::Parse(text.substr(start, end - start)));
      // CR LF counts as one line end, and so does a lone CR or LF. In "a\r\nb" the first line ends
      // at 1 and the next starts at 3. A line end at the very end of the text adds no empty line.
      start = end + (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n' ? 2 : 1);
    }
    return true;
  }

  std::vector<IniLine> lines_;
  bool exists_ = false;
};

void CheckWritable(const AnsiString& section, const AnsiString& ident, const AnsiString* value) {
  if (ContainsLineBreak(section) || FindChar(section, ']', false) != AnsiString::npos)
    throw EIniFileException("Invalid section name: " + section);
  // The test for an empty key comes first because ident[0] is read further on. A key starting with
  // ';' or '[' would be read back as a comment or a header, and one containing '=' would be
  // divided there.
  if (ident.empty() || ContainsLineBreak(ident) || FindChar(ident, '=', false) != AnsiString::npos ||
      ident[0] == ';' || ident[0] == '[')
    throw EIniFileException("Invalid key name: " + ident);
  // A line break would end the entry early and make the rest of the value a line of its own,
  // perhaps a header or another key.
  if (value && ContainsLineBreak(*value)) throw EIniFileException("Invalid value for " + ident + ": line break");
}

// Decimal, "$hex" or "0xhex" with an optional sign; hexadecimal may use all 32 bits.
std::optional<Integer> ParseInteger(const AnsiString& text) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  unsigned base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  // Nothing after the sign and the prefix, as in "-" or "$", is no number; an empty text ends here
  // too.
  if (i >= text.size()) return std::nullopt;
  // The limit applies to the digits before the sign does: 2147483648 passes only with a minus,
  // while "$FFFFFFFF" is allowed and comes out as -1.
  const UInt64 limit = base == 16 ? 0xFFFFFFFFu : (negative ? 0x80000000u : 0x7FFFFFFFu);
  UInt64 value = 0;
  for (; i < text.size(); ++i) {
    char c = text[i];
    unsigned digit;
    if (c >= '0' && c <= '9')
      digit = static_cast<unsigned>(c - '0');
    else if (base == 16 && c >= 'a' && c <= 'f')
      digit = static_cast<unsigned>(c - 'a' + 10);
    else if (base == 16 && c >= 'A' && c <= 'F')
      digit = static_cast<unsigned>(c - 'A' + 10);
    else
      return std::nullopt;
    value = value * base + digit;
    // Tested after each digit, so value fits 32 bits before the next multiplication and the 64-bit
    // sum cannot overflow, however long the text is.
    if (value > limit) return std::nullopt;
  }
  auto bits = static_cast<LongWord>(value);
  // Negated as an unsigned number, where wrapping is defined: for -2147483648 the bits 0x80000000
  // stay the same and become the smallest Integer, which has no positive counterpart.
  if (negative) bits = 0u - bits;
  return static_cast<Integer>(bits);
}

}  // namespace

// ---- TCustomIniFile ----------------------------------------------------------------------------

Integer TCustomIniFile::ReadInteger(const AnsiString& section, const AnsiString& ident, Integer defaultValue) {
  // A missing key gives an empty text, which ParseInteger refuses, so it reaches defaultValue the
  // same way as a text that is no number.
  return ParseInteger(ReadString(section, ident, {})).value_or(defaultValue);
}

void TCustomIniFile::WriteInteger(const AnsiString& section, const AnsiString& ident, Integer value) {
  WriteString(section, ident, std::to_string(value));
}

bool TCustomIniFile::ReadBool(const AnsiString& section, const AnsiString& ident, bool defaultValue) {
  return ReadInteger(section, ident, defaultValue ? 1 : 0) != 0;
}

void TCustomIniFile::WriteBool(const AnsiString& section, const AnsiString& ident, bool value) {
  WriteString(section, ident, value ? "1" : "0");
}

bool TCustomIniFile::SectionExists(const AnsiString& section) {
  TStringList keys;
  // Asks through the virtual ReadSection, so one test serves the file and the memory class.
  ReadSection(section, keys);
  return keys.Count() > 0;
}

bool TCustomIniFile::ValueExists(const AnsiString& section, const AnsiString& ident) {
  TStringList keys;
  ReadSection(section, keys);
  return keys.IndexOf(Trim(ident)) >= 0;
}

// ---- TIniFile ----------------------------------------------------------------------------------

AnsiString TIniFile::ReadString(const AnsiString& section, const AnsiString& ident, const AnsiString& defaultValue) {
  IniDocument document = IniDocument::Load(FileName(), false);
  // The entry points into `document`; its value is copied out before the document goes at the end
  // of the call.
  const IniLine* entry = document.FindEntry(Trim(section), Trim(ident));
  return entry ? entry->UnquotedValue() : defaultValue;
}

void TIniFile::WriteString(const AnsiString& section, const AnsiString& ident, const AnsiString& value) {
  AnsiString sectionName = Trim(section), key = Trim(ident);
  // Checked before the file is touched, so a refused name or value changes nothing.
  CheckWritable(sectionName, key, &value);
  IniDocument document = IniDocument::Load(FileName(), true);
  document.SetValue(sectionName, key, value);
  document.Save(FileName());
}

void TIniFile::ReadSection(const AnsiString& section, TStrings& strings) {
  // Loaded before the list is cleared: when Load raises, `strings` keeps its old content.
  IniDocument document = IniDocument::Load(FileName(), false);
  TStringsUpdate update(strings);
  strings.Clear();
  for (const IniLine* entry : document.Entries(Trim(section))) strings.Add(entry->name);
}

void TIniFile::ReadSections(TStrings& strings) {
  IniDocument document = IniDocument::Load(FileName(), false);
  TStringsUpdate update(strings);
  strings.Clear();
  for (const IniLine* section : document.Sections()) strings.Add(section->name);
}

void TIniFile::ReadSectionValues(const AnsiString& section, TStrings& strings) {
  IniDocument document = IniDocument::Load(FileName(), false);
  TStringsUpdate update(strings);
  strings.Clear();
  for (const IniLine* entry : document.Entries(Trim(section)))
    strings.Add(entry->name + "=" + entry->UnquotedValue());
}

void TIniFile::EraseSection(const AnsiString& section) {
  IniDocument document = IniDocument::Load(FileName(), true);
  // A missing file loads as an empty document, so there is nothing to remove and no Save that
  // would create it.
  if (document.EraseSection(Trim(section))) document.Save(FileName());
}

void TIniFile::DeleteKey(const AnsiString& section, const AnsiString& ident) {
  IniDocument document = IniDocument::Load(FileName(), true);
  if (document.DeleteKey(Trim(section), Trim(ident))) document.Save(FileName());
}

// ---- TMemIniFile -------------------------------------------------------------------------------

// The sections in text order, each with its entries in text order, and indexes by folded name.
class TMemIniFile::TSections {
 public:
  struct Entry {
    AnsiString key;
    AnsiString value;
  };
  // `keys` holds positions in `entries`, so whatever moves an entry must renew them.
  struct Section {
    AnsiString name;
    std::vector<Entry> entries;
    std::unordered_map<AnsiString, std::size_t> keys;  // folded key -> entry
  };

  explicit TSections(bool caseSensitive) : caseSensitive_(caseSensitive) {}

  const std::vector<Section>& List() const { return list_; }

  // The pointer leads into list_; the next Add or Erase may leave it dangling.
  Section* Find(const AnsiString& name) {
    auto found = index_.find(Fold(name));
    return found == index_.end() ? nullptr : &list_[found->second];
  }

  // The section of that name, appended when there is none.
  Section& Add(const AnsiString& name) {
    // The new position is the size before the append: with two sections in the list, the third
    // gets 2. For a known name nothing is inserted and `found` leads to the earlier section.
    auto [found, added] = index_.try_emplace(Fold(name), list_.size());
    if (added) list_.push_back(Section{name, {}, {}});
    return list_[found->second];
  }

  const Entry* FindEntry(const Section& section, const AnsiString& key) const {
    auto found = section.keys.find(Fold(key));
    return found == section.keys.end() ? nullptr : &section.entries[found->second];
  }

  // Appends the key, or gives an existing one the value when `replace`, else keeps the first.
  void Put(Section& section, const AnsiString& key, const AnsiString& value, bool replace) {
    // Works as Add does, with one lookup for both cases. A key keeps its first spelling even when
    // its value is replaced.
    auto [found, added] = section.keys.try_emplace(Fold(key), section.entries.size());
    if (added)
      section.entries.push_back(Entry{key, value});
    else if (replace)
      section.entries[found->second].value = value;
  }

  void Erase(const AnsiString& name) {
    auto found = index_.find(Fold(name));
    if (found == index_.end()) return;
    list_.erase(list_.begin() + static_cast<std::ptrdiff_t>(found->second));
    // Every section behind the removed one has moved down a place, so the stored positions are
    // stale: A 0, B 1, C 2 without A become B 0, C 1. The index is built anew.
    index_.clear();
    for (std::size_t i = 0; i < list_.size(); ++i) index_.emplace(Fold(list_[i].name), i);
  }

  void DeleteKey(Section& section, const AnsiString& key) {
    auto found = section.keys.find(Fold(key));
    if (found == section.keys.end()) return;
    section.entries.erase(section.entries.begin() + static_cast<std::ptrdiff_t>(found->second));
    // Renewed for the same reason as index_ in Erase; the keys of other sections are not affected.
    section.keys.clear();
    for (std::size_t i = 0; i < section.entries.size(); ++i) section.keys.emplace(Fold(section.entries[i].key), i);
  }

 private:
  // Every lookup and insertion in the indexes must pass through here. The rule stays fixed for the
  // life of the object, since a name stored under one folding may not be found under the other;
  // SetCaseSensitive therefore fills a new TSections.
  AnsiString Fold(const AnsiString& name) const { return caseSensitive_ ? name : AnsiUpperCase(name); }

  bool caseSensitive_;
  std::vector<Section> list_;
  std::unordered_map<AnsiString, std::size_t> index_;  // folded name -> section
};

// The false given to TSections must agree with the initial value of caseSensitive_.
TMemIniFile::TMemIniFile(AnsiString fileName)
    : TCustomIniFile(std::move(fileName)), sections_(std::make_unique<TSections>(false)) {}

// Defined here because the unique_ptr needs the complete TSections to delete it, and the header
// only declares that class.
TMemIniFile::~TMemIniFile() = default;

void TMemIniFile::SetCaseSensitive(bool value) {
  if (value == caseSensitive_) return;
  // Going from case-sensitive to not, "Key=1" followed by "KEY=2" leaves "Key=1", because Put
  // keeps the first. Switching back does not bring the dropped entry back.
  auto merged = std::make_unique<TSections>(value);
  for (const auto& section : sections_->List()) {
    auto& target = merged->Add(section.name);
    for (const auto& entry : section.entries) merged->Put(target, entry.key, entry.value, false);
  }
  sections_ = std::move(merged);
  caseSensitive_ = value;
}

void TMemIniFile::Clear() { sections_ = std::make_unique<TSections>(caseSensitive_); }

void TMemIniFile::SetStrings(const TStrings& lines) {
  // Filled apart and put in place at the end, so an exception on the way leaves the old settings.
  auto parsed = std::make_unique<TSections>(caseSensitive_);
  TSections::Section* current = nullptr;
  for (Integer i = 0; i < lines.Count(); ++i) {
    const AnsiString line = Trim(lines.Strings(i));
    if (line.empty() || line[0] == ';') continue;
    // Here ']' must be the last character, unlike in IniLine: "[abc] x" becomes an entry of the
    // open section with that whole text as its key.
    if (line[0] == '[' && line.size() >= 2 && line.back() == ']') {
      // Add may move the sections in memory, but each Add also sets `current` anew, so it does not
      // keep pointing at an old place.
      current = &parsed->Add(Trim(std::string_view(line).substr(1, line.size() - 2)));
      continue;
    }
    if (!current) continue;
    const std::size_t equals = line.find('=');
    if (equals == AnsiString::npos)
      parsed->Put(*current, line, {}, false);
    else
      parsed->Put(*current, Trim(std::string_view(line).substr(0, equals)),
                  Trim(std::string_view(line).substr(equals + 1)), false);
  }
  sections_ = std::move(parsed);
}

// A key without a value comes out as "key=", which SetStrings reads back as the same entry.
void TMemIniFile::GetStrings(TStrings& lines) const {
  TStringsUpdate update(lines);
  lines.Clear();
  for (const auto& section : sections_->List()) {
    lines.Add("[" + section.name + "]");
    for (const auto& entry : section.entries) lines.Add(entry.key + "=" + entry.value);
  }
}

AnsiString TMemIniFile::ReadString(const AnsiString& section, const AnsiString& ident, const AnsiString& defaultValue) {
  // Names are looked up as given, without the trimming TIniFile does, and the value keeps its
  // quotes.
  const TSections::Section* found = sections_->Find(section);
  const TSections::Entry* entry = found ? sections_->FindEntry(*found, ident) : nullptr;
  return entry ? entry->value : defaultValue;
}

void TMemIniFile::WriteString(const AnsiString& section, const AnsiString& ident, const AnsiString& value) {
  CheckWritable(section, ident, &value);
  // SetStrings trims names, so one with outer blanks would come back from GetStrings under a
  // different name.
  if (Trim(section) != section || Trim(ident) != ident)
    throw EIniFileException("Invalid name: blanks around " + section + "/" + ident);
  // The reference Add returns holds for this call, since Put changes the entries of that section
  // and not the list of sections.
  sections_->Put(sections_->Add(section), ident, value, true);
}

void TMemIniFile::ReadSection(const AnsiString& section, TStrings& strings) {
  TStringsUpdate update(strings);
  strings.Clear();
  if (const TSections::Section* found = sections_->Find(section))
    for (const auto& entry : found->entries) strings.Add(entry.key);
}

void TMemIniFile::ReadSections(TStrings& strings) {
  TStringsUpdate update(strings);
  strings.Clear();
  for (const auto& section : sections_->List()) strings.Add(section.name);
}

void TMemIniFile::ReadSectionValues(const AnsiString& section, TStrings& strings) {
  TStringsUpdate update(strings);
  strings.Clear();
  if (const TSections::Section* found = sections_->Find(section))
    for (const auto& entry : found->entries) strings.Add(entry.key + "=" + entry.value);
}

void TMemIniFile::EraseSection(const AnsiString& section) { sections_->Erase(section); }

void TMemIniFile::DeleteKey(const AnsiString& section, const AnsiString& ident) {
  // An unknown section is left alone here, where WriteString would add it.
  if (TSections::Section* found = sections_->Find(section)) sections_->DeleteKey(*found, ident);
}

}  // namespace tervane
