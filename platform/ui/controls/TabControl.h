#pragma once
// Tab controls over the system's tab control ("SysTabControl32", superclassed under the component's
// class name): TTabControl, a row of tabs named by a string list that reports the chosen index;
// TPageControl, whose tabs are its TTabSheet pages and which shows the page of the chosen tab.

#include <vector>

#include "platform/classes/Strings.h"
#include "platform/ui/windows/Controls.h"

namespace tervane {

class TCustomImageList;

enum TTabPosition { tpTop, tpBottom, tpLeft, tpRight };
enum TTabStyle { tsTabs, tsButtons, tsFlatButtons };

// Asked before the user's choice of another tab takes effect; clearing allowChange keeps the tab.
using TTabChangingEvent = TDelegate<void(TObject* sender, bool& allowChange)>;

class TCustomTabControl : public TWinControl {
  TERVANE_CLASS(TCustomTabControl, TWinControl)

 public:
  explicit TCustomTabControl(TComponent* owner);
  ~TCustomTabControl() override;

  // The selected tab, -1 when none. Setting it sends no OnChanging/OnChange: those follow the user.
  Integer TabIndex();
  void SetTabIndex(Integer index);
  Integer TabCount() const { return static_cast<Integer>(tabCaptions_.size()); }

  TTabPosition TabPosition() const { return tabPosition_; }
  void SetTabPosition(TTabPosition position);
  TTabStyle Style() const { return style_; }
  void SetStyle(TTabStyle style);
  bool MultiLine() const { return multiLine_; }
  void SetMultiLine(bool value);
  TCustomImageList* Images() const { return images_; }
  void SetImages(TCustomImageList* images);

  // The tab's rectangle in client coordinates (empty without a window or for a bad index).
  TRect TabRect(Integer index);
  // The tab at a client point, or -1.
  Integer IndexOfTabAt(Integer x, Integer y);

  TNotifyEvent OnChange;
  TTabChangingEvent OnChanging;

 protected:
  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;
  void DestroyWnd() override;
  void Dispatch(TMessage& message) override;
  void AdjustClientRect(TRect& rect) override;
  void Notification(TComponent* component, TOperation operation) override;

  // Replaces the tabs (captions and image indexes), keeping the selection where it still exists.
  void SetTabItems(std::vector<AnsiString> captions, std::vector<Integer> imageIndexes);
  virtual bool CanChange();
  virtual void Change();

 private:
  void InsertTabItems();

  std::vector<AnsiString> tabCaptions_;
  std::vector<Integer> tabImages_;
  Integer tabIndex_ = -1;
  TTabPosition tabPosition_ = tpTop;
  TTabStyle style_ = tsTabs;
  bool multiLine_ = false;
  TCustomImageList* images_ = nullptr;
};

class TTabControl : public TCustomTabControl {
  TERVANE_CLASS(TTabControl, TCustomTabControl)

 public:
  explicit TTabControl(TComponent* owner);

  // The tab captions; editing the list rebuilds the tabs. Tab i shows image i of Images.
  TStringList* Tabs() { return &tabs_; }

 private:
  void TabsChanged(TObject*);

  TStringList tabs_;
};

class TPageControl;

// A page of a page control: its Caption is the tab's; only the active page is visible.
class TTabSheet : public TWinControl {
  TERVANE_CLASS(TTabSheet, TWinControl)

 public:
  explicit TTabSheet(TComponent* owner);
  ~TTabSheet() override;

  TPageControl* PageControl() const { return pageControl_; }
  // Puts the page into `pageControl` (its Parent too), last; null takes it out.
  void SetPageControl(TPageControl* pageControl);
  void SetParent(TWinControl* parent) override;
  Integer PageIndex() const;
  Integer ImageIndex() const { return imageIndex_; }
  void SetImageIndex(Integer index);

 protected:
  void Dispatch(TMessage& message) override;

 private:
  friend class TPageControl;
  TPageControl* pageControl_ = nullptr;
  Integer imageIndex_ = -1;
};

class TPageControl : public TCustomTabControl {
  TERVANE_CLASS(TPageControl, TCustomTabControl)

 public:
  explicit TPageControl(TComponent* owner);
  ~TPageControl() override;

  Integer PageCount() const { return static_cast<Integer>(pages_.size()); }
  TTabSheet* Pages(Integer index) const;
  TTabSheet* ActivePage() const { return activePage_; }
  void SetActivePage(TTabSheet* page);
  Integer ActivePageIndex() const;
  void SetActivePageIndex(Integer index);

 protected:
  void Change() override;

 private:
  friend class TTabSheet;
  void InsertPage(TTabSheet* page);
  void RemovePage(TTabSheet* page);
  void UpdateTabs();
  void ShowOnly(TTabSheet* page);

  std::vector<TTabSheet*> pages_;  // children, not owned
  TTabSheet* activePage_ = nullptr;
};

}  // namespace tervane
