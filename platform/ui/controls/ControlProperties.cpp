/*
 * Fills the table that lets properties and events of controls be reached by name. Each
 * TPublished<T> chain ties a string to the member pointers of one class: a getter and mostly a
 * setter for values, a getter alone for objects, a single pointer for events. The four Register
 * helpers group the classes, and RegisterControlProperties runs them once per process; it has to
 * run before any of these names can be found. The compiler checks the member pointers but not the
 * strings, so a misspelled name still builds.
 */
#include "platform/ui/controls/ControlProperties.h"

#include <mutex>

#include "platform/classes/PublishedProperties.h"
#include "platform/ui/controls/BitBtn.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/ComboBox.h"
#include "platform/ui/controls/Edit.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/Panel.h"
#include "platform/ui/controls/ProgressBar.h"
#include "platform/ui/controls/SpeedButton.h"
#include "platform/ui/controls/StatusBar.h"
#include "platform/ui/controls/TabControl.h"
#include "platform/ui/controls/ToolBar.h"
#include "platform/ui/graphics/ImageList.h"
#include "platform/ui/windows/Forms.h"
#include "platform/ui/windows/Frame.h"
#include "platform/ui/windows/Menus.h"

namespace tervane {

namespace {

// Covers the helper objects that controls and scrolling windows hand out through Object entries,
// such as Font, Constraints and the two scroll bars, so that their own values have names too.
void RegisterGraphicsObjects() {
  // The builder is a temporary that ends with the statement, so what the chain records has to be
  // kept outside it. Each accessor should stay a single function, as an overload can leave an
  // expression such as &TFont::Color ambiguous. The Set call passes names but no enumerator
  // values, so only the place in the list links "fsItalic" to its element: reordering the names
  // would change their meaning.
  TPublished<TFont>()
      .Ordinal("Charset", &TFont::Charset, &TFont::SetCharset)
      .Ordinal("Color", &TFont::Color, &TFont::SetColor)
      .Ordinal("Height", &TFont::Height, &TFont::SetHeight)
      .String("Name", &TFont::Name, &TFont::SetName)
      .Ordinal("Size", &TFont::Size, &TFont::SetSize)
      .Set("Style", {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"}, &TFont::Style, &TFont::SetStyle);
  // Constraints is published on TControl with a getter alone, so its four limits are changed
  // through these setters and not by replacing the object.
  TPublished<TSizeConstraints>()
      .Ordinal("MaxHeight", &TSizeConstraints::MaxHeight, &TSizeConstraints::SetMaxHeight)
      .Ordinal("MaxWidth", &TSizeConstraints::MaxWidth, &TSizeConstraints::SetMaxWidth)
      .Ordinal("MinHeight", &TSizeConstraints::MinHeight, &TSizeConstraints::SetMinHeight)
      .Ordinal("MinWidth", &TSizeConstraints::MinWidth, &TSizeConstraints::SetMinWidth);
  // One registration serves both HorzScrollBar and VertScrollBar, which TScrollingWinControl
  // publishes as objects.
  TPublished<TControlScrollBar>()
      .Ordinal("Increment", &TControlScrollBar::Increment, &TControlScrollBar::SetIncrement)
      .Ordinal("Margin", &TControlScrollBar::Margin, &TControlScrollBar::SetMargin)
      .Ordinal("Position", &TControlScrollBar::Position, &TControlScrollBar::SetPosition)
      .Ordinal("Range", &TControlScrollBar::Range, &TControlScrollBar::SetRange)
      .Ordinal("Visible", &TControlScrollBar::Visible, &TControlScrollBar::SetVisible);
}

// Holds what controls have in common, from TControl down to the scrolling windows, so that the
// lists for single controls below need only their own additions.
void RegisterControls() {
  // Neither Caption nor Text is in this list; each class that offers one registers it itself.
  // Values such as Align go through Ordinal without a list of names, unlike Anchors, whose names
  // must keep the order of the set's elements. Constraints, Font and PopupMenu come with a getter
  // alone, so the entry leads to the object but carries no way to assign another.
  TPublished<TControl>()
      .String("Name", &TControl::Name, &TControl::SetName)
      .Ordinal("Tag", &TControl::Tag, &TControl::SetTag)
      .Ordinal("Left", &TControl::Left, &TControl::SetLeft)
      .Ordinal("Top", &TControl::Top, &TControl::SetTop)
      .Ordinal("Width", &TControl::Width, &TControl::SetWidth)
      .Ordinal("Height", &TControl::Height, &TControl::SetHeight)
      .Ordinal("Align", &TControl::Align, &TControl::SetAlign)
      .Set("Anchors", {"akLeft", "akTop", "akRight", "akBottom"}, &TControl::Anchors, &TControl::SetAnchors)
      .Object("Constraints", &TControl::Constraints)
      .Ordinal("Color", &TControl::Color, &TControl::SetColor)
      .Ordinal("ParentColor", &TControl::ParentColor, &TControl::SetParentColor)
      .Object("Font", &TControl::Font)
      .Ordinal("ParentFont", &TControl::ParentFont, &TControl::SetParentFont)
      .Ordinal("Visible", &TControl::Visible, &TControl::SetVisible)
      .Ordinal("Enabled", &TControl::Enabled, &TControl::SetEnabled)
      .Ordinal("BiDiMode", &TControl::BiDiMode, &TControl::SetBiDiMode)
      .Ordinal("DragKind", &TControl::DragKind, &TControl::SetDragKind)
      .String("Hint", &TControl::Hint, &TControl::SetHint)
      .Ordinal("ShowHint", &TControl::ShowHint, &TControl::SetShowHint)
      .Object("PopupMenu", &TControl::PopupMenu)
      .Event("OnClick", &TControl::OnClick)
      .Event("OnDblClick", &TControl::OnDblClick)
      .Event("OnMouseDown", &TControl::OnMouseDown)
      .Event("OnMouseUp", &TControl::OnMouseUp)
      .Event("OnMouseMove", &TControl::OnMouseMove)
      .Event("OnMouseEnter", &TControl::OnMouseEnter)
      .Event("OnMouseLeave", &TControl::OnMouseLeave)
      .Event("OnResize", &TControl::OnResize);
  // Keyboard, focus and tab entries start at this level and not at TControl, so a control that has
  // no window of its own does not publish them.
  TPublished<TWinControl>()
      .Ordinal("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop)
      .Ordinal("TabOrder", &TWinControl::TabOrder, &TWinControl::SetTabOrder)
      .Ordinal("DoubleBuffered", &TWinControl::DoubleBuffered, &TWinControl::SetDoubleBuffered)
      .Event("OnEnter", &TWinControl::OnEnter)
      .Event("OnExit", &TWinControl::OnExit)
      .Event("OnKeyDown", &TWinControl::OnKeyDown)
      .Event("OnKeyUp", &TWinControl::OnKeyUp)
      .Event("OnKeyPress", &TWinControl::OnKeyPress);
  // The scroll bars are objects here; their Range, Position and the rest are found through the
  // TControlScrollBar entries.
  TPublished<TScrollingWinControl>()
      .Ordinal("AutoScroll", &TScrollingWinControl::AutoScroll, &TScrollingWinControl::SetAutoScroll)
      .Object("HorzScrollBar", &TScrollingWinControl::HorzScrollBar)
      .Object("VertScrollBar", &TScrollingWinControl::VertScrollBar);
}

void RegisterForms() {
  // Registered on TCustomForm, so the accessors must be reachable there and not just in a form
  // class built on it. ActiveControl, Icon, Menu and WindowMenu have a getter alone. BorderIcons
  // relies on the order of its names, as the other Set entries do.
  TPublished<TCustomForm>()
      .String("Caption", &TCustomForm::Caption, &TCustomForm::SetCaption)
      .Ordinal("BorderStyle", &TCustomForm::BorderStyle, &TCustomForm::SetBorderStyle)
      .Set("BorderIcons", {"biSystemMenu", "biMinimize", "biMaximize", "biHelp"}, &TCustomForm::BorderIcons,
           &TCustomForm::SetBorderIcons)
      .Ordinal("BorderWidth", &TCustomForm::BorderWidth, &TCustomForm::SetBorderWidth)
      .Ordinal("FormStyle", &TCustomForm::FormStyle, &TCustomForm::SetFormStyle)
      .Ordinal("Position", &TCustomForm::Position, &TCustomForm::SetPosition)
      .Ordinal("WindowState", &TCustomForm::WindowState, &TCustomForm::SetWindowState)
      .Ordinal("KeyPreview", &TCustomForm::KeyPreview, &TCustomForm::SetKeyPreview)
      .Ordinal("AlphaBlend", &TCustomForm::AlphaBlend, &TCustomForm::SetAlphaBlend)
      .Ordinal("AlphaBlendValue", &TCustomForm::AlphaBlendValue, &TCustomForm::SetAlphaBlendValue)
      .Object("ActiveControl", &TCustomForm::ActiveControl)
      .Object("Icon", &TCustomForm::Icon)
      .Object("Menu", &TCustomForm::Menu)
      .Object("WindowMenu", &TCustomForm::WindowMenu)
      .Event("OnCreate", &TCustomForm::OnCreate)
      .Event("OnShow", &TCustomForm::OnShow)
      .Event("OnHide", &TCustomForm::OnHide)
      .Event("OnActivate", &TCustomForm::OnActivate)
      .Event("OnDeactivate", &TCustomForm::OnDeactivate)
      .Event("OnDestroy", &TCustomForm::OnDestroy)
      .Event("OnPaint", &TCustomForm::OnPaint)
      .Event("OnClose", &TCustomForm::OnClose)
      .Event("OnCloseQuery", &TCustomForm::OnCloseQuery);
}

// Covers the single controls together with the parts they hand out, such as status panels, tab
// sheets and tool buttons. The same name can recur with another meaning: Style is a Set on TFont
// but an Ordinal on TCustomComboBox, so a name says something only together with its class.
void RegisterStandardControls() {
  TPublished<TButton>()
      .String("Caption", &TButton::Caption, &TButton::SetCaption)
      .Ordinal("Default", &TButton::Default, &TButton::SetDefault)
      .Ordinal("Cancel", &TButton::Cancel, &TButton::SetCancel)
      .Ordinal("ModalResult", &TButton::ModalResult, &TButton::SetModalResult);
  // The order of assignment matters for the image count. In TButtonGlyph a bitmap change may set
  // the count from the bitmap's shape, so a 32x16 strip gives 2 images even if 1 was set before; a
  // count that is to differ from the shape must be set after the bitmap.
  TPublished<TBitBtn>()
      .Object("Glyph", &TBitBtn::Glyph)
      .Ordinal("NumGlyphs", &TBitBtn::NumGlyphs, &TBitBtn::SetNumGlyphs)
      .Ordinal("Layout", &TBitBtn::Layout, &TBitBtn::SetLayout)
      .Ordinal("Margin", &TBitBtn::Margin, &TBitBtn::SetMargin)
      .Ordinal("Spacing", &TBitBtn::Spacing, &TBitBtn::SetSpacing);
  // The glyph entries match those of TBitBtn by name. In TButtonGlyph a Margin of -1 centres glyph
  // and caption together, and anything lower is ignored.
  TPublished<TSpeedButton>()
      .String("Caption", &TSpeedButton::Caption, &TSpeedButton::SetCaption)
      .Object("Glyph", &TSpeedButton::Glyph)
      .Ordinal("NumGlyphs", &TSpeedButton::NumGlyphs, &TSpeedButton::SetNumGlyphs)
      .Ordinal("Layout", &TSpeedButton::Layout, &TSpeedButton::SetLayout)
      .Ordinal("Margin", &TSpeedButton::Margin, &TSpeedButton::SetMargin)
      .Ordinal("Spacing", &TSpeedButton::Spacing, &TSpeedButton::SetSpacing)
      .Ordinal("Flat", &TSpeedButton::Flat, &TSpeedButton::SetFlat)
      .Ordinal("Transparent", &TSpeedButton::Transparent, &TSpeedButton::SetTransparent)
      .Ordinal("Down", &TSpeedButton::Down, &TSpeedButton::SetDown)
      .Ordinal("GroupIndex", &TSpeedButton::GroupIndex, &TSpeedButton::SetGroupIndex)
      .Ordinal("AllowAllUp", &TSpeedButton::AllowAllUp, &TSpeedButton::SetAllowAllUp);
  // BorderWidth and BorderStyle are also published by TCustomForm, but through that class's own
  // accessors; the two lists are independent, and a change to one does not reach the other.
  TPublished<TCustomPanel>()
      .String("Caption", &TCustomPanel::Caption, &TCustomPanel::SetCaption)
      .Ordinal("Alignment", &TCustomPanel::Alignment, &TCustomPanel::SetAlignment)
      .Ordinal("BevelInner", &TCustomPanel::BevelInner, &TCustomPanel::SetBevelInner)
      .Ordinal("BevelOuter", &TCustomPanel::BevelOuter, &TCustomPanel::SetBevelOuter)
      .Ordinal("BevelWidth", &TCustomPanel::BevelWidth, &TCustomPanel::SetBevelWidth)
      .Ordinal("BorderWidth", &TCustomPanel::BorderWidth, &TCustomPanel::SetBorderWidth)
      .Ordinal("BorderStyle", &TCustomPanel::BorderStyle, &TCustomPanel::SetBorderStyle);
  // FocusControl has a getter alone, so this entry can tell which control the label points to but
  // not set it.
  TPublished<TCustomLabel>()
      .String("Caption", &TCustomLabel::Caption, &TCustomLabel::SetCaption)
      .Ordinal("Alignment", &TCustomLabel::Alignment, &TCustomLabel::SetAlignment)
      .Ordinal("AutoSize", &TCustomLabel::AutoSize, &TCustomLabel::SetAutoSize)
      .Ordinal("Layout", &TCustomLabel::Layout, &TCustomLabel::SetLayout)
      .Ordinal("Transparent", &TCustomLabel::Transparent, &TCustomLabel::SetTransparent)
      .Ordinal("WordWrap", &TCustomLabel::WordWrap, &TCustomLabel::SetWordWrap)
      .Ordinal("ShowAccelChar", &TCustomLabel::ShowAccelChar, &TCustomLabel::SetShowAccelChar)
      .Object("FocusControl", &TCustomLabel::FocusControl);
  // The contents go by the name Text here and not Caption, as on the combo box; a lookup of
  // "Caption" finds nothing in this list.
  TPublished<TCustomEdit>()
      .String("Text", &TCustomEdit::Text, &TCustomEdit::SetText)
      .Ordinal("PasswordChar", &TCustomEdit::PasswordChar, &TCustomEdit::SetPasswordChar)
      .Ordinal("ReadOnly", &TCustomEdit::ReadOnly, &TCustomEdit::SetReadOnly)
      .Ordinal("MaxLength", &TCustomEdit::MaxLength, &TCustomEdit::SetMaxLength)
      .Ordinal("BorderStyle", &TCustomEdit::BorderStyle, &TCustomEdit::SetBorderStyle)
      .Ordinal("AutoSelect", &TCustomEdit::AutoSelect, &TCustomEdit::SetAutoSelect)
      .Ordinal("HideSelection", &TCustomEdit::HideSelection, &TCustomEdit::SetHideSelection);
  // Text and SetText are inherited, so their pointers have a base class's type although they are
  // named through TCustomComboBox. Items should be filled before ItemIndex is set: without a
  // window, an index of 1 copies the second item into the text only if that item is already there.
  // Setting Style or Sorted to a new value rebuilds the window, and the items are carried over
  // through the saved list.
  TPublished<TCustomComboBox>()
      .String("Text", &TCustomComboBox::Text, &TCustomComboBox::SetText)
      .Object("Items", &TCustomComboBox::Items)
      .Ordinal("ItemIndex", &TCustomComboBox::ItemIndex, &TCustomComboBox::SetItemIndex)
      .Ordinal("Style", &TCustomComboBox::Style, &TCustomComboBox::SetStyle)
      .Ordinal("DropDownCount", &TCustomComboBox::DropDownCount, &TCustomComboBox::SetDropDownCount)
      .Ordinal("MaxLength", &TCustomComboBox::MaxLength, &TCustomComboBox::SetMaxLength)
      .Ordinal("Sorted", &TCustomComboBox::Sorted, &TCustomComboBox::SetSorted);
  // Holds what the tab control and the page control have in common; the two lists after it add
  // only how each one's tabs are reached.
  TPublished<TCustomTabControl>()
      .Ordinal("TabIndex", &TCustomTabControl::TabIndex, &TCustomTabControl::SetTabIndex)
      .Ordinal("TabPosition", &TCustomTabControl::TabPosition, &TCustomTabControl::SetTabPosition)
      .Ordinal("Style", &TCustomTabControl::Style, &TCustomTabControl::SetStyle)
      .Ordinal("MultiLine", &TCustomTabControl::MultiLine, &TCustomTabControl::SetMultiLine)
      .Object("Images", &TCustomTabControl::Images)
      .Event("OnChange", &TCustomTabControl::OnChange)
      .Event("OnChanging", &TCustomTabControl::OnChanging);
  TPublished<TTabControl>().Object("Tabs", &TTabControl::Tabs);
  // ActivePage has a getter alone, so by these entries a page is switched through ActivePageIndex.
  TPublished<TPageControl>()
      .Object("ActivePage", &TPageControl::ActivePage)
      .Ordinal("ActivePageIndex", &TPageControl::ActivePageIndex, &TPageControl::SetActivePageIndex);
  // PageIndex and PageControl are passed without a setter, so these entries can tell a sheet's
  // place and owner but not move it.
  TPublished<TTabSheet>()
      .String("Caption", &TTabSheet::Caption, &TTabSheet::SetCaption)
      .Object("PageControl", &TTabSheet::PageControl)
      .Ordinal("PageIndex", &TTabSheet::PageIndex)
      .Ordinal("ImageIndex", &TTabSheet::ImageIndex, &TTabSheet::SetImageIndex);
  // The bar publishes its panels as one object; the text and width of a single panel are entries
  // of TStatusPanel.
  TPublished<TStatusBar>()
      .Object("Panels", &TStatusBar::Panels)
      .Ordinal("SimplePanel", &TStatusBar::SimplePanel, &TStatusBar::SetSimplePanel)
      .String("SimpleText", &TStatusBar::SimpleText, &TStatusBar::SetSimpleText)
      .Ordinal("SizeGrip", &TStatusBar::SizeGrip, &TStatusBar::SetSizeGrip)
      .Event("OnDrawPanel", &TStatusBar::OnDrawPanel);
  TPublished<TStatusPanel>()
      .String("Text", &TStatusPanel::Text, &TStatusPanel::SetText)
      .Ordinal("Width", &TStatusPanel::Width, &TStatusPanel::SetWidth)
      .Ordinal("Alignment", &TStatusPanel::Alignment, &TStatusPanel::SetAlignment)
      .Ordinal("Style", &TStatusPanel::Style, &TStatusPanel::SetStyle)
      .Ordinal("Bevel", &TStatusPanel::Bevel, &TStatusPanel::SetBevel);
  // EdgeBorders names its sides in the order left, top, right, bottom, the same as Anchors, and
  // depends on that order in the same way. Both image lists are objects with a getter alone.
  TPublished<TToolBar>()
      .Object("Images", &TToolBar::Images)
      .Object("HotImages", &TToolBar::HotImages)
      .Ordinal("ShowCaptions", &TToolBar::ShowCaptions, &TToolBar::SetShowCaptions)
      .Ordinal("List", &TToolBar::List, &TToolBar::SetList)
      .Ordinal("Flat", &TToolBar::Flat, &TToolBar::SetFlat)
      .Ordinal("ButtonWidth", &TToolBar::ButtonWidth, &TToolBar::SetButtonWidth)
      .Ordinal("ButtonHeight", &TToolBar::ButtonHeight, &TToolBar::SetButtonHeight)
      .Set("EdgeBorders", {"ebLeft", "ebTop", "ebRight", "ebBottom"}, &TToolBar::EdgeBorders,
           &TToolBar::SetEdgeBorders)
      .Ordinal("EdgeInner", &TToolBar::EdgeInner, &TToolBar::SetEdgeInner)
      .Ordinal("EdgeOuter", &TToolBar::EdgeOuter, &TToolBar::SetEdgeOuter)
      .Ordinal("BorderWidth", &TToolBar::BorderWidth, &TToolBar::SetBorderWidth)
      .Event("OnAdvancedCustomDraw", &TToolBar::OnAdvancedCustomDraw)
      .Event("OnAdvancedCustomDrawButton", &TToolBar::OnAdvancedCustomDrawButton);
  // Down and Style appear on other classes as well, each with its own accessors, so a change here
  // affects tool buttons alone.
  TPublished<TToolButton>()
      .String("Caption", &TToolButton::Caption, &TToolButton::SetCaption)
      .Ordinal("ImageIndex", &TToolButton::ImageIndex, &TToolButton::SetImageIndex)
      .Ordinal("Style", &TToolButton::Style, &TToolButton::SetStyle)
      .Ordinal("Down", &TToolButton::Down, &TToolButton::SetDown)
      .Ordinal("Indeterminate", &TToolButton::Indeterminate, &TToolButton::SetIndeterminate)
      .Ordinal("Marked", &TToolButton::Marked, &TToolButton::SetMarked)
      .Object("DropdownMenu", &TToolButton::DropdownMenu);
  TPublished<TProgressBar>()
      .Ordinal("Min", &TProgressBar::Min, &TProgressBar::SetMin)
      .Ordinal("Max", &TProgressBar::Max, &TProgressBar::SetMax)
      .Ordinal("Position", &TProgressBar::Position, &TProgressBar::SetPosition)
      .Ordinal("Step", &TProgressBar::Step, &TProgressBar::SetStep)
      .Ordinal("Smooth", &TProgressBar::Smooth, &TProgressBar::SetSmooth)
      .Ordinal("Orientation", &TProgressBar::Orientation, &TProgressBar::SetOrientation);
}

}  // namespace

// May be called from several places and threads: the first call does the work, and others that
// arrive meanwhile wait until it is done. If a registration throws, the flag stays unset and the
// next call starts again from the first group, so groups already done would be registered a second
// time. Nothing called from inside the lambda may call this function again, as it would wait for
// itself.
void RegisterControlProperties() {
  // A once_flag is initialised at compile time, so there is no race over its own construction.
  static std::once_flag once;
  std::call_once(once, [] {
    // The helper objects come first, then the common base classes, then the forms and single
    // controls built on them; a new group has to be added here to be registered at all.
    RegisterGraphicsObjects();
    RegisterControls();
    RegisterForms();
    RegisterStandardControls();
  });
}

}  // namespace tervane
