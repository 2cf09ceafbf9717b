// Menus under Wine: owner-drawn items are measured and drawn through their events and show what
// they paint; Popup answers the command chosen by keys posted to the open menu; a merged menu bar
// shows the other menu's groups in group order; WM_CONTEXTMENU pops up the control's menu; shortcut
// keys typed by real input run their items; and the shortcut texts.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <vector>

#include "platform/ui/controls/Edit.h"
#include "platform/ui/controls/Panel.h"
#include "platform/ui/tests/SystemInput.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "platform/ui/windows/Forms.h"
#include "platform/ui/windows/Menus.h"

namespace tervane::test {
namespace {

constexpr COLORREF kPaint = RGB(255, 0, 255);

// Counts events and paints owner-drawn items in one flat colour.
class TMenuEvents : public TObject {
 public:
  void Measure(TObject*, TCanvas*, Integer& width, Integer& height) {
    ++measured;
    width = 60;
    height = 20;
  }
  void Draw(TObject* sender, TCanvas* canvas, const TRect& rect, TOwnerDrawState state) {
    ++drawn;
    lastState = state;
    lastDrawn = static_cast<TMenuItem*>(sender);
    canvas->Brush()->SetColor(static_cast<TColor>(kPaint));
    canvas->FillRect(rect);
  }
  void Click(TObject* sender) { clicked = static_cast<TMenuItem*>(sender); }
  void Popup(TObject*) { ++popups; }

  std::atomic<int> measured{0};
  std::atomic<int> drawn{0};
  TOwnerDrawState lastState;
  TMenuItem* lastDrawn = nullptr;
  TMenuItem* clicked = nullptr;
  int popups = 0;
};

// While the main thread sits in a menu's modal loop: waits for the open menu window (and for
// `ready`), then presses `keys`, which the menu's loop reads from the keyboard.
void ChooseWithKeys(std::vector<WORD> keys, std::function<bool()> ready = [] { return true; }) {
  HWND menu = nullptr;
  WaitUntil([&] {
    menu = ::FindWindowA("#32768", nullptr);
    return menu && ::IsWindowVisible(menu) && ready();
  });
  for (WORD key : keys) PressKey(key);
}

// Counts CM_MENUCHANGED on its way to a form.
class TMenuChangeSpy : public TObject {
 public:
  explicit TMenuChangeSpy(TControl& control) : control_(control), saved_(control.WindowProc()) {
    control.SetWindowProc(TWndMethod(this, &TMenuChangeSpy::WndProc));
  }
  ~TMenuChangeSpy() override { control_.SetWindowProc(saved_); }
  void WndProc(TMessage& message) {
    if (message.Msg == CM_MENUCHANGED) ++changes;
    saved_(message);
  }
  int changes = 0;

 private:
  TControl& control_;
  TWndMethod saved_;
};

class MenusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ParkCursor();
    form_ = NewForm<TForm>(nullptr);
    form_->SetBounds(120, 120, 360, 240);
  }
  void TearDown() override { FreeComponent(form_); }

  TMenuItem* NewItem(TMenuItem* parent, const char* caption, Byte group = 0) {
    auto* item = new TMenuItem(form_);
    item->SetCaption(caption);
    item->SetGroupIndex(group);
    item->OnClick = TNotifyEvent(&events_, &TMenuEvents::Click);
    parent->Add(item);
    return item;
  }

  static std::vector<std::string> BarTexts(HMENU menu) {
    std::vector<std::string> texts;
    for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
      char text[64] = {};
      ::GetMenuStringA(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
      texts.emplace_back(text);
    }
    return texts;
  }

  TForm* form_ = nullptr;
  TMenuEvents events_;
};

TEST_F(MenusTest, OwnerDrawnMenuBarItemsAreMeasuredDrawnAndShown) {
  auto* menu = new TMainMenu(form_);
  TMenuItem* file = NewItem(menu->Items(), "&File");
  NewItem(file, "&Open");
  TMenuItem* help = NewItem(menu->Items(), "&Help");
  for (TMenuItem* item : {file, help}) {
    item->OnMeasureItem = TMenuMeasureItemEvent(&events_, &TMenuEvents::Measure);
    item->OnAdvancedDrawItem = TAdvancedMenuDrawItemEvent(&events_, &TMenuEvents::Draw);
  }
  menu->SetOwnerDraw(true);
  form_->SetMenu(menu);
  form_->Show();
  ASSERT_TRUE(PumpUntil([&] { return events_.drawn >= 2; }));
  EXPECT_GE(events_.measured, 2);
  EXPECT_EQ(::GetMenu(form_->Handle()), menu->Handle());

  // The bar shows what the event painted, above the client area.
  const TPixels pixels = CaptureWindow(form_->Handle());
  const TPoint client = form_->ClientToScreen({0, 0});
  RECT window{};
  ::GetWindowRect(form_->Handle(), &window);
  const Integer clientTop = client.Y - window.top;
  int painted = 0;
  for (Integer y = 0; y < clientTop; ++y)
    for (Integer x = 0; x < pixels.Width; ++x)
      if (pixels.At(x, y) == kPaint) ++painted;
  EXPECT_GT(painted, 60 * 10) << SaveScreenshot("menus-owner-drawn-bar");

  // The menu goes with the form's menu cleared, and the form survives it.
  FreeComponent(menu);
  EXPECT_EQ(form_->Menu(), nullptr);
  EXPECT_EQ(::GetMenu(form_->Handle()), nullptr);
}

TEST_F(MenusTest, PopupAnswersTheCommandChosenByPostedKeys) {
  auto* popup = new TPopupMenu(form_);
  popup->OnPopup = TNotifyEvent(&events_, &TMenuEvents::Popup);
  TMenuItem* first = NewItem(popup->Items(), "First");
  NewItem(popup->Items(), "-");
  TMenuItem* second = NewItem(popup->Items(), "Second");
  second->SetShortCut(TextToShortCut("Ctrl+S"));
  for (TMenuItem* item : {first, second}) {
    item->OnMeasureItem = TMenuMeasureItemEvent(&events_, &TMenuEvents::Measure);
    item->OnAdvancedDrawItem = TAdvancedMenuDrawItemEvent(&events_, &TMenuEvents::Draw);
  }
  popup->SetOwnerDraw(true);
  form_->Show();
  ASSERT_TRUE(PumpUntilIdle());

  // Down, down (over the line), Enter: the second item.
  TWatcher watcher([&] { ChooseWithKeys({VK_DOWN, VK_DOWN, VK_RETURN}, [&] { return events_.drawn > 0; }); });
  const Word command = popup->Popup(200, 200);
  EXPECT_EQ(command, second->Command());
  EXPECT_EQ(events_.clicked, second);
  EXPECT_EQ(events_.popups, 1);
  EXPECT_GE(events_.measured, 2);
  EXPECT_GT(events_.drawn, 0);
}

TEST_F(MenusTest, PopupClosedWithoutAChoiceAnswersZero) {
  auto* popup = new TPopupMenu(form_);
  NewItem(popup->Items(), "Only");
  form_->Show();
  ASSERT_TRUE(PumpUntilIdle());
  TWatcher watcher([&] { ChooseWithKeys({VK_ESCAPE}); });
  EXPECT_EQ(popup->Popup(200, 200), 0);
  EXPECT_EQ(events_.clicked, nullptr);
}

TEST_F(MenusTest, AMergedMenuBarShowsTheOtherMenusGroupsInGroupOrder) {
  auto* menu = new TMainMenu(form_);
  NewItem(menu->Items(), "File", 0);
  NewItem(menu->Items(), "Window", 5);
  NewItem(menu->Items(), "Help", 9);
  auto* child = new TMainMenu(form_);
  TMenuItem* document = NewItem(child->Items(), "Document", 0);
  NewItem(child->Items(), "Edit", 3);
  NewItem(child->Items(), "Hidden", 4)->SetVisible(false);
  form_->SetMenu(menu);
  form_->Show();
  ASSERT_TRUE(PumpUntilIdle());

  TMenuChangeSpy spy(*form_);
  menu->Merge(child);
  EXPECT_EQ(BarTexts(menu->Handle()), (std::vector<std::string>{"Document", "Edit", "Window", "Help"}));
  EXPECT_GE(spy.changes, 1) << "the form hears of the change";
  // A merged item's command reaches it through the form.
  ::SendMessageA(form_->Handle(), WM_COMMAND, document->Command(), 0);
  EXPECT_EQ(events_.clicked, document);
  // A change in the merged menu shows at once.
  spy.changes = 0;
  NewItem(child->Items(), "Tools", 6);
  EXPECT_EQ(BarTexts(menu->Handle()), (std::vector<std::string>{"Document", "Edit", "Window", "Tools", "Help"}));
  EXPECT_GE(spy.changes, 1);
  // An item's caption change shows in the bar and reaches the form too.
  spy.changes = 0;
  document->SetCaption("Sheet");
  EXPECT_EQ(BarTexts(menu->Handle())[0], "Sheet");
  EXPECT_GE(spy.changes, 1);

  menu->Unmerge(child);
  EXPECT_EQ(BarTexts(menu->Handle()), (std::vector<std::string>{"File", "Window", "Help"}));
  // Merged again and then deleted, the other menu leaves the bar as it was.
  menu->Merge(child);
  FreeComponent(child);
  EXPECT_EQ(BarTexts(menu->Handle()), (std::vector<std::string>{"File", "Window", "Help"}));
}

TEST_F(MenusTest, ContextMenuShowsTheControlsPopupOrItsParents) {
  auto* panelMenu = new TPopupMenu(form_);
  TMenuItem* panelItem = NewItem(panelMenu->Items(), "Panel item");
  auto* formMenu = new TPopupMenu(form_);
  TMenuItem* formItem = NewItem(formMenu->Items(), "Form item");
  form_->SetPopupMenu(formMenu);
  auto* panel = new TPanel(form_);
  panel->SetBounds(10, 10, 100, 60);
  panel->SetParent(form_);
  panel->SetPopupMenu(panelMenu);
  auto* bare = new TPanel(form_);
  bare->SetBounds(150, 10, 100, 60);
  bare->SetParent(form_);
  form_->Show();
  ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(bare->Handle()) != FALSE; }));

  struct Case {
    TPanel* target;
    TMenuItem* expected;
    TComponent* popupComponent;
    TPopupMenu* menu;
  };
  for (const Case& c : {Case{panel, panelItem, panel, panelMenu}, Case{bare, formItem, form_, formMenu}}) {
    events_.clicked = nullptr;
    const TPoint point = c.target->ClientToScreen({5, 5});
    TWatcher watcher([&] { ChooseWithKeys({VK_DOWN, VK_RETURN}); });
    // As the system sends it on a right click; a control without a menu passes it to its parent.
    ::SendMessageA(c.target->Handle(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(c.target->Handle()),
                   MAKELPARAM(point.X, point.Y));
    EXPECT_EQ(events_.clicked, c.expected) << c.target->Name();
    EXPECT_EQ(c.menu->PopupComponent(), c.popupComponent);
  }
  // A deleted menu is forgotten by its control.
  FreeComponent(panelMenu);
  EXPECT_EQ(panel->PopupMenu(), nullptr);
}

// Counts the keys that reach a control's own key handling.
class TKeySpy : public TObject {
 public:
  void KeyDown(TObject*, Word& key, TShiftState) { keys.push_back(key); }
  std::vector<Word> keys;
};

TEST_F(MenusTest, ShortcutKeysRunTheirItemsFromTheControlsPopupTheParentsAndTheMainMenu) {
  auto* mainMenu = new TMainMenu(form_);
  TMenuItem* file = NewItem(mainMenu->Items(), "&File");
  TMenuItem* save = NewItem(file, "&Save");
  save->SetShortCut(TextToShortCut("Ctrl+S"));
  TMenuItem* greyed = NewItem(file, "&Print");
  greyed->SetShortCut(TextToShortCut("Ctrl+P"));
  greyed->SetEnabled(false);
  TMenuItem* closed = NewItem(mainMenu->Items(), "&Hidden");
  TMenuItem* underHidden = NewItem(closed, "&Under");
  underHidden->SetShortCut(TextToShortCut("Ctrl+U"));
  closed->SetVisible(false);
  form_->SetMenu(mainMenu);
  auto* editMenu = new TPopupMenu(form_);
  TMenuItem* clear = NewItem(editMenu->Items(), "&Clear");
  clear->SetShortCut(TextToShortCut("Alt+F5"));
  auto* panelMenu = new TPopupMenu(form_);
  TMenuItem* refresh = NewItem(panelMenu->Items(), "&Refresh");
  refresh->SetShortCut(TextToShortCut("F5"));
  auto* panel = new TPanel(form_);
  panel->SetBounds(10, 10, 300, 120);
  panel->SetParent(form_);
  panel->SetPopupMenu(panelMenu);
  auto* edit = new TEdit(form_);
  edit->SetBounds(10, 10, 200, 24);
  edit->SetParent(panel);
  edit->SetPopupMenu(editMenu);
  TKeySpy spy;
  edit->OnKeyDown = TKeyEvent(&spy, &TKeySpy::KeyDown);
  form_->Show();
  ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(edit->Handle()) != FALSE; }));
  ::SetForegroundWindow(form_->Handle());
  Click(edit);
  ASSERT_EQ(::GetFocus(), edit->Handle());

  const struct {
    Word key;
    TModifier modifier;
    TMenuItem* runs;  // null: no item runs and the key reaches the edit
  } cases[] = {
      {'S', TModifier::Control, save},       // the form's main menu
      {VK_F5, TModifier::Alt, clear},        // the edit's own popup menu
      {VK_F5, TModifier::None, refresh},     // its parent's popup menu
      {'P', TModifier::Control, nullptr},    // a disabled item
      {'U', TModifier::Control, nullptr},    // under a hidden item
      {'Q', TModifier::Control, nullptr},    // no item has it
  };
  for (const auto& c : cases) {
    events_.clicked = nullptr;
    spy.keys.clear();
    // Handled, shortcut and all, by the time the press returns: the thread rests.
    PressKey(c.key, c.modifier);
    EXPECT_EQ(events_.clicked, c.runs) << "key " << c.key;
    const bool reached = std::find(spy.keys.begin(), spy.keys.end(), c.key) != spy.keys.end();
    EXPECT_EQ(reached, c.runs == nullptr) << "key " << c.key;
  }
}

// The drop-down menu window the system shows, when it is visible.
HWND VisibleMenuWindow() {
  const HWND list = ::FindWindowA("#32768", nullptr);
  return list && ::IsWindowVisible(list) ? list : nullptr;
}

// Owner-drawn items carry no text the system could find a mnemonic in: the form answers for them.
class MenuMnemonicsTest : public MenusTest {
 protected:
  void SetUp() override {
    MenusTest::SetUp();
    auto* menu = new TMainMenu(form_);
    file_ = NewItem(menu->Items(), "&File");
    NewItem(file_, "&Open");
    NewItem(file_, "Fish&&Chips");             // a literal ampersand before C: no mnemonic
    NewItem(file_, "&Copy")->SetEnabled(false);  // disabled: not chosen by its letter
    close_ = NewItem(file_, "&Close");
    view_ = NewItem(menu->Items(), "&View");
    NewItem(view_, "&Status bar");
    menu->SetOwnerDraw(true);
    form_->SetMenu(menu);
    form_->Show();
    ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(form_->Handle()) != FALSE; }));
    Click(form_);  // activates the form: the keys go to it
    ASSERT_EQ(::GetForegroundWindow(), form_->Handle());
  }

  // Types Alt and `letter` and answers the menu that dropped down (null for none) once `then` has
  // run with the drop-down open and the menu loop has ended.
  HMENU AltAnd(Word letter, const std::function<void()>& then = [] {
    PressKey(VK_ESCAPE);
    PressKey(VK_ESCAPE);
  }) {
    std::atomic<HMENU> opened{nullptr};
    std::atomic<bool> done{false};
    const TInputTaken taken;
    {
      TWatcher watcher([&] {
        const long mark = taken.Mark();
        PressKey(letter, TModifier::Alt);
        // Once the form's thread has read and handled the keys, a drop-down they open is shown.
        taken.KeyReleased(mark, VK_MENU);
        HWND list = nullptr;
        if ((list = VisibleMenuWindow()) != nullptr) {
          opened = reinterpret_cast<HMENU>(::SendMessageA(list, MN_GETHMENU, 0, 0));
          then();
        } else {
          PressKey(VK_ESCAPE);  // leaves the menu bar, should the letter have selected it
        }
        WaitUntil([] { return VisibleMenuWindow() == nullptr; });
        done = true;
      });
      PumpUntil([&] { return done.load(); });
    }
    // The command of an item chosen comes posted as the menu's loop ends.
    EXPECT_TRUE(SettleInput());
    return opened;
  }

  TMenuItem* file_ = nullptr;
  TMenuItem* close_ = nullptr;
  TMenuItem* view_ = nullptr;
};

TEST_F(MenuMnemonicsTest, AltAndALetterOpensTheBarItemOfThatLetter) {
  const struct {
    Word letter;
    TMenuItem* opens;  // null: nothing drops down
  } cases[] = {{'F', file_}, {'V', view_}, {'Q', nullptr}};
  for (const auto& c : cases) {
    const HMENU opened = AltAnd(c.letter);
    EXPECT_EQ(opened, c.opens ? c.opens->Handle() : nullptr) << "Alt+" << static_cast<char>(c.letter);
    EXPECT_EQ(events_.clicked, nullptr);
  }
}

TEST_F(MenuMnemonicsTest, ALetterInTheOpenDropDownRunsItsItem) {
  const TInputTaken taken;
  const HMENU opened = AltAnd('F', [&] {
    const long mark = taken.Mark();
    PressKey('C');
    // Read and handled: the item ran and the menu closed, or the menu is still open.
    taken.KeyReleased(mark, 'C');
    if (VisibleMenuWindow() != nullptr) {
      PressKey(VK_ESCAPE);
      PressKey(VK_ESCAPE);
    }
  });
  ASSERT_EQ(opened, file_->Handle()) << "Alt+F opened the File menu";
  EXPECT_EQ(events_.clicked, close_) << "C ran Close, past the literal ampersand and the disabled item";
}

TEST_F(MenusTest, ALetterInAnOwnerDrawnPopupMenuRunsItsItem) {
  auto* popup = new TPopupMenu(form_);
  TMenuItem* first = NewItem(popup->Items(), "&First");
  TMenuItem* second = NewItem(popup->Items(), "&Second");
  popup->SetOwnerDraw(true);
  form_->Show();
  ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(form_->Handle()) != FALSE; }));
  Click(form_);
  for (TMenuItem* item : {second, first}) {
    events_.clicked = nullptr;
    const TInputTaken taken;
    TWatcher watcher([&] {
      if (!WaitUntil([] { return VisibleMenuWindow() != nullptr; })) return;
      const long mark = taken.Mark();
      const Word letter = static_cast<Word>(item->Caption()[1]);
      PressKey(letter);
      // The release comes after the character the key made: a menu loop that reads it has handled
      // the character and stayed open. A loop that ran the item has ended, and this thread waits
      // for the watcher: the release stays unread until then.
      WaitUntil([&] { return VisibleMenuWindow() == nullptr || taken.Released(mark, letter); });
      if (VisibleMenuWindow() != nullptr) PressKey(VK_ESCAPE);
    });
    EXPECT_EQ(popup->Popup(200, 200), item->Command()) << item->Caption();
    EXPECT_EQ(events_.clicked, item) << item->Caption();
  }
}

// The answer itself, for what Wine's menus leave out: they select nothing on MNC_SELECT.
TEST_F(MenusTest, TheMenuCharAnswerCountsTheSystemsPositionsAndCyclesThroughSeveralMatches) {
  auto* popup = new TPopupMenu(form_);
  NewItem(popup->Items(), "&Open");
  NewItem(popup->Items(), "&Hidden")->SetVisible(false);
  NewItem(popup->Items(), "&Save")->SetEnabled(false);
  NewItem(popup->Items(), "&Print");
  NewItem(popup->Items(), "Pr&eview");
  NewItem(popup->Items(), "&Properties");
  popup->SetOwnerDraw(true);
  const HMENU menu = popup->Handle();
  // An item of the system's own, without one of ours behind it, takes position 0.
  ASSERT_TRUE(::InsertMenuA(menu, 0, MF_BYPOSITION | MF_STRING, 0xF000, "&System"));
  // Positions: 0 System, 1 Open, 2 Save, 3 Print, 4 Preview, 5 Properties.
  auto highlight = [&](int position) {
    for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
      MENUITEMINFOA info{};
      info.cbSize = sizeof info;
      info.fMask = MIIM_STATE;
      ::GetMenuItemInfoA(menu, static_cast<UINT>(i), TRUE, &info);
      info.fState = i == position ? info.fState | MFS_HILITE : info.fState & ~static_cast<UINT>(MFS_HILITE);
      ::SetMenuItemInfoA(menu, static_cast<UINT>(i), TRUE, &info);
    }
  };
  const struct {
    char key;
    int highlighted;  // -1: none
    LRESULT answer;   // 0: none, the system's default
  } cases[] = {
      {'o', -1, MAKELRESULT(1, MNC_EXECUTE)},
      {'E', -1, MAKELRESULT(4, MNC_EXECUTE)},
      {'p', -1, MAKELRESULT(3, MNC_SELECT)},  // several: the first
      {'p', 3, MAKELRESULT(5, MNC_SELECT)},   // the next after the selected one
      {'p', 5, MAKELRESULT(3, MNC_SELECT)},   // and round again
      {'p', 4, MAKELRESULT(5, MNC_SELECT)},
      {'h', -1, 0},                           // hidden
      {'s', -1, 0},                           // disabled; the system's own item is not ours to answer
      {'x', -1, 0},
  };
  for (const auto& c : cases) {
    highlight(c.highlighted);
    TMessage message{WM_MENUCHAR, MAKEWPARAM(c.key, MF_POPUP), reinterpret_cast<LPARAM>(menu), 0};
    const bool answered = HandleMenuChar(message);
    EXPECT_EQ(answered ? message.Result : 0, c.answer) << c.key << " " << c.highlighted;
  }
  TMessage other{WM_COMMAND, MAKEWPARAM('o', MF_POPUP), reinterpret_cast<LPARAM>(menu), 0};
  EXPECT_FALSE(HandleMenuChar(other));
}

TEST(MenuAccelTest, TheCharacterAfterASingleAmpersandInAnyCase) {
  const struct {
    Word key;
    const char* caption;
    bool matches;
  } cases[] = {
      {'f', "&File", true},
      {'F', "&file", true},
      {'i', "F&ile", true},
      {'c', "Fish&&Chips", false},     // "&&" is a literal ampersand
      {'&', "Fish&&Chips", false},
      {'b', "A&&&B", true},            // a literal ampersand, then the mnemonic
      {'o', "&Open &Other", true},     // the first one counts
      {'t', "&Open &Other", false},
      {'x', "No mnemonic", false},
      {'e', "Trailing &", false},
      {0xB0A1, "&\xB0\xA1", true},     // a double-byte character (code page 949) by its two bytes
      {0xB0, "&\xB0\xA1", false},
      {0x8161, "&\x81\x41", false},    // its trail byte is no letter to fold
      {'a', "\x81\x41&a", true},       // past a double-byte character
  };
  for (const auto& c : cases) EXPECT_EQ(IsAccel(c.key, c.caption), c.matches) << c.caption << " " << c.key;
}

TEST(ShortCutTextTest, TextsAndShortcutsBothWays) {
  struct Case {
    TShortCut shortCut;
    const char* text;
  };
  for (const Case& c : {Case{0x8073, "Alt+F4"}, Case{scCtrl | 'S', "Ctrl+S"}, Case{scShift | scCtrl | VK_DELETE, "Shift+Ctrl+Del"},
                        Case{VK_RETURN, "Enter"}, Case{scAlt | '1', "Alt+1"}, Case{VK_F12, "F12"}}) {
    EXPECT_EQ(ShortCutToText(c.shortCut), c.text);
    EXPECT_EQ(TextToShortCut(c.text), c.shortCut) << c.text;
  }
  EXPECT_EQ(TextToShortCut("ctrl+shift+del"), scShift | scCtrl | VK_DELETE);
  EXPECT_EQ(ShortCutToText(scNone), "");
  for (const char* text : {"", "Ctrl+", "Ctrl+Nothing", "Hyper+A"}) EXPECT_EQ(TextToShortCut(text), scNone) << text;
}

TEST(OwnerDrawStateTest, BitsAreTheSystemsDrawStateBits) {
  const TOwnerDrawState state = OwnerDrawStateFromBits(ODS_SELECTED | ODS_CHECKED | ODS_DEFAULT | ODS_HOTLIGHT | ODS_NOACCEL);
  EXPECT_EQ(state.Raw(), 0x1u | 0x8u | 0x20u | 0x40u | 0x100u);
  EXPECT_TRUE(state.Contains(odSelected));
  EXPECT_TRUE(state.Contains(odNoAccel));
  EXPECT_FALSE(state.Contains(odGrayed));
}

}  // namespace
}  // namespace tervane::test
