#pragma once
// Where a skin's description and image files come from during one load: a skin folder (the
// description "Options.dat" and files beside it), or the entries of a packed skin (a packed file or
// a form's stored skin data). Names of image files and packed entries are found whatever their
// letter case, as Windows finds files; section and key names inside the description stay
// case-sensitive.

#include <memory>
#include <optional>
#include <vector>

#include "platform/core/Types.h"
#include "platform/system/IniFile.h"

namespace tervane {

class TacSkinConvertor;
class TStrings;

class TacSkinSource {
 public:
  TacSkinSource(const TacSkinSource&) = delete;
  TacSkinSource& operator=(const TacSkinSource&) = delete;
  virtual ~TacSkinSource();

  // The description as a case-sensitive INI object, or null when there is none.
  TMemIniFile* Options() const { return options_.get(); }
  // The skin's folder with its trailing delimiter; empty for a stored skin.
  const AnsiString& SkinPath() const { return skinPath_; }
  // True while images come from packed entries.
  virtual bool Packed() const = 0;

  // The bytes of the image file a description names: a packed entry of that name, or the file
  // (the skin path in front of a name without ':'). Empty when there is none.
  virtual std::optional<std::vector<Byte>> ReadImage(const AnsiString& name) const = 0;

  // The file of a name by the folder rule, for every kind of source (the manager's common
  // sections always name files).
  std::optional<std::vector<Byte>> ReadFolderFile(const AnsiString& name) const;

 protected:
  TacSkinSource(AnsiString skinPath, std::unique_ptr<TMemIniFile> options);

 private:
  AnsiString skinPath_;
  std::unique_ptr<TMemIniFile> options_;
};

// A skin folder. Without an "Options.dat" there is no description.
class TacFolderSkinSource : public TacSkinSource {
 public:
  explicit TacFolderSkinSource(const AnsiString& folder);
  bool Packed() const override { return false; }
  std::optional<std::vector<Byte>> ReadImage(const AnsiString& name) const override;
};

// A description text and named entries held in memory: the content of a packed skin (file or
// stored data), or a description and images made by a test.
class TacMemorySkinSource : public TacSkinSource {
 public:
  // A null text means no description.
  TacMemorySkinSource(const AnsiString* optionsText, const AnsiString& skinPath = {});
  void AddItem(const AnsiString& name, std::vector<Byte> bytes);
  bool Packed() const override { return true; }
  std::optional<std::vector<Byte>> ReadImage(const AnsiString& name) const override;

 private:
  std::vector<std::pair<AnsiString, std::vector<Byte>>> items_;
};

// The description and image entries of a packed container; `skinPath` is the folder the common
// sections' files are taken from.
std::unique_ptr<TacMemorySkinSource> MakePackedSkinSource(const TacSkinConvertor& convertor,
                                                          const AnsiString& skinPath);

// Limits of a description and of the files a skin folder holds, far above any real skin (a
// description of a few tens of KB, lines under a hundred characters, images of a few hundred KB):
// a description is input, and values inherited through "PARENTCLASS" or images named by many keys
// multiply what each costs.
constexpr Integer kMaxSkinDescriptionBytes = 4 * 1024 * 1024;
constexpr Integer kMaxSkinLineLength = 16 * 1024;
constexpr Integer kMaxSkinFileBytes = 64 * 1024 * 1024;

// A case-sensitive description object made from text lines, as every load makes it. Raises
// Exception for a text or a line beyond the limits above.
std::unique_ptr<TMemIniFile> MakeSkinOptions(const AnsiString& text);

// The existing file whose name equals `fileName` without regard to the case of its last part
// (and of the folders on the way, where the system does so), or empty.
AnsiString FindFileIgnoringCase(const AnsiString& fileName);

}  // namespace tervane
