#include "skin/engine/description/SkinSource.h"

#include <algorithm>

#include "platform/classes/Files.h"
#include "platform/classes/Streams.h"
#include "platform/classes/Strings.h"
#include "platform/core/Exceptions.h"
#include "platform/text/Format.h"
#include "platform/text/Locale.h"
#include "skin/engine/packed/PackedSkin.h"

#ifndef _WIN32
#include <filesystem>
#include <system_error>

#include "platform/text/CodePage.h"
#endif

namespace tervane {

namespace {

constexpr const char* kOptionsName = "Options.dat";

// The file's bytes; a file above `limit` bytes raises before it is read.
std::optional<std::vector<Byte>> ReadWholeFile(const AnsiString& fileName, Int64 limit = kMaxSkinFileBytes) {
  const AnsiString found = FindFileIgnoringCase(fileName);
  if (found.empty()) return std::nullopt;
  TFileStream stream(found, fmOpenRead | fmShareDenyWrite);
  const Int64 size = stream.Size();
  if (size > limit)
    throw Exception(Format("The skin file \"%s\" is larger than %d bytes", {ExtractFileName(found), static_cast<Integer>(limit)}));
  std::vector<Byte> bytes(static_cast<std::size_t>(size));
  if (size > 0) stream.ReadBuffer(bytes.data(), static_cast<Integer>(size));
  return bytes;
}

AnsiString FolderPath(const AnsiString& skinPath, const AnsiString& name) {
  return name.find(':') == AnsiString::npos ? skinPath + name : name;
}

}  // namespace

AnsiString FindFileIgnoringCase(const AnsiString& fileName) {
  if (FileExists(fileName)) return fileName;
#ifdef _WIN32
  // The system already compares file names without case.
  return {};
#else
  // Only the last part is searched: the folders of a skin path come from the program, not from
  // a description.
  const AnsiString dir = ExtractFilePath(fileName);
  const AnsiString name = ExtractFileName(fileName);
  if (name.empty() || !DirectoryExists(dir.empty() ? AnsiString(".") : dir)) return {};
  std::error_code error;
  for (const auto& entry :
       std::filesystem::directory_iterator(AnsiToUtf8(dir.empty() ? AnsiString(".") : dir), error)) {
    const AnsiString candidate = Utf8ToAnsi(entry.path().filename().string());
    if (AnsiSameText(candidate, name) && FileExists(dir + candidate)) return dir + candidate;
  }
  return {};
#endif
}

std::unique_ptr<TMemIniFile> MakeSkinOptions(const AnsiString& text) {
  if (text.size() > static_cast<std::size_t>(kMaxSkinDescriptionBytes))
    throw Exception(Format("The skin description is larger than %d bytes", {kMaxSkinDescriptionBytes}));
  std::size_t lineStart = 0;
  while (lineStart <= text.size()) {
    const std::size_t lineEnd = std::min(text.find_first_of("\r\n", lineStart), text.size());
    if (lineEnd - lineStart > static_cast<std::size_t>(kMaxSkinLineLength))
      throw Exception(Format("The skin description has a line longer than %d characters", {kMaxSkinLineLength}));
    lineStart = lineEnd + 1;
  }
  TStringList lines;
  lines.SetText(text);
  auto options = std::make_unique<TMemIniFile>();
  options->SetCaseSensitive(true);
  options->SetStrings(lines);
  return options;
}

// ---- TacSkinSource ------------------------------------------------------------------------------

TacSkinSource::TacSkinSource(AnsiString skinPath, std::unique_ptr<TMemIniFile> options)
    : skinPath_(std::move(skinPath)), options_(std::move(options)) {}

TacSkinSource::~TacSkinSource() = default;

std::optional<std::vector<Byte>> TacSkinSource::ReadFolderFile(const AnsiString& name) const {
  return ReadWholeFile(FolderPath(skinPath_, name));
}

// ---- TacFolderSkinSource ------------------------------------------------------------------------

namespace {

std::unique_ptr<TMemIniFile> FolderOptions(const AnsiString& folder) {
  const auto bytes = ReadWholeFile(folder + kOptionsName, kMaxSkinDescriptionBytes);
  if (!bytes) return nullptr;
  return MakeSkinOptions(AnsiString(bytes->begin(), bytes->end()));
}

}  // namespace

TacFolderSkinSource::TacFolderSkinSource(const AnsiString& folder)
    : TacSkinSource(IncludeTrailingPathDelimiter(folder), FolderOptions(IncludeTrailingPathDelimiter(folder))) {}

std::optional<std::vector<Byte>> TacFolderSkinSource::ReadImage(const AnsiString& name) const {
  return ReadFolderFile(name);
}

// ---- TacMemorySkinSource ------------------------------------------------------------------------

TacMemorySkinSource::TacMemorySkinSource(const AnsiString* optionsText, const AnsiString& skinPath)
    : TacSkinSource(skinPath, optionsText ? MakeSkinOptions(*optionsText) : nullptr) {}

void TacMemorySkinSource::AddItem(const AnsiString& name, std::vector<Byte> bytes) {
  items_.emplace_back(AnsiUpperCase(name), std::move(bytes));
}

// The wanted name is upper-cased too, not only the entry's: names inside a skin are matched without
// regard to case, in a packed skin as in a skin folder, so a skin packed from its folder finds the
// images a mixed-case "MASTERBITMAP" or "!" value named there.
std::optional<std::vector<Byte>> TacMemorySkinSource::ReadImage(const AnsiString& name) const {
  const AnsiString wanted = AnsiUpperCase(name);
  for (const auto& [upperName, bytes] : items_)
    if (upperName == wanted) return bytes;
  return std::nullopt;
}

std::unique_ptr<TacMemorySkinSource> MakePackedSkinSource(const TacSkinConvertor& convertor,
                                                          const AnsiString& skinPath) {
  std::unique_ptr<TacMemorySkinSource> source;
  if (TMemoryStream* options = convertor.OptionsStream()) {
    const auto* bytes = static_cast<const char*>(options->Memory());
    const AnsiString text(bytes, static_cast<std::size_t>(options->Size()));
    source = std::make_unique<TacMemorySkinSource>(&text, skinPath);
  } else {
    source = std::make_unique<TacMemorySkinSource>(nullptr, skinPath);
  }
  // Every image entry, not the first (entry count - 1): a container whose description is not one
  // of its entries would otherwise lose its last image for nothing.
  for (const TacImageItem& item : convertor.ImageItems()) {
    const auto* bytes = static_cast<const Byte*>(item.Data->Memory());
    source->AddItem(item.Name, std::vector<Byte>(bytes, bytes + item.Data->Size()));
  }
  return source;
}

}  // namespace tervane
