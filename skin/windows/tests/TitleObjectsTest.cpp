// The title objects of a form skinner and its system menu object: defaults, what a title button
// copies, which changes repaint the title, and the system menu's answers for real forms.

#include <gtest/gtest.h>

#include <string>

#include "platform/ui/tests/UiTestSupport.h"
#include "platform/ui/windows/Forms.h"
#include "skin/windows/provider/SkinProvider.h"
#include "skin/windows/sysmenu/SystemMenu.h"
#include "skin/windows/titles/TitleObjects.h"

namespace tervane::test {
namespace {

// Exercises the title button collection, the added title, the title icon and the system menu
// object, first against a counting host and then against real forms. THost serves as owner and
// title host at once: it counts repaint requests and reports a loading flag that a test can
// switch, so a property change is judged by how far the counter moved. The system menu tests
// create the form's handle and call UpdateSysMenuStyle on the skinner before they expect anything
// to be visible, and UpdateItems must run before the item pointers are read.
class THost : public TPersistent, public TacTitleHost {
 public:
  void RepaintTitleNow() override { ++repaints; }
  bool TitleHostLoading() const override { return loading; }
  int repaints = 0;
  bool loading = false;
};

// Reports its own destruction through the caller's bool, which shows the moment the button lets
// its animation go. The bool must still exist at that moment.
class TMark : public TacButtonAnimation {
 public:
  explicit TMark(bool* freed) : freed_(freed) {}
  ~TMark() override { *freed_ = true; }

 private:
  bool* freed_;
};

TEST(TitleObjects, TitleButtonsDefaultsCopiesAndRepaints) {
  THost host;
  TsTitleButtons buttons(&host, &host);
  TsTitleButton* first = buttons.Add();
  EXPECT_EQ(first->Name(), "TsTitleButton");
  EXPECT_EQ(first->DisplayName(), "TsTitleButton");
  EXPECT_TRUE(first->UseSkinData());
  EXPECT_TRUE(first->Enabled());
  EXPECT_TRUE(first->Visible());
  EXPECT_EQ(buttons.GetOwner(), &host);

  first->SetName("Pin");
  first->SetHint("pin the window");
  first->SetEnabled(false);
  first->SetUseSkinData(false);
  first->SetVisible(false);
  // The count is 1 after the name, hint, Enabled and UseSkinData were set too, so none of those
  // asks for a repaint of its own.
  EXPECT_EQ(host.repaints, 1) << "hiding a button repaints the title";
  // Setting the value it already has must not ask for another repaint.
  first->SetVisible(false);
  EXPECT_EQ(host.repaints, 1);
  TBitmap glyph(5, 4, pf24bit);
  first->SetGlyph(&glyph);

  TsTitleButton* second = buttons.Add();
  // The copied properties of the first button were all moved off their defaults above, so one that
  // Assign skipped would show its default here.
  second->Assign(first);
  EXPECT_EQ(second->Name(), "Pin");
  EXPECT_EQ(second->Hint(), "pin the window");
  EXPECT_FALSE(second->Enabled());
  EXPECT_FALSE(second->UseSkinData());
  EXPECT_EQ(second->Glyph()->Width(), 5);
  EXPECT_TRUE(second->Visible()) << "Visible is not copied";

  // A new glyph drops the hover animation that cached the old look.
  bool freed = false;
  second->ButtonState().Animation = std::make_unique<TMark>(&freed);
  TBitmap other(7, 7, pf32bit);
  second->SetGlyph(&other);
  EXPECT_TRUE(freed);
}

TEST(TitleObjects, AddedTitleRepaintsUnlessLoadingAndTitleIconKeepsItsValues) {
  THost host;
  TacAddedTitle added(&host);
  EXPECT_TRUE(added.ShowMainCaption());
  EXPECT_EQ(added.Font()->Color(), clNone);
  added.SetText("second");
  added.SetShowMainCaption(false);
  // One repaint for the text and one for the caption flag: the requests are not merged.
  EXPECT_EQ(host.repaints, 2);
  added.SetText("second");
  EXPECT_EQ(host.repaints, 2);
  // The same kind of change that raised the count above must now leave it at 2.
  host.loading = true;
  added.SetText("while loading");
  EXPECT_EQ(host.repaints, 2);

  TsTitleIcon icon;
  EXPECT_EQ(icon.Width(), 0);
  EXPECT_EQ(icon.Height(), 0);
  EXPECT_TRUE(icon.Glyph()->Empty());
}

TEST(TitleObjects, TheSystemMenuAnswersForTheSkinnersForm) {
  TForm* form = NewForm<TForm>(nullptr);
  TsSkinProvider* provider = NewSkinProvider(form);
  // Owned by the skinner, as the skinner's own is.
  TsSystemMenu& menu = *new TsSystemMenu(provider, provider);
  EXPECT_EQ(menu.Name(), "SysMenu");
  EXPECT_FALSE(menu.VisibleClose()) << "the skinner has not taken the system menu style yet";

  form->HandleNeeded();
  provider->UpdateSysMenuStyle(true);
  EXPECT_TRUE(menu.VisibleClose());
  EXPECT_TRUE(menu.VisibleMax());
  EXPECT_TRUE(menu.EnabledMin());
  // Nothing is called on the menu between this change and the questions below, so the same object
  // that just offered maximize has to follow the new border style.
  form->SetBorderStyle(bsDialog);
  EXPECT_TRUE(menu.VisibleClose());
  EXPECT_FALSE(menu.VisibleMax());
  EXPECT_FALSE(menu.VisibleMin());
  EXPECT_FALSE(menu.SizeVisible());
  FreeComponent(form);
}

// A system menu that offers neither maximize nor minimize, whatever the form allows.
class TNoSizingMenu : public TsSystemMenu {
 public:
  using TsSystemMenu::TsSystemMenu;
  // Only these three answers change. Restore's visibility has no override, so the test can tell
  // that it follows close.
  bool VisibleMax() override { return false; }
  bool EnabledMin() override { return false; }
  bool VisibleClose() override { return false; }
};

TEST(TitleObjects, TheSystemMenusItemsFollowADescendantsAnswers) {
  TForm* form = NewForm<TForm>(nullptr);
  TsSkinProvider* provider = NewSkinProvider(form);
  form->HandleNeeded();
  provider->UpdateSysMenuStyle(true);
  // Each menu owned by a component of its own (both are named "SysMenu").
  TComponent* owners[2] = {new TComponent(form), new TComponent(form)};
  // Both menus serve the same skinner and form, so a difference between their items can come only
  // from the overrides.
  TsSystemMenu& own = *new TsSystemMenu(owners[0], provider);
  TNoSizingMenu& chosen = *new TNoSizingMenu(owners[1], provider);
  own.UpdateItems(true);
  chosen.UpdateItems(true);
  ASSERT_TRUE(own.MaximizeItem && own.MinimizeItem && own.CloseItem && own.RestoreItem);
  ASSERT_TRUE(chosen.MaximizeItem && chosen.MinimizeItem && chosen.CloseItem && chosen.RestoreItem);
  EXPECT_TRUE(own.MaximizeItem->Visible());
  EXPECT_TRUE(own.MinimizeItem->Enabled());
  EXPECT_TRUE(own.CloseItem->Visible());
  EXPECT_TRUE(own.RestoreItem->Visible());
  EXPECT_FALSE(chosen.MaximizeItem->Visible());
  EXPECT_FALSE(chosen.MinimizeItem->Enabled());
  EXPECT_FALSE(chosen.CloseItem->Visible());
  EXPECT_FALSE(chosen.RestoreItem->Visible()) << "restore shows with close";
  // Answers has to go through the overridable methods as well. If it asked the form directly, the
  // title bar would show a maximize button that the menu denies.
  EXPECT_FALSE(chosen.Answers().VisibleMax) << "the title buttons follow the same answers";
  EXPECT_TRUE(own.Answers().VisibleMax);
  FreeComponent(form);
}

// The items take their captions from the window's own system menu, the text before a tab; of the
// standard items only close takes the shortcut written after it, while the application's own
// commands keep theirs.
TEST(TitleObjects, TheSystemMenusItemsTakeTheWindowsTextsAndOnlyCloseItsShortcut) {
  TForm* form = NewForm<TForm>(nullptr);
  TsSkinProvider* provider = NewSkinProvider(form);
  form->HandleNeeded();
  provider->UpdateSysMenuStyle(true);
  // FALSE returns the window's own copy of the system menu, which may be changed; TRUE would reset
  // it to the default.
  const HMENU system = ::GetSystemMenu(form->Handle(), FALSE);
  ASSERT_NE(system, nullptr);
  // Windows uses the low four bits of a system command itself, and its own commands start at
  // 0xF000, so an added command stays below that with those bits clear, as 0x120 does.
  constexpr UINT kOwnCommand = 0x120;
  ::AppendMenuA(system, MF_STRING, kOwnCommand, "Pin\tCtrl+P");
  // Each text carries a shortcut, so the five that must be dropped are seen to be dropped.
  const struct {
    UINT command;
    const char* text;
  } texts[] = {{SC_RESTORE, "Back\tCtrl+R"}, {SC_MOVE, "Shift\tCtrl+M"}, {SC_SIZE, "Span\tCtrl+S"},
               {SC_MINIMIZE, "Down\tCtrl+N"}, {SC_MAXIMIZE, "Up\tCtrl+X"},   {SC_CLOSE, "Shut\tAlt+F4"}};
  // Passing the same command as the new id keeps the entry reachable under its standard command;
  // only the text changes.
  for (const auto& t : texts) ASSERT_TRUE(::ModifyMenuA(system, t.command, MF_BYCOMMAND | MF_STRING, t.command, t.text));

  TsSystemMenu& menu = *new TsSystemMenu(provider, provider);
  menu.UpdateItems(true);
  // Filled after UpdateItems because the table copies the item pointers as they are now.
  const struct {
    TMenuItem* item;
    const char* caption;
    TShortCut shortCut;
  } expected[] = {
      {menu.RestoreItem, "Back", 0},  {menu.MoveItem, "Shift", 0},   {menu.SizeItem, "Span", 0},
      {menu.MinimizeItem, "Down", 0}, {menu.MaximizeItem, "Up", 0}, {menu.CloseItem, "Shut", TextToShortCut("Alt+F4")},
  };
  for (const auto& e : expected) {
    ASSERT_NE(e.item, nullptr);
    SCOPED_TRACE(e.caption);
    EXPECT_EQ(e.item->Caption(), e.caption);
    EXPECT_EQ(e.item->ShortCut(), e.shortCut);
  }
  // Guards the check of the close item: were this 0, an item without a shortcut would have passed
  // as well.
  EXPECT_NE(TextToShortCut("Alt+F4"), 0);
  ASSERT_EQ(menu.ExtraItemCount, 1);
  TMenuItem* own = nullptr;
  // An extra item is found by its Tag, which holds the command it came from.
  for (Integer i = 0; i < menu.Items()->Count(); ++i)
    if (menu.Items()->Items(i)->Tag() == static_cast<NativeInt>(kOwnCommand)) own = menu.Items()->Items(i);
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->Caption(), "Pin");
  EXPECT_EQ(own->ShortCut(), TextToShortCut("Ctrl+P"));
  EXPECT_NE(own->ShortCut(), 0);

  // A text as long as a menu item's may be is read whole.
  const std::string longest(255, 'm');
  ASSERT_TRUE(::ModifyMenuA(system, SC_MOVE, MF_BYCOMMAND | MF_STRING, SC_MOVE, longest.c_str()));
  // A second update of the same menu must pick up the replaced text. Its 255 characters and the
  // closing null need 256 bytes, so a buffer one byte shorter would lose the last letter.
  menu.UpdateItems(true);
  ASSERT_NE(menu.MoveItem, nullptr);
  EXPECT_EQ(menu.MoveItem->Caption(), longest);
  FreeComponent(form);
}

}  // namespace
}  // namespace tervane::test
