#pragma once
// The reading rules of a skin description (a case-sensitive TMemIniFile): integers with -1 as
// "missing" and inheritance through "PARENTCLASS", texts with "?" as "missing", flags, strict
// numbers and the version; and the INI-text readers of the manager's common sections, whose key
// names compare without regard to case.
//
// A "PARENTCLASS" chain that comes back to a section already on it ends there: the key then
// counts as missing.

#include <memory>
#include <vector>

#include "platform/core/Types.h"
#include "platform/system/IniFile.h"

namespace tervane {

// Decimal, or hexadecimal with "0x", "0X" or "$"; a missing key or a text that is not a number
// gives the default.
Integer ReadSkinInteger(TMemIniFile& options, const AnsiString& section, const AnsiString& key, Integer defaultValue);

// The inherited reads of one load. Every section reads some 35 keys and a chain may be as long as
// the description has sections, so each (key, section) answer is kept: a load reads every chain
// link once per key, whatever the depth, rather than once per section below it. The description
// must not change while the reader lives.
class TacInheritedReader {
 public:
  explicit TacInheritedReader(TMemIniFile& options);
  TacInheritedReader(const TacInheritedReader&) = delete;
  TacInheritedReader& operator=(const TacInheritedReader&) = delete;
  ~TacInheritedReader();

  // The key's value where it is not -1, else the first value up the parent chain other than -1
  // passed through ColorToRGB, else the default.
  Integer ReadInteger(const AnsiString& section, const AnsiString& key, Integer defaultValue);
  // The key's text where it is not "?", else the first one up the parent chain, else the default.
  AnsiString ReadString(const AnsiString& section, const AnsiString& key, const AnsiString& defaultValue);
  // The same text, shared with every other section that answers it from the same section (null
  // when there is none): a long value inherited by many sections is held once.
  std::shared_ptr<const AnsiString> ReadSharedString(const AnsiString& section, const AnsiString& key);
  // An inherited text with default "0": true when its upper case is "1" or "TRUE".
  bool ReadFlag(const AnsiString& section, const AnsiString& key);

 private:
  class TMemo;
  TMemIniFile& options_;
  std::unique_ptr<TMemo> memo_;
};

// One-off reads (each builds its own reader).
Integer ReadInheritedInteger(TMemIniFile& options, const AnsiString& section, const AnsiString& key,
                             Integer defaultValue);
AnsiString ReadInheritedString(TMemIniFile& options, const AnsiString& section, const AnsiString& key,
                               const AnsiString& defaultValue);
bool ReadInheritedFlag(TMemIniFile& options, const AnsiString& section, const AnsiString& key);

// The text (or the default text) converted strictly: EConvertError when it is not a number.
Integer ReadStrictInteger(TMemIniFile& options, const AnsiString& section, const AnsiString& key,
                          const AnsiString& defaultText);
// A decimal fraction with "." whatever the locale; missing or not a number gives 0.
double ReadSkinVersion(TMemIniFile& options);

// ---- INI text of the common sections -------------------------------------------------------------

// One section of an INI text: its name as written between the brackets and its lines as written.
struct TacIniTextSection {
  AnsiString Name;
  std::vector<AnsiString> Lines;
};

// Lines are not trimmed; empty lines and lines starting with ';' are skipped; "[name]" opens a
// section; lines before the first section are dropped.
std::vector<TacIniTextSection> SplitIniSections(const std::vector<AnsiString>& lines);
std::vector<AnsiString> SplitTextLines(const AnsiString& text);
// The text after the first line's key (compared without case) and its '=', or the default.
AnsiString ReadSectionString(const TacIniTextSection& section, const AnsiString& key, const AnsiString& defaultValue);
// ReadSectionString with "0x"/"0X" read as hexadecimal, then StrToIntDef.
Integer ReadSectionInteger(const TacIniTextSection& section, const AnsiString& key, Integer defaultValue);

}  // namespace tervane
