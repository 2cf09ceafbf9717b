// The form skinner under Wine: it takes over the form's WindowProc before the window exists and
// gives it back when freed (also when the form goes first, and when another party hooked the form
// after it); a second skinner is inert and leaves the first in place; the window region it sets
// is the skin's staircase; the picture of the form puts the controls where the window shows them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "platform/core/Exceptions.h"
#include "platform/ui/controls/Panel.h"
#include "platform/ui/graphics/GdiHandles.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "platform/ui/windows/Forms.h"
#include "skin/engine/description/SkinLoader.h"
#include "skin/engine/description/SkinLookups.h"
#include "skin/engine/manager/SkinManagerCore.h"
#include "skin/engine/controltree/ControlTree.h"
#include "skin/engine/messaging/SkinMessaging.h"
#include "skin/engine/pixels/Bitmap32.h"
#include "skin/windows/composition/CoverForms.h"
#include "skin/windows/frame/WindowRegion.h"
#include "skin/windows/provider/SkinProvider.h"
#include "skin/windows/provider/SkinnedForms.h"
#include "skin/windows/provider/WindowProcHook.h"

namespace tervane::test {
namespace {

bool Listed(const TCustomForm* form) {
  const auto& forms = SkinnedForms();
  return std::find(forms.begin(), forms.end(), form) != forms.end();
}

// Counts the messages it sees and passes them on.
class TCounter : public TObject {
 public:
  void Handle(TMessage& message) {
    ++count;
    hook->CallSaved(message);
  }
  Integer count = 0;
  TacWindowProcHook* hook = nullptr;
};

class SkinProviderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ParkCursor();
    form_ = NewForm<TForm>(nullptr);
    form_->SetBounds(120, 100, 300, 200);
    hooksBefore_ = TacWindowProcHook::LiveCount();
  }
  void TearDown() override {
    if (form_) FreeComponent(form_);
  }
  void ShowForm() {
    form_->Show();
    ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(form_->Handle()) != FALSE; }));
  }

  TForm* form_ = nullptr;
  Integer hooksBefore_ = 0;
};

TEST_F(SkinProviderTest, TakesOverTheWindowProcBeforeTheWindowAndGivesItBack) {
  const TWndMethod own = form_->WindowProc();
  TsSkinProvider* provider = NewSkinProvider(form_);
  EXPECT_FALSE(form_->HandleAllocated());
  EXPECT_TRUE(form_->WindowProc() == provider->InstalledWindowProc());
  EXPECT_FALSE(form_->WindowProc() == own);
  EXPECT_TRUE(provider->SavedWindowProc() == own);
  EXPECT_TRUE(Listed(form_));
  EXPECT_EQ(provider->SkinData()->SkinSection, "FORM");
  EXPECT_EQ(provider->SkinData()->ControlKind, kFormControlKind);

  // Messages pass on: the window is made, shown and titled through the skinner's procedure.
  ShowForm();
  form_->SetCaption("skinned");
  EXPECT_EQ(WindowText(form_->Handle()), "skinned");
  EXPECT_EQ(SendSkinCommand(form_->Handle(), scQueryFormSkinner), reinterpret_cast<NativeInt>(provider));

  FreeComponent(provider);
  EXPECT_TRUE(form_->WindowProc() == own);
  EXPECT_FALSE(Listed(form_));
  EXPECT_EQ(SendSkinCommand(form_->Handle(), scQueryFormSkinner), 0);
  EXPECT_EQ(TacWindowProcHook::LiveCount(), hooksBefore_);
  form_->SetCaption("plain");
  EXPECT_EQ(WindowText(form_->Handle()), "plain");
}

TEST_F(SkinProviderTest, AFormFreedFirstTakesItsSkinnerAlongWithoutATrace) {
  NewSkinProvider(form_);
  ShowForm();
  EXPECT_TRUE(Listed(form_));
  const TCustomForm* gone = form_;
  FreeComponent(form_);
  form_ = nullptr;
  EXPECT_FALSE(Listed(gone));
  EXPECT_EQ(TacWindowProcHook::LiveCount(), hooksBefore_);
}

TEST_F(SkinProviderTest, AHookAddedAfterTheSkinnerKeepsWorkingWhenTheSkinnerGoes) {
  const TWndMethod own = form_->WindowProc();
  TsSkinProvider* provider = NewSkinProvider(form_);
  TCounter counter;
  counter.hook = TacWindowProcHook::Install(form_, TWndMethod(&counter, &TCounter::Handle));
  const TWndMethod counterProc = counter.hook->Method();
  ShowForm();

  // The skinner cannot put the form's own procedure back without cutting the later hook off: it
  // leaves a forwarder behind, and messages still reach the form.
  FreeComponent(provider);
  EXPECT_TRUE(form_->WindowProc() == counterProc);
  EXPECT_FALSE(Listed(form_));
  const Integer seen = counter.count;
  form_->SetCaption("through the forwarder");
  EXPECT_EQ(WindowText(form_->Handle()), "through the forwarder");
  EXPECT_GT(counter.count, seen);
  EXPECT_EQ(TacWindowProcHook::LiveCount(), hooksBefore_ + 2);

  // The later hook lets go on top: the forwarder is what it puts back, and it stays until the
  // form goes.
  counter.hook->Release();
  EXPECT_FALSE(form_->WindowProc() == own);
  EXPECT_EQ(TacWindowProcHook::LiveCount(), hooksBefore_ + 1);
  FreeComponent(form_);
  form_ = nullptr;
  EXPECT_EQ(TacWindowProcHook::LiveCount(), hooksBefore_);
}

TEST_F(SkinProviderTest, ASecondSkinnerIsInertAndFreeingItLeavesTheFirst) {
  TsSkinProvider* first = NewSkinProvider(form_);
  TsSkinProvider* second = NewSkinProvider(form_);
  EXPECT_FALSE(first->Inert());
  EXPECT_TRUE(second->Inert());
  EXPECT_TRUE(form_->WindowProc() == first->InstalledWindowProc());
  FreeComponent(second);
  EXPECT_TRUE(form_->WindowProc() == first->InstalledWindowProc());
  EXPECT_TRUE(Listed(form_));
  ShowForm();
  EXPECT_EQ(SendSkinCommand(form_->Handle(), scQueryFormSkinner), reinterpret_cast<NativeInt>(first));
}

TEST_F(SkinProviderTest, ASkinnerPlacedOnTheFormReplacesTheOneMadeAtRunTime) {
  const TWndMethod own = form_->WindowProc();
  TsSkinProvider* runtime = TsSkinProvider::CreateForForm(form_);
  EXPECT_TRUE(runtime->RuntimeInitPending());
  TsSkinProvider* placed = NewSkinProvider(form_);
  EXPECT_FALSE(placed->Inert());
  EXPECT_TRUE(placed->SavedWindowProc() == own);
  EXPECT_EQ(form_->ComponentCount(), 1);
  EXPECT_EQ(std::count(SkinnedForms().begin(), SkinnedForms().end(), form_), 1);
  EXPECT_EQ(TacWindowProcHook::LiveCount(), hooksBefore_ + 1);
}

TEST_F(SkinProviderTest, OnlyFormsTakeASkinner) {
  TComponent owner(nullptr);
  try {
    new TsSkinProvider(&owner);
    FAIL() << "no exception";
  } catch (const EAbort& error) {
    EXPECT_EQ(AnsiString(error.Message()), "TsSkinProvider component may be used with forms only!");
  }
  EXPECT_EQ(owner.ComponentCount(), 0);

  form_->SetDesigning(true);
  new TsSkinProvider(form_);
  EXPECT_THROW(new TsSkinProvider(form_), EAbort);
  EXPECT_EQ(form_->ComponentCount(), 1);
}

// The flat test skin as the skinner's manager, with the form's frame image.
struct FlatSkin {
  TacSkinTableStore tables;
  FlatSkin() {
    TacFolderSkinSource source(TERVANE_SKINS_FOLDER "test-flat");
    LoadSkin(tables, &source, {});
  }
  void Give(TsSkinProvider& provider) {
    provider.SkinData()->SkinManager = &tables;
    provider.SkinData()->BorderMaskIndex =
        tables.SectionTable()[static_cast<std::size_t>(SectionIndexOf(&tables, "FORM"))].BordersMaskIndex;
  }
};

// A skin manager on the form that the program gave the skin data (the skinner took up another one
// first) is forgotten when it is freed, as one the skinner took up: the skin data keep no section
// found in it.
TEST_F(SkinProviderTest, AManagerTheProgramGaveTheSkinDataIsForgottenWhenItGoes) {
  auto* skinner = new TsSkinProvider(form_);
  skinner->AfterConstruction();
  FlatSkin first;
  first.Give(*skinner);
  // The default manager stands for none in the skin data: the manager given is another one.
  const auto standing = std::make_unique<TacSkinManagerCore>(nullptr);
  auto* manager = new TacSkinManagerCore(form_);  // the skin data have one: not taken up
  ASSERT_FALSE(manager->IsDefault());
  ASSERT_NE(skinner->SkinData()->SkinManager.get(), static_cast<TacSkinTables*>(manager));
  TacFolderSkinSource source(TERVANE_SKINS_FOLDER "test-flat");
  LoadSkin(*manager, &source, {});
  manager->LoadedSkin().Active = true;
  skinner->SkinData()->SetSkinManager(manager);
  ASSERT_GE(skinner->SkinData()->SectionIndex, 0);

  FreeComponent(manager);

  EXPECT_EQ(skinner->SkinData()->SkinManager.get(), nullptr);
  EXPECT_EQ(skinner->SkinData()->SectionIndex, -1) << "a section of the freed manager is kept";
}

// Points of the window, over its four corners, whether the window's region holds them.
void ExpectRegionMatches(HWND window, const TacRegionPlan& plan, const std::vector<TRect>& cuts, Integer width,
                         Integer height) {
  TRegion region(CreateRectRgn(0, 0, 0, 0));
  ASSERT_NE(GetWindowRgn(window, region.Get()), ERROR);
  for (Integer y : {0, 1, 2, 3, height / 2, height - 4, height - 3, height - 2, height - 1}) {
    for (Integer x : {0, 1, 2, 3, width / 2, width - 4, width - 3, width - 2, width - 1}) {
      EXPECT_EQ(PtInRegion(region.Get(), x, y) != FALSE, RegionContains(plan, cuts, {x, y})) << x << ", " << y;
    }
  }
}

TEST_F(SkinProviderTest, TheWindowRegionIsTheSkinsStaircase) {
  FlatSkin skin;
  TsSkinProvider* provider = NewSkinProvider(form_);
  skin.Give(*provider);
  ShowForm();
  provider->BuildRegionList();
  provider->ApplyRegion(true);
  EXPECT_FALSE(provider->RegionDirty);

  // Two key pixels on the outer row of every corner, one on the next (frame and title images).
  const std::vector<TRect> expected = {{0, 0, 2, 1},     {298, 0, 300, 1},     {0, 1, 1, 2},     {299, 1, 300, 2},
                                       {0, 198, 1, 199}, {299, 198, 300, 199}, {0, 199, 2, 200}, {298, 199, 300, 200}};
  const TacRegionPlan plan{TacRegionKind::CutCorners, {0, 0, 300, 200}};
  ExpectRegionMatches(form_->Handle(), plan, expected, 300, 200);
  SaveScreenshot("skin_provider_region");

  // Resized: the region applied next has the staircase at the new right and bottom edges, the
  // list of cuts taken for the old size or not.
  SetWindowPos(form_->Handle(), nullptr, 0, 0, 340, 230, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  provider->ApplyRegion(true);
  const std::vector<TRect> resized = {{0, 0, 2, 1},     {338, 0, 340, 1},     {0, 1, 1, 2},     {339, 1, 340, 2},
                                      {0, 228, 1, 229}, {339, 228, 340, 229}, {0, 229, 2, 230}, {338, 229, 340, 230}};
  ExpectRegionMatches(form_->Handle(), {TacRegionKind::CutCorners, {0, 0, 340, 230}}, resized, 340, 230);

  // Maximized: the form less the system frame.
  ShowWindow(form_->Handle(), SW_MAXIMIZE);
  ASSERT_TRUE(PumpUntil([&] { return IsZoomed(form_->Handle()) != FALSE; }));
  provider->ApplyRegion(false);
  RECT rect{};
  GetWindowRect(form_->Handle(), &rect);
  const Integer frame = GetSystemMetrics(SM_CXFRAME);
  const Integer width = rect.right - rect.left, height = rect.bottom - rect.top;
  ExpectRegionMatches(form_->Handle(), {TacRegionKind::Rectangle, {frame, frame, width - frame, height - frame}}, {},
                      width, height);
  ShowWindow(form_->Handle(), SW_RESTORE);

  // Drawing the frame switched off: no region.
  provider->SetDrawNonClientArea(false);
  TRegion none(CreateRectRgn(0, 0, 0, 0));
  EXPECT_EQ(GetWindowRgn(form_->Handle(), none.Get()), ERROR);
}

TEST_F(SkinProviderTest, TheCaptionCoverLiesOverTheTitleStripAndNeverPaints) {
  TsSkinProvider* provider = NewSkinProvider(form_);
  ShowForm();
  const HWND window = form_->Handle();
  RECT bounds{}, client{};
  GetWindowRect(window, &bounds);
  GetClientRect(window, &client);
  // The caption and the top frame: what lies above the client area.
  const Integer strip = (bounds.bottom - bounds.top) - client.bottom - GetSystemMetrics(SM_CXFRAME);

  provider->ShowCaptionCover(false);
  TForm* cover = provider->CaptionCoverForm();
  ASSERT_NE(cover, nullptr);
  const HWND coverWindow = cover->Handle();
  RECT place{};
  GetWindowRect(coverWindow, &place);
  EXPECT_EQ(place.left, bounds.left);
  EXPECT_EQ(place.top, bounds.top);
  EXPECT_EQ(place.right, bounds.right);
  EXPECT_EQ(place.bottom - place.top, strip);
  EXPECT_TRUE(IsWindowVisible(coverWindow));
  EXPECT_EQ(cover->Tag(), kUnskinnedTag);
  EXPECT_EQ(GetWindow(window, GW_HWNDPREV), coverWindow) << "right above the form";
  {
    TClientDC dc(coverWindow);
    EXPECT_EQ(SendMessageA(coverWindow, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc.Handle()), 0), 0);
  }

  provider->ShowCaptionCover(true);
  EXPECT_EQ(provider->CaptionCoverForm(), cover) << "made once";
  GetWindowRect(coverWindow, &place);
  EXPECT_EQ(place.bottom, bounds.bottom);

  provider->HideCaptionCover();
  EXPECT_EQ(provider->CaptionCoverForm(), nullptr);
  EXPECT_FALSE(IsWindow(coverWindow));

  // Not while the form's drawing is locked, nor when the flag says no.
  provider->RedrawLockCount = 1;
  provider->ShowCaptionCover(false);
  EXPECT_EQ(provider->CaptionCoverForm(), nullptr);
  provider->RedrawLockCount = 0;
  provider->FormFlags |= ffNoCaptionCover;
  provider->ShowCaptionCover(false);
  EXPECT_EQ(provider->CaptionCoverForm(), nullptr);
}

TEST_F(SkinProviderTest, ItsFrameMetricsMatchTheWindow) {
  FlatSkin skin;
  TsSkinProvider* provider = NewSkinProvider(form_);
  skin.Give(*provider);
  ShowForm();
  const TRect client = ClientRectInWindow(form_->Handle());
  RECT bounds{};
  GetWindowRect(form_->Handle(), &bounds);
  EXPECT_EQ(provider->LeftFrameWidth(), client.Left);
  EXPECT_EQ(provider->NonClientWidth(), bounds.right - bounds.left);
  // Where the client area lies inside the cache: the window's own client offset.
  EXPECT_EQ(provider->TopFrameHeight(), client.Top);
  EXPECT_EQ(provider->CaptionHeight(true), GetSystemMetrics(SM_CYCAPTION));
  EXPECT_EQ(provider->MenuLineCount(), 0);
  EXPECT_EQ(provider->ScreenToWindow(bounds.left + 5, bounds.top + 7), (TPoint{5, 7}));
  EXPECT_TRUE(provider->CacheSizeChanged());

  // The title icon shows with a system menu: 16 pixels for a caption over 16, BILEFT right of the
  // frame (the flat skin has none), centred in frame and caption.
  EXPECT_TRUE(provider->IconVisible());
  const Integer icon = IconSizeForCaption(GetSystemMetrics(SM_CYCAPTION));
  EXPECT_EQ(provider->IconWidth(), icon);
  const Integer frame = GetSystemMetrics(SM_CXFRAME);
  EXPECT_EQ(provider->IconRect().Left, frame);
  provider->TitleIcon()->SetWidth(10);
  EXPECT_EQ(provider->IconWidth(), 10);
  provider->SetShowAppIcon(false);
  EXPECT_EQ(provider->IconWidth(), 0);
}

std::uint32_t DibPixel(const TDib& dib, Integer x, Integer y) {
  std::uint32_t pixel = 0;
  std::memcpy(&pixel, dib.ScanLine(y) + 4 * x, sizeof pixel);
  return pixel;
}

TEST_F(SkinProviderTest, TheSizeGripIsDrawnAtItsPlaceOverTheFormsColour) {
  FlatSkin skin;
  TsSkinProvider* provider = NewSkinProvider(form_);
  skin.Give(*provider);
  provider->GripMode = gmRightBottom;
  form_->SetColor(0x00FF00);
  ShowForm();
  EXPECT_TRUE(provider->GripVisible());
  const Integer width = form_->Width(), height = form_->Height();
  provider->SkinData()->CacheBitmap = std::make_unique<TBitmap>(width, height, pf32bit);
  TBitmap target(width, height, pf32bit);
  FillBitmapRect32(target.Dib(), {0, 0, width, height}, 0xFF0000);
  {
    TCanvasLock lock(*target.Canvas());
    provider->PaintGrip(target.Canvas()->Handle());
    GdiFlush();
  }
  // The flat skin's grip: 8 x 8, its colour inside a one-pixel key border, in the bottom-right
  // corner inside the system frame.
  const TsMaskData& grip = skin.tables.ImageTable()[static_cast<std::size_t>(skin.tables.CommonIndexes().GripImage)];
  const std::uint32_t gripColour = DibPixel(skin.tables.MasterBitmap(), grip.SourceRect.Left + 4, grip.SourceRect.Top + 4);
  const Integer frame = GetSystemMetrics(SM_CXFRAME);
  const TPoint at{width - 8 - frame - 1, height - 8 - frame - 1};
  EXPECT_EQ(DibPixel(target.Dib(), at.X + 4, at.Y + 4) & 0xFFFFFF, gripColour & 0xFFFFFF);
  EXPECT_EQ(DibPixel(target.Dib(), at.X, at.Y) & 0xFFFFFF, 0x00FF00u) << "the key shows the form's colour";
  EXPECT_EQ(DibPixel(target.Dib(), at.X - 1, at.Y + 4) & 0xFFFFFF, 0x0000FFu) << "left of the grip: untouched";
  EXPECT_EQ(DibPixel(target.Dib(), at.X + 8, at.Y + 4) & 0xFFFFFF, 0x0000FFu) << "right of the grip: untouched";
}

TEST_F(SkinProviderTest, TheSystemMenuStyleIsTakenAndGivenBack) {
  TsSkinProvider* provider = NewSkinProvider(form_);
  ShowForm();
  const HWND window = form_->Handle();
  ASSERT_TRUE(GetWindowLongPtrA(window, GWL_STYLE) & WS_SYSMENU);
  provider->UpdateSysMenuStyle(true);
  EXPECT_TRUE(provider->SysMenuStyleRemoved());
  EXPECT_FALSE(GetWindowLongPtrA(window, GWL_STYLE) & WS_SYSMENU);
  provider->UpdateSysMenuStyle(false);
  EXPECT_FALSE(provider->SysMenuStyleRemoved());
  EXPECT_TRUE(GetWindowLongPtrA(window, GWL_STYLE) & WS_SYSMENU);
}

TEST_F(SkinProviderTest, ThePictureOfTheFormHasTheFrameFromTheCacheAndTheControlsInPlace) {
  TsSkinProvider* provider = NewSkinProvider(form_);
  EXPECT_EQ(provider->MakeFormBitmap(false), nullptr);  // no cache yet

  auto* panel = new TPanel(form_);
  panel->SetBounds(20, 30, 60, 40);
  panel->SetParent(form_);
  panel->SetColor(0x0000FF);
  panel->SetBevelOuter(bvNone);
  form_->SetColor(0x00FF00);
  ShowForm();
  ASSERT_TRUE(PumpUntilIdle());

  // A cache of the window's size in one colour stands for the painted frame.
  const Integer width = form_->Width(), height = form_->Height();
  provider->SkinData()->CacheBitmap = std::make_unique<TBitmap>(width, height, pf32bit);
  FillBitmapRect32(provider->SkinData()->CacheBitmap->Dib(), {0, 0, width, height}, 0xFF0000);
  const std::unique_ptr<TBitmap> picture = provider->MakeFormBitmap(false);
  ASSERT_NE(picture, nullptr);
  ASSERT_EQ(picture->Width(), width);

  const TRect client = ClientRectInWindow(form_->Handle());
  auto pixel = [&](Integer x, Integer y) { return static_cast<const std::uint32_t*>(picture->ScanLine(y))[x]; };
  EXPECT_EQ(pixel(1, 1) & 0xFFFFFF, 0x0000FFu) << "the frame from the cache (blue in BGR)";
  EXPECT_EQ(pixel(client.Left + 5, client.Top + 5) & 0xFFFFFF, 0x00FF00u) << "the form's client colour";
  EXPECT_EQ(pixel(client.Left + 20 + 30, client.Top + 30 + 20) & 0xFFFFFF, 0xFF0000u) << "the panel (red)";
  EXPECT_EQ(pixel(client.Left + 19, client.Top + 29) & 0xFFFFFF, 0x00FF00u) << "just outside the panel";
  EXPECT_EQ(pixel(1, 1) >> 24, 255u);
  EXPECT_NE(provider->SkinData()->CacheBitmap, nullptr);
  EXPECT_NE(provider->MakeFormBitmap(true), nullptr);
  EXPECT_EQ(provider->SkinData()->CacheBitmap, nullptr);
}

// A control that says it is skinned (so broadcasts reach it) and counts the skin-state questions
// (skin command 36 with lParam 1) it is asked.
class TSkinStateCounter : public TObject {
 public:
  void Handle(TMessage& message) {
    if (IsSkinCommand(message) && SkinCommandOf(message) == scQueryHandled) {
      message.Result = 1;
      return;
    }
    if (IsSkinCommand(message) && SkinCommandOf(message) == scQuerySkinState && message.LParam == 1) ++count;
    hook->CallSaved(message);
  }
  Integer count = 0;
  TacWindowProcHook* hook = nullptr;
};

// The first cache settles whether the form is transparent, and the controls (which answered the
// question before, against no cache) are asked again; later caches ask nothing. Every cache paint
// ends the wait of the form's children for its new background.
TEST_F(SkinProviderTest, TheFirstCacheAsksTheControlsAgainAndEveryCacheEndsTheWait) {
  FlatSkin skin;
  TsSkinProvider* provider = NewSkinProvider(form_);
  skin.Give(*provider);
  provider->SkinData()->SectionIndex = SectionIndexOf(&skin.tables, provider->SkinData()->SkinSection);
  auto* panel = new TPanel(form_);  // owned by the form
  panel->SetBounds(10, 10, 80, 40);
  panel->SetParent(form_);
  TSkinStateCounter counter;
  counter.hook = TacWindowProcHook::Install(panel, TWndMethod(&counter, &TSkinStateCounter::Handle));
  ShowForm();

  provider->SkinData()->CacheBitmap.reset();
  const Integer before = counter.count;
  provider->PaintNonClientCache();
  ASSERT_TRUE(provider->SkinData()->CacheBitmap);
  EXPECT_EQ(counter.count, before + 1) << "a new cache asks the controls once";
  provider->SkinData()->BackgroundChanged = true;
  provider->PaintNonClientCache();
  EXPECT_EQ(counter.count, before + 1) << "a repainted cache asks nothing";

  provider->SkinData()->SetUpdating(true);
  provider->SkinData()->BackgroundChanged = true;
  provider->PaintNonClientCache();
  EXPECT_FALSE(provider->SkinData()->Updating) << "the new background ends the wait";
  counter.hook->Release();
}

}  // namespace
}  // namespace tervane::test
