// The combo box, drop-down list and other-library combo box handlers under Wine with the flat skin,
// reached through the control adapter as a program registers them. With class lists that name
// "TEdit" and "TComboBox", a combo box gets the skinned frame and the "COMBOBTN" button, hot under
// the real mouse and pressed while its list is dropped by a real click; the dropped list keeps its
// size and gets a black frame over the "EDIT" colour and skinned bars, is hooked once however often
// it drops, and is coloured with one brush; removing the skin gives the list a thin border and its
// own procedure back, and its visual style when the system's theme library is there. A fake class listed as the other library's combo box gets the combo look, a
// button only when it shows one, the control's own list colours, and edit handlers for the edit
// children it creates. The launcher's stored lists (only "TButton") give none of them a handler.
// A selected item longer than any fixed buffer is read whole.
// Saves screenshots to artifacts/.

#include <gtest/gtest.h>

#include <string>

#include "platform/core/Win32Extras.h"
#include "platform/ui/controls/ComboBox.h"
#include "platform/ui/controls/Edit.h"
#include "platform/ui/tests/SystemInput.h"
#include "skin/controls/edits/EditHandlerKinds.h"
#include "skin/controls/edits/WWComboBoxHandler.h"
#include "skin/controls/tests/SkinnedParentFixture.h"
#include "skin/engine/controltree/ThemeEntry.h"
#include "skin/engine/library/ThirdPartyKinds.h"
#include "skin/engine/messaging/SkinMessaging.h"
#include "skin/windows/adapter/ControlAdapter.h"
#include "skin/windows/provider/SkinProvider.h"

namespace tervane::test {
namespace combo_handler_test {

constexpr int kComboBtn = 8;
constexpr int kScrollSliderV = 22;

// Stands for the other library's combo box: a class of that library's kind, listed by its name.
class TOtherLibraryCombo : public TComboBox {
  TERVANE_CLASS(TOtherLibraryCombo, TComboBox)
 public:
  explicit TOtherLibraryCombo(TComponent* owner) : TComboBox(owner) {
    SetControlStyle(TControlStyle(ControlStyle()).Include(csAcceptsControls));
  }
  // An edit child of its own, made on demand inside the control (as that library does).
  TEdit* MakeInnerEdit() {
    auto* inner = new TEdit(this);
    inner->SetParent(this);
    inner->SetBounds(3, 3, 40, 14);
    inner->HandleNeeded();
    return inner;
  }
};

class ComboHandlerTest : public SkinnedFormFixture {
 protected:
  void SetUp() override {
    SkinnedFormFixture::SetUp();
    RegisterEditHandlerKinds();
    form_->SetBounds(60, 60, 420, 300);
    edit_ = new TEdit(form_);
    edit_->SetParent(form_);
    edit_->SetBounds(10, 10, 150, 24);
    combo_ = AddCombo<TComboBox>({10, 50, 170, 74}, csDropDownList);
    provider_ = NewSkinProvider(form_);
    ShowForm();
  }
  void TearDown() override {
    LeftButtonAt(false);
    PressKey(VK_ESCAPE);
    adapter_.reset();
    ParkCursor();
    for (Integer kind = 0; kind < ThirdPartyKindCount; ++kind) RegisterHandlerKind(kind, nullptr);
    SkinnedFormFixture::TearDown();
  }
  template <class Combo>
  Combo* AddCombo(TRect bounds, TComboBoxStyle style) {
    auto* combo = new Combo(form_);
    combo->SetParent(form_);
    combo->SetStyle(style);
    combo->SetBounds(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
    for (int i = 0; i < 30; ++i) combo->Items()->Add(("item " + std::to_string(i)).c_str());
    combo->SetItemIndex(0);
    return combo;
  }
  // The class lists as the launcher stores them (only "TButton"), or naming the edit and combo box
  // classes (and the fake one under the other library's kind).
  void Adapt(bool nameThem) {
    for (Integer kind = 0; kind < ThirdPartyKindCount; ++kind) {
      const char* name = kind == tpButton                  ? "TButton"
                         : nameThem && kind == tpEdit      ? "TEdit"
                         : nameThem && kind == tpComboBox  ? "TComboBox"
                         : nameThem && kind == tpwwEdit    ? "TOtherLibraryCombo"
                                                           : " ";
      manager_->ThirdParty().SetItem(kind, name);
    }
    manager_->InitThirdPartyLists(false);
    adapter_ = std::make_unique<TacCtrlAdapter>(*provider_);
    adapter_->AdaptChildren();
    ::RedrawWindow(form_->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN |
                                                          RDW_UPDATENOW);
    ASSERT_TRUE(PumpUntilIdle());
  }
  TacComboBoxWnd* ComboHandler(TWinControl* combo) const {
    return dynamic_cast<TacComboBoxWnd*>(GetWindowHandler(combo->Handle()));
  }
  // The middle of the button, in window coordinates.
  static TPoint ButtonMiddle(TacComboBoxWnd& handler) {
    const TRect button = handler.ButtonRect();
    return {button.Left + 3, button.Top + 3};
  }
  static TPoint ScreenOf(HWND window, TPoint inWindow) { return ScreenPointOfWindow(window, inWindow); }
  HWND DropByClick(TacComboBoxWnd& handler) {
    const TRect button = handler.ButtonRect();
    ClickAt(ScreenOf(handler.Handle(), {(button.Left + button.Right) / 2, (button.Top + button.Bottom) / 2}));
    EXPECT_TRUE(PumpUntil([&] { return handler.DropListWindow && ::IsWindowVisible(handler.DropListWindow); }))
        << "the list did not drop";
    EXPECT_TRUE(PumpUntilIdle());
    return handler.DropListWindow;
  }

  TEdit* edit_ = nullptr;
  TComboBox* combo_ = nullptr;
  TsSkinProvider* provider_ = nullptr;
  std::unique_ptr<TacCtrlAdapter> adapter_;
};

TEST_F(ComboHandlerTest, AComboBoxShowsItsSkinnedButtonNormalHotAndPressed) {
  Adapt(true);
  ASSERT_NE(dynamic_cast<TacEditWnd*>(GetWindowHandler(edit_->Handle())), nullptr);
  TacComboBoxWnd* handler = ComboHandler(combo_);
  ASSERT_NE(handler, nullptr);
  const HWND window = combo_->Handle();

  ParkCursor();
  ASSERT_TRUE(PumpUntilIdle());
  TPixels pixels = CaptureWindow(window);
  SaveScreenshot("combo-normal");
  // The frame from "EDIT" (the combo box's section), the button from "COMBOBTN".
  EXPECT_EQ(pixels.At(0, pixels.Height / 2), FlatSection(kFlatEdit));
  EXPECT_EQ(pixels.At(ButtonMiddle(*handler).X, ButtonMiddle(*handler).Y), FlatSection(kComboBtn));
  EXPECT_EQ(handler->ButtonState(), 0);

  // Under the real mouse: hot.
  MoveTo(ScreenOf(window, ButtonMiddle(*handler)));
  ASSERT_TRUE(PumpUntil([&] { return handler->ButtonState() == 1; }));
  ASSERT_TRUE(PumpUntilIdle());
  pixels = CaptureWindow(window);
  SaveScreenshot("combo-hot");
  EXPECT_EQ(pixels.At(ButtonMiddle(*handler).X, ButtonMiddle(*handler).Y), FlatSection(kComboBtn, true));

  // Dropped by a real click: pressed while the list shows.
  const HWND list = DropByClick(*handler);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(handler->ButtonState(), 2);
  SaveScreenshot("combo-dropped");
  PressKey(VK_ESCAPE);
  ASSERT_TRUE(PumpUntil([&] { return !::IsWindowVisible(list); }));
  ParkCursor();
  ASSERT_TRUE(PumpUntil([&] { return handler->ButtonState() != 2; }));
}

TEST_F(ComboHandlerTest, TheDroppedListIsHookedOnceKeepsItsSizeAndShowsTheSkinnedFrame) {
  Adapt(true);
  TacComboBoxWnd* handler = ComboHandler(combo_);
  ASSERT_NE(handler, nullptr);
  const HWND list = DropByClick(*handler);
  ASSERT_NE(list, nullptr);
  TacComboListWnd* listHandler = handler->DropListHandler.get();
  ASSERT_NE(listHandler, nullptr);
  EXPECT_EQ(GetWindowHandler(list), listHandler);

  // The size the combo box gave its list.
  RECT dropped{};
  ::SendMessageA(combo_->Handle(), CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
  RECT bounds{};
  ::GetWindowRect(list, &bounds);
  EXPECT_EQ(bounds.right - bounds.left, dropped.right - dropped.left);
  EXPECT_GT(bounds.bottom - bounds.top, 40);

  ASSERT_TRUE(PumpUntilIdle());
  const TPixels pixels = CaptureWindow(list);
  SaveScreenshot("combo-list");
  EXPECT_EQ(pixels.At(0, pixels.Height / 2), RGB(0, 0, 0));
  EXPECT_EQ(pixels.At(1, pixels.Height / 2), FlatSection(kFlatEdit));
  EXPECT_EQ(pixels.At(pixels.Width / 2, pixels.Height - 1), RGB(0, 0, 0));
  ASSERT_TRUE(listHandler->VertBar && listHandler->VertBar->InFrame);
  EXPECT_GT(CountColour(pixels, FlatSection(kScrollSliderV)) + CountColour(pixels, FlatSection(kScrollSliderV, true)),
            20);

  // Closed and dropped again twice: the same handler, the same routine, nothing hooked twice.
  const LONG_PTR routine = ::GetWindowLongPtrA(list, GWLP_WNDPROC);
  for (int again = 0; again < 2; ++again) {
    PressKey(VK_ESCAPE);
    ASSERT_TRUE(PumpUntil([&] { return !::IsWindowVisible(list); }));
    EXPECT_EQ(DropByClick(*handler), list);
  }
  EXPECT_EQ(handler->DropListHandler.get(), listHandler);
  EXPECT_EQ(GetWindowHandler(list), listHandler);
  EXPECT_EQ(::GetWindowLongPtrA(list, GWLP_WNDPROC), routine);
  PressKey(VK_ESCAPE);
  ASSERT_TRUE(PumpUntil([&] { return !::IsWindowVisible(list); }));

  // Every colour request of the list gets the same brush, of the list section's colour.
  const HDC dc = ::GetDC(list);
  const LRESULT first = ::SendMessageA(combo_->Handle(), WM_CTLCOLORLISTBOX, reinterpret_cast<WPARAM>(dc),
                                       reinterpret_cast<LPARAM>(list));
  const LRESULT second = ::SendMessageA(combo_->Handle(), WM_CTLCOLORLISTBOX, reinterpret_cast<WPARAM>(dc),
                                        reinterpret_cast<LPARAM>(list));
  ::ReleaseDC(list, dc);
  ASSERT_NE(first, 0);
  EXPECT_EQ(first, second);
  LOGBRUSH brush{};
  ASSERT_NE(::GetObjectA(reinterpret_cast<HBRUSH>(first), sizeof brush, &brush), 0);
  EXPECT_EQ(brush.lbColor, FlatSection(kFlatEdit));

  // The skin goes: the list gets a thin border and its own procedure back.
  SendSkinCommand(combo_->Handle(), scSkinRemoved, reinterpret_cast<NativeInt>(handler->SkinData()->GetSkinManager()));
  EXPECT_EQ(handler->DropListHandler, nullptr);
  EXPECT_EQ(handler->DropListWindow, nullptr);
  EXPECT_EQ(GetWindowHandler(list), nullptr);
  const LONG_PTR style = ::GetWindowLongPtrA(list, GWL_STYLE);
  EXPECT_NE(style & WS_BORDER, 0);
  EXPECT_EQ(style & WS_THICKFRAME, 0);
}

// Under the list's handler: counts the theme changes that reach the list window.
int listThemeChanges = 0;
WNDPROC listOwnProcedure = nullptr;
LRESULT CALLBACK ThemeCountingProcedure(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_THEMECHANGED) ++listThemeChanges;
  return ::CallWindowProcA(listOwnProcedure, window, msg, wParam, lParam);
}

TEST_F(ComboHandlerTest, TheListGetsItsVisualStyleBackWhenTheSkinGoes) {
  // The system's theme library as a running skin library has it.
  TacThemeEntry themes;
  ASSERT_NE(themes.SetWindowTheme(), nullptr);
  SetActiveThemeEntry(&themes);
  struct TThemesGone {
    ~TThemesGone() { SetActiveThemeEntry(nullptr); }
  } themesGone;
  COMBOBOXINFO info{};
  info.cbSize = sizeof info;
  ASSERT_TRUE(::GetComboBoxInfo(combo_->Handle(), &info));
  const HWND list = info.hwndList;
  listOwnProcedure = reinterpret_cast<WNDPROC>(
      ::SetWindowLongPtrA(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ThemeCountingProcedure)));
  listThemeChanges = 0;
  Adapt(true);
  TacComboBoxWnd* handler = ComboHandler(combo_);
  ASSERT_NE(handler, nullptr);
  ASSERT_EQ(DropByClick(*handler), list);
  ASSERT_NE(handler->DropListHandler, nullptr);
  PressKey(VK_ESCAPE);
  ASSERT_TRUE(PumpUntil([&] { return !::IsWindowVisible(list); }));
  // Hooking the list of a combo box with items switched its visual style off.
  ASSERT_GT(listThemeChanges, 0);

  listThemeChanges = 0;
  SendSkinCommand(combo_->Handle(), scSkinRemoved, reinterpret_cast<NativeInt>(handler->SkinData()->GetSkinManager()));
  EXPECT_EQ(handler->DropListHandler, nullptr);
  EXPECT_GT(listThemeChanges, 0);
}

// A list hooked while its combo box had no items kept its visual style: removing the skin must not
// set one on it (a style it never lost, or another window's that took the handle since).
TEST_F(ComboHandlerTest, AListThatKeptItsVisualStyleGetsNoneSetWhenTheSkinGoes) {
  TacThemeEntry themes;
  ASSERT_NE(themes.SetWindowTheme(), nullptr);
  SetActiveThemeEntry(&themes);
  struct TThemesGone {
    ~TThemesGone() { SetActiveThemeEntry(nullptr); }
  } themesGone;
  combo_->Items()->Clear();
  COMBOBOXINFO info{};
  info.cbSize = sizeof info;
  ASSERT_TRUE(::GetComboBoxInfo(combo_->Handle(), &info));
  const HWND list = info.hwndList;
  listOwnProcedure = reinterpret_cast<WNDPROC>(
      ::SetWindowLongPtrA(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ThemeCountingProcedure)));
  listThemeChanges = 0;
  Adapt(true);
  TacComboBoxWnd* handler = ComboHandler(combo_);
  ASSERT_NE(handler, nullptr);
  ASSERT_EQ(DropByClick(*handler), list);
  ASSERT_NE(handler->DropListHandler, nullptr);
  PressKey(VK_ESCAPE);
  ASSERT_TRUE(PumpUntil([&] { return !::IsWindowVisible(list); }));
  ASSERT_EQ(listThemeChanges, 0);

  SendSkinCommand(combo_->Handle(), scSkinRemoved, reinterpret_cast<NativeInt>(handler->SkinData()->GetSkinManager()));
  EXPECT_EQ(handler->DropListHandler, nullptr);
  EXPECT_EQ(listThemeChanges, 0);
}

TEST_F(ComboHandlerTest, AClickOnTheDroppedListsBarScrollsWithoutClosingOrChoosing) {
  Adapt(true);
  TacComboBoxWnd* handler = ComboHandler(combo_);
  ASSERT_NE(handler, nullptr);
  const HWND list = DropByClick(*handler);
  ASSERT_NE(list, nullptr);
  TacComboListWnd* listHandler = handler->DropListHandler.get();
  ASSERT_TRUE(listHandler && listHandler->VertBar && listHandler->VertBar->InFrame);
  ASSERT_EQ(::SendMessageA(list, LB_GETTOPINDEX, 0, 0), 0);

  // The lower arrow of the skinned bar, clicked by the real mouse, twice.
  const TRect bar = listHandler->GetVScrollRect();
  for (int click = 0; click < 2; ++click) {
    ClickAt({(bar.Left + bar.Right) / 2, bar.Bottom - 4});
    ASSERT_TRUE(PumpUntilIdle());
  }
  SaveScreenshot("combo-list-bar-clicked");
  EXPECT_TRUE(::IsWindowVisible(list));
  EXPECT_NE(::SendMessageA(combo_->Handle(), CB_GETDROPPEDSTATE, 0, 0), 0);
  EXPECT_EQ(::SendMessageA(combo_->Handle(), CB_GETCURSEL, 0, 0), 0);
  EXPECT_GT(::SendMessageA(list, LB_GETTOPINDEX, 0, 0), 0);

  // The list still takes a choice from its client area, and closes then.
  const WPARAM choice = static_cast<WPARAM>(::SendMessageA(list, LB_GETTOPINDEX, 0, 0)) + 1;
  RECT item{};
  ::SendMessageA(list, LB_GETITEMRECT, choice, reinterpret_cast<LPARAM>(&item));
  POINT middle{(item.left + item.right) / 2, (item.top + item.bottom) / 2};
  ::ClientToScreen(list, &middle);
  ClickAt({middle.x, middle.y});
  ASSERT_TRUE(PumpUntil([&] { return !::IsWindowVisible(list); }));
  EXPECT_EQ(::SendMessageA(combo_->Handle(), CB_GETCURSEL, 0, 0), static_cast<LRESULT>(choice));
}

TEST_F(ComboHandlerTest, OnlyTheComboBoxsOwnListIsTakenForItsList) {
  Adapt(true);
  TacComboBoxWnd* handler = ComboHandler(combo_);
  ASSERT_NE(handler, nullptr);
  ASSERT_EQ(handler->DropListWindow, nullptr);
  // Any window named in the message: neither hooked, nor resized, nor taken for the list.
  const HWND stranger = edit_->Handle();
  RECT before{};
  ::GetWindowRect(stranger, &before);
  const HDC dc = ::GetDC(stranger);
  ::SendMessageA(combo_->Handle(), WM_CTLCOLORLISTBOX, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(stranger));
  ::ReleaseDC(stranger, dc);
  EXPECT_EQ(handler->DropListWindow, nullptr);
  EXPECT_EQ(handler->DropListHandler, nullptr);
  EXPECT_FALSE(dynamic_cast<TacComboListWnd*>(GetWindowHandler(stranger)));
  RECT after{};
  ::GetWindowRect(stranger, &after);
  EXPECT_EQ(after.right - after.left, before.right - before.left);

  // Its own list is.
  const HWND list = DropByClick(*handler);
  ASSERT_NE(list, nullptr);
  COMBOBOXINFO info{};
  info.cbSize = sizeof info;
  ASSERT_TRUE(::GetComboBoxInfo(combo_->Handle(), &info));
  EXPECT_EQ(list, info.hwndList);
  PressKey(VK_ESCAPE);
}

TEST_F(ComboHandlerTest, ASelectedItemLongerThanAnyFixedBufferIsReadWhole) {
  const std::string longText(5000, 'x');
  combo_->Items()->Add((longText + "end").c_str());
  const Integer index = combo_->Items()->Count() - 1;
  EXPECT_EQ(ComboItemText(combo_->Handle(), index), longText + "end");
  EXPECT_EQ(ComboItemText(combo_->Handle(), 0), "item 0");
  EXPECT_EQ(ComboItemText(combo_->Handle(), 999), "");

  // Printed while selected: the text is written from its start.
  Adapt(true);
  combo_->SetItemIndex(index);
  TacComboBoxWnd* handler = ComboHandler(combo_);
  ASSERT_NE(handler, nullptr);
  TBitmap printed(combo_->Width(), combo_->Height(), pf32bit);
  {
    const TCanvasLock lock(*printed.Canvas());
    ::SendMessageA(combo_->Handle(), WM_PRINT, reinterpret_cast<WPARAM>(printed.Canvas()->Handle()),
                   PRF_NONCLIENT | PRF_CLIENT);
  }
  int ink = 0;
  for (Integer x = 4; x < 40; ++x)
    for (Integer y = 4; y < combo_->Height() - 4; ++y) {
      const DWORD rgb = ColourAt(printed, x, y);
      if (RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF) != FlatSection(kFlatEdit)) ++ink;
    }
  EXPECT_GT(ink, 10);
}

TEST_F(ComboHandlerTest, TheOtherLibrarysComboBoxGetsTheComboLook) {
  auto* dropDown = AddCombo<TOtherLibraryCombo>({200, 10, 360, 34}, csDropDown);
  auto* simple = AddCombo<TOtherLibraryCombo>({200, 50, 360, 150}, csSimple);
  Adapt(true);
  auto* handler = dynamic_cast<TacWWComboBoxWnd*>(GetWindowHandler(dropDown->Handle()));
  auto* simpleHandler = dynamic_cast<TacWWComboBoxWnd*>(GetWindowHandler(simple->Handle()));
  ASSERT_NE(handler, nullptr);
  ASSERT_NE(simpleHandler, nullptr);
  EXPECT_TRUE(handler->ButtonShown);
  EXPECT_FALSE(simpleHandler->ButtonShown);
  EXPECT_EQ(handler->ButtonRect().Width(), ::GetSystemMetrics(SM_CXVSCROLL));
  EXPECT_EQ(simpleHandler->ButtonRect().Width(), 0);
  EXPECT_EQ(simpleHandler->ButtonRect().Right, simple->Width() - 2);

  ParkCursor();
  ASSERT_TRUE(PumpUntilIdle());
  const TPixels pixels = CaptureWindow(dropDown->Handle());
  SaveScreenshot("combo-other-library");
  EXPECT_EQ(pixels.At(0, pixels.Height / 2), FlatSection(kFlatEdit));
  EXPECT_EQ(pixels.At(ButtonMiddle(*handler).X, ButtonMiddle(*handler).Y), FlatSection(kComboBtn));

  // Its list keeps the control's own colours: the request reaches the control untouched.
  const HWND list = dropDown->ListHandle();
  ASSERT_NE(list, nullptr);
  const HDC dc = ::GetDC(list);
  const LRESULT answer = ::SendMessageA(dropDown->Handle(), WM_CTLCOLORLISTBOX, reinterpret_cast<WPARAM>(dc),
                                        reinterpret_cast<LPARAM>(list));
  ::ReleaseDC(list, dc);
  EXPECT_EQ(answer, reinterpret_cast<LRESULT>(dropDown->Brush()->Handle()));
  EXPECT_EQ(handler->DropListHandler, nullptr);

  // Edit children it creates get edit handlers of their own, one each.
  TEdit* first = dropDown->MakeInnerEdit();
  TEdit* second = dropDown->MakeInnerEdit();
  ASSERT_TRUE(PumpUntilIdle());
  EXPECT_EQ(handler->InnerControl, second);
  TacEditWnd* firstHandler = handler->InnerHandlerOf(first);
  TacEditWnd* secondHandler = handler->InnerHandlerOf(second);
  ASSERT_NE(firstHandler, nullptr);
  ASSERT_NE(secondHandler, nullptr);
  EXPECT_NE(firstHandler, secondHandler);
  EXPECT_EQ(GetWindowHandler(first->Handle()), firstHandler);
  EXPECT_EQ(firstHandler->SkinData()->OwnerControl, first);
  EXPECT_EQ(secondHandler->SkinData()->SkinSection, "EDIT");
}

TEST_F(ComboHandlerTest, TheLaunchersStoredListsGiveEditsAndComboBoxesNoHandler) {
  auto* other = AddCombo<TOtherLibraryCombo>({200, 10, 360, 34}, csDropDown);
  Adapt(false);
  ASSERT_TRUE(PumpUntilIdle());
  SaveScreenshot("combo-stored-lists");
  for (TWinControl* control : std::initializer_list<TWinControl*>{edit_, combo_, other})
    EXPECT_EQ(GetWindowHandler(control->Handle()), nullptr) << control->ClassName();
  EXPECT_FALSE(SendSkinQuery(combo_->Handle(), scQueryHandled));
}

}  // namespace combo_handler_test
}  // namespace tervane::test
