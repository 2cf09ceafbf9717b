// Image lists: adding, drawing (enabled and disabled), icons, bitmaps, copies and stored data.

#include <gtest/gtest.h>

#include "platform/classes/BinaryProperty.h"
#include "platform/ui/graphics/ImageList.h"
#include "platform/ui/tests/UiTestSupport.h"

namespace tervane::test {
namespace {

constexpr DWORD kRed = 0xFF0000;
constexpr DWORD kBlue = 0x0000FF;
constexpr DWORD kWhite = 0xFFFFFF;

// A 16 x 16 picture of `colour` with a 4-pixel frame of `frame`.
std::unique_ptr<TBitmap> FramedSquare(TColor colour, TColor frame) {
  auto bitmap = std::make_unique<TBitmap>(16, 16, pf24bit);
  TCanvas& canvas = *bitmap->Canvas();
  canvas.Brush()->SetColor(frame);
  canvas.FillRect(Rect(0, 0, 16, 16));
  canvas.Brush()->SetColor(colour);
  canvas.FillRect(Rect(4, 4, 12, 12));
  return bitmap;
}

std::unique_ptr<TBitmap> WhiteTarget() {
  auto target = std::make_unique<TBitmap>(40, 20, pf24bit);
  target->Canvas()->Brush()->SetColor(clWhite);
  target->Canvas()->FillRect(Rect(0, 0, 40, 20));
  return target;
}

class ImageListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    list_.OnChange = TNotifyEvent(&changes_, &TEventCounter::Count);
    auto red = FramedSquare(clRed, clFuchsia);
    ASSERT_EQ(list_.AddMasked(red.get(), clFuchsia), 0);
    EXPECT_EQ(ColourAt(*red, 0, 0), 0xFF00FFu) << "the caller's bitmap is not changed";
    // The blue one with a mask of its own: the frame is transparent.
    auto blue = FramedSquare(clBlue, clBlack);
    auto mask = FramedSquare(clBlack, clWhite);
    ASSERT_EQ(list_.Add(blue.get(), mask.get()), 1);
  }

  // What image `index` draws over white at (2, 2).
  std::unique_ptr<TBitmap> Drawn(TCustomImageList& list, Integer index, bool enabled = true) {
    auto target = WhiteTarget();
    list.Draw(target->Canvas(), 2, 2, index, enabled);
    ::GdiFlush();
    return target;
  }

  TEventCounter changes_;
  TImageList list_{nullptr};
};

TEST_F(ImageListTest, DrawsItsImagesOverWhatLiesBelow) {
  EXPECT_EQ(list_.Count(), 2);
  EXPECT_EQ(changes_.count, 2);
  for (Integer index : {0, 1}) {
    SCOPED_TRACE(index);
    auto target = Drawn(list_, index);
    EXPECT_EQ(ColourAt(*target, 2 + 8, 2 + 8), index == 0 ? kRed : kBlue);
    EXPECT_EQ(ColourAt(*target, 2 + 1, 2 + 1), kWhite) << "the frame is transparent";
    EXPECT_EQ(ColourAt(*target, 1, 1), kWhite);
  }

  // Disabled: the shape in the shadow colour, nothing of the image's own colour.
  auto disabled = Drawn(list_, 0, false);
  const COLORREF shadow = ::GetSysColor(COLOR_BTNSHADOW);
  EXPECT_EQ(ColourAt(*disabled, 2 + 6, 2 + 6), DWORD(GetRValue(shadow)) << 16 | GetGValue(shadow) << 8 | GetBValue(shadow));
  EXPECT_EQ(ColourAt(*disabled, 2 + 1, 2 + 1), kWhite);

  list_.Delete(0);
  EXPECT_EQ(list_.Count(), 1);
  EXPECT_EQ(ColourAt(*Drawn(list_, 0), 10, 10), kBlue);
  EXPECT_THROW(list_.Delete(5), EInvalidGraphicOperation);
  list_.Clear();
  EXPECT_EQ(list_.Count(), 0);
}

TEST_F(ImageListTest, HandsOutIconsAndBitmaps) {
  TIcon icon;
  list_.GetIcon(1, &icon);
  ASSERT_FALSE(icon.Empty());
  EXPECT_EQ(icon.Width(), 16);
  EXPECT_EQ(icon.Height(), 16);
  auto target = WhiteTarget();
  target->Canvas()->Draw(2, 2, icon);
  ::GdiFlush();
  EXPECT_EQ(ColourAt(*target, 10, 10), kBlue);
  EXPECT_EQ(ColourAt(*target, 3, 3), kWhite) << "the icon keeps the mask";

  // The icon is the caller's: an image added from it draws the same.
  EXPECT_EQ(list_.AddIcon(&icon), 2);
  EXPECT_EQ(ColourAt(*Drawn(list_, 2), 10, 10), kBlue);

  TBitmap bitmap;
  list_.GetBitmap(0, &bitmap);
  EXPECT_EQ(bitmap.Width(), 16);
  EXPECT_EQ(bitmap.Height(), 16);
  EXPECT_EQ(ColourAt(bitmap, 8, 8), kRed);
}

TEST_F(ImageListTest, CopiesAndStoredDataKeepTheImages) {
  TImageList copy(nullptr);
  copy.Assign(&list_);
  EXPECT_EQ(copy.Count(), 2);
  EXPECT_NE(copy.Handle(), list_.Handle());
  list_.Clear();
  EXPECT_EQ(ColourAt(*Drawn(copy, 1), 10, 10), kBlue);

  // As a stored binary property: the data's length, then the data.
  TMemoryStream data;
  copy.WriteData(data);
  TMemoryStream stored;
  WriteBinaryProperty(stored, data);
  stored.WriteBuffer("next", 4);
  stored.SetPosition(0);
  TMemoryStream read;
  ReadBinaryProperty(stored, read);
  TImageList loaded(nullptr, 8, 8);
  loaded.ReadData(read);
  EXPECT_EQ(read.Position(), read.Size()) << "the list reads its whole data";
  EXPECT_EQ(loaded.Count(), 2);
  EXPECT_EQ(loaded.Width(), 16);
  EXPECT_EQ(loaded.Height(), 16);
  EXPECT_EQ(ColourAt(*Drawn(loaded, 0), 10, 10), kRed);
  EXPECT_EQ(ColourAt(*Drawn(loaded, 1), 10, 10), kBlue);
  EXPECT_EQ(ColourAt(*Drawn(loaded, 1), 3, 3), kWhite);

  TStringStream garbage("not an image list");
  EXPECT_THROW(loaded.ReadData(garbage), EReadError);
  EXPECT_EQ(loaded.Count(), 2) << "a failed read keeps the images";
}

// DoDraw is the one way images are drawn: a descendant that draws its own way replaces it.
class TFrameImageList : public TImageList {
 public:
  using TImageList::TImageList;
  Integer drawn = -1;

 protected:
  void DoDraw(Integer index, TCanvas* canvas, Integer x, Integer y, UINT, bool) override {
    drawn = index;
    canvas->Brush()->SetColor(clLime);
    canvas->FillRect(Bounds(x, y, Width(), Height()));
  }
};

TEST_F(ImageListTest, DrawGoesThroughTheVirtualDoDraw) {
  TFrameImageList own(nullptr);
  own.Assign(&list_);
  auto target = Drawn(own, 1);
  EXPECT_EQ(own.drawn, 1);
  EXPECT_EQ(ColourAt(*target, 3, 3), 0x00FF00u);
}

}  // namespace
}  // namespace tervane::test
