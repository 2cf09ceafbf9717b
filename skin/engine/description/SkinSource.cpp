#include "skin/engine/description/SkinSource.h"

#include "platform/classes/Files.h"
#include "platform/classes/Streams.h"
#include "platform/classes/Strings.h"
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

std::optional<std::vector<Byte>> ReadWholeFile(const AnsiString& fileName) {
  const AnsiString found = FindFileIgnoringCase(fileName);
  if (found.empty()) return std::nullopt;
  TMemoryStream stream;
  stream.LoadFromFile(found);
  const auto* bytes = static_cast<const Byte*>(stream.Memory());
  return std::vector<Byte>(bytes, bytes + stream.Size());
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
  const auto bytes = ReadWholeFile(folder + kOptionsName);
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
