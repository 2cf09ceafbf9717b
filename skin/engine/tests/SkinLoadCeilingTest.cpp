// Skins that ask for far more memory than their size: a load runs under a ceiling of 512 MB of
// live heap (this program replaces operator new, so it runs alone), and a hostile skin must either
// load within it or be refused with an error while the previous skin stays.

#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>

#include "platform/classes/Files.h"
#include "platform/graphics/BmpFormat.h"
#include "platform/tests/TempDir.h"
#include "skin/engine/description/SkinLookups.h"
#include "skin/engine/manager/SkinManagerCore.h"

namespace {

constexpr std::size_t kCeiling = std::size_t(512) << 20;
std::atomic<std::size_t> liveBytes{0};
std::atomic<std::size_t> peakBytes{0};
std::atomic<bool> ceilingOn{false};

// Each block carries its size in front, so a delete knows what it gives back.
struct alignas(alignof(std::max_align_t)) TBlockHeader {
  std::size_t Size;
};

void* Allocate(std::size_t size) {
  const std::size_t now = liveBytes.fetch_add(size) + size;
  if (ceilingOn && now > kCeiling) {
    liveBytes.fetch_sub(size);
    throw std::bad_alloc();
  }
  std::size_t peak = peakBytes.load();
  while (now > peak && !peakBytes.compare_exchange_weak(peak, now)) {
  }
  auto* header = static_cast<TBlockHeader*>(std::malloc(sizeof(TBlockHeader) + size));
  if (!header) {
    liveBytes.fetch_sub(size);
    throw std::bad_alloc();
  }
  header->Size = size;
  return header + 1;
}

void Release(void* p) noexcept {
  if (!p) return;
  auto* header = static_cast<TBlockHeader*>(p) - 1;
  liveBytes.fetch_sub(header->Size);
  std::free(header);
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, std::size_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t) noexcept { Release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Release(p); }

namespace tervane {
namespace {

class TCeilingManager : public TacSkinManagerCore {
 public:
  TCeilingManager() : TacSkinManagerCore(nullptr) {}
  ~TCeilingManager() override { SetActive(false); }
  std::vector<AnsiString> errors;

 protected:
  bool LayeredWindowsAvailable() const override { return true; }
  void ShowLoadError(const AnsiString& text) override { errors.push_back(text); }
  void ShowNotice(const AnsiString&) override {}
};

// The ceiling for the scope, and the peak of live bytes measured from its start.
class TCeiling {
 public:
  TCeiling() {
    peakBytes = liveBytes.load();
    ceilingOn = true;
  }
  ~TCeiling() { ceilingOn = false; }
  std::size_t PeakMegabytes() const { return peakBytes.load() >> 20; }
};

// A small skin: one section holding two gradient texts of `lineLength` characters, and `children`
// sections that inherit them.
std::string InheritedGradientsSkin(std::size_t lineLength, int children) {
  std::string gradient;
  while (gradient.size() + 19 <= lineLength) gradient += "0;16777215;100;0;0;";
  std::string text = "[GLOBALINFO]\nVERSION=7.5\n[ROOT]\nGRADIENTDATA=" + gradient + "\nHOTGRADIENTDATA=" + gradient +
                     "\nGRADIENTPERCENT=100\n";
  for (int i = 0; i < children; ++i) text += "[S" + std::to_string(i) + "]\nPARENTCLASS=ROOT\n";
  return text;
}

void Big32(std::uint32_t value, std::string& out) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
}

void PngChunk(const char* type, const std::string& data, std::string& out) {
  Big32(static_cast<std::uint32_t>(data.size()), out);
  const std::string typed = type + data;
  out += typed;
  Big32(static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()))),
        out);
}

// A black grey-scale PNG of side × side pixels: a few KB that decode to side² × 4 bytes.
std::string BlackPng(std::uint32_t side) {
  const std::string rows(std::size_t(side) * (side + 1), '\0');  // filter byte 0 and the pixels of each row
  uLongf packedSize = compressBound(static_cast<uLong>(rows.size()));
  std::string packed(packedSize, '\0');
  compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(rows.data()),
            static_cast<uLong>(rows.size()), 9);
  packed.resize(packedSize);
  std::string header;
  Big32(side, header);
  Big32(side, header);
  header += std::string("\x08\x00\x00\x00\x00", 5);  // 8 bits, grey, deflate, no filter, no interlace
  std::string png = "\x89PNG\r\n\x1a\n";
  PngChunk("IHDR", header, png);
  PngChunk("IDAT", packed, png);
  PngChunk("IEND", "", png);
  return png;
}

// One image file named by `keys` keys.
std::string ManyKeysOfOneImage(int keys) {
  std::string text = "[GLOBALINFO]\nVERSION=7.5\n[ICONS]\n";
  for (int i = 0; i < keys; ++i) text += "K" + std::to_string(i) + "=!BIG.PNG!1!0!2!0!0!0!0!0\n";
  return text;
}

class SkinLoadCeiling : public ::testing::Test {
 protected:
  void SetUp() override {
    AddSkin("Good", "[GLOBALINFO]\nVERSION=7.5\n[BUTTON]\nCOLOR=255\n");
    manager_.SetSkinDirectory(dir_.Path());
    manager_.SetSkinName("Good");
    ASSERT_TRUE(manager_.errors.empty());
    ASSERT_GE(SectionIndexOf(&manager_, "BUTTON"), 0);
  }

  // `bigPngBytes`, when given, makes BIG.PNG that long without writing it (a file of holes).
  void AddSkin(const AnsiString& name, const std::string& description, const std::string& bigPng = {},
               std::uintmax_t bigPngBytes = 0) {
    const AnsiString folder = dir_.Path() + name + PathDelim;
    ASSERT_TRUE(ForceDirectories(folder));
    testing::WriteFileBytes(folder + "Options.dat", description);
    if (!bigPng.empty() || bigPngBytes != 0) testing::WriteFileBytes(folder + "BIG.PNG", bigPng);
    if (bigPngBytes != 0) std::filesystem::resize_file(std::string(folder + "BIG.PNG"), bigPngBytes);
  }

  testing::TempDir dir_;
  TCeilingManager manager_;
};

TEST_F(SkinLoadCeiling, AHostileSkinLoadsWithinTheCeilingOrIsRefusedKeepingThePreviousSkin) {
  struct TCase {
    const char* what;
    std::string description;
    std::string png;
    bool loads;
    const char* section;  // one the loaded skin has
    std::uintmax_t pngBytes = 0;  // BIG.PNG made this long, unwritten
    const char* refusal = "skin";  // in the error of a skin refused
  } cases[] = {
      // 16,382 rows sharing two inherited gradient texts just under the line limit.
      {"inherited gradients within the line limit", InheritedGradientsSkin(16000, 16382), {}, true, "S16381"},
      // The same with texts of 64 KB: lines beyond any real skin's.
      {"inherited gradients of 64 KB lines", InheritedGradientsSkin(65536, 16382), {}, false, ""},
      // One PNG of 4096 × 4096 pixels (64 MB decoded) named by 16,378 keys.
      {"one large image named by many keys", ManyKeysOfOneImage(16378), BlackPng(4096), false, ""},
      // The same named by two keys: the largest picture the reader takes, counted once for each.
      {"one large image named by two keys", ManyKeysOfOneImage(2), BlackPng(4096), true, "ICONS"},
      // An image file of 600 MB: refused by its size before a byte of it is read.
      {"an image file beyond the reading limit", ManyKeysOfOneImage(1), {}, false, "", std::uintmax_t(600) << 20,
       "is larger than 67108864 bytes"},
  };
  int index = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    const AnsiString name = "Hostile" + std::to_string(index++);
    AddSkin(name, c.description, c.png, c.pngBytes);
    manager_.errors.clear();
    std::size_t peak = 0;
    {
      const TCeiling ceiling;
      manager_.SetSkinName(name);
      peak = ceiling.PeakMegabytes();
    }
    EXPECT_LT(peak, 512u);
    if (c.loads) {
      EXPECT_TRUE(manager_.errors.empty()) << (manager_.errors.empty() ? "" : manager_.errors[0]);
      EXPECT_EQ(manager_.SkinName(), name);
      EXPECT_GE(SectionIndexOf(&manager_, c.section), 0);
      manager_.SetSkinName("Good");
    } else {
      ASSERT_EQ(manager_.errors.size(), 1u);
      EXPECT_NE(manager_.errors[0].find(c.refusal), AnsiString::npos) << manager_.errors[0];
      EXPECT_EQ(manager_.SkinName(), "Good");
      EXPECT_GE(SectionIndexOf(&manager_, "BUTTON"), 0);
    }
  }
}

// An 8 × 8 master bitmap, 32-bit, every pixel opaque white.
std::string SmallMasterBitmap() {
  TBmpImage image;
  image.Width = image.Height = 8;
  image.BitsPerPixel = 32;
  image.Pixels.assign(static_cast<std::size_t>(image.RowBytes()) * 8, 0xFF);
  const std::vector<Byte> bytes = EncodeBmp(image);
  return std::string(bytes.begin(), bytes.end());
}

// One line asking for a border rectangle of 32767 × 32767 pixels cut from an 8 × 8 master bitmap:
// with extended borders its shadow templates cost no more than the bitmap, whether the skin is
// loaded with them on or they are switched on under it.
TEST_F(SkinLoadCeiling, ABorderRectangleFarBeyondItsBitmapCostsNoMoreThanTheBitmap) {
  // Applying marks the loaded skin active, as the window skinning does: a switch of extended
  // borders remakes the templates of an active skin only.
  struct TApplying : TacSkinChangeSlots {
    TApplying() { SetSkinChangeSlots(this); }
    ~TApplying() override { SetSkinChangeSlots(nullptr); }
    void ApplySkin(TacSkinManagerCore& manager, bool) override { manager.LoadedSkin().Active = true; }
    void RemoveSkin(TacSkinManagerCore&) override {}
    void RefreshAll(TacSkinManagerCore&, bool) override {}
    bool PrepareSkinChange(TacSkinManagerCore&) override { return true; }
    void AbandonSkinChange(TacSkinManagerCore&) override {}
  } applying;
  AddSkin("Wide", "[GLOBALINFO]\nVERSION=7.5\nMASTERBITMAP=M.BMP\nEXBORDER=#M (0,0,32767,32767) (1,0,3,0)\n");
  testing::WriteFileBytes(dir_.Path() + "Wide" + PathDelim + "M.BMP", SmallMasterBitmap());
  for (const bool beforeTheSkin : {false, true}) {
    SCOPED_TRACE(beforeTheSkin ? "switched on before the skin" : "switched on under the skin");
    manager_.SetExtendedBorders(false);
    manager_.SetSkinName("Good");
    manager_.errors.clear();
    std::size_t peak = 0;
    {
      const TCeiling ceiling;
      if (beforeTheSkin) manager_.SetExtendedBorders(true);
      manager_.SetSkinName("Wide");
      if (!beforeTheSkin) manager_.SetExtendedBorders(true);
      peak = ceiling.PeakMegabytes();
    }
    EXPECT_LT(peak, 64u);
    EXPECT_TRUE(manager_.errors.empty()) << (manager_.errors.empty() ? "" : manager_.errors[0]);
    ASSERT_EQ(manager_.SkinName(), "Wide");
    ASSERT_GE(manager_.CommonIndexes().ExtBorderImage, 0);
    ASSERT_NE(manager_.Shadows().ActiveShadowTemplate, nullptr);
    EXPECT_LE(manager_.Shadows().ActiveShadowTemplate->Width(), 8);
    EXPECT_LE(manager_.Shadows().ActiveShadowTemplate->Height(), 8);
  }
}

}  // namespace
}  // namespace tervane
