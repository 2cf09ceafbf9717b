/*
 * Implements the system tab control in a shared base, with two ways to feed it: TTabControl takes
 * tabs from a string list, TPageControl from its child sheets. Both hand captions and image
 * numbers to SetTabItems, which stores them so that a recreated window can be filled again. A
 * user's click arrives as CN_NOTIFY, asks CanChange first and then runs Change, which TPageControl
 * overrides to swap the visible sheet. Selecting from code goes through SetTabIndex and raises
 * neither event. Sheets and page control point at each other, so joining and leaving keep both
 * sides in step.
 */
#include "platform/ui/controls/TabControl.h"

#include <algorithm>

#include "platform/ui/graphics/ImageList.h"
#include "platform/ui/windows/MessageOrigin.h"
#include "platform/core/Win32Extras.h"

namespace tervane {

TCustomTabControl::TCustomTabControl(TComponent* owner) : TWinControl(owner) {
  SetControlStyle({csAcceptsControls, csDoubleClicks});
  UpdateBoundsFields(0, 0, 289, 193);
  SetTabStop(true);
}

// Dropping the image list withdraws the free notification, so the list does not keep a pointer to
// a destroyed control.
TCustomTabControl::~TCustomTabControl() { SetImages(nullptr); }

void TCustomTabControl::CreateParams(TCreateParams& params) {
  static const bool registered = [] {
    INITCOMMONCONTROLSEX init{sizeof init, ICC_TAB_CLASSES};
    return ::InitCommonControlsEx(&init) != FALSE;
  }();
  (void)registered;
  TWinControl::CreateParams(params);
  params.SystemClass = WC_TABCONTROLA;
  params.Style |= WS_CLIPCHILDREN;
  static constexpr DWORD positions[] = {0, TCS_BOTTOM, TCS_VERTICAL, TCS_VERTICAL | TCS_RIGHT};
  static constexpr DWORD styles[] = {TCS_TABS, TCS_BUTTONS, TCS_BUTTONS | TCS_FLATBUTTONS};
  // Both tables are indexed by the enums' values and have to keep their order.
  params.Style |= positions[tabPosition_] | styles[style_];
  // Side tabs are drawn by the system only on several rows.
  if (multiLine_ || tabPosition_ == tpLeft || tabPosition_ == tpRight) params.Style |= TCS_MULTILINE;
}

void TCustomTabControl::CreateWnd() {
  TWinControl::CreateWnd();
  // The image list comes before the tabs because it can change their height, and the Realign that
  // ends InsertTabItems should measure the final size.
  if (images_) ::SendMessageA(Handle(), TCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images_->Handle()));
  InsertTabItems();
}

void TCustomTabControl::DestroyWnd() {
  // Saved while the window can still be asked; InsertTabItems selects it again in the next window.
  tabIndex_ = TabIndex();
  TWinControl::DestroyWnd();
}

void TCustomTabControl::InsertTabItems() {
  if (!HandleAllocated()) return;
  ::SendMessageA(Handle(), TCM_DELETEALLITEMS, 0, 0);
  for (std::size_t i = 0; i < tabCaptions_.size(); ++i) {
    TCITEMA item{};
    item.mask = TCIF_TEXT | TCIF_IMAGE;
    // The cast only satisfies the structure's type; inserting an item reads the text and doesn't
    // write to it.
    item.pszText = const_cast<char*>(tabCaptions_[i].c_str());
    item.iImage = tabImages_[i];
    ::SendMessageA(Handle(), TCM_INSERTITEMA, i, reinterpret_cast<LPARAM>(&item));
  }
  ::SendMessageA(Handle(), TCM_SETCURSEL, static_cast<WPARAM>(tabIndex_), 0);
  // The tabs may now take more or fewer rows, which changes the area left for aligned children.
  Realign();
}

void TCustomTabControl::SetTabItems(std::vector<AnsiString> captions, std::vector<Integer> imageIndexes) {
  // The selection is read before the lists are replaced, while it still refers to the old tabs.
  if (HandleAllocated()) tabIndex_ = TabIndex();
  tabCaptions_ = std::move(captions);
  tabImages_ = std::move(imageIndexes);
  // Keeps one image entry per caption, as InsertTabItems indexes both lists together; -1 means no
  // image.
  tabImages_.resize(tabCaptions_.size(), -1);
  // With tab 4 selected and only three captions left, the selection becomes 2; with none left it
  // becomes -1, and the next line selects tab 0 once tabs exist again.
  if (tabIndex_ >= TabCount()) tabIndex_ = TabCount() - 1;
  if (tabIndex_ < 0 && TabCount() > 0) tabIndex_ = 0;
  InsertTabItems();
}

Integer TCustomTabControl::TabIndex() {
  // The window holds the true selection while it exists, and the field is only a copy for the time
  // without one.
  if (HandleAllocated()) tabIndex_ = static_cast<Integer>(::SendMessageA(Handle(), TCM_GETCURSEL, 0, 0));
  return tabIndex_;
}

void TCustomTabControl::SetTabIndex(Integer index) {
  // -1 is accepted and clears the selection; other values out of range are ignored.
  if (index < -1 || index >= TabCount()) return;
  tabIndex_ = index;
  if (HandleAllocated()) ::SendMessageA(Handle(), TCM_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void TCustomTabControl::SetTabPosition(TTabPosition position) {
  if (position == tabPosition_) return;
  tabPosition_ = position;
  // The position is a window style set in CreateParams, so a new window is needed; CreateWnd fills
  // it from the stored lists.
  RecreateWnd();
}

void TCustomTabControl::SetStyle(TTabStyle style) {
  if (style == style_) return;
  style_ = style;
  RecreateWnd();
}

void TCustomTabControl::SetMultiLine(bool value) {
  if (value == multiLine_) return;
  multiLine_ = value;
  RecreateWnd();
}

void TCustomTabControl::SetImages(TCustomImageList* images) {
  if (images == images_) return;
  // The notification moves from the old list to the new one, so that Notification hears of the
  // destruction of the list in use.
  if (images_) images_->RemoveFreeNotification(this);
  images_ = images;
  if (images_) images_->FreeNotification(this);
  if (HandleAllocated() && !ComponentState().Contains(csDestroying)) {
    ::SendMessageA(Handle(), TCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images_ ? images_->Handle() : nullptr));
    Realign();
  }
}

void TCustomTabControl::Notification(TComponent* component, TOperation operation) {
  TWinControl::Notification(component, operation);
  if (operation == opRemove && component == images_) SetImages(nullptr);
}

TRect TCustomTabControl::TabRect(Integer index) {
  RECT rect{};
  if (HandleAllocated() && index >= 0 && index < TabCount())
    ::SendMessageA(Handle(), TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&rect));
  return Rect(rect.left, rect.top, rect.right, rect.bottom);
}

Integer TCustomTabControl::IndexOfTabAt(Integer x, Integer y) {
  if (!HandleAllocated()) return -1;
  TCHITTESTINFO hit{{x, y}, 0};
  // The system also answers -1 for a point on no tab, the same result as without a window.
  return static_cast<Integer>(::SendMessageA(Handle(), TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
}

void TCustomTabControl::AdjustClientRect(TRect& rect) {
  TWinControl::AdjustClientRect(rect);
  if (!HandleAllocated()) return;
  RECT display{rect.Left, rect.Top, rect.Right, rect.Bottom};
  ::SendMessageA(Handle(), TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&display));
  // TCM_ADJUSTRECT can turn a very small rectangle inside out; the max makes it empty instead.
  rect = Rect(display.left, display.top, std::max(display.left, display.right), std::max(display.top, display.bottom));
}

bool TCustomTabControl::CanChange() {
  bool allowChange = true;
  if (OnChanging) OnChanging(this, allowChange);
  return allowChange;
}

void TCustomTabControl::Change() {
  if (OnChange) OnChange(this);
}

void TCustomTabControl::Dispatch(TMessage& message) {
  if (message.Msg == CN_NOTIFY) {
    // LParam is read as a pointer below, so this check has to come first; a notification from
    // another thread gets result 0 and goes no further.
    if (!MessageSentByThisThread()) {
      message.Result = 0;
      return;
    }
    switch (reinterpret_cast<NMHDR*>(message.LParam)->code) {
      // The system expects TRUE to block the change, the reverse of CanChange.
      case TCN_SELCHANGING: message.Result = CanChange() ? FALSE : TRUE; return;
      case TCN_SELCHANGE:
        tabIndex_ = TabIndex();
        Change();
        message.Result = 0;
        return;
      default: break;
    }
  }
  TWinControl::Dispatch(message);
}

TTabControl::TTabControl(TComponent* owner) : TCustomTabControl(owner) {
  tabs_.OnChange = TNotifyEvent(this, &TTabControl::TabsChanged);
}

void TTabControl::TabsChanged(TObject*) {
  std::vector<AnsiString> captions;
  std::vector<Integer> images;
  for (Integer i = 0; i < tabs_.Count(); ++i) {
    captions.push_back(tabs_.Strings(i));
    // Each tab uses its own number as its image number.
    images.push_back(i);
  }
  // The selection is kept by number, not by text: a line inserted before the selected tab leaves
  // the number as it was, so another caption is then selected.
  SetTabItems(std::move(captions), std::move(images));
}

TTabSheet::TTabSheet(TComponent* owner) : TWinControl(owner) {
  SetControlStyle({csAcceptsControls});
  SetAlign(alClient);
  // A sheet stays hidden until its page control makes it the active page.
  SetVisible(false);
}

TTabSheet::~TTabSheet() {
  if (pageControl_) pageControl_->RemovePage(this);
}

void TTabSheet::SetPageControl(TPageControl* pageControl) { SetParent(pageControl); }

void TTabSheet::SetParent(TWinControl* parent) {
  auto* pageControl = dynamic_cast<TPageControl*>(parent);
  // The old page control is left first, while pageControl_ still points to it. Joining waits until
  // the new parent is set, because InsertPage may show the sheet at once. Setting the same page
  // control again changes no page list.
  if (pageControl_ && pageControl_ != pageControl) pageControl_->RemovePage(this);
  TWinControl::SetParent(parent);
  if (pageControl && pageControl_ != pageControl) pageControl->InsertPage(this);
}

Integer TTabSheet::PageIndex() const {
  if (!pageControl_) return -1;
  const auto& pages = pageControl_->pages_;
  return static_cast<Integer>(std::find(pages.begin(), pages.end(), this) - pages.begin());
}

void TTabSheet::SetImageIndex(Integer index) {
  if (index == imageIndex_) return;
  imageIndex_ = index;
  if (pageControl_) pageControl_->UpdateTabs();
}

void TTabSheet::Dispatch(TMessage& message) {
  TWinControl::Dispatch(message);
  // The tab shows a copy of the caption, so the copies are renewed when it changes.
  if (message.Msg == CM_TEXTCHANGED && pageControl_) pageControl_->UpdateTabs();
}

TPageControl::TPageControl(TComponent* owner) : TCustomTabControl(owner) {}

// Clearing each back pointer makes the sheets' own destructors skip RemovePage, which would
// otherwise use a page list that is already gone.
TPageControl::~TPageControl() {
  // The pages are children: they go with the window control's destructor, after this one.
  for (TTabSheet* page : pages_) page->pageControl_ = nullptr;
  pages_.clear();
  activePage_ = nullptr;
}

TTabSheet* TPageControl::Pages(Integer index) const {
  return index >= 0 && index < PageCount() ? pages_[static_cast<std::size_t>(index)] : nullptr;
}

Integer TPageControl::ActivePageIndex() const { return activePage_ ? activePage_->PageIndex() : -1; }

// An index out of range gives a null page, so -1 leaves no page active.
void TPageControl::SetActivePageIndex(Integer index) { SetActivePage(Pages(index)); }

void TPageControl::SetActivePage(TTabSheet* page) {
  // A sheet of another page control is refused; null is allowed and hides all pages.
  if (page && page->pageControl_ != this) return;
  ShowOnly(page);
  SetTabIndex(page ? page->PageIndex() : -1);
}

void TPageControl::ShowOnly(TTabSheet* page) {
  activePage_ = page;
  // The new page is shown before the others are hidden, so there is no moment with none visible.
  if (page) page->SetVisible(true);
  for (TTabSheet* other : pages_)
    if (other != page) other->SetVisible(false);
}

void TPageControl::InsertPage(TTabSheet* page) {
  // Set first because PageIndex and SetActivePage both depend on it.
  page->pageControl_ = this;
  pages_.push_back(page);
  UpdateTabs();
  if (!activePage_) SetActivePage(page);
}

void TPageControl::RemovePage(TTabSheet* page) {
  // Taken before the back pointer is cleared, since PageIndex answers -1 after that.
  const Integer index = page->PageIndex();
  page->pageControl_ = nullptr;
  std::erase(pages_, page);
  if (ComponentState().Contains(csDestroying)) return;
  // The active page's place goes to the page that follows it (or the new last one).
  TTabSheet* next = activePage_ == page ? Pages(std::min(index, PageCount() - 1)) : activePage_;
  // activePage_ may still be the removed sheet here; its PageIndex is now -1, so the selection is
  // cleared until the next line sets it. Removing active B from A, B, C makes C active, removing
  // active C makes B active, and removing the only page leaves none.
  UpdateTabs();
  SetActivePage(next);
}

void TPageControl::UpdateTabs() {
  std::vector<AnsiString> captions;
  std::vector<Integer> images;
  for (TTabSheet* page : pages_) {
    captions.push_back(page->Caption());
    images.push_back(page->ImageIndex());
  }
  SetTabItems(std::move(captions), std::move(images));
  // SetTabItems keeps the selected number, which may now belong to another page, so the tab is
  // selected again by page.
  if (activePage_) SetTabIndex(activePage_->PageIndex());
}

void TPageControl::Change() {
  // The tab is already selected by the system, so only the sheets are swapped, and this happens
  // before OnChange so that its handler sees the new active page.
  ShowOnly(Pages(TabIndex()));
  TCustomTabControl::Change();
}

}  // namespace tervane
