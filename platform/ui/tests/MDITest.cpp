// MDI forms under Wine, driven as a user drives them: children made from the parent's menu,
// tiled and cascaded from its window menu, activated by clicks on their captions and by Ctrl+F6,
// closed by their close buttons. The active child's menu shows merged in the parent's menu bar, the
// system's window list names each visible child once, a maximized child's buttons survive the
// menu bar being rebuilt, and closing the active child activates the next.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>

#include "platform/classes/PublishedProperties.h"
#include "platform/ui/controls/Panel.h"
#include "platform/ui/tests/SystemInput.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "platform/ui/windows/Forms.h"
#include "platform/ui/windows/Menus.h"

namespace tervane::test {
namespace {

constexpr Integer kPanelHeight = 30;

std::vector<std::string> BarTexts(HMENU menu) {
  std::vector<std::string> texts;
  for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
    char text[64] = {};
    if (::GetMenuStringA(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION) > 0) texts.emplace_back(text);
  }
  return texts;
}

// The system's window list at the end of a window menu: caption -> number of entries, and the
// checked entry.
struct TWindowList {
  std::map<std::string, int> entries;
  std::string checked;
};

TWindowList WindowListOf(HMENU menu) {
  TWindowList list;
  for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
    const UINT id = ::GetMenuItemID(menu, i);
    if (id < TMDIClient::kFirstChildCommand || id == 0xFFFFFFFF) continue;
    char text[64] = {};
    ::GetMenuStringA(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
    // "&1 Doc 1": the system numbers the entries.
    std::string caption = text;
    if (caption.size() > 3 && caption[0] == '&') caption = caption.substr(3);
    ++list.entries[caption];
    if (::GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION) & MF_CHECKED) list.checked = caption;
  }
  return list;
}

TRect WindowRectOf(HWND window) {
  RECT rect{};
  ::GetWindowRect(window, &rect);
  return FromRECT(rect);
}

TPoint Middle(const TRect& rect) { return {(rect.Left + rect.Right) / 2, (rect.Top + rect.Bottom) / 2}; }

// The screen point of the first place along the middle of `window`'s caption that answers `hit`
// (a caption button), scanning from the right; or (-1, -1).
TPoint CaptionPointWith(HWND window, LRESULT hit) {
  const TRect rect = WindowRectOf(window);
  const Integer y = rect.Top + ::GetSystemMetrics(SM_CYFRAME) + ::GetSystemMetrics(SM_CYCAPTION) / 2;
  for (Integer x = rect.Right - 2; x > rect.Left; --x)
    if (::SendMessageA(window, WM_NCHITTEST, 0, MAKELPARAM(x, y)) == hit) return {x - 3, y};
  return {-1, -1};
}

// The user's road through a menu bar: a click on the bar item, then on the item of the popup that
// opens, from a watcher thread while the main thread sits in the menu loop.
void ClickMenuPath(HWND frame, int barPosition, int itemPosition) {
  RECT bar{};
  ASSERT_TRUE(::GetMenuItemRect(frame, ::GetMenu(frame), static_cast<UINT>(barPosition), &bar));
  HMENU popup = ::GetSubMenu(::GetMenu(frame), barPosition);
  ASSERT_NE(popup, nullptr);
  bool opened = false;
  {
    TWatcher watcher([&] {
      ClickAt(Middle(FromRECT(bar)));
      HWND list = nullptr;
      opened = WaitUntil([&] {
        list = ::FindWindowA("#32768", nullptr);
        return list && ::IsWindowVisible(list);
      });
      RECT item{};
      if (opened && ::GetMenuItemRect(list, popup, static_cast<UINT>(itemPosition), &item)) {
        ClickAt(Middle(FromRECT(item)));
      } else {
        PressKey(VK_ESCAPE);
        PressKey(VK_ESCAPE);
      }
      WaitUntil([] { return !::FindWindowA("#32768", nullptr) || !::IsWindowVisible(::FindWindowA("#32768", nullptr)); });
    });
    PumpUntil([&] {
      HWND list = ::FindWindowA("#32768", nullptr);
      return opened && (!list || !::IsWindowVisible(list));
    });
  }
  SettleInput();
  EXPECT_TRUE(opened) << "the menu of bar item " << barPosition << " opened";
}

class TFrameScenario : public TObject {
 public:
  void NewChild(TObject*) {
    auto* child = NewForm<TForm>(frame);
    const std::string number = std::to_string(children.size() + 1);
    child->SetName("Doc" + number);
    child->SetCaption("Doc " + number);
    child->SetFormStyle(fsMDIChild);
    child->SetBounds(0, 0, 260, 180);
    child->SetPosition(poDefaultPosOnly);
    auto* menu = new TMainMenu(child);
    auto* document = new TMenuItem(child);
    document->SetCaption("Document " + number);
    document->SetGroupIndex(5);
    menu->Items()->Add(document);
    auto* info = new TMenuItem(child);
    info->SetCaption("Info");
    document->Add(info);
    child->SetMenu(menu);
    child->Show();
    children.push_back(child);
  }
  void Tile(TObject*) { frame->Tile(); }
  void Cascade(TObject*) { frame->Cascade(); }
  void ArrangeIcons(TObject*) { frame->ArrangeIcons(); }

  TForm* frame = nullptr;
  std::vector<TForm*> children;
};

class MDITest : public ::testing::Test {
 protected:
  void SetUp() override {
    ParkCursor();
    frame_ = NewForm<TForm>(nullptr);
    scenario_.frame = frame_;
    frame_->SetCaption("Frame");
    frame_->SetFormStyle(fsMDIForm);
    frame_->SetBounds(60, 40, 720, 520);
    auto* panel = new TPanel(frame_);
    panel->SetHeight(kPanelHeight);
    panel->SetAlign(alTop);
    panel->SetParent(frame_);
    menu_ = new TMainMenu(frame_);
    TMenuItem* file = AddItem(menu_->Items(), "&File", 0);
    AddItem(file, "&New", 0)->OnClick = TNotifyEvent(&scenario_, &TFrameScenario::NewChild);
    window_ = AddItem(menu_->Items(), "&Window", 9);
    AddItem(window_, "&Tile", 9)->OnClick = TNotifyEvent(&scenario_, &TFrameScenario::Tile);
    AddItem(window_, "&Cascade", 9)->OnClick = TNotifyEvent(&scenario_, &TFrameScenario::Cascade);
    AddItem(window_, "&Arrange icons", 9)->OnClick = TNotifyEvent(&scenario_, &TFrameScenario::ArrangeIcons);
    frame_->SetMenu(menu_);
    frame_->SetWindowMenu(window_);
    frame_->Show();
    ASSERT_TRUE(PumpUntil([&] { return frame_->Active(); }));
  }
  void TearDown() override {
    FreeComponent(frame_);
    EXPECT_TRUE(PumpUntilIdle());
    ParkCursor();
  }
  TMenuItem* AddItem(TMenuItem* parent, const char* caption, Byte group) {
    auto* item = new TMenuItem(frame_);
    item->SetCaption(caption);
    item->SetGroupIndex(group);
    parent->Add(item);
    return item;
  }
  HWND Frame() { return frame_->Handle(); }
  void NewChildByMenu() { ClickMenuPath(Frame(), 0, 0); }
  std::vector<std::string> Bar() { return BarTexts(::GetMenu(Frame())); }
  TWindowList WindowList() { return WindowListOf(window_->Handle()); }

  TForm* frame_ = nullptr;
  TMainMenu* menu_ = nullptr;
  TMenuItem* window_ = nullptr;
  TFrameScenario scenario_;
};

TEST_F(MDITest, ChildrenMadeFromTheMenuLiveInTheClientWithTheirMenuMergedAndListedOnce) {
  const HWND client = frame_->ClientHandle();
  ASSERT_NE(client, nullptr);
  EXPECT_EQ(::GetParent(client), Frame());
  char name[32] = {};
  ::GetClassNameA(client, name, sizeof name);
  EXPECT_EQ(::lstrcmpiA(name, "MDIClient"), 0) << name;
  // The client fills what the aligned panel leaves of the client area.
  EXPECT_EQ(WindowRectOf(client).Top - frame_->ClientOrigin().Y, kPanelHeight);
  EXPECT_EQ(WindowRectOf(client).Width(), frame_->ClientWidth());
  EXPECT_EQ(WindowRectOf(client).Height(), frame_->ClientHeight() - kPanelHeight);

  for (int i = 0; i < 3; ++i) NewChildByMenu();
  ASSERT_EQ(frame_->MDIChildCount(), 3);
  const auto& docs = scenario_.children;
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(frame_->MDIChildren(i), docs[static_cast<std::size_t>(i)]);
    EXPECT_EQ(::GetParent(docs[static_cast<std::size_t>(i)]->Handle()), client);
    EXPECT_EQ(ClassNameOf(docs[static_cast<std::size_t>(i)]->Handle()), "TForm");
  }
  EXPECT_EQ(frame_->ActiveMDIChild(), docs[2]);
  EXPECT_TRUE(docs[2]->Active());
  EXPECT_FALSE(docs[1]->Active());
  // The active child's group 5 sits between the parent's groups 0 and 9.
  EXPECT_EQ(Bar(), (std::vector<std::string>{"&File", "Document 3", "&Window"}));
  TWindowList list = WindowList();
  EXPECT_EQ(list.entries, (std::map<std::string, int>{{"Doc 1", 1}, {"Doc 2", 1}, {"Doc 3", 1}}));
  EXPECT_EQ(list.checked, "Doc 3");
  // The parent's own window-menu items stay in front of the list.
  EXPECT_EQ(::GetMenuItemID(window_->Handle(), 0), window_->Items(0)->Command());

  // Tiled, the children share the client without overlapping; a click into the first one makes it
  // the active child and brings its menu.
  ClickMenuPath(Frame(), 2, 0);
  for (int i = 0; i < 3; ++i) {
    const TRect a = WindowRectOf(docs[static_cast<std::size_t>(i)]->Handle());
    EXPECT_TRUE(WindowRectOf(client).Contains({a.Left + 1, a.Top + 1}));
    for (int j = i + 1; j < 3; ++j) {
      const TRect b = WindowRectOf(docs[static_cast<std::size_t>(j)]->Handle());
      const bool overlap = a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
      EXPECT_FALSE(overlap) << i << " and " << j;
    }
  }
  SaveScreenshot("mdi-tiled");
  ClickAt(docs[0]->ClientToScreen({docs[0]->ClientWidth() / 2, docs[0]->ClientHeight() / 2}));
  ASSERT_TRUE(PumpUntil([&] { return frame_->ActiveMDIChild() == docs[0]; }));
  EXPECT_TRUE(docs[0]->Active());
  EXPECT_FALSE(docs[2]->Active());
  EXPECT_EQ(Bar(), (std::vector<std::string>{"&File", "Document 1", "&Window"}));
  list = WindowList();
  EXPECT_EQ(list.entries.size(), 3u);
  for (const auto& [caption, count] : list.entries) EXPECT_EQ(count, 1) << caption;
  EXPECT_EQ(list.checked, "Doc 1");

  // Cascaded, each child's caption shows below and right of the one before.
  ClickMenuPath(Frame(), 2, 1);
  std::vector<TForm*> byTop = docs;
  std::sort(byTop.begin(), byTop.end(), [](TForm* a, TForm* b) { return a->Top() < b->Top(); });
  for (std::size_t i = 1; i < byTop.size(); ++i) {
    EXPECT_GT(byTop[i]->Top(), byTop[i - 1]->Top());
    EXPECT_GT(byTop[i]->Left(), byTop[i - 1]->Left());
  }
  SaveScreenshot("mdi-cascaded");

  // Opening the window menu twice lists every child still once.
  for (int round = 0; round < 2; ++round) {
    RECT bar{};
    ::GetMenuItemRect(Frame(), ::GetMenu(Frame()), 2, &bar);
    std::atomic<bool> done{false};
    TWatcher watcher([&] {
      ClickAt(Middle(FromRECT(bar)));
      WaitUntil([] { return ::FindWindowA("#32768", nullptr) && ::IsWindowVisible(::FindWindowA("#32768", nullptr)); });
      PressKey(VK_ESCAPE);
      PressKey(VK_ESCAPE);
      done = true;
    });
    ASSERT_TRUE(PumpUntil([&] { return done.load(); })) << "round " << round;
  }
  SettleInput();
  list = WindowList();
  EXPECT_EQ(list.entries, (std::map<std::string, int>{{"Doc 1", 1}, {"Doc 2", 1}, {"Doc 3", 1}}));
  EXPECT_EQ(GetObjectProp(*frame_, "WindowMenu"), window_);
  EXPECT_EQ(GetOrdProp(*frame_, "FormStyle"), fsMDIForm);
}

TEST_F(MDITest, ClosingTheActiveChildActivatesTheNextAndTheLastOneLeavesTheParentsMenu) {
  for (int i = 0; i < 3; ++i) NewChildByMenu();
  ASSERT_EQ(frame_->MDIChildCount(), 3);
  const std::vector<TForm*> docs = scenario_.children;
  ASSERT_EQ(frame_->ActiveMDIChild(), docs[2]);

  for (int remaining = 2; remaining >= 0; --remaining) {
    TForm* active = frame_->ActiveMDIChild();
    ASSERT_NE(active, nullptr);
    const std::string caption = active->Caption();
    const TPoint close = CaptionPointWith(active->Handle(), HTCLOSE);
    ASSERT_GE(close.X, 0) << "a close button on " << caption;
    ClickAt(close);
    ASSERT_TRUE(PumpUntil([&] { return frame_->MDIChildCount() == remaining; })) << caption;
    const TWindowList list = WindowList();
    EXPECT_EQ(list.entries.count(caption), 0u) << caption;
    EXPECT_EQ(static_cast<Integer>(list.entries.size()), remaining);
    if (remaining > 0) {
      TForm* next = frame_->ActiveMDIChild();
      ASSERT_NE(next, nullptr) << "a child is active after " << caption << " closed";
      EXPECT_NE(next->Caption(), caption);
      EXPECT_TRUE(next->Active());
      EXPECT_EQ(Bar()[1], "Document " + next->Caption().substr(4));
      EXPECT_EQ(list.checked, next->Caption());
    }
  }
  EXPECT_EQ(frame_->ActiveMDIChild(), nullptr);
  EXPECT_EQ(Bar(), (std::vector<std::string>{"&File", "&Window"}));
  EXPECT_EQ(menu_->MergedMenu(), nullptr);
}

TEST_F(MDITest, AMaximizedChildKeepsItsButtonsInTheBarWhileCtrlF6MovesOnAndMergesAnotherMenu) {
  for (int i = 0; i < 2; ++i) NewChildByMenu();
  const std::vector<TForm*> docs = scenario_.children;
  ASSERT_EQ(frame_->ActiveMDIChild(), docs[1]);

  const TPoint maximize = CaptionPointWith(docs[1]->Handle(), HTMAXBUTTON);
  ASSERT_GE(maximize.X, 0);
  ClickAt(maximize);
  ASSERT_TRUE(PumpUntil([&] { return docs[1]->WindowState() == wsMaximized; }));
  // The system put the child's menu icon first and its buttons last; the library's items between.
  HMENU bar = ::GetMenu(Frame());
  auto systemItemsAround = [&] {
    const int count = ::GetMenuItemCount(bar);
    const UINT last = count > 0 ? ::GetMenuItemID(bar, count - 1) : 0;
    return count > 4 && (last == SC_CLOSE || last == SC_RESTORE) && (::GetMenuState(bar, 0, MF_BYPOSITION) & MF_POPUP);
  };
  ASSERT_TRUE(PumpUntil(systemItemsAround));
  EXPECT_EQ(Bar(), (std::vector<std::string>{"&File", "Document 2", "&Window"}));
  const int withSystemItems = ::GetMenuItemCount(bar);
  SaveScreenshot("mdi-maximized");

  // Ctrl+F6 goes through the client's keys to the next child, which comes maximized, and its
  // menu is merged without losing the system's items.
  PressKey(VK_F6, TModifier::Control);
  ASSERT_TRUE(PumpUntil([&] { return frame_->ActiveMDIChild() == docs[0]; }));
  EXPECT_EQ(docs[0]->WindowState(), wsMaximized);
  ASSERT_TRUE(PumpUntil(systemItemsAround));
  EXPECT_EQ(Bar(), (std::vector<std::string>{"&File", "Document 1", "&Window"}));
  EXPECT_EQ(::GetMenuItemCount(bar), withSystemItems) << "the system's items, once each";
  // A menu changed while the child is maximized keeps the system's items around the bar's own.
  docs[0]->Menu()->Items()->Items(0)->SetCaption("Sheet 1");
  EXPECT_EQ(Bar(), (std::vector<std::string>{"&File", "Sheet 1", "&Window"}));
  EXPECT_TRUE(systemItemsAround());
  EXPECT_EQ(::GetMenuItemCount(bar), withSystemItems);

  // Restored, the bar holds the library's items only.
  docs[0]->SetWindowState(wsNormal);
  ASSERT_TRUE(PumpUntil([&] { return ::GetMenuItemCount(bar) == 3; }));
  EXPECT_EQ(Bar(), (std::vector<std::string>{"&File", "Sheet 1", "&Window"}));
}

TEST_F(MDITest, MinimizedChildrenAreArrangedInARowAtTheBottomOfTheClient) {
  for (int i = 0; i < 2; ++i) NewChildByMenu();
  const std::vector<TForm*> docs = scenario_.children;
  for (TForm* doc : docs) {
    const TPoint minimize = CaptionPointWith(doc->Handle(), HTMINBUTTON);
    ASSERT_GE(minimize.X, 0);
    ClickAt(minimize);
    ASSERT_TRUE(PumpUntil([&] { return doc->WindowState() == wsMinimized; })) << doc->Caption();
  }
  // Moved away from their row, then arranged again from the window menu.
  ::SetWindowPos(docs[0]->Handle(), nullptr, 40, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  ClickMenuPath(Frame(), 2, 2);
  const TRect client = WindowRectOf(frame_->ClientHandle());
  const TRect a = WindowRectOf(docs[0]->Handle());
  const TRect b = WindowRectOf(docs[1]->Handle());
  EXPECT_EQ(a.Top, b.Top);
  EXPECT_GT(a.Top, client.Top + client.Height() / 2);
  EXPECT_TRUE(a.Right <= b.Left || b.Right <= a.Left);
  SaveScreenshot("mdi-arranged-icons");
}

TEST_F(MDITest, AChildNeedsAnMDIParentAndAHiddenChildHandsTheActivationOn) {
  auto* lone = NewForm<TForm>(nullptr);
  frame_->SetFormStyle(fsNormal);
  lone->SetFormStyle(fsMDIChild);
  EXPECT_THROW(lone->Show(), EInvalidOperation);
  FreeComponent(lone);
  EXPECT_EQ(frame_->ClientHandle(), nullptr);

  frame_->SetFormStyle(fsMDIForm);
  ASSERT_NE(frame_->ClientHandle(), nullptr);
  for (int i = 0; i < 2; ++i) scenario_.NewChild(nullptr);
  const std::vector<TForm*> docs = scenario_.children;
  ASSERT_EQ(frame_->ActiveMDIChild(), docs[1]);
  docs[1]->Hide();
  EXPECT_EQ(frame_->ActiveMDIChild(), docs[0]);
  EXPECT_EQ(WindowList().entries, (std::map<std::string, int>{{"Doc 1", 1}}));
  // BringToFront on a child makes it the active one.
  docs[1]->Show();
  docs[0]->BringToFront();
  EXPECT_EQ(frame_->ActiveMDIChild(), docs[0]);
  EXPECT_EQ(Bar(), (std::vector<std::string>{"&File", "Document 1", "&Window"}));
}

}  // namespace
}  // namespace tervane::test
