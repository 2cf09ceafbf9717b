// The form skinner's whole-window cache under Wine where the background changes with the state
// (the flat skin's gradient variant): the size grip painted into the cache, whose own background is
// asked of the form while the cache is being painted, on a sizeable form and on an MDI parent; the
// background answer a child gets (the cache with the client's offset in it); the form's wait for
// its cache ended however a rebuild ends, and a first rebuild counted as the first paint; a form
// made smaller asking again for the old place of its right corner images.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <utility>
#include <vector>

#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/Panel.h"
#include "platform/ui/graphics/GdiHandles.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "platform/ui/windows/Forms.h"
#include "platform/ui/windows/Menus.h"
#include "skin/engine/animation/LayeredFrames.h"
#include "skin/engine/description/SkinLookups.h"
#include "skin/engine/description/SkinRecords.h"
#include "skin/engine/pixels/Bitmap32.h"
#include "skin/engine/pixels/PixelColours.h"
#include "skin/engine/manager/SkinManager.h"
#include "skin/engine/messaging/BackgroundQueries.h"
#include "skin/engine/messaging/SkinMessaging.h"
#include "skin/windows/borderwindow/BorderForm.h"
#include "skin/windows/composition/DwmServices.h"
#include "skin/windows/formskinning/WindowSkinning.h"
#include "skin/windows/provider/SkinProvider.h"
#include "skin/windows/provider/WindowProcHook.h"
#include "skin/windows/tests/ComposedDesktop.h"
#include "skin/windows/tests/TestSkinManager.h"

namespace tervane::test {
namespace skinner_painting_test {

constexpr TTestSkin kGradientSkin{"Z:" TERVANE_TEST_FLAT_VARIANTS, "test-flat-gradient"};

// A pixel of a 32-bit bitmap (the cache) as a COLORREF.
COLORREF DibColour(const TDib& dib, Integer x, Integer y) {
  const Byte* p = dib.ScanLine(y) + 4 * x;
  return RGB(p[2], p[1], p[0]);
}

// Above the skinner on a form: how deep the background questions to the form nest (a question
// asked while the answer to another is being made).
class TQueryDepth : public TObject {
 public:
  void Install(TControl* control) {
    hook_ = TacWindowProcHook::Install(control, TWndMethod(this, &TQueryDepth::Handle));
  }
  void Release() {
    if (hook_) hook_->Release();
    hook_ = nullptr;
  }
  void Handle(TMessage& message) {
    const bool query = IsSkinCommand(message) && SkinCommandOf(message) == scQueryBackground;
    if (query) Deepest = std::max(Deepest, ++depth_);
    hook_->CallSaved(message);
    if (query) --depth_;
  }
  int Deepest = 0;

 private:
  TacWindowProcHook* hook_ = nullptr;
  int depth_ = 0;
};

// Above the skinner's hook of a control: the WM_SETREDRAW it gets, each with whether its form was
// still layered (hidden for the show animation) then.
class TRedrawLog : public TObject {
 public:
  void Install(TControl* control, TForm* form) {
    form_ = form;
    hook_ = TacWindowProcHook::Install(control, TWndMethod(this, &TRedrawLog::Handle));
  }
  void Release() {
    if (hook_) hook_->Release();
    hook_ = nullptr;
  }
  void Handle(TMessage& message) {
    if (message.Msg == WM_SETREDRAW)
      Entries.push_back({message.WParam != 0,
                         (::GetWindowLongPtrA(form_->Handle(), GWL_EXSTYLE) & WS_EX_LAYERED) != 0});
    hook_->CallSaved(message);
  }
  struct TEntry {
    bool On;
    bool FormLayered;
    friend bool operator==(const TEntry&, const TEntry&) = default;
    friend void PrintTo(const TEntry& entry, std::ostream* out) {
      *out << (entry.On ? "on" : "off") << (entry.FormLayered ? " (layered)" : "");
    }
  };
  std::vector<TEntry> Entries;

 private:
  TForm* form_ = nullptr;
  TacWindowProcHook* hook_ = nullptr;
};

class SkinnerPainting : public ::testing::Test {
 protected:
  void SetUp() override { ParkCursor(); }
  void TearDown() override {
    depth_.Release();
    if (form_) FreeComponent(form_);
    EXPECT_TRUE(PumpUntilIdle());
    manager_.reset();
  }

  void MakeForm(TFormStyle style, bool grip) {
    form_ = NewForm<TForm>(nullptr);
    form_->SetCaption("grip");
    form_->SetFormStyle(style);
    form_->SetBounds(150, 120, 360, 260);
    provider_ = NewSkinProvider(form_);
    if (grip) provider_->GripMode = gmRightBottom;
    depth_.Install(form_);
  }
  void ShowWith(const TTestSkin& skin) {
    manager_ = MakeSkinManager(skin, [](TsSkinManager& made) {
      StopFormAnimations(made.AnimEffects());
      made.SetExtendedBorders(false);
    });
    ASSERT_TRUE(manager_->SkinActive());
    form_->Show();
    ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(form_->Handle()) != FALSE; }));
    ASSERT_TRUE(PumpUntilIdle());
  }

  // The grip image's own colour (its centre) and its place in the cache.
  const TsMaskData& Grip() const {
    return manager_->ImageTable()[static_cast<std::size_t>(manager_->CommonIndexes().GripImage)];
  }
  TPoint GripCentreInCache(const TBitmap& cache) {
    const TSize size{MaskFrameWidth(Grip()), MaskFrameHeight(Grip())};
    const TPoint at = provider_->FrameMetrics().GripPosition({cache.Width(), cache.Height()}, size);
    return {at.X + size.cx / 2, at.Y + size.cy / 2};
  }
  COLORREF GripColour() const {
    // The flat skin's grip: its colour inside a one-pixel key border.
    return DibColour(manager_->MasterBitmap(), Grip().SourceRect.Left + 4, Grip().SourceRect.Top + 4);
  }

  // A skinned MDI child of the (shown) parent, shown at `bounds` inside its client.
  TsSkinProvider* ShowChild(const TRect& bounds, TMainMenu* (*menuOf)(TForm*) = nullptr) {
    auto* child = NewForm<TForm>(form_);
    child->SetFormStyle(fsMDIChild);
    child->SetBoundsRect(bounds);
    if (menuOf) child->SetMenu(menuOf(child));
    TsSkinProvider* skinner = NewSkinProvider(child);
    PerformSkinCommand(child, scSkinApplied, reinterpret_cast<NativeInt>(static_cast<TacSkinTables*>(manager_.get())));
    child->Show();
    EXPECT_TRUE(PumpUntilIdle()) << "the child shown";
    return skinner;
  }

  TacWindowSkinning skinning_;
  std::unique_ptr<TsSkinManager> manager_;
  TForm* form_ = nullptr;
  TsSkinProvider* provider_ = nullptr;
  TQueryDepth depth_;
};

// The grip asks the form for what lies behind it while the cache is painted; over a background
// that changes with the state the answer is the cache itself, which must not be painted again.
TEST_F(SkinnerPainting, TheGripOverAStateBackgroundIsPaintedIntoTheCacheOnce) {
  MakeForm(fsNormal, true);
  ShowWith(kGradientSkin);
  ASSERT_TRUE(provider_->GripVisible());
  ASSERT_TRUE(provider_->SkinData()->NeedsStateRepaint()) << "the variant's FORM is a gradient";
  EXPECT_LE(depth_.Deepest, 1) << "the grip's question repainted the cache, which asked again";
  // A new look for the frame: the cache is painted from the frame's paint.
  depth_.Deepest = 0;
  provider_->InvalidateNonClient();
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_EQ(depth_.Deepest, 1);
  TBitmap* cache = provider_->CurrentCache();
  ASSERT_NE(cache, nullptr);
  cache->FreeContext();
  ::GdiFlush();
  const TPoint centre = GripCentreInCache(*cache);
  EXPECT_EQ(DibColour(cache->Dib(), centre.X, centre.Y), GripColour());
  // And on the window, copied from the cache with the client.
  ::RedrawWindow(form_->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW);
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_EQ(CaptureWindow(form_->Handle()).At(centre.X, centre.Y) & 0xFFFFFF, GripColour());
  SaveScreenshot("skinner_grip_gradient");
}

// An MDI parent's grip the same way, over the plain flat skin and over the picture.
TEST_F(SkinnerPainting, AnMDIParentWithAGripPaintsAndShows) {
  for (const TTestSkin& skin : {kFlatTestSkin, kGradientSkin}) {
    SCOPED_TRACE(skin.Name);
    MakeForm(fsMDIForm, true);
    ShowWith(skin);
    ASSERT_TRUE(provider_->GripVisible());
    ASSERT_NE(provider_->CurrentCache(), nullptr);
    provider_->InvalidateNonClient();
    ASSERT_TRUE(PumpUntilIdle());
    EXPECT_TRUE(::IsWindowVisible(form_->Handle()));
    EXPECT_LE(depth_.Deepest, 1) << "the grip's question repainted the cache, which asked again";
    depth_.Release();
    depth_.Deepest = 0;
    FreeComponent(std::exchange(form_, nullptr));
    EXPECT_TRUE(PumpUntilIdle());
    manager_.reset();
  }
}

// Over a plain background the grip is painted with the client (the cache's answer is a colour).
TEST_F(SkinnerPainting, TheGripOverAPlainBackgroundShowsOnTheWindow) {
  MakeForm(fsNormal, true);
  ShowWith(kFlatTestSkin);
  ASSERT_FALSE(provider_->SkinData()->NeedsStateRepaint());
  TBitmap* cache = provider_->CurrentCache();
  ASSERT_NE(cache, nullptr);
  const TPoint centre = GripCentreInCache(*cache);
  ::RedrawWindow(form_->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW);
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_EQ(CaptureWindow(form_->Handle()).At(centre.X, centre.Y) & 0xFFFFFF, GripColour());
}

// A child asking the form for its background gets the whole-window cache and the client's place
// in it: the client pixels the window shows.
TEST_F(SkinnerPainting, TheBackgroundAnswerAddressesTheClientInsideTheCache) {
  MakeForm(fsNormal, false);
  ShowWith(kGradientSkin);
  TsBackgroundQuery query;
  ASSERT_TRUE(QueryControlBackground(query, form_, false));
  ASSERT_EQ(query.Kind, bqBitmap);
  ASSERT_NE(query.Bmp, nullptr);
  EXPECT_EQ(query.X, provider_->LeftFrameWidth());
  EXPECT_EQ(query.Y, provider_->TopFrameHeight());
  ::GdiFlush();
  // The picture differs across the client: several points, each where the window shows it.
  const TPixels shown = CaptureWindow(form_->Handle());
  for (const TPoint client : {TPoint{3, 4}, TPoint{150, 20}, TPoint{300, 150}}) {
    EXPECT_EQ(DibColour(*query.Bmp, query.X + client.X, query.Y + client.Y),
              shown.At(query.X + client.X, query.Y + client.Y) & 0xFFFFFF)
        << client.X << ", " << client.Y;
  }
}

// With a border window the form's own window still shows its menu bar above the client and the
// strips of its BorderWidth around it: they come from the cache, as the border window's picture.
TEST_F(SkinnerPainting, WithABorderWindowTheFormsMenuBandAndBorderWidthComeFromTheCache) {
  MakeForm(fsNormal, false);
  auto* mainMenu = new TMainMenu(form_);
  auto* file = new TMenuItem(form_);
  file->SetCaption("&File");
  mainMenu->Items()->Add(file);
  form_->SetMenu(mainMenu);
  form_->SetBorderWidth(6);
  manager_ = MakeSkinManager(kFlatTestSkin, [](TsSkinManager& made) {
    StopFormAnimations(made.AnimEffects());
    made.SetExtendedBorders(true);
  });
  form_->Show();
  ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(form_->Handle()) != FALSE; }));
  ASSERT_TRUE(PumpUntilIdle());
  ASSERT_NE(provider_->ExtBorderForm(), nullptr);
  ::SendMessageA(form_->Handle(), WM_NCPAINT, 1, 0);
  TBitmap* cache = provider_->CurrentCache();
  ASSERT_NE(cache, nullptr);
  cache->FreeContext();
  ::GdiFlush();
  RECT bounds{};
  ::GetWindowRect(form_->Handle(), &bounds);
  POINT client{0, 0};
  ::ClientToScreen(form_->Handle(), &client);
  const Integer cx = client.x - bounds.left, cy = client.y - bounds.top;
  const Integer left = provider_->LeftFrameWidth(), top = provider_->TopFrameHeight();
  const TPixels shown = CaptureWindow(form_->Handle());
  struct TPlace {
    const char* Name;
    TPoint Offset;  // from the client's top-left corner
  };
  const Integer width = form_->ClientWidth(), height = form_->ClientHeight();
  for (const TPlace& place : {TPlace{"menu band", {width - 10, -6 - 8}}, TPlace{"top strip", {width / 2, -3}},
                              TPlace{"left strip", {-3, height / 2}}, TPlace{"right strip", {width + 2, height / 2}},
                              TPlace{"bottom strip", {width / 2, height + 3}}}) {
    SCOPED_TRACE(place.Name);
    EXPECT_EQ(shown.At(cx + place.Offset.X, cy + place.Offset.Y) & 0xFFFFFF,
              DibColour(cache->Dib(), left + place.Offset.X, top + place.Offset.Y));
  }
}

// A print asked with the children (PRF_CHILDREN, as PrintWindow and the system's own pictures
// ask) has the form's windowed controls at their places; without, only the form.
TEST_F(SkinnerPainting, APrintWithTheChildrenHasTheFormsWindowedControls) {
  MakeForm(fsNormal, false);
  auto* panel = new TPanel(form_);
  panel->SetParent(form_);
  panel->SetBounds(40, 40, 100, 70);
  // A control inside a container inside the panel is printed too, at its place.
  auto* box = new TPanel(form_);
  box->SetParent(panel);
  box->SetBounds(5, 5, 60, 50);
  auto* inner = new TPanel(form_);
  inner->SetParent(box);
  inner->SetBounds(10, 10, 30, 20);
  inner->SetColor(static_cast<TColor>(RGB(200, 30, 40)));
  ShowWith(kFlatTestSkin);
  const Integer innerX = provider_->LeftFrameWidth() + 40 + 5 + 10 + 15;
  const Integer innerY = provider_->TopFrameHeight() + 40 + 5 + 10 + 10;
  const COLORREF formColour = static_cast<COLORREF>(ColorToRGB(provider_->CaptionColor()));
  const Integer x = provider_->LeftFrameWidth() + 90, y = provider_->TopFrameHeight() + 75;
  for (const bool children : {false, true}) {
    SCOPED_TRACE(children);
    TBitmap picture(form_->Width(), form_->Height(), pf32bit);
    {
      TCanvasLock lock(*picture.Canvas());
      ::SendMessageA(form_->Handle(), WM_PRINT, reinterpret_cast<WPARAM>(picture.Canvas()->Handle()),
                     PRF_CLIENT | PRF_NONCLIENT | PRF_ERASEBKGND | (children ? PRF_CHILDREN : 0));
    }
    ::GdiFlush();
    EXPECT_EQ(DibColour(picture.Dib(), provider_->LeftFrameWidth() + 5, provider_->TopFrameHeight() + 5), formColour);
    if (children) {
      EXPECT_NE(DibColour(picture.Dib(), x, y), formColour) << "the panel";
      EXPECT_EQ(DibColour(picture.Dib(), innerX, innerY), RGB(200, 30, 40)) << "the control inside";
    } else
      EXPECT_EQ(DibColour(picture.Dib(), x, y), formColour);
  }
}

// Printed into a picture whose viewport origin the caller moved (as a parent's picture prints its
// children at their places), the form prints what it prints at the origin, moved: its client and
// controls are placed from that origin, not from the picture's corner.
TEST_F(SkinnerPainting, APrintAtAMovedOriginIsThePrintAtTheOriginMoved) {
  MakeForm(fsNormal, false);
  auto* panel = new TPanel(form_);
  panel->SetParent(form_);
  panel->SetBounds(40, 40, 100, 70);
  panel->SetColor(static_cast<TColor>(RGB(200, 30, 40)));
  ShowWith(kFlatTestSkin);
  const TPoint offset{37, 23};
  const auto print = [&](TPoint origin) {
    auto picture = std::make_unique<TBitmap>(form_->Width() + offset.X, form_->Height() + offset.Y, pf32bit);
    {
      TCanvasLock lock(*picture->Canvas());
      const HDC dc = picture->Canvas()->Handle();
      ::OffsetViewportOrgEx(dc, origin.X, origin.Y, nullptr);
      ::SendMessageA(form_->Handle(), WM_PRINT, reinterpret_cast<WPARAM>(dc),
                     PRF_CLIENT | PRF_NONCLIENT | PRF_ERASEBKGND | PRF_CHILDREN);
    }
    ::GdiFlush();
    return picture;
  };
  const auto atOrigin = print({0, 0});
  const auto moved = print(offset);
  int differing = 0;
  for (Integer y = 0; y < form_->Height(); ++y)
    for (Integer x = 0; x < form_->Width(); ++x)
      differing += DibColour(atOrigin->Dib(), x, y) != DibColour(moved->Dib(), x + offset.X, y + offset.Y);
  EXPECT_EQ(differing, 0);
  EXPECT_EQ(DibColour(moved->Dib(), offset.X + provider_->LeftFrameWidth() + 60, offset.Y + provider_->TopFrameHeight() + 60),
            RGB(200, 30, 40));
}

// A copy of the form (PaintTo: the client painted into a bitmap of its own while the form's
// ControlState holds csPaintCopy) shows the client as the window shows it: over a background
// that changes with the state the client part of the cache, over a plain one the form's colour,
// each with the form's label over it; the form's own paint handler is not run for the copy.
TEST_F(SkinnerPainting, ACopyOfTheFormShowsTheClientFromTheSkinWithItsLabel) {
  struct TCase {
    const char* Name;
    TTestSkin Skin;
    bool StateBackground;
  };
  for (const TCase& each : {TCase{"state background", kGradientSkin, true}, TCase{"plain background", kFlatTestSkin, false}}) {
    SCOPED_TRACE(each.Name);
    MakeForm(fsNormal, false);
    auto* label = new TLabel(form_);
    label->SetAutoSize(false);
    label->SetTransparent(true);
    label->SetCaption("WWWWWWWW");
    label->SetBounds(30, 30, 120, 20);
    label->SetParent(form_);
    ShowWith(each.Skin);
    ASSERT_EQ(provider_->SkinData()->NeedsStateRepaint(), each.StateBackground);
    ::RedrawWindow(form_->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW);
    TBitmap* cache = provider_->CurrentCache();
    ASSERT_NE(cache, nullptr);
    ASSERT_FALSE(provider_->SkinData()->BackgroundChanged);
    cache->FreeContext();
    ::GdiFlush();
    const TDib look = cache->Dib();
    struct TPaintCount : TObject {
      void Paint(TObject*) { ++Count; }
      int Count = 0;
    } painted;
    form_->OnPaint = TNotifyEvent(&painted, &TPaintCount::Paint);

    TBitmap copy(form_->Width(), form_->Height(), pf32bit);
    {
      TCanvasLock lock(*copy.Canvas());
      const TOwnedBrush marker(::CreateSolidBrush(RGB(1, 2, 3)));
      RECT all{0, 0, copy.Width(), copy.Height()};
      ::FillRect(copy.Canvas()->Handle(), &all, marker.Get());
      form_->PaintTo(copy.Canvas()->Handle(), 0, 0);
    }
    copy.FreeContext();
    ::GdiFlush();
    form_->OnPaint = {};
    EXPECT_EQ(painted.Count, 0) << "the paint handler ran for the copy";

    // The copy places the client where the window has it, which is where the cache has it.
    RECT bounds{};
    ::GetWindowRect(form_->Handle(), &bounds);
    POINT client{0, 0};
    ::ClientToScreen(form_->Handle(), &client);
    const Integer left = provider_->LeftFrameWidth(), top = provider_->TopFrameHeight();
    ASSERT_EQ(client.x - bounds.left, left);
    ASSERT_EQ(client.y - bounds.top, top);
    const COLORREF formColour = static_cast<COLORREF>(ColorToRGB(provider_->CaptionColor()));
    const TRect place = label->BoundsRect();
    int differences = 0, letters = 0;
    for (Integer y = 0; y < form_->ClientHeight(); ++y)
      for (Integer x = 0; x < form_->ClientWidth(); ++x) {
        const COLORREF seen = DibColour(copy.Dib(), left + x, top + y);
        const COLORREF expected = each.StateBackground ? DibColour(look, left + x, top + y) : formColour;
        if (place.Contains({x, y})) {
          letters += seen != expected ? 1 : 0;
        } else if (seen != expected && differences++ < 3) {
          ADD_FAILURE() << "at " << x << "," << y << " the copy has " << std::hex << seen << ", the skin " << expected
                        << std::dec;
        }
      }
    EXPECT_EQ(differences, 0);
    EXPECT_GT(letters, 20) << "the label's text is missing from the copy";

    depth_.Release();
    FreeComponent(form_);
    form_ = nullptr;
    EXPECT_TRUE(PumpUntilIdle());
    manager_.reset();
  }
}

// Printed with extended borders, the form gives its whole cache: the shadows around it, their
// partial opacity included, and the frame, with the client inside at its place in the cache.
TEST_F(SkinnerPainting, APrintWithExtendedBordersHasTheWholeCacheWithItsShadows) {
  MakeForm(fsNormal, false);
  manager_ = MakeSkinManager(kFlatTestSkin, [](TsSkinManager& made) {
    StopFormAnimations(made.AnimEffects());
    made.SetExtendedBorders(true);
  });
  form_->Show();
  ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(form_->Handle()) != FALSE; }));
  ASSERT_TRUE(PumpUntil([&] { return provider_->CurrentCache() != nullptr && !provider_->SkinData()->BackgroundChanged; }));
  ASSERT_NE(provider_->ExtBorderForm(), nullptr);
  const TRect shadow = provider_->FrameMetrics().ShadowMargins();
  ASSERT_GT(shadow.Left, 0);
  ASSERT_GT(shadow.Top, 0);
  TBitmap* cache = provider_->CurrentCache();
  cache->FreeContext();
  ::GdiFlush();
  const TDib look = cache->Dib();
  ASSERT_GT(look.Width(), form_->Width()) << "the cache holds the shadows beside the form";

  TBitmap printed(look.Width(), look.Height(), pf32bit);
  {
    TCanvasLock lock(*printed.Canvas());
    ::SendMessageA(form_->Handle(), WM_PRINT, reinterpret_cast<WPARAM>(printed.Canvas()->Handle()),
                   PRF_CLIENT | PRF_NONCLIENT);
  }
  printed.FreeContext();
  ::GdiFlush();
  const TRect clientInCache =
      Bounds(provider_->LeftFrameWidth(), provider_->TopFrameHeight(), form_->ClientWidth(), form_->ClientHeight());
  const COLORREF formColour = static_cast<COLORREF>(ColorToRGB(provider_->CaptionColor()));
  int differences = 0, shadowPixels = 0;
  for (Integer y = 0; y < look.Height(); ++y)
    for (Integer x = 0; x < look.Width(); ++x) {
      const Byte* seen = printed.Dib().ScanLine(y) + 4 * x;
      const Byte* expected = look.ScanLine(y) + 4 * x;
      if (clientInCache.Contains({x, y})) {
        if (DibColour(printed.Dib(), x, y) != formColour && differences++ < 3)
          ADD_FAILURE() << "client at " << x << "," << y << ": " << std::hex << DibColour(printed.Dib(), x, y) << std::dec;
        continue;
      }
      const bool inShadow = x < shadow.Left || y < shadow.Top || x >= look.Width() - shadow.Right ||
                            y >= look.Height() - shadow.Bottom;
      if (inShadow && expected[3] != 0 && expected[3] != 255) ++shadowPixels;
      if (std::memcmp(seen, expected, 4) != 0 && differences++ < 3)
        ADD_FAILURE() << "at " << x << "," << y << " printed " << std::hex << *reinterpret_cast<const DWORD*>(seen)
                      << ", the cache " << *reinterpret_cast<const DWORD*>(expected) << std::dec;
    }
  EXPECT_EQ(differences, 0);
  EXPECT_GT(shadowPixels, 100) << "the shadow's partly opaque pixels";
}

// While the hide animation fades the picture of the whole form that took the cache's place, a
// child asking for its background must not have the frame painted over that picture.
TEST_F(SkinnerPainting, ABackgroundQueryLeavesTheHidePictureAsItIs) {
  MakeForm(fsNormal, false);
  ShowWith(kGradientSkin);
  TBitmap* cache = provider_->CurrentCache();
  ASSERT_NE(cache, nullptr);
  constexpr COLORREF kPicture = RGB(12, 34, 56);
  for (const Cardinal flag : {Cardinal{ffHideSnapshot}, Cardinal{ffNoCaptionCover}}) {
    SCOPED_TRACE(flag);
    cache->FreeContext();
    FillBitmapRect32(cache->Dib(), {0, 0, cache->Width(), cache->Height()}, kPicture);
    ::GdiFlush();
    ASSERT_EQ(DibColour(cache->Dib(), 5, 5), kPicture) << "the picture";
    provider_->SkinData()->BackgroundChanged = true;
    provider_->FormFlags |= flag;
    TsBackgroundQuery query;
    QueryControlBackground(query, form_, false);
    provider_->FormFlags &= ~flag;
    ::GdiFlush();
    EXPECT_EQ(DibColour(cache->Dib(), 5, 5), kPicture) << "the frame was painted over the picture";
  }
}

// However a rebuild of the cache ends, the form no longer waits for it (a wait left standing holds
// back the frame's and the client's paints): put off while an animation holds the whole form's
// picture in the cache, refused without a section, and painted.
TEST_F(SkinnerPainting, EveryWayOutOfTheCachesRebuildEndsTheWait) {
  MakeForm(fsNormal, false);
  ShowWith(kGradientSkin);
  TsCommonData& data = *provider_->SkinData();
  const Integer section = data.SectionIndex;
  struct TWayOut {
    const char* Name;
    std::function<void(bool)> Set;
    bool Paints;
  };
  auto flag = [this](Cardinal bit) {
    return [this, bit](bool on) {
      provider_->FormFlags = on ? provider_->FormFlags | bit : provider_->FormFlags & ~bit;
    };
  };
  const TWayOut ways[] = {
      {"hide picture", flag(ffHideSnapshot), false},
      {"blend on moving", flag(ffNoCaptionCover), false},
      {"no section", [&](bool on) { data.SectionIndex = on ? -1 : section; }, false},
      {"painted", [](bool) {}, true},
  };
  for (const TWayOut& way : ways) {
    SCOPED_TRACE(way.Name);
    data.BackgroundChanged = true;
    data.Updating = true;
    way.Set(true);
    provider_->PaintNonClientCache();
    way.Set(false);
    EXPECT_FALSE(data.Updating);
    EXPECT_EQ(data.BackgroundChanged, !way.Paints);
  }
}

// A cache painted before the frame ever was (a hidden form asked for its background) is the
// form's first paint: from then on the region is set without asking the form whether it wants one.
TEST_F(SkinnerPainting, TheCachesFirstRebuildIsTheFirstPaint) {
  MakeForm(fsNormal, false);
  manager_ = MakeSkinManager(kGradientSkin, [](TsSkinManager& made) {
    StopFormAnimations(made.AnimEffects());
    made.SetExtendedBorders(false);
  });
  form_->HandleNeeded();
  ASSERT_TRUE(provider_->SkinData()->Skinned());
  ASSERT_FALSE(provider_->FirstPaintDone);
  TsBackgroundQuery query;
  QueryControlBackground(query, form_, false);
  ASSERT_NE(provider_->SkinData()->CacheBitmap, nullptr);
  EXPECT_TRUE(provider_->FirstPaintDone);
}

// The extended-borders window is not updated from a look in the making: the owner printed into
// another DC, an animation of the skin engine playing, the skin data inside an update bracket or
// updating, the show animation running. The cache then stays flagged (not painted for the border
// window); once the condition is gone the update paints it.
TEST_F(SkinnerPainting, TheBorderWindowIsLeftAloneWhileTheLookIsInTheMaking) {
  MakeForm(fsNormal, false);
  manager_ = MakeSkinManager(kFlatTestSkin, [](TsSkinManager& made) {
    StopFormAnimations(made.AnimEffects());
    made.SetExtendedBorders(true);
  });
  form_->Show();
  ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(form_->Handle()) != FALSE; }));
  ASSERT_TRUE(PumpUntilIdle());
  TacBorderFormSlot* border = provider_->ExtBorderForm();
  ASSERT_NE(border, nullptr);
  ASSERT_NE(border->Window(), nullptr);
  TsCommonData& data = *provider_->SkinData();
  TBitmap printed(10, 10, pf32bit);
  struct TCondition {
    const char* Name;
    std::function<void(bool)> Set;
  };
  const TCondition conditions[] = {
      {"printed", [&](bool on) { data.PrintTarget = on ? printed.Canvas()->Handle() : nullptr; }},
      {"animation", [](bool on) { SetAnimationInProgress(on); }},
      {"update bracket",
       [&](bool on) {
         data.SkinState = static_cast<Word>(on ? data.SkinState | ssInsideUpdate : data.SkinState & ~ssInsideUpdate);
       }},
      {"updating", [&](bool on) { data.Updating = on; }},
      {"show animation", [&](bool on) { provider_->ShowAnimationRunning = on; }},
  };
  for (const TCondition& condition : conditions) {
    SCOPED_TRACE(condition.Name);
    condition.Set(true);
    data.BackgroundChanged = true;
    border->UpdateBorderWindow(true, 255);
    EXPECT_TRUE(data.BackgroundChanged) << "the cache was painted for the border window";
    condition.Set(false);
    border->UpdateBorderWindow(true, 255);
    EXPECT_FALSE(data.BackgroundChanged);
  }
}

// Pixels of the title band in one colour.
int TitlePixelsOf(const TDib& picture, Integer titleBottom, COLORREF colour) {
  int count = 0;
  for (Integer y = 0; y < titleBottom; ++y)
    for (Integer x = 0; x < picture.Width(); ++x) count += DibColour(picture, x, y) == colour ? 1 : 0;
  return count;
}

// A look change that flags the cache (the form disabled: CM_ENABLEDCHANGED) repaints it on the
// frame's next paint, and the border window must be given that picture, not keep the old one: a
// disabled form's caption in the disabled text colour.
TEST_F(SkinnerPainting, ALookChangeReachesTheBorderWindow) {
  MakeForm(fsNormal, false);
  manager_ = MakeSkinManager(kFlatTestSkin, [](TsSkinManager& made) {
    StopFormAnimations(made.AnimEffects());
    made.SetExtendedBorders(true);
  });
  form_->Show();
  ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(form_->Handle()) != FALSE; }));
  ASSERT_TRUE(PumpUntilIdle());
  TacBorderFormSlot* border = provider_->ExtBorderForm();
  ASSERT_NE(border, nullptr);
  ASSERT_NE(border->Window(), nullptr);
  const TsGenState& normal =
      manager_->SectionTable()[static_cast<std::size_t>(provider_->TitleSectionIndex())].StateProps[0];
  const COLORREF disabled = static_cast<COLORREF>(
      BlendColours(static_cast<LongWord>(normal.FontColor), static_cast<LongWord>(normal.Color), 0.4));
  const Integer titleBottom = provider_->TopFrameHeight();
  int pushes = 0;
  int disabledPixels = 0;
  SetBorderPushObserver([&](const TacBorderPush& push) {
    if (push.Window != border->Window()) return;
    ++pushes;
    disabledPixels = TitlePixelsOf(*push.Bitmap, titleBottom, disabled);
  });
  form_->SetEnabled(false);
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_FALSE(provider_->SkinData()->BackgroundChanged) << "repainted";
  EXPECT_GE(pushes, 1) << "the repainted cache pushed to the border window";
  EXPECT_GT(disabledPixels, 0) << "the caption in the disabled colour";
  pushes = 0;
  form_->SetEnabled(true);
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_GE(pushes, 1);
  EXPECT_EQ(disabledPixels, 0);
  SaveScreenshot("skinner_border_window_enabled_again");
  SetBorderPushObserver(nullptr);
}

// Skinned scroll bars where the window's own are, both shown (the window skinning leaves them to
// their own code).
class TShownScrollBars : public TacFormScrollSlot {
 public:
  bool WindowDestroyed() const override { return false; }
  Integer HorzBarHeight() const override { return ::GetSystemMetrics(SM_CYHSCROLL); }
  Integer VertBarWidth() const override { return ::GetSystemMetrics(SM_CXVSCROLL); }
};
class TSkinningWithScrollBars : public TacFormSkinning {
 public:
  std::unique_ptr<TacFormScrollSlot> CreateFormScroll(TsSkinProvider&) override {
    return std::make_unique<TShownScrollBars>();
  }
};

// The form's skinned scroll bars lie beside its client, inside the border window: the border
// window's hole takes them in, or they would be covered by its picture. The corner between them
// sizes the form as a grip does.
TEST_F(SkinnerPainting, TheFormsScrollBarsShowThroughTheBorderWindowAndTheirCornerSizes) {
  TSkinningWithScrollBars slots;
  TacFormSkinnerSlots* before = FormSkinnerSlots();
  SetFormSkinnerSlots(&slots);
  MakeForm(fsNormal, false);
  manager_ = MakeSkinManager(kFlatTestSkin, [](TsSkinManager& made) {
    StopFormAnimations(made.AnimEffects());
    made.SetExtendedBorders(true);
  });
  // A control beyond the client's right and bottom edges: both bars show.
  form_->SetAutoScroll(true);
  auto* beyond = new TPanel(form_);
  beyond->SetParent(form_);
  beyond->SetBounds(500, 400, 40, 30);
  form_->Show();
  ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(form_->Handle()) != FALSE; }));
  ASSERT_TRUE(PumpUntilIdle());
  TacBorderFormSlot* border = provider_->ExtBorderForm();
  ASSERT_NE(border, nullptr);
  ASSERT_NE(border->Window(), nullptr);
  ASSERT_GT(provider_->FrameMetrics().Facts().VScrollWidth, 8);
  RECT borderRect{};
  ::GetWindowRect(border->Window(), &borderRect);
  POINT client{form_->ClientWidth(), form_->ClientHeight()};
  ::ClientToScreen(form_->Handle(), &client);
  const TRegion region(::CreateRectRgn(0, 0, 0, 0));
  ASSERT_NE(::GetWindowRgn(border->Window(), region.Get()), ERROR);
  const int x = client.x - borderRect.left, y = client.y - borderRect.top;
  EXPECT_FALSE(::PtInRegion(region.Get(), x + 8, y - 30)) << "the vertical bar";
  EXPECT_FALSE(::PtInRegion(region.Get(), x - 30, y + 8)) << "the horizontal bar";
  EXPECT_FALSE(::PtInRegion(region.Get(), x - 30, y - 30)) << "the client";
  EXPECT_TRUE(::PtInRegion(region.Get(), x - 30, y - form_->ClientHeight() - 10)) << "the frame above the client";
  const Integer barWidth = ::GetSystemMetrics(SM_CXVSCROLL), barHeight = ::GetSystemMetrics(SM_CYHSCROLL);
  EXPECT_EQ(provider_->HitTest({client.x + barWidth - 2, client.y + barHeight - 2}), HTBOTTOMRIGHT) << "the corner";
  EXPECT_EQ(provider_->HitTest({client.x - 30, client.y - 30}), HTCLIENT);
  FreeComponent(form_);
  form_ = nullptr;
  SetFormSkinnerSlots(before);
}

// Counts a skin command reaching a control, which answers as a skinned one (the broadcasts reach
// only those).
class TCommandCount : public TObject {
 public:
  TCommandCount(TControl* control, Word command)
      : command_(command), hook_(TacWindowProcHook::Install(control, TWndMethod(this, &TCommandCount::Handle))) {}
  ~TCommandCount() override { hook_->Release(); }
  void Handle(TMessage& message) {
    if (IsSkinCommand(message) && SkinCommandOf(message) == scQueryHandled) {
      message.Result = 1;
      return;
    }
    if (IsSkinCommand(message) && SkinCommandOf(message) == command_) ++Count;
    hook_->CallSaved(message);
  }
  int Count = 0;

 private:
  Word command_;
  TacWindowProcHook* hook_;
};

// Over a vertical gradient a child's background moves when the form's height changes, not when
// only its width does: the children are told (scBackgroundMoved) only then.
TEST_F(SkinnerPainting, AResizeTellsTheChildrenWhenTheGradientUnderThemMoves) {
  MakeForm(fsNormal, false);
  auto* panel = new TPanel(form_);
  panel->SetParent(form_);
  panel->SetBounds(20, 20, 80, 40);
  ShowWith(kGradientSkin);
  TCommandCount moved(panel, scBackgroundMoved);
  form_->SetBounds(form_->Left(), form_->Top(), form_->Width() + 30, form_->Height());
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_EQ(moved.Count, 0) << "wider only";
  form_->SetBounds(form_->Left(), form_->Top(), form_->Width(), form_->Height() + 30);
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_GE(moved.Count, 1) << "taller";
}

// With extended borders the grip is answered by the border window's hit test too.
TEST_F(SkinnerPainting, TheBorderWindowAnswersTheGrip) {
  MakeForm(fsNormal, true);
  manager_ = MakeSkinManager(kFlatTestSkin, [](TsSkinManager& made) {
    StopFormAnimations(made.AnimEffects());
    made.SetExtendedBorders(true);
  });
  form_->Show();
  ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(form_->Handle()) != FALSE; }));
  ASSERT_TRUE(PumpUntilIdle());
  TacBorderFormSlot* border = provider_->ExtBorderForm();
  ASSERT_NE(border, nullptr);
  ASSERT_NE(border->Window(), nullptr);
  TBitmap* cache = provider_->CurrentCache();
  ASSERT_NE(cache, nullptr);
  const TPoint centre = GripCentreInCache(*cache);
  RECT place{};
  ::GetWindowRect(border->Window(), &place);
  EXPECT_EQ(border->HitTest({place.left + centre.X, place.top + centre.Y}), HTBOTTOMRIGHT);
  EXPECT_NE(border->HitTest({place.left + centre.X - 40, place.top + centre.Y - 40}), HTBOTTOMRIGHT);
}

// Switching the skinned frame off on a shown form gives the system its frame back: the system
// menu style, no region, no extended-borders window.
TEST_F(SkinnerPainting, DrawNonClientAreaOffGivesTheFrameBack) {
  MakeForm(fsNormal, false);
  manager_ = MakeSkinManager(kFlatTestSkin, [](TsSkinManager& made) {
    StopFormAnimations(made.AnimEffects());
    made.SetExtendedBorders(true);
  });
  form_->Show();
  ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(form_->Handle()) != FALSE; }));
  ASSERT_TRUE(PumpUntilIdle());
  const HWND window = form_->Handle();
  ASSERT_NE(provider_->ExtBorderForm(), nullptr);
  ASSERT_TRUE(provider_->SysMenuStyleRemoved());
  ASSERT_FALSE(::GetWindowLongPtrA(window, GWL_STYLE) & WS_SYSMENU);
  provider_->SetDrawNonClientArea(false);
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_TRUE(::GetWindowLongPtrA(window, GWL_STYLE) & WS_SYSMENU);
  EXPECT_EQ(provider_->ExtBorderForm(), nullptr);
  TRegion region(::CreateRectRgn(0, 0, 0, 0));
  EXPECT_EQ(::GetWindowRgn(window, region.Get()), ERROR) << "no region";
}

// A minimized MDI child's cache is only as high as its title band, not its restored height.
TEST_F(SkinnerPainting, AMinimizedChildsCacheIsItsTitleBand) {
  MakeForm(fsMDIForm, false);
  ShowWith(kFlatTestSkin);
  auto* child = NewForm<TForm>(form_);
  child->SetFormStyle(fsMDIChild);
  child->SetBounds(10, 10, 260, 180);
  TsSkinProvider* childSkinner = NewSkinProvider(child);
  PerformSkinCommand(child, scSkinApplied, reinterpret_cast<NativeInt>(static_cast<TacSkinTables*>(manager_.get())));
  child->Show();
  ASSERT_TRUE(PumpUntilIdle());
  ::ShowWindow(child->Handle(), SW_MINIMIZE);
  ASSERT_TRUE(PumpUntil([&] { return ::IsIconic(child->Handle()) != FALSE; }));
  ASSERT_TRUE(PumpUntilIdle());
  childSkinner->SkinData()->BackgroundChanged = true;
  TBitmap* cache = childSkinner->CurrentCache();
  ASSERT_NE(cache, nullptr);
  const Integer frame = ::GetSystemMetrics(SM_CYFRAME);
  EXPECT_EQ(cache->Height(), frame + childSkinner->CaptionHeight(true) + 2);
  EXPECT_LT(cache->Height(), 180);
}

// A one-item main menu (the item visible or not).
TMainMenu* OneItemMenu(TForm* form, const char* caption, bool visible) {
  auto* menu = new TMainMenu(form);
  auto* item = new TMenuItem(form);
  item->SetCaption(caption);
  item->SetVisible(visible);
  menu->Items()->Add(item);
  return menu;
}

TEST_F(SkinnerPainting, AMaximizedChildsTitleRepaintDrawsItsParentsFrame) {
  MakeForm(fsMDIForm, false);
  ShowWith(kFlatTestSkin);
  TsSkinProvider* child = ShowChild(Bounds(10, 10, 260, 180));
  const HWND childWindow = child->Form()->Handle();
  ::ShowWindow(childWindow, SW_MAXIMIZE);
  ASSERT_TRUE(PumpUntil([&] { return ::IsZoomed(childWindow) != FALSE; }));
  ASSERT_TRUE(PumpUntilIdle());

  // Something else drawn over the middle of the parent's title, where the child's title now shows.
  const HWND parent = form_->Handle();
  const Integer width = form_->Width();
  const TRect title{width / 4, 4, 3 * width / 4, ::GetSystemMetrics(SM_CYCAPTION)};
  {
    TWindowDC dc(parent);
    const TOwnedBrush magenta(::CreateSolidBrush(Magenta));
    const RECT rect{title.Left, title.Top, title.Right, title.Bottom};
    ::FillRect(dc.Handle(), &rect, magenta.Get());
  }
  ASSERT_GT(CountColour(CaptureWindow(parent), Magenta, title), 0);

  child->RepaintTitleNow();
  EXPECT_EQ(CountColour(CaptureWindow(parent), Magenta, title), 0) << "the parent's frame painted anew";
}

// Asks its skinner for the title at once while its window is being destroyed (made anew, here),
// still shown, over magenta drawn on the title just before; notes what the title shows then.
class TTitleRepaintedWhileItsWindowGoes : public TForm {
 public:
  using TForm::TForm;
  TsSkinProvider* Skinner = nullptr;
  TPoint TitlePoint;
  COLORREF TitleAfterRepaint = CLR_INVALID;

 protected:
  void Dispatch(TMessage& message) override {
    const auto* position = reinterpret_cast<const WINDOWPOS*>(message.LParam);
    if (message.Msg == WM_WINDOWPOSCHANGING && position && (position->flags & SWP_HIDEWINDOW) && Skinner &&
        ControlState().Contains(csDestroyingHandle) && TitleAfterRepaint == CLR_INVALID) {
      TWindowDC dc(Handle());
      const TOwnedBrush magenta(::CreateSolidBrush(Magenta));
      const RECT spot{TitlePoint.X - 2, TitlePoint.Y - 2, TitlePoint.X + 3, TitlePoint.Y + 3};
      ::FillRect(dc.Handle(), &spot, magenta.Get());
      Skinner->RepaintTitleNow();
      TitleAfterRepaint = ::GetPixel(dc.Handle(), TitlePoint.X, TitlePoint.Y);
    }
    TForm::Dispatch(message);
  }
};

TEST_F(SkinnerPainting, TheTitleIsNotRepaintedWhileTheWindowIsBeingDestroyed) {
  auto* form = NewForm<TTitleRepaintedWhileItsWindowGoes>(nullptr);
  form_ = form;
  form_->SetCaption("going");
  form_->SetBounds(150, 120, 360, 260);
  provider_ = NewSkinProvider(form_);
  ShowWith(kFlatTestSkin);
  ASSERT_NE(provider_->CurrentCache(), nullptr);
  form->TitlePoint = {form_->Width() / 2, provider_->TopFrameHeight() / 2};
  form->Skinner = provider_;
  form_->RecreateWnd();
  form->Skinner = nullptr;
  ASSERT_NE(form->TitleAfterRepaint, CLR_INVALID) << "the window was not hidden on its way";
  EXPECT_EQ(form->TitleAfterRepaint, Magenta) << "the frame was painted into a window on its way out";
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_TRUE(::IsWindowVisible(form_->Handle())) << "made anew and shown";
}

// Shown with the show animation, the form's controls hold their drawing while the form is still
// hidden, and draw again once the animation takes the form's picture.
TEST_F(SkinnerPainting, TheControlsHoldTheirDrawingUntilTheShowAnimation) {
  MakeForm(fsNormal, false);
  auto* panel = new TPanel(form_);
  panel->SetBounds(20, 20, 120, 60);
  panel->SetParent(form_);
  auto* label = new TLabel(form_);
  label->SetCaption("label");
  label->SetParent(form_);
  TRedrawLog log;
  log.Install(panel, form_);
  manager_ = MakeSkinManager(kFlatTestSkin, [](TsSkinManager& made) {
    StopFormAnimations(made.AnimEffects());
    made.AnimEffects().FormShow.Active = true;
    made.AnimEffects().FormShow.Time = 48;
    made.SetExtendedBorders(false);
  });
  form_->Show();
  ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(form_->Handle()) != FALSE; }));
  ASSERT_TRUE(PumpUntilIdle());
  log.Release();
  EXPECT_EQ(log.Entries, (std::vector<TRedrawLog::TEntry>{{false, true}, {true, true}}));
  EXPECT_FALSE(::GetWindowLongPtrA(form_->Handle(), GWL_EXSTYLE) & WS_EX_LAYERED);
  EXPECT_TRUE(::IsWindowVisible(panel->Handle())) << "the panel draws again";
}

// The form's OnShow runs while the show animation holds the controls' drawing.
class TShowHandler : public TObject {
 public:
  explicit TShowHandler(std::function<void()> action) : action_(std::move(action)) {}
  void Shown(TObject*) { action_(); }

 private:
  std::function<void()> action_;
};

// Whatever OnShow does meanwhile (the animation given up, a held control hidden, another shown),
// every control held for the animation draws again and no other one is touched.
TEST_F(SkinnerPainting, TheControlsHeldForTheShowAnimationDrawAgainWhateverOnShowDoes) {
  struct TCase {
    const char* Name;
    std::function<void(TsSkinProvider&, TPanel& held, TPanel& hidden)> InOnShow;
    bool HeldSwitchedOn;  // a control hidden meanwhile is left to its showing
  };
  const TCase cases[] = {
      {"the animation given up", [](TsSkinProvider& skinner, TPanel&, TPanel&) { skinner.ShowAnimating = false; }, true},
      {"a held panel hidden, a hidden one shown",
       [](TsSkinProvider&, TPanel& held, TPanel& hidden) {
         held.SetVisible(false);
         hidden.SetVisible(true);
       },
       false},
  };
  for (const TCase& each : cases) {
    SCOPED_TRACE(each.Name);
    MakeForm(fsNormal, false);
    auto* held = new TPanel(form_);
    held->SetBounds(20, 20, 120, 60);
    held->SetParent(form_);
    auto* hidden = new TPanel(form_);
    hidden->SetBounds(20, 100, 120, 60);
    hidden->SetVisible(false);
    hidden->SetParent(form_);
    TRedrawLog heldLog, hiddenLog;
    heldLog.Install(held, form_);
    hiddenLog.Install(hidden, form_);
    TShowHandler handler([&] { each.InOnShow(*provider_, *held, *hidden); });
    form_->OnShow = TNotifyEvent(&handler, &TShowHandler::Shown);
    manager_ = MakeSkinManager(kFlatTestSkin, [](TsSkinManager& made) {
      StopFormAnimations(made.AnimEffects());
      made.AnimEffects().FormShow.Active = true;
      made.AnimEffects().FormShow.Time = 48;
      made.SetExtendedBorders(false);
    });
    form_->Show();
    ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(form_->Handle()) != FALSE; }));
    ASSERT_TRUE(PumpUntilIdle());
    heldLog.Release();
    hiddenLog.Release();
    form_->OnShow = TNotifyEvent();
    ASSERT_FALSE(heldLog.Entries.empty());
    EXPECT_FALSE(heldLog.Entries.front().On);
    EXPECT_EQ(heldLog.Entries.back().On, each.HeldSwitchedOn);
    EXPECT_TRUE(hiddenLog.Entries.empty()) << "a panel the animation did not hold was switched";
    // Shown by the program afterwards, the held panel draws.
    held->SetVisible(true);
    ASSERT_TRUE(PumpUntilIdle());
    EXPECT_TRUE(::IsWindowVisible(held->Handle()));
    EXPECT_FALSE(::GetWindowLongPtrA(form_->Handle(), GWL_EXSTYLE) & WS_EX_LAYERED);
    depth_.Release();
    FreeComponent(std::exchange(form_, nullptr));
    EXPECT_TRUE(PumpUntilIdle());
    manager_.reset();
  }
}

// Over a background that changes with the state the parent's labels beside its client window are
// painted by its paint, over the cache's client part.
TEST_F(SkinnerPainting, AnMDIParentsAlignedLabelShowsOverItsPicture) {
  MakeForm(fsMDIForm, false);
  auto* label = new TLabel(form_);
  label->SetAutoSize(false);
  label->SetCaption("WWWWWW");
  label->SetAlign(alLeft);
  label->SetWidth(70);
  label->SetParent(form_);
  ShowWith(kGradientSkin);
  ASSERT_TRUE(provider_->SkinData()->NeedsStateRepaint());
  ::RedrawWindow(form_->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW);
  ASSERT_TRUE(PumpUntilIdle());
  SaveScreenshot("skinner_mdi_parent_label");

  // The label's letters: pixels in its place unlike the picture under them.
  const TPixels pixels = CaptureWindow(form_->Handle());
  TBitmap* cache = provider_->CurrentCache();
  ASSERT_NE(cache, nullptr);
  cache->FreeContext();
  ::GdiFlush();
  const TRect place = label->BoundsRect();
  const Integer left = provider_->LeftFrameWidth(), top = provider_->TopFrameHeight();
  int letters = 0;
  for (Integer y = place.Top; y < place.Bottom; ++y)
    for (Integer x = place.Left; x < place.Right; ++x)
      letters += Near(pixels.At(left + x, top + y) & 0xFFFFFF, DibColour(cache->Dib(), left + x, top + y)) ? 0 : 1;
  EXPECT_GT(letters, 20) << "the label's text is missing";
}

// A child shown again while its parent still animates its own show waits for the parent, but the
// picture its last hiding took is gone: left flagged, the child's frame would never be painted.
TEST_F(SkinnerPainting, AChildShownWhileItsParentAnimatesDropsItsLastHidePicture) {
  MakeForm(fsMDIForm, false);
  ShowWith(kFlatTestSkin);
  TsSkinProvider* child = ShowChild(Bounds(10, 12, 220, 150));
  TForm* childForm = form_->MDIChildren(0);
  childForm->Hide();
  ASSERT_TRUE(PumpUntilIdle());
  child->FormFlags |= ffHideSnapshot;  // as the hide animation leaves it
  provider_->ShowAnimationRunning = true;
  childForm->Show();
  provider_->ShowAnimationRunning = false;
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_FALSE(child->FormFlags & ffHideSnapshot);
}

TEST_F(SkinnerPainting, AChildsCaptionCoverLiesOverItsTitleAboveEveryWindow) {
  MakeForm(fsMDIForm, false);
  auto* left = new TPanel(form_);
  left->SetParent(form_);
  left->SetAlign(alLeft);
  left->SetWidth(40);
  auto* top = new TPanel(form_);
  top->SetParent(form_);
  top->SetAlign(alTop);
  top->SetHeight(30);
  ShowWith(kFlatTestSkin);
  TsSkinProvider* lower = ShowChild(Bounds(10, 12, 220, 150));
  ShowChild(Bounds(60, 50, 220, 150));  // the active child, above the first one

  // Not while the parent holds its drawing.
  provider_->RedrawLockCount = 1;
  lower->ShowCaptionCover(false);
  EXPECT_EQ(lower->CaptionCoverForm(), nullptr);
  provider_->RedrawLockCount = 0;

  lower->ShowCaptionCover(false);
  TForm* cover = lower->CaptionCoverForm();
  ASSERT_NE(cover, nullptr);
  const HWND coverWindow = cover->Handle();
  EXPECT_TRUE(::IsWindowVisible(coverWindow));
  // Past the parent's aligned controls and the client window's edge: on the child's title.
  POINT at{10 + 40 + 2, 12 + 30 + 2};
  ::ClientToScreen(form_->Handle(), &at);
  RECT place{};
  ::GetWindowRect(coverWindow, &place);
  EXPECT_EQ(place.left, at.x);
  EXPECT_EQ(place.top, at.y);
  EXPECT_EQ(place.right - place.left, 220);
  EXPECT_EQ(place.bottom - place.top, lower->FrameMetrics().TopStripHeight());
  // A top-level window above the parent form (not placed after the child's sibling window).
  bool aboveParent = false;
  for (HWND above = ::GetWindow(form_->Handle(), GW_HWNDPREV); above; above = ::GetWindow(above, GW_HWNDPREV))
    aboveParent = aboveParent || above == coverWindow;
  EXPECT_TRUE(aboveParent);
  lower->HideCaptionCover();
}

// Bookkeeping of a child's frame: its origin is taken from its client (less the caption while it is
// not minimized); the parent's menu line shows when only its active child's menu has visible items.
TEST_F(SkinnerPainting, AChildsOriginFollowsItsClientAndItsMenuOpensTheParentsMenuLine) {
  MakeForm(fsMDIForm, false);
  form_->SetMenu(OneItemMenu(form_, "&Hidden", false));
  ShowWith(kFlatTestSkin);
  EXPECT_FALSE(provider_->MenuLineVisible());
  TsSkinProvider* child = ShowChild(Bounds(10, 10, 260, 180), [](TForm* form) { return OneItemMenu(form, "&Edit", true); });
  EXPECT_TRUE(provider_->MenuLineVisible());
  EXPECT_FALSE(child->MenuLineVisible()) << "a child has no menu line of its own";

  const HWND window = child->Form()->Handle();
  const Integer frame = ::GetSystemMetrics(SM_CXFRAME);
  const auto clientOrigin = [&] {
    POINT origin{0, 0};
    ::ClientToScreen(window, &origin);
    return origin;
  };
  POINT client = clientOrigin();
  EXPECT_EQ(child->WindowOrigin().X, client.x - frame);
  EXPECT_EQ(child->WindowOrigin().Y, client.y - frame - child->CaptionHeight(true));
  EXPECT_EQ(child->ScreenToWindow(client.x, client.y).Y, frame + child->CaptionHeight(true));

  ::ShowWindow(window, SW_MINIMIZE);
  ASSERT_TRUE(PumpUntil([&] { return ::IsIconic(window) != FALSE; }));
  ASSERT_TRUE(PumpUntilIdle());
  client = clientOrigin();
  EXPECT_EQ(child->WindowOrigin().Y, client.y - frame);
}

// A region the program gave its frameless form is its own: a new look of the form keeps it.
TEST_F(SkinnerPainting, AFramelessFormKeepsItsOwnRegionThroughALookChange) {
  MakeForm(fsNormal, false);
  form_->SetBorderStyle(bsNone);
  ShowWith(kFlatTestSkin);
  ::SetWindowRgn(form_->Handle(), TRegion::RoundRect({0, 0, 360, 260}, 60, 60).Release(), TRUE);
  ASSERT_TRUE(PumpUntilIdle());
  for (int change = 0; change < 2; ++change) {
    provider_->InvalidateNonClient();
    ASSERT_TRUE(PumpUntilIdle());
  }
  TRegion kept(TRect{0, 0, 0, 0});
  EXPECT_EQ(::GetWindowRgn(form_->Handle(), kept.Get()), COMPLEXREGION);
}

// Above the skinner on a form: runs `After` when the skinner is done with a WM_SIZE.
class TSizeWatch : public TObject {
 public:
  void Install(TControl* control) { hook_ = TacWindowProcHook::Install(control, TWndMethod(this, &TSizeWatch::Handle)); }
  void Release() {
    if (hook_) hook_->Release();
    hook_ = nullptr;
  }
  void Handle(TMessage& message) {
    hook_->CallSaved(message);
    if (message.Msg == WM_SIZE && After) After();
  }
  std::function<void()> After;

 private:
  TacWindowProcHook* hook_ = nullptr;
};

// The points of the flat skin's staircase at the corners of a `size` window the window's region
// gets wrong (two key pixels on the outer row and one on the next are out, their neighbours in).
std::vector<TPoint> MisCutCorners(HWND window, TSize size) {
  TRegion region(TRect{0, 0, 0, 0});
  if (::GetWindowRgn(window, region.Get()) == ERROR) return {{-1, -1}};
  const Integer right = size.cx - 1, bottom = size.cy - 1;
  std::vector<TPoint> wrong;
  for (const TPoint out : {TPoint{0, 0}, TPoint{1, 0}, TPoint{0, 1}, TPoint{right, 0}, TPoint{right - 1, 0},
                           TPoint{right, 1}, TPoint{0, bottom}, TPoint{1, bottom}, TPoint{0, bottom - 1},
                           TPoint{right, bottom}, TPoint{right - 1, bottom}, TPoint{right, bottom - 1}})
    if (::PtInRegion(region.Get(), out.X, out.Y)) wrong.push_back(out);
  for (const TPoint in : {TPoint{2, 0}, TPoint{1, 1}, TPoint{right - 2, 0}, TPoint{right - 1, 1}, TPoint{2, bottom},
                          TPoint{1, bottom - 1}, TPoint{right - 2, bottom}, TPoint{right - 1, bottom - 1},
                          TPoint{size.cx / 2, size.cy / 2}})
    if (!::PtInRegion(region.Get(), in.X, in.Y)) wrong.push_back(in);
  return wrong;
}

// Sized by the program, a form without a border window is cut at its new corners by the region
// its WM_SIZE gives it, before any frame paint at the new size (which would cut it again).
TEST_F(SkinnerPainting, AResizedFormIsCutAtItsNewCorners) {
  MakeForm(fsNormal, false);
  ShowWith(kFlatTestSkin);
  const HWND window = form_->Handle();
  TSizeWatch watch;
  watch.Install(form_);
  // Sized with and without the system's redraw: without it no frame paint comes first.
  const struct {
    TSize Size;
    UINT Flags;
  } sizes[] = {{{420, 300}, 0}, {{330, 220}, 0}, {{400, 280}, SWP_NOREDRAW}, {{340, 230}, SWP_NOREDRAW}};
  for (const auto& [size, flags] : sizes) {
    SCOPED_TRACE(testing::Message() << size.cx << " x " << size.cy << (flags ? " without redraw" : ""));
    std::vector<TPoint> afterSize{{-2, -2}};
    watch.After = [&] { afterSize = MisCutCorners(window, size); };
    ::SetWindowPos(window, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | flags);
    for (const TPoint& point : afterSize) ADD_FAILURE() << "after WM_SIZE: " << point.X << ", " << point.Y;
    ASSERT_TRUE(PumpUntilIdle());
    for (const TPoint& point : MisCutCorners(window, size)) ADD_FAILURE() << "at rest: " << point.X << ", " << point.Y;
  }
  watch.After = nullptr;
  watch.Release();
}

// A corner image of one state, `size` square, in one colour.
Integer AddCornerImage(TsSkinManager& manager, Integer size) {
  TsMaskData image;
  image.Image = std::make_unique<TDib>(size, size, pf32bit);
  for (Integer y = 0; y < size; ++y)
    for (Integer x = 0; x < size; ++x) {
      const Cardinal pixel = 0xFFC8643Cu;
      std::memcpy(image.Image->ScanLine(y) + 4 * x, &pixel, 4);
    }
  image.SourceRect = {0, 0, size, size};
  image.FrameCount = 1;
  image.ImageKind = ikPlainImage;
  image.OwnerManager = &manager;
  manager.ImageTable().push_back(std::move(image));
  return static_cast<Integer>(manager.ImageTable().size()) - 1;
}

// Made narrower and lower by its program, a form asks its client again where the FORM section's
// right corner images lay at the old size (the part of their old place still inside the client):
// read as the resize returns, before any paint. Only the invalidation can be seen here. The images
// show in the client only where it is laid from the cache (a background that changes with the
// state), and there a new size has the whole client repainted (or, with the system's frame,
// invalidated because the old cache is larger); on this road, a plain background with the system's
// frame, the client is one colour and nothing else asks for it.
TEST_F(SkinnerPainting, AFormMadeSmallerAsksAgainForTheOldPlaceOfItsRightCornerImages) {
  MakeForm(fsNormal, false);
  provider_->SetDrawNonClientArea(false);
  ShowWith(kFlatTestSkin);
  ASSERT_FALSE(provider_->SkinData()->NeedsStateRepaint()) << "the plain road";
  const Integer form = SectionIndexOf(manager_.get(), "FORM");
  ASSERT_TRUE(SectionIndexValid(manager_.get(), form));
  constexpr Integer kCorner = 30;
  TsGeneralData& section = manager_->SectionTable()[static_cast<std::size_t>(form)];
  section.TopRightImageIndex = AddCornerImage(*manager_, kCorner);
  section.BottomRightImageIndex = AddCornerImage(*manager_, kCorner);
  const HWND window = form_->Handle();
  RECT before{};
  ::GetClientRect(window, &before);
  ::ValidateRect(window, nullptr);
  RECT bounds{};
  ::GetWindowRect(window, &bounds);
  ::SetWindowPos(window, nullptr, 0, 0, bounds.right - bounds.left - 12, bounds.bottom - bounds.top - 8,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  RECT after{};
  ::GetClientRect(window, &after);
  ASSERT_EQ(after.right, before.right - 12);
  ASSERT_EQ(after.bottom, before.bottom - 8);
  TRegion invalid(TRect{0, 0, 0, 0});
  const int kind = ::GetUpdateRgn(window, invalid.Get(), FALSE);
  // The old places, cut to the new client: from the old right edge less the image's width to the
  // new right edge, at the top and above the old bottom edge.
  const struct {
    const char* Name;
    TPoint At;
  } places[] = {
      {"top, left end", {before.right - kCorner, 0}},
      {"top, right end", {after.right - 1, kCorner - 1}},
      {"bottom, left end", {before.right - kCorner, before.bottom - kCorner}},
      {"bottom, right end", {after.right - 1, after.bottom - 1}},
  };
  for (const auto& place : places)
    EXPECT_TRUE(kind != NULLREGION && kind != ERROR && ::PtInRegion(invalid.Get(), place.At.X, place.At.Y))
        << place.Name << " (" << place.At.X << ", " << place.At.Y << ") not asked for; the update region is "
        << (kind == NULLREGION ? "empty" : "elsewhere");
  // Nothing left of the images' width.
  EXPECT_FALSE(::PtInRegion(invalid.Get(), before.right - kCorner - 1, 0));
  ASSERT_TRUE(PumpUntilIdle());
}

// A graphic control painting one colour, which notes what the DC its form paints into showed
// under its centre when its own paint began.
class TProbedSquare : public TGraphicControl {
 public:
  using TGraphicControl::TGraphicControl;
  HDC Target = nullptr;
  COLORREF SeenBeforePaint = CLR_INVALID;
  int Paints = 0;

 protected:
  void Paint() override {
    ++Paints;
    if (Target) SeenBeforePaint = ::GetPixel(Target, Left() + Width() / 2, Top() + Height() / 2);
    const TOwnedBrush brush(::CreateSolidBrush(kSquareColour));
    RECT rect{0, 0, Width(), Height()};
    ::FillRect(Canvas()->Handle(), &rect, brush.Get());
  }

 public:
  static constexpr COLORREF kSquareColour = RGB(10, 200, 30);
};

constexpr COLORREF kMarker = RGB(1, 2, 3);

// A memory DC of `size`, filled with the marker colour.
struct TMarkedDC {
  explicit TMarkedDC(TSize size)
      : Bitmap(::CreateCompatibleBitmap(Screen().Handle(), size.cx, size.cy)), DC(Bitmap.Get()) {
    const TOwnedBrush brush(::CreateSolidBrush(kMarker));
    RECT rect{0, 0, size.cx, size.cy};
    ::FillRect(DC.Handle(), &rect, brush.Get());
  }
  static const TScreenDC& Screen() {
    static const TScreenDC screen;
    return screen;
  }
  TOwnedBitmap Bitmap;
  TBitmapDC DC;
};

// The erase of a plain background lays the client from the cache around the graphic controls,
// which then paint once over it: the background is never laid under them first (it would flash
// before they show).
TEST_F(SkinnerPainting, TheEraseLaysThePlainBackgroundAroundTheGraphicControls) {
  MakeForm(fsNormal, false);
  auto* square = new TProbedSquare(form_);
  square->SetParent(form_);
  square->SetBounds(40, 30, 50, 40);
  ShowWith(kFlatTestSkin);
  ASSERT_FALSE(provider_->SkinData()->NeedsStateRepaint()) << "the plain road";
  TBitmap* cache = provider_->CurrentCache();
  ASSERT_NE(cache, nullptr);
  ::GdiFlush();
  const COLORREF background = DibColour(cache->Dib(), provider_->LeftFrameWidth() + 5, provider_->TopFrameHeight() + 5);
  ASSERT_NE(background, kMarker);

  const TMarkedDC target({form_->ClientWidth(), form_->ClientHeight()});
  square->Target = target.DC.Handle();
  square->Paints = 0;
  ::SendMessageA(form_->Handle(), WM_ERASEBKGND, reinterpret_cast<WPARAM>(target.DC.Handle()), 0);
  square->Target = nullptr;
  EXPECT_EQ(square->Paints, 1);
  EXPECT_EQ(square->SeenBeforePaint, kMarker) << "the background was laid under the control first";
  EXPECT_EQ(::GetPixel(target.DC.Handle(), 65, 50), TProbedSquare::kSquareColour);
  EXPECT_EQ(::GetPixel(target.DC.Handle(), 5, 5), background);
  EXPECT_EQ(::GetPixel(target.DC.Handle(), 120, 100), background);
}

// Where the DC an erase brings cannot show the background (clipped to nothing under composition;
// another DC than the one the form is being printed into), the window's own client DC takes its
// place: the window shows the background. Without composition a DC clipped to nothing is the
// system's to give and is left as it is.
TEST_F(SkinnerPainting, AnEraseWhoseDCCannotShowTheBackgroundPaintsTheWindow) {
  struct {
    const char* Name;
    bool ComposedAtCreation;
    bool ClippedToNothing;
    bool PrintingElsewhere;
    bool WindowPainted;
  } const cases[] = {
      {"composed, clipped to nothing", true, true, false, true},
      {"printed elsewhere", false, false, true, true},
      {"plain desktop, clipped to nothing", false, true, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::unique_ptr<TacDwmLibrary> previous;
    if (c.ComposedAtCreation) previous = SetDwmLibrary(std::make_unique<TComposedDesktop>());
    MakeForm(fsNormal, false);
    if (c.ComposedAtCreation) SetDwmLibrary(std::move(previous));
    ShowWith(kFlatTestSkin);
    ASSERT_FALSE(provider_->SkinData()->NeedsStateRepaint());
    ASSERT_TRUE(PumpUntilIdle());
    const HWND window = form_->Handle();
    TBitmap* cache = provider_->CurrentCache();
    ASSERT_NE(cache, nullptr);
    ::GdiFlush();
    const COLORREF background = DibColour(cache->Dib(), provider_->LeftFrameWidth() + 5, provider_->TopFrameHeight() + 5);
    {
      const TClientDC shown(window);
      const TOwnedBrush brush(::CreateSolidBrush(kMarker));
      RECT rect{0, 0, form_->ClientWidth(), form_->ClientHeight()};
      ::FillRect(shown.Handle(), &rect, brush.Get());
    }
    const TMarkedDC given({form_->ClientWidth(), form_->ClientHeight()});
    const TMarkedDC printed({8, 8});
    if (c.ClippedToNothing) {
      const TRegion nothing(::CreateRectRgn(0, 0, 0, 0));
      ::SelectClipRgn(given.DC.Handle(), nothing.Get());
    }
    if (c.PrintingElsewhere) provider_->SkinData()->PrintTarget = printed.DC.Handle();
    ::SendMessageA(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(given.DC.Handle()), 0);
    provider_->SkinData()->PrintTarget = nullptr;
    {
      const TClientDC shown(window);
      EXPECT_EQ(::GetPixel(shown.Handle(), 5, 5), c.WindowPainted ? background : kMarker);
      EXPECT_EQ(::GetPixel(shown.Handle(), 200, 150), c.WindowPainted ? background : kMarker);
    }
    if (c.PrintingElsewhere) {
      EXPECT_EQ(::GetPixel(printed.DC.Handle(), 1, 1), kMarker) << "the print's own DC";
    }
    depth_.Release();
    FreeComponent(form_);
    form_ = nullptr;
    EXPECT_TRUE(PumpUntilIdle());
    manager_.reset();
  }
}

}  // namespace skinner_painting_test
}  // namespace tervane::test
