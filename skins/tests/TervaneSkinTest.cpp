// The launcher's skin as programs receive it: the packed file the build makes from skins/tervane
// and, under Windows, the data resource TERVANE_SKIN linked into this program. Both must hold the
// kept folder's description and images byte for byte.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "platform/tests/TempDir.h"
#include "skin/engine/packed/PackedSkin.h"
#ifdef _WIN32
#include "platform/system/ResourceStream.h"
#endif

namespace tervane {
namespace {

using testing::ReadFileBytes;

std::string Content(const TMemoryStream* stream) {
  if (!stream) return "<none>";
  return std::string(static_cast<const char*>(stream->Memory()), static_cast<std::size_t>(stream->Size()));
}

// The kept folder: file name -> bytes (the names come from the build, which lists the folder).
std::map<std::string, std::string> FolderFiles() {
  std::map<std::string, std::string> files;
  std::istringstream names(TERVANE_SKIN_FILE_NAMES);
  for (std::string name; std::getline(names, name, '|');) files[name] = ReadFileBytes(TERVANE_SKIN_FOLDER + name);
  return files;
}

void ExpectTheFolder(const TacSkinConvertor& convertor) {
  auto files = FolderFiles();
  ASSERT_EQ(files.count("Options.dat"), 1u);
  EXPECT_EQ(Content(convertor.OptionsStream()), files["Options.dat"]);
  files.erase("Options.dat");
  EXPECT_EQ(convertor.ImageCount(), static_cast<Integer>(files.size()));
  ASSERT_EQ(convertor.ImageItems().size(), files.size());
  for (const TacImageItem& item : convertor.ImageItems()) {
    SCOPED_TRACE(item.Name);
    const auto file = files.find(item.Name);
    ASSERT_NE(file, files.end());
    EXPECT_EQ(Content(item.Data.get()), file->second);
    EXPECT_EQ(item.IsBitmap, item.Name.ends_with(".bmp"));
  }
  // The master bitmap, the huge button and the extended border are among them.
  for (const char* name : {"Master.bmp", "ButtonHuge.bmp", "ExtB.png", "GlowClose.png"}) EXPECT_EQ(files.count(name), 1u) << name;
}

TEST(TervaneSkin, ThePackedFileHoldsTheFolder) {
  std::unique_ptr<TacSkinConvertor> convertor;
  ReadPackedSkin(TERVANE_SKIN_PACKED_FILE, convertor, true);
  ASSERT_TRUE(convertor);
  ExpectTheFolder(*convertor);
}

#ifdef _WIN32
// As a stored skin is read: the convertor borrows the resource's memory.
TEST(TervaneSkin, TheLinkedResourceIsThePackedFile) {
  TResourceStream resource(nullptr, "TERVANE_SKIN");
  const std::string packed = ReadFileBytes(TERVANE_SKIN_PACKED_FILE);
  ASSERT_EQ(resource.Size(), static_cast<Int64>(packed.size()));
  auto convertor = std::make_unique<TacSkinConvertor>();
  convertor->SetSource(&resource);
  ParsePackedSkin(convertor);
  ASSERT_TRUE(convertor);
  convertor->SetSource(nullptr);
  ExpectTheFolder(*convertor);
}
#endif

}  // namespace
}  // namespace tervane
