#pragma once
// Settings files of INI form.
//
// TIniFile behaves like the Windows profile API (and writes the files it would), with one
// implementation on every build: each call reads the file, and each change rewrites it at once.
//   - Section and key names compare without case. Lines are "[section]" and "key=value"; blanks
//     around names and values are dropped, and a value in matching single or double quotes loses
//     them. A value is everything after the first '=': there are no end-of-line comments.
//   - Lines starting with ';', lines without '=' and lines before the first section are no
//     entries; they are kept as they are when the file is rewritten.
//   - Where a section or key appears twice, the first one counts (reads and writes alike).
//   - A missing file, section or key answers the default. The first write creates the file.
//   - A write replaces the key's line (keeping the key's spelling), adds a new key after the last
//     entry of its section, or adds a new section at the end; every other line keeps its text and
//     place. Lines end with CR LF.
//   - A write that cannot be done raises EIniFileException; so do names and values that would
//     change the file's structure (line breaks anywhere, '=' in a key, ']' in a section).
//
// TMemIniFile holds its settings in memory, made from text lines (SetStrings); it never reads or
// writes a file (its file name is only a name). Its line rules are those of skin descriptions:
//   - Every line is trimmed of blanks and control characters; empty lines and lines starting with
//     ';' are no entries. There are no end-of-line comments.
//   - "[name]" opens a section named by the trimmed text between the brackets. Lines before the
//     first section are ignored.
//   - Any other line is an entry of the current section: the trimmed text before the first '=' is
//     its key, the trimmed text after it its value (quotes stay); a line without '=' is a key
//     without value.
//   - Sections of the same name form one section, in the place of the first; a key that occurs
//     twice counts with its first value. Sections and keys keep their text order.
//   - Names compare byte for byte when CaseSensitive, else as equal when their upper case
//     (AnsiUpperCase) is. Changing CaseSensitive reads the current content again under the new
//     rule, so sections or keys that now count as one merge.

#include <memory>

#include "platform/core/ClassInfo.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Types.h"

namespace tervane {

class TStrings;

class EIniFileException : public Exception {
  TERVANE_EXCEPTION(EIniFileException, Exception)
 public:
  using Exception::Exception;
};

class TCustomIniFile : public TObject {
  TERVANE_CLASS(TCustomIniFile, TObject)

 public:
  explicit TCustomIniFile(AnsiString fileName) : fileName_(std::move(fileName)) {}
  TCustomIniFile(const TCustomIniFile&) = delete;
  TCustomIniFile& operator=(const TCustomIniFile&) = delete;

  const AnsiString& FileName() const { return fileName_; }

  virtual AnsiString ReadString(const AnsiString& section, const AnsiString& ident, const AnsiString& defaultValue) = 0;
  virtual void WriteString(const AnsiString& section, const AnsiString& ident, const AnsiString& value) = 0;
  // Decimal, or hexadecimal with "$" or "0x"; anything else answers the default.
  Integer ReadInteger(const AnsiString& section, const AnsiString& ident, Integer defaultValue);
  void WriteInteger(const AnsiString& section, const AnsiString& ident, Integer value);
  // Stored as "1" and "0"; any other number is true, a non-number the default.
  bool ReadBool(const AnsiString& section, const AnsiString& ident, bool defaultValue);
  void WriteBool(const AnsiString& section, const AnsiString& ident, bool value);

  // These replace the content of `strings`.
  virtual void ReadSection(const AnsiString& section, TStrings& strings) = 0;  // the keys
  virtual void ReadSections(TStrings& strings) = 0;
  virtual void ReadSectionValues(const AnsiString& section, TStrings& strings) = 0;  // "key=value"

  // True when the section has at least one key (as the profile API can tell).
  bool SectionExists(const AnsiString& section);
  bool ValueExists(const AnsiString& section, const AnsiString& ident);

  virtual void EraseSection(const AnsiString& section) = 0;
  virtual void DeleteKey(const AnsiString& section, const AnsiString& ident) = 0;
  // Writes pending changes, where there are any.
  virtual void UpdateFile() = 0;

 private:
  AnsiString fileName_;
};

class TIniFile : public TCustomIniFile {
  TERVANE_CLASS(TIniFile, TCustomIniFile)

 public:
  using TCustomIniFile::TCustomIniFile;

  AnsiString ReadString(const AnsiString& section, const AnsiString& ident, const AnsiString& defaultValue) override;
  void WriteString(const AnsiString& section, const AnsiString& ident, const AnsiString& value) override;
  void ReadSection(const AnsiString& section, TStrings& strings) override;
  void ReadSections(TStrings& strings) override;
  void ReadSectionValues(const AnsiString& section, TStrings& strings) override;
  // Removes every occurrence of the section with its lines. A missing file stays missing.
  void EraseSection(const AnsiString& section) override;
  // Removes the key's lines from every occurrence of the section, so no later duplicate shows
  // through. A missing file stays missing.
  void DeleteKey(const AnsiString& section, const AnsiString& ident) override;
  // Nothing to do: every change is written at once.
  void UpdateFile() override {}
};

class TMemIniFile : public TCustomIniFile {
  TERVANE_CLASS(TMemIniFile, TCustomIniFile)

 public:
  explicit TMemIniFile(AnsiString fileName = {});
  ~TMemIniFile() override;

  bool CaseSensitive() const { return caseSensitive_; }
  void SetCaseSensitive(bool value);

  // Replaces the content with the settings of `lines` (the rules above).
  void SetStrings(const TStrings& lines);
  // The content as lines: each section's "[name]" and its "key=value" lines.
  void GetStrings(TStrings& lines) const;
  void Clear();

  AnsiString ReadString(const AnsiString& section, const AnsiString& ident, const AnsiString& defaultValue) override;
  // Raises EIniFileException for names and values the line rules could not read back.
  void WriteString(const AnsiString& section, const AnsiString& ident, const AnsiString& value) override;
  void ReadSection(const AnsiString& section, TStrings& strings) override;
  void ReadSections(TStrings& strings) override;
  void ReadSectionValues(const AnsiString& section, TStrings& strings) override;
  void EraseSection(const AnsiString& section) override;
  void DeleteKey(const AnsiString& section, const AnsiString& ident) override;
  // Nothing to do: there is no file.
  void UpdateFile() override {}

 private:
  class TSections;
  std::unique_ptr<TSections> sections_;
  bool caseSensitive_ = false;
};

}  // namespace tervane
