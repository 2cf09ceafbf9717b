// Per-control skin data and the common message handling under Wine, with controls whose window
// procedures hand every message to HandleCommonMessage first, as the handlers do: the section and
// manager setters and the commands they send, the skin change commands (only for the element's own
// manager), the update nesting, the background answers by transparency, the plain-background bit,
// the keyboard cues swallowed only while skinned, sizing with a gradient, the mouse, and pointer
// commands from another thread.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/text/Locale.h"
#include "platform/ui/controls/Edit.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/Panel.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "platform/ui/windows/Forms.h"
#include "skin/engine/commands/BackgroundQuery.h"
#include "skin/engine/commondata/CommonData.h"
#include "skin/engine/commondata/CommonMessages.h"
#include "skin/engine/description/DefaultManager.h"
#include "skin/engine/description/SkinLoader.h"
#include "skin/engine/description/SkinLookups.h"
#include "skin/engine/glow/GlowEffect.h"
#include "skin/engine/library/ControlKinds.h"
#include "skin/engine/manager/SkinManager.h"
#include "skin/engine/messaging/SkinMessaging.h"
#include "skin/engine/pixels/PixelColours.h"

namespace tervane::test {
namespace {

constexpr TColor CommonFormColour = 0x808080;

struct TReceived {
  Word command;
  NativeInt lParam;
};

// A skinned control as the handlers make them: every message goes through the common handling
// first; what that handling leaves reaches the control's own handling, which notes it.
template <class Base>
class TSkinned : public Base {
 public:
  explicit TSkinned(TComponent* owner) : Base(owner), data(this, true) {}

  TsCommonData data;
  std::vector<TReceived> commands;  // every skin command, answered or not
  int ownUiState = 0;               // WM_UPDATEUISTATE that reached the control's own handling

  bool Received(Word command) const {
    for (const TReceived& r : commands)
      if (r.command == command) return true;
    return false;
  }
  int Count(Word command) const {
    int n = 0;
    for (const TReceived& r : commands) n += r.command == command ? 1 : 0;
    return n;
  }

 protected:
  void WndProc(TMessage& message) override {
    if (IsSkinCommand(message)) commands.push_back({SkinCommandOf(message), message.LParam});
    if (HandleCommonMessage(message, &data)) return;
    if (message.Msg == WM_UPDATEUISTATE) ++ownUiState;
    Base::WndProc(message);
  }
};

using TCommonSkinnedBox = TSkinned<TCustomControl>;
using TSkinnedPanel = TSkinned<TPanel>;
using TSkinnedEdit = TSkinned<TEdit>;

// Stands for a form skinner: skin data knows one by its class name and finds its form as its owner.
class TsSkinProvider : public TComponent {
  TERVANE_CLASS(TsSkinProvider, TComponent)

 public:
  using TComponent::TComponent;
};

class CommonDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Load(flat_, "test-flat");
    Load(other_, "tervane");
    SetDefaultSkinTables(&flat_);
    ParkCursor();
    form_ = NewForm<TForm>(nullptr);
    form_->SetBorderStyle(bsNone);
    form_->SetColor(CommonFormColour);
    form_->SetBounds(40, 40, 300, 200);
  }
  void TearDown() override {
    FreeComponent(form_);
    SetDefaultSkinTables(nullptr);
  }

  static void Load(TacSkinTables& tables, const char* name) {
    TacFolderSkinSource source(AnsiString(TERVANE_SKINS_FOLDER) + name);
    LoadSkin(tables, &source, {});
    tables.LoadedSkin().Active = true;
  }
  static TsGeneralData& SectionOf(TacSkinTables& tables, const char* name) {
    const Integer index = SectionIndexOf(&tables, name);
    EXPECT_GE(index, 0) << name;
    return tables.SectionTable()[static_cast<std::size_t>(index)];
  }

  template <class T>
  T* Add(TWinControl* parent, const char* section, TRect bounds = Rect(10, 10, 110, 60)) {
    auto* control = new T(form_);
    control->SetBoundsRect(bounds);
    control->SetParent(parent);
    control->HandleNeeded();
    if (section != nullptr) control->data.SetSkinSection(section);
    control->commands.clear();
    return control;
  }

  static NativeInt Send(TWinControl* control, Word command, NativeInt lParam = 0, Word flag = 0) {
    return SendSkinCommand(control->Handle(), command, lParam, flag);
  }
  static NativeInt ManagerParam(TacSkinTables& tables) { return reinterpret_cast<NativeInt>(&tables); }

  TacSkinTableStore flat_;
  TacSkinTableStore other_;
  TForm* form_ = nullptr;
};

TEST_F(CommonDataTest, SettersStoreTheNameAndManagerAndTellTheOwner) {
  auto* box = Add<TCommonSkinnedBox>(form_, nullptr);
  TsCommonData& data = box->data;
  struct TCase {
    const char* name;
    std::function<void()> set;
    const char* section;
    TacSkinTables* stored;
    TacSkinTables* manager;  // the tables the index is looked up in, and the command's lParam
    Word command;
  };
  const TCase cases[] = {
      {"lower case", [&] { data.SetSkinSection("edit"); }, "EDIT", nullptr, &flat_, scReloadLook},
      {"own manager", [&] { data.SetSkinManager(&other_); }, "EDIT", &other_, &other_, scReloadLook},
      {"missing section", [&] { data.SetSkinSection("NO SUCH"); }, "NO SUCH", &other_, &other_, scSkinRemoved},
      {"default manager", [&] { data.SetSkinManager(&flat_); }, "NO SUCH", nullptr, &flat_, scSkinRemoved},
      {"empty name", [&] { data.SetSkinSection(""); }, "UNKNOWN", nullptr, &flat_, scSkinRemoved},
      {"found again", [&] { data.SetSkinSection("panel"); }, "PANEL", nullptr, &flat_, scReloadLook},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    box->commands.clear();
    c.set();
    EXPECT_EQ(data.SkinSection, c.section);
    EXPECT_EQ(data.SkinManager, c.stored);
    EXPECT_EQ(data.GetSkinManager(), c.manager);
    EXPECT_EQ(data.SectionIndex, SectionIndexOf(c.manager, c.section));
    ASSERT_EQ(box->commands.size(), 1u);
    EXPECT_EQ(box->commands[0].command, c.command);
    EXPECT_EQ(box->commands[0].lParam, ManagerParam(*c.manager));
  }
  // Found: the border mask and textures of the section.
  EXPECT_EQ(data.BorderMaskIndex, SectionOf(flat_, "PANEL").BordersMaskIndex);
  EXPECT_TRUE(data.Skinned());
}

TEST_F(CommonDataTest, SkinCommandsActForTheOwnManagerAndKeepTheSectionAcrossASkinChange) {
  auto* box = Add<TCommonSkinnedBox>(form_, "EDIT");
  TsCommonData& data = box->data;
  const Integer before = data.SectionIndex;
  ASSERT_GE(before, 0);
  data.Updating = false;

  // Another manager's skin going or coming changes nothing.
  Send(box, scSkinRemoved, ManagerParam(other_));
  EXPECT_EQ(data.SectionIndex, before);
  EXPECT_FALSE(data.Updating);
  data.SectionIndex = -1;
  Send(box, scSkinApplied, ManagerParam(other_));
  EXPECT_EQ(data.SectionIndex, -1);
  data.SectionIndex = before;
  data.Updating = true;
  Send(box, scReloadLook, ManagerParam(other_));
  EXPECT_TRUE(data.Updating);
  data.Updating = false;

  Send(box, scSkinRemoved, ManagerParam(flat_));
  EXPECT_EQ(data.SectionIndex, -1);
  EXPECT_EQ(data.BorderMaskIndex, -1);
  EXPECT_TRUE(data.Updating);
  EXPECT_EQ(data.CacheBitmap->Width(), 0);
  EXPECT_EQ(data.SkinSection, "EDIT");

  // The manager loads another skin: the same section is found again, at its new place.
  Load(flat_, "tervane");
  const Integer after = SectionIndexOf(&flat_, "EDIT");
  ASSERT_NE(after, before);
  Send(box, scSkinApplied, ManagerParam(flat_));
  EXPECT_EQ(data.SectionIndex, after);
  EXPECT_EQ(data.BorderMaskIndex, SectionOf(flat_, "EDIT").BordersMaskIndex);
  data.BackgroundChanged = false;
  Send(box, scReloadLook, ManagerParam(flat_));
  EXPECT_FALSE(data.Updating);
  EXPECT_TRUE(data.BackgroundChanged);
}

TEST_F(CommonDataTest, AnswersHandledAndTheSimpleQueries) {
  auto* box = Add<TCommonSkinnedBox>(form_, "EDIT");
  auto* plain = new TPanel(form_);
  plain->SetParent(form_);
  EXPECT_EQ(Send(box, scQueryHandled), 1);
  EXPECT_EQ(Send(plain, scQueryHandled), 0);

  TsCommonData& data = box->data;
  Send(box, scSetUpdatingFlag, 0, 1);
  EXPECT_TRUE(data.Updating);
  data.BackgroundChanged = false;
  EXPECT_EQ(Send(box, scQueryUpdating), 1);
  Send(box, scSetUpdatingFlag, 0, 0);
  EXPECT_EQ(Send(box, scQueryUpdating), 0);
  Send(box, scFlagBackgroundChanged);
  EXPECT_EQ(Send(box, scQueryUpdating), 1);
  data.PartlyHidden = false;
  EXPECT_EQ(Send(box, scQueryPartlyHidden), 0);
  Send(box, scFlagPartlyHidden);
  EXPECT_EQ(Send(box, scQueryPartlyHidden), 1);
  Send(box, scSetImmediatePaint, 0, 1);
  EXPECT_TRUE(data.PaintAtOnce);
  EXPECT_EQ(Send(box, scQueryCommonData), reinterpret_cast<NativeInt>(static_cast<TObject*>(&data)));

  TacSectionInfo info;
  Send(box, scQuerySectionIndex, reinterpret_cast<NativeInt>(&info));
  EXPECT_EQ(info.SkinIndex, data.SectionIndex);
  info.Name = "panel";
  Send(box, scAssignSection, reinterpret_cast<NativeInt>(&info));
  EXPECT_EQ(data.SkinSection, "PANEL");

  HDC target = reinterpret_cast<HDC>(0x1234);
  EXPECT_EQ(Send(box, scSetPrintTarget, reinterpret_cast<NativeInt>(target)), 1);
  EXPECT_EQ(data.PrintTarget, target);
  EXPECT_NE(data.SkinState & ssPrinting, 0);
  EXPECT_EQ(Send(box, scSetPrintTarget, 0), 1);
  EXPECT_EQ(data.SkinState & ssPrinting, 0);

  // The application object reaches the asker: the control's own handling does not answer over it.
  EXPECT_EQ(Send(box, scQueryAppObject), reinterpret_cast<NativeInt>(Application));
}

TEST_F(CommonDataTest, EndUpdateTellsTheOwnerOnlyWhenTheNestingEnds) {
  auto* box = Add<TCommonSkinnedBox>(form_, "EDIT");
  TsCommonData& data = box->data;
  data.BeginUpdate();
  data.BeginUpdate();
  EXPECT_EQ(box->Count(scUpdateBegun), 2);
  data.EndUpdate(true);
  EXPECT_EQ(box->Count(scUpdateEnded), 0);
  EXPECT_TRUE(data.Updating) << "the outer update goes on";
  EXPECT_NE(data.SkinState & ssInsideUpdate, 0);
  data.BackgroundChanged = false;
  data.EndUpdate(true);
  EXPECT_EQ(box->Count(scUpdateEnded), 1);
  EXPECT_EQ(data.UpdateCount, 0);
  EXPECT_FALSE(data.Updating);
  EXPECT_EQ(data.SkinState & ssInsideUpdate, 0);
  EXPECT_TRUE(data.BackgroundChanged) << "repainted";
}

// The box's section over a panel of an opaque section: the colour answers blend the two by the
// box's transparency; the background question is answered with a colour, the cache, or the
// panel's answer.
TEST_F(CommonDataTest, BackgroundAnswersFollowTheTransparency) {
  auto* panel = Add<TSkinnedPanel>(form_, "PANEL", Rect(0, 0, 250, 150));
  auto* box = Add<TCommonSkinnedBox>(panel, "EDIT", Rect(20, 30, 80, 60));
  TsGeneralData& edit = SectionOf(flat_, "EDIT");
  const TColor boxColour = ColorToRGB(edit.Color);
  const TColor panelColour = ColorToRGB(SectionOf(flat_, "PANEL").Color);
  ASSERT_EQ(SectionOf(flat_, "PANEL").Transparency, 0);
  box->data.PrepareCacheBitmap();

  struct TCase {
    Integer transparency;
    TColor colour;
    Byte kind;
  };
  const TCase cases[] = {
      {0, boxColour, bqColour},
      {30, ColourOverParent(boxColour, panelColour, 30), bqBitmap},
      {100, panelColour, bqColour},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.transparency);
    edit.Transparency = c.transparency;
    box->data.BackgroundChanged = true;
    EXPECT_EQ(static_cast<TColor>(Send(box, scQueryBackgroundColour, KeyColour)), c.colour);
    EXPECT_EQ(box->data.GetBackgroundColour(0, nullptr), c.colour);

    TsBackgroundQuery query;
    Send(box, scQueryBackground, reinterpret_cast<NativeInt>(&query));
    EXPECT_EQ(query.Kind, c.kind);
    if (c.kind == bqColour) {
      EXPECT_EQ(ColorToRGB(query.Color), c.colour);
    } else {
      EXPECT_EQ(query.Bmp, &box->data.CacheBitmap->Dib());
    }
  }
  // Fully transparent with its look in the cache: the cache answers, not the panel.
  box->data.BackgroundChanged = false;
  TsBackgroundQuery query;
  Send(box, scQueryBackground, reinterpret_cast<NativeInt>(&query));
  EXPECT_EQ(query.Kind, bqBitmap);
  EXPECT_EQ(query.Bmp, &box->data.CacheBitmap->Dib());
}

// A halo for the edit while the mouse is above it: around its whole window (frame included), and
// none while the button is held down on it.
// Gives the flat skin's EDIT a glow image of 18 x 18 with borders of `border`.
void GiveEditAGlow(TacSkinTables& tables, TsGeneralData& edit, Integer border) {
  edit.Glow = 1;
  edit.GlowMargin = 0;
  TsMaskData mask;
  mask.Image = std::make_unique<TDib>(18, 36);
  for (Integer y = 0; y < 36; ++y)
    for (Integer x = 0; x < 18; ++x) StorePixel(mask.Image->ScanLine(y) + 4 * x, y < 18 ? 0xFFFF8000u : 0u);
  mask.SectionName = "EDIT";
  mask.KeyName = "GLOW0";
  mask.SourceRect = Rect(0, 0, 18, 36);
  mask.FrameCount = 1;
  mask.MaskLayout = 1;
  mask.BorderLeft = mask.BorderTop = mask.BorderRight = mask.BorderBottom = static_cast<SmallInt>(border);
  mask.OwnerManager = &tables;
  tables.ImageTable().push_back(std::move(mask));
}

TEST_F(CommonDataTest, TheGlowSurroundsTheWholeWindowAndGoesWhileTheControlIsPressed) {
  constexpr Integer Border = 6;
  GiveEditAGlow(flat_, SectionOf(flat_, "EDIT"), Border);

  auto* field = Add<TSkinnedEdit>(form_, "EDIT", Rect(20, 20, 140, 44));
  form_->Show();  // the halo covers what shows of the edit
  ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(form_->Handle()) != FALSE; }));
  ASSERT_TRUE(PumpUntilIdle());
  RECT window{};
  ::GetWindowRect(field->Handle(), &window);
  ASSERT_NE(field->ClientOrigin().X, window.left) << "the edit needs a frame for this test";
  field->data.MouseAbove = true;
  field->data.UpdateGlow(false, nullptr);
  ASSERT_GE(field->data.GlowId, 0);
  RECT halo{};
  ::GetWindowRect(GlowEffect(field->data.GlowId)->Window(), &halo);
  EXPECT_EQ(halo.left, window.left - Border);
  EXPECT_EQ(halo.top, window.top - Border);
  EXPECT_EQ(halo.right, window.right + Border);

  field->SetControlState(TControlState(field->ControlState()).Include(csLButtonDown));
  field->data.UpdateGlow(false, nullptr);
  EXPECT_EQ(field->data.GlowId, -1);
  field->SetControlState(TControlState(field->ControlState()).Exclude(csLButtonDown));
  field->data.UpdateGlow(false, nullptr);
  EXPECT_GE(field->data.GlowId, 0);
  field->data.ReleaseGlow();
}

// A manager freed while the element still names it (it missed the removal broadcast): the
// element falls back to the default manager instead of reading freed tables.
// An MDI child's halo goes directly above the MDI parent form, the top-level window the child
// shows in, not above the child's own window (nor at the top of all windows).
TEST_F(CommonDataTest, AnMdiChildsGlowLiesDirectlyAboveTheMdiParentForm) {
  GiveEditAGlow(flat_, SectionOf(flat_, "EDIT"), 6);
  ASSERT_EQ(Application->MainForm(), nullptr) << "no main form is left from another test";
  TForm* frame = Application->CreateForm<TForm>();
  frame->SetFormStyle(fsMDIForm);
  frame->SetBounds(360, 60, 420, 320);
  frame->Show();
  auto* child = NewForm<TForm>(frame);
  child->SetFormStyle(fsMDIChild);
  child->SetBounds(0, 0, 240, 150);
  child->Show();
  ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(child->Handle()) != FALSE; }));
  auto* field = Add<TSkinnedEdit>(child, "EDIT", Rect(20, 20, 140, 44));
  // Another form above the MDI parent: the halo goes under it.
  form_->Show();
  ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(form_->Handle()) != FALSE; }));
  ASSERT_TRUE(PumpUntilIdle());

  field->data.MouseAbove = true;
  field->data.UpdateGlow(false, nullptr);
  ASSERT_GE(field->data.GlowId, 0);
  const HWND halo = GlowEffect(field->data.GlowId)->Window();
  EXPECT_EQ(::GetWindow(halo, GW_HWNDNEXT), frame->Handle());
  field->data.ReleaseGlow();
  FreeComponent(field);
  FreeComponent(frame);
  EXPECT_TRUE(PumpUntilIdle());
}

TEST_F(CommonDataTest, AFreedManagerLeavesTheDefaultManager) {
  auto* box = Add<TCommonSkinnedBox>(form_, "EDIT");
  auto gone = std::make_unique<TacSkinTableStore>();
  Load(*gone, "tervane");
  box->data.SetSkinManager(gone.get());
  ASSERT_EQ(box->data.GetSkinManager(), gone.get());
  gone.reset();
  EXPECT_EQ(box->data.GetSkinManager(), &flat_);
  EXPECT_EQ(box->data.SkinManager, nullptr);
  box->data.UpdateIndexes();
  EXPECT_EQ(box->data.SectionIndex, SectionIndexOf(&flat_, "EDIT"));
}

// Over a parent that is not skinned (it answers no skin command), the colour answer and the
// skin data's own colour take the parent's Color alike.
TEST_F(CommonDataTest, BackgroundColourOverAnUnskinnedParentTakesItsColor) {
  constexpr TColor Plain = 0x3060C0;
  auto* panel = new TPanel(form_);
  panel->SetBoundsRect(Rect(0, 0, 250, 150));
  panel->SetParent(form_);
  panel->SetColor(Plain);
  auto* box = Add<TCommonSkinnedBox>(panel, "EDIT", Rect(20, 30, 80, 60));
  TsGeneralData& edit = SectionOf(flat_, "EDIT");
  const TColor boxColour = ColorToRGB(edit.Color);
  for (const Integer transparency : {30, 100}) {
    SCOPED_TRACE(transparency);
    edit.Transparency = transparency;
    const TColor want = transparency == 100 ? Plain : ColourOverParent(boxColour, Plain, transparency);
    EXPECT_EQ(static_cast<TColor>(Send(box, scQueryBackgroundColour, KeyColour)), want);
    EXPECT_EQ(box->data.GetBackgroundColour(0, nullptr), want);
  }
  edit.Transparency = 0;
}

// A panel whose look is its cache: colour A with a patch of colour B where the box's area lies.
// The fully transparent box answers with the panel's cache: its own place added to the origin, or,
// painting through, the panel's pixels behind the asker.
TEST_F(CommonDataTest, AFullyTransparentElementPassesTheQuestionOnMovedByItsPlace) {
  constexpr TColor A = 0x2040C0, B = 0x30C060;
  auto* panel = Add<TSkinnedPanel>(form_, "PANEL", Rect(0, 0, 250, 150));
  auto* box = Add<TCommonSkinnedBox>(panel, "EDIT", Rect(20, 30, 80, 60));
  SectionOf(flat_, "PANEL").Transparency = 30;  // answers with its cache
  SectionOf(flat_, "EDIT").Transparency = 100;
  panel->data.PrepareCacheBitmap();
  TCanvas& cache = *panel->data.CacheBitmap->Canvas();
  cache.Brush()->SetColor(A);
  cache.FillRect(Rect(0, 0, 250, 150));
  cache.Brush()->SetColor(B);
  cache.FillRect(Rect(25, 35, 35, 45));  // the box's (5, 5) to (15, 15)
  ::GdiFlush();
  box->data.BackgroundChanged = true;

  TsBackgroundQuery query;
  Send(box, scQueryBackground, reinterpret_cast<NativeInt>(&query));
  EXPECT_EQ(query.Kind, bqBitmap);
  EXPECT_EQ(query.Bmp, &panel->data.CacheBitmap->Dib());
  EXPECT_EQ(query.X, 20);
  EXPECT_EQ(query.Y, 30);

  // An asker at (5, 5) in the box paints its 10 x 10 area through.
  TBitmap target(10, 10, pf32bit);
  TsBackgroundQuery through;
  through.PaintThrough = 1;
  through.DC = target.Canvas()->Handle();
  through.X = 5;
  through.Y = 5;
  through.R = Rect(0, 0, 10, 10);
  Send(box, scQueryBackground, reinterpret_cast<NativeInt>(&through));
  ::GdiFlush();
  EXPECT_EQ(through.Kind, bqBitmap);
  for (const TPoint p : {TPoint{0, 0}, TPoint{9, 9}, TPoint{5, 2}})
    EXPECT_EQ(::GetPixel(target.Canvas()->Handle(), p.X, p.Y), static_cast<COLORREF>(B)) << p.X << "," << p.Y;
}

// The cache goes behind the children that do not paint themselves whole: windowed children that
// are not opaque get it, opaque and graphic children are left alone.
TEST_F(CommonDataTest, ChildrenBackgroundLeavesOutOpaqueAndGraphicChildren) {
  constexpr TColor Cache = 0x2040C0, Before = 0x101010;
  auto* panel = Add<TSkinnedPanel>(form_, "PANEL", Rect(0, 0, 200, 100));
  auto* windowed = new TCustomControl(form_);
  windowed->SetBounds(10, 10, 30, 30);
  windowed->SetParent(panel);
  auto* opaque = new TPanel(form_);  // panels are opaque
  opaque->SetBounds(60, 10, 30, 30);
  opaque->SetParent(panel);
  auto* graphic = new TLabel(form_);
  graphic->SetAutoSize(false);
  graphic->SetBounds(110, 10, 30, 30);
  graphic->SetParent(panel);
  ASSERT_FALSE(windowed->ControlStyle().Contains(csOpaque));
  ASSERT_TRUE(opaque->ControlStyle().Contains(csOpaque));

  panel->data.PrepareCacheBitmap();
  panel->data.CacheBitmap->Canvas()->Brush()->SetColor(Cache);
  panel->data.CacheBitmap->Canvas()->FillRect(Rect(0, 0, 200, 100));
  TBitmap target(200, 100, pf32bit);
  HDC dc = target.Canvas()->Handle();
  target.Canvas()->Brush()->SetColor(Before);
  target.Canvas()->FillRect(Rect(0, 0, 200, 100));
  ::GdiFlush();
  PaintChildControlsBackground(panel, panel->data, Rect(0, 0, 200, 100), false, dc, Rect(0, 0, 200, 100));
  ::GdiFlush();
  EXPECT_EQ(::GetPixel(dc, 20, 20), static_cast<COLORREF>(Cache)) << "under a windowed child";
  EXPECT_EQ(::GetPixel(dc, 70, 20), static_cast<COLORREF>(Before)) << "under an opaque child";
  EXPECT_EQ(::GetPixel(dc, 120, 20), static_cast<COLORREF>(Before)) << "under a graphic child";
  EXPECT_EQ(::GetPixel(dc, 5, 5), static_cast<COLORREF>(Cache)) << "beside them";
  EXPECT_EQ(::GetPixel(dc, 150, 80), static_cast<COLORREF>(Cache));
}

TEST_F(CommonDataTest, APlainBackgroundIsMarkedOnPanelsOnly) {
  auto* panel = Add<TSkinnedPanel>(form_, "EDIT", Rect(0, 0, 250, 150));
  auto* inner = Add<TSkinnedPanel>(panel, "EDIT", Rect(10, 10, 100, 100));
  auto* edit = Add<TSkinnedEdit>(form_, "EDIT", Rect(0, 160, 100, 180));
  TsGeneralData& section = SectionOf(flat_, "EDIT");
  ASSERT_EQ(section.Transparency, 0);
  ASSERT_EQ(section.GradientPercent + section.ImagePercent, 0);
  ASSERT_FALSE(panel->data.HasOwnLook());

  for (auto* data : {&panel->data, &inner->data, &edit->data}) data->UpdateTransparencyState(false);
  EXPECT_EQ(Send(panel, scQuerySkinState) & ssPlainBackground, ssPlainBackground);
  EXPECT_EQ(Send(edit, scQuerySkinState) & ssPlainBackground, 0);

  // Partly transparent: with lParam 1 the panel re-evaluates itself and its children, and answers
  // nothing.
  section.Transparency = 30;
  EXPECT_EQ(Send(panel, scQuerySkinState, 1), 0);
  EXPECT_EQ(panel->data.SkinState & ssPlainBackground, 0);
  EXPECT_EQ(inner->data.SkinState & ssPlainBackground, 0);
  EXPECT_TRUE(inner->Received(scQuerySkinState));
}

TEST_F(CommonDataTest, KeyboardCuesAreSwallowedOnlyWhileSkinned) {
  auto* box = Add<TCommonSkinnedBox>(form_, "EDIT");
  ::SendMessageA(box->Handle(), WM_UPDATEUISTATE, MAKEWPARAM(UIS_SET, UISF_HIDEFOCUS), 0);
  EXPECT_EQ(box->ownUiState, 0);
  box->data.SetSkinSection("NO SUCH");
  ::SendMessageA(box->Handle(), WM_UPDATEUISTATE, MAKEWPARAM(UIS_SET, UISF_HIDEFOCUS), 0);
  EXPECT_EQ(box->ownUiState, 1);
}

TEST_F(CommonDataTest, SizingPassesTheMoveOnOnlyWithAGradientAndNotToAnchoredChildren) {
  auto* panel = Add<TSkinnedPanel>(form_, "PANEL", Rect(0, 0, 250, 150));
  auto* free = Add<TCommonSkinnedBox>(panel, "EDIT", Rect(10, 10, 60, 40));
  auto* right = Add<TCommonSkinnedBox>(panel, "EDIT", Rect(100, 10, 160, 40));
  auto* bottom = Add<TCommonSkinnedBox>(panel, "EDIT", Rect(10, 80, 60, 120));
  right->SetAnchors(TAnchors{akLeft, akTop, akRight});
  bottom->SetAnchors(TAnchors{akLeft, akTop, akBottom});
  TsGeneralData& section = SectionOf(flat_, "PANEL");
  struct TCase {
    Integer gradient;
    Integer image;
    bool passed;
  };
  for (const TCase c : {TCase{0, 60, false}, TCase{40, 0, true}}) {
    SCOPED_TRACE(c.gradient);
    section.GradientPercent = c.gradient;
    section.ImagePercent = c.image;
    for (auto* child : {free, right, bottom}) child->commands.clear();
    panel->data.BackgroundChanged = false;
    panel->Perform(WM_SIZE, SIZE_RESTORED, MAKELPARAM(250, 150));
    EXPECT_TRUE(panel->data.BackgroundChanged);
    EXPECT_EQ(free->Received(scBackgroundMoved), c.passed);
    EXPECT_FALSE(right->Received(scBackgroundMoved));
    EXPECT_FALSE(bottom->Received(scBackgroundMoved));
  }
}

TEST_F(CommonDataTest, TheMouseSetsMouseAboveExceptForContainerKinds) {
  auto* box = Add<TCommonSkinnedBox>(form_, "EDIT");
  auto* panel = Add<TSkinnedPanel>(form_, "PANEL", Rect(150, 10, 250, 100));
  box->data.ControlKind = 2;  // an edit: skin-coloured, with a hover highlight
  panel->data.ControlKind = 51;
  box->Perform(CM_MOUSEENTER, 0, 0);
  panel->Perform(CM_MOUSEENTER, 0, 0);
  EXPECT_TRUE(box->data.MouseAbove);
  EXPECT_TRUE(box->data.IsHighlighted());
  EXPECT_FALSE(panel->data.MouseAbove);
  box->Perform(CM_MOUSELEAVE, 0, 0);
  EXPECT_FALSE(box->data.MouseAbove);
  EXPECT_FALSE(box->data.IsHighlighted());
}

TEST_F(CommonDataTest, LoadingChoosesTheKindsSectionAndAppliesTheSkinsColours) {
  auto* edit = Add<TCommonSkinnedBox>(form_, nullptr);
  auto* other = Add<TCommonSkinnedBox>(form_, nullptr, Rect(10, 80, 110, 120));
  auto* custom = Add<TCommonSkinnedBox>(form_, nullptr, Rect(150, 10, 250, 60));
  edit->data.ControlKind = 2;
  custom->data.ControlKind = 2;
  custom->data.CustomColor = true;
  custom->SetColor(0x123456);
  for (auto* box : {edit, other, custom}) box->data.AfterLoaded();

  const TsGeneralData& section = SectionOf(flat_, "EDIT");
  EXPECT_EQ(edit->data.SkinSection, "EDIT");
  EXPECT_EQ(edit->Color(), section.Color);
  EXPECT_EQ(edit->Font()->Color(), section.FontColor);
  EXPECT_EQ(other->data.SkinSection, AnsiUpperCase(other->ClassName()));
  EXPECT_EQ(custom->Color(), static_cast<TColor>(0x123456));
  EXPECT_EQ(custom->Font()->Color(), section.FontColor);
}

// A skin manager component is the default manager and its tables at once: skin data stores it as
// null, commands name it by its tables, and the mouse entering a skinned control reaches its hover
// tracking.
TEST_F(CommonDataTest, TheDefaultManagerComponentIsReachedThroughItsTables) {
  TsSkinManager manager(nullptr);
  ASSERT_EQ(DefaultManager(), &manager);
  Load(manager, "test-flat");  // applying it to the windows is not part of the engine: set active

  auto* box = Add<TCommonSkinnedBox>(form_, nullptr);
  box->data.ControlKind = 2;
  box->data.SetSkinSection("EDIT");
  box->data.SetSkinManager(&manager);
  EXPECT_EQ(box->data.SkinManager, nullptr);
  EXPECT_EQ(box->data.GetSkinManager(), static_cast<TacSkinTables*>(&manager));
  EXPECT_EQ(box->data.SectionIndex, SectionIndexOf(&manager, "EDIT"));
  ASSERT_FALSE(box->commands.empty());
  EXPECT_EQ(box->commands.back().command, scReloadLook);
  EXPECT_EQ(box->commands.back().lParam, manager.ManagerParam());

  box->commands.clear();
  box->Perform(CM_MOUSEENTER, 0, 0);
  EXPECT_EQ(manager.HoverWindow(), box->Handle());
  EXPECT_TRUE(box->Received(scHoverStart));

  Send(box, scSkinRemoved, manager.ManagerParam());
  EXPECT_EQ(box->data.SectionIndex, -1);
}

// A form skinner's skin data has no owner control: a new section only flags its look, and its
// colour and plain-background bit come from its form.
TEST_F(CommonDataTest, AFormSkinnersDataActsThroughItsForm) {
  auto* skinner = new TsSkinProvider(form_);
  TsCommonData data(skinner, true);
  ASSERT_EQ(data.OwnerControl, nullptr);
  data.BackgroundChanged = false;
  data.SetSkinSection("PANEL");
  EXPECT_TRUE(data.BackgroundChanged);
  EXPECT_EQ(data.SkinState & ssPlainBackground, ssPlainBackground) << "a flat section on a form";
  data.SetSkinSection("NO SUCH");
  EXPECT_EQ(data.GetBackgroundColour(0, nullptr), ColorToRGB(CommonFormColour));
  TsBackgroundQuery query;
  data.AnswerBackgroundQuery(query, 0, nullptr);
  EXPECT_EQ(query.Kind, bqColour);
  EXPECT_EQ(ColorToRGB(query.Color), ColorToRGB(CommonFormColour));
}

// The records are real (a receiver that acted would read or write them); only the thread is wrong.
TEST_F(CommonDataTest, PointerCommandsFromAnotherThreadAreIgnored) {
  auto* box = Add<TCommonSkinnedBox>(form_, "EDIT");
  const Integer index = box->data.SectionIndex;
  HWND window = box->Handle();
  TacSectionInfo asked;
  TacSectionInfo assigned;
  assigned.Name = "PANEL";
  TsBackgroundQuery query;
  std::atomic<bool> done{false};
  std::atomic<LRESULT> answers{0};
  std::thread sender([&] {
    const auto send = [&](Word command, void* record) {
      answers += ::SendMessageA(window, SM_ALPHACMD, SkinCommandWParam(command), reinterpret_cast<LPARAM>(record));
    };
    send(scQuerySectionIndex, &asked);
    send(scAssignSection, &assigned);
    send(scQueryBackground, &query);
    done = true;
  });
  EXPECT_TRUE(PumpUntil([&] { return done.load(); }));
  sender.join();
  EXPECT_EQ(answers.load(), 0);
  EXPECT_EQ(asked.SkinIndex, -1);
  EXPECT_EQ(box->data.SkinSection, "EDIT");
  EXPECT_EQ(box->data.SectionIndex, index);
  EXPECT_EQ(query.Kind, bqNoAnswer);
}

}  // namespace
}  // namespace tervane::test
