/*
 * Builds modal message forms and runs them. CreateMessageDialog measures the message, the button
 * captions and the title, sizes the client area to the widest and tallest parts, then places the
 * icon, the label and a centred row of buttons. MessageDlg shows such a form and hands back its
 * result; ShowMessage is the one-button case. Button captions live in a shared table which the
 * caption functions read and change, so a new caption reaches dialogs built later, not one already
 * built.
 */
#include "platform/ui/controls/Dialogs.h"

#include <algorithm>
#include <array>
#include <vector>

#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/graphics/GdiHandles.h"
#include "platform/ui/windows/Application.h"

namespace tervane {

namespace {

constexpr Integer Margin = 10;
constexpr Integer Spacing = 10;
constexpr Integer ButtonHeight = 25;
constexpr Integer MinButtonWidth = 75;
constexpr Integer ButtonGap = 6;
constexpr Integer IconSize = 32;

struct TButtonInfo {
  const char* Name;
  const char* Caption;
  TModalResult Result;
};

// Indexed by TMsgDlgBtn, so the rows must keep the order of that enum: mbRetry is 5 and picks the
// sixth row.
constexpr TButtonInfo ButtonInfos[] = {
    {"Yes", "&Yes", mrYes},
    {"No", "&No", mrNo},
    {"OK", "OK", mrOk},
    {"Cancel", "Cancel", mrCancel},
    {"Abort", "&Abort", mrAbort},
    {"Retry", "&Retry", mrRetry},
    {"Ignore", "&Ignore", mrIgnore},
    {"All", "&All", mrAll},
    {"NoToAll", "N&o to All", mrNoToAll},
    {"YesToAll", "Yes to &All", mrYesToAll},
    {"Help", "&Help", mrNone},
    {"Close", "&Close", mrClose},
};

// The table is filled from ButtonInfos on the first call and returned by reference, so a caption
// set later lasts for the rest of the run. It has mbClose + 1 = 12 entries, one per kind.
std::array<AnsiString, mbClose + 1>& ButtonCaptions() {
  static std::array<AnsiString, mbClose + 1> captions = [] {
    std::array<AnsiString, mbClose + 1> defaults;
    for (int kind = mbYes; kind <= mbClose; ++kind) defaults[kind] = ButtonInfos[kind].Caption;
    return defaults;
  }();
  return captions;
}

// Null, the answer for mtCustom, makes the dialog take the application's title.
const char* TitleOf(TMsgDlgType type) {
  switch (type) {
    case mtWarning: return "Warning";
    case mtError: return "Error";
    case mtInformation: return "Information";
    case mtConfirmation: return "Confirm";
    default: return nullptr;
  }
}

// The results are resource identifiers cast to pointers, not strings: pass them to LoadIconA and
// never read them as text. Null means no icon, and then no room is kept for one.
LPCSTR IconOf(TMsgDlgType type) {
  switch (type) {
    case mtWarning: return reinterpret_cast<LPCSTR>(IDI_WARNING);
    case mtError: return reinterpret_cast<LPCSTR>(IDI_ERROR);
    case mtInformation: return reinterpret_cast<LPCSTR>(IDI_INFORMATION);
    case mtConfirmation: return reinterpret_cast<LPCSTR>(IDI_QUESTION);
    default: return nullptr;
  }
}

// The icon of the message kind, painted by the form (no window).
class TMessageIcon : public TGraphicControl {
  TERVANE_CLASS(TMessageIcon, TGraphicControl)

 public:
  TMessageIcon(TComponent* owner, LPCSTR icon) : TGraphicControl(owner), icon_(::LoadIconA(nullptr, icon)) {
    UpdateBoundsFields(0, 0, IconSize, IconSize);
  }

 protected:
  void Paint() override {
    // A failed load leaves the handle null, and the icon's place stays empty.
    if (icon_) ::DrawIconEx(Canvas()->Handle(), 0, 0, icon_, IconSize, IconSize, 0, nullptr, DI_NORMAL);
  }

 private:
  HICON icon_;  // shared system icon: not destroyed
};

// The size of `text` drawn with `font`, wrapped at `maxWidth`.
TSize MeasureText(const TFont& font, const AnsiString& text, Integer maxWidth, UINT flags) {
  // Declaration order matters: locals are destroyed in reverse, so `onScreen` goes before the
  // canvas and the screen DC it was given.
  TScreenDC screen;
  TCanvas canvas;
  TCanvasOnDC onScreen(canvas, screen.Handle());
  canvas.SetFont(font);
  TRect rect = Rect(0, 0, maxWidth, 0);
  // DT_CALCRECT draws nothing and resizes `rect` to the text. With DT_WORDBREAK the height grows
  // by lines, and a single word wider than `maxWidth` widens the result past it. The blank gives
  // empty text the height of one line.
  canvas.DrawText(text.empty() ? AnsiString(" ") : text, rect, flags | DT_CALCRECT);
  return {rect.Width(), rect.Height()};
}

}  // namespace

TMessageForm::TMessageForm(TComponent* owner) : TForm(owner) {}

std::unique_ptr<TForm> CreateMessageDialog(const AnsiString& message, TMsgDlgType type, TMsgDlgButtons buttons) {
  auto form = std::make_unique<TMessageForm>(nullptr);
  TMessageForm& dialog = *form;
  TComponentLoader loader;
  loader.Add(&dialog);
  dialog.SetBorderStyle(bsDialog);
  dialog.SetBorderIcons({biSystemMenu});
  dialog.SetPosition(poScreenCenter);
  // Set before any measuring, because the message and the buttons are measured with the form's
  // font.
  dialog.SetFont(*Screen->MessageFont());
  const char* title = TitleOf(type);
  dialog.SetCaption(title ? AnsiString(title) : (Application ? Application->Title() : AnsiString()));

  // Text wraps at half the screen, at 960 on a screen 1920 wide. DT_NOPREFIX counts "&" as an
  // ordinary character, as the label below shows it.
  const TSize textSize =
      MeasureText(*dialog.Font(), message, Screen->Width() / 2, DT_EXPANDTABS | DT_WORDBREAK | DT_NOPREFIX);
  LPCSTR iconName = IconOf(type);
  const Integer iconWidth = iconName ? IconSize + Spacing : 0;

  // One button per kind asked for, in the order of TMsgDlgBtn.
  std::vector<TButton*> made;
  // All buttons share one width, that of the widest caption plus 16 but at least 75: a caption 50
  // wide leaves 75, one 80 wide gives 96.
  Integer buttonWidth = MinButtonWidth;
  for (int kind = mbYes; kind <= mbClose; ++kind) {
    if (!buttons.Contains(static_cast<TMsgDlgBtn>(kind))) continue;
    buttonWidth =
        std::max(buttonWidth, MeasureText(*dialog.Font(), ButtonCaptions()[kind], 1000, DT_SINGLELINE).cx + 16);
  }
  // An empty set becomes a lone OK, so `made` has at least one button for made.front() and the
  // width sum below.
  if (buttons.Empty()) buttons = TMsgDlgButtons{mbOK};
  TButton* defaultButton = nullptr;
  TButton* cancelButton = nullptr;
  for (int kind = mbYes; kind <= mbClose; ++kind) {
    const auto which = static_cast<TMsgDlgBtn>(kind);
    if (!buttons.Contains(which)) continue;
    auto* button = loader.Add(new TButton(&dialog));
    button->SetName(ButtonInfos[kind].Name);
    button->SetCaption(ButtonCaptions()[kind]);
    button->SetModalResult(ButtonInfos[kind].Result);
    button->SetParent(&dialog);
    // The first match in enum order wins, so Yes is preferred to OK when both are present.
    if (!defaultButton && (which == mbOK || which == mbYes)) defaultButton = button;
    if (which == mbCancel) cancelButton = button;
    made.push_back(button);
  }
  // With neither OK nor Yes the first button is the default: Abort for Abort, Retry, Ignore.
  if (!defaultButton) defaultButton = made.front();
  // Without a Cancel button, No takes its part, and a lone button is both default and cancel.
  // Abort, Retry, Ignore matches none of these, so no button is marked as cancel.
  if (!cancelButton) {
    for (TButton* button : made)
      if (button->ModalResult() == mrNo) cancelButton = button;
    if (!cancelButton && made.size() == 1) cancelButton = made.front();
  }
  defaultButton->SetDefault(true);
  if (cancelButton) cancelButton->SetCancel(true);

  // There is one gap fewer than buttons: three of 75 take 3 * 75 + 2 * 6 = 237.
  const Integer buttonsWidth =
      static_cast<Integer>(made.size()) * buttonWidth + static_cast<Integer>(made.size() - 1) * ButtonGap;
  // Wide enough for the title as well, whatever the message.
  NONCLIENTMETRICSA metrics{};
  // Windows checks this size, so it must be set before the call. If the call fails, the title
  // width stays 0 and the other parts alone decide.
  metrics.cbSize = sizeof metrics;
  Integer titleWidth = 0;
  if (::SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
    TFont captionFont;
    captionFont.SetLogFont(metrics.lfCaptionFont);
    titleWidth = MeasureText(captionFont, dialog.Caption(), 10000, DT_SINGLELINE).cx + 2 * metrics.iCaptionWidth + 16;
  }
  // The title spans the margins too, so they are taken off here and added back for the client
  // width: a title needing 300 asks for a content width of 280.
  const Integer contentWidth = std::max({iconWidth + textSize.cx, buttonsWidth, titleWidth - 2 * Margin});
  const Integer contentHeight = std::max(textSize.cy, iconName ? IconSize : 0);
  dialog.SetClientWidth(contentWidth + 2 * Margin);
  dialog.SetClientHeight(Margin + contentHeight + Spacing + ButtonHeight + Margin);

  if (iconName) {
    auto* icon = loader.Add(new TMessageIcon(&dialog, iconName));
    icon->SetName("Image");
    icon->SetBounds(Margin, Margin, IconSize, IconSize);
    icon->SetParent(&dialog);
  }
  auto* label = loader.Add(new TLabel(&dialog));
  label->SetName("Message");
  // Turned off before the caption is set; otherwise the label could resize itself and lose the
  // rectangle measured above.
  label->SetAutoSize(false);
  label->SetWordWrap(true);
  label->SetShowAccelChar(false);
  label->SetBounds(Margin + iconWidth, Margin, textSize.cx, textSize.cy);
  label->SetCaption(message);
  label->SetParent(&dialog);
  dialog.message_ = label;

  // Centres the row in the full client width: content 300 and buttons 237 give (320 - 237) / 2 =
  // 41.
  Integer x = (contentWidth + 2 * Margin - buttonsWidth) / 2;
  const Integer y = Margin + contentHeight + Spacing;
  for (TButton* button : made) {
    button->SetBounds(x, y, buttonWidth, ButtonHeight);
    x += buttonWidth + ButtonGap;
  }
  loader.Finish();
  dialog.AfterConstruction();
  dialog.SetActiveControl(defaultButton);
  return form;
}

// The help context is accepted but ignored. BeforeDestruction is called by hand, matching the
// AfterConstruction call in CreateMessageDialog, while the form is still whole; the unique_ptr
// then deletes it.
Integer MessageDlg(const AnsiString& message, TMsgDlgType type, TMsgDlgButtons buttons, Integer) {
  std::unique_ptr<TForm> dialog = CreateMessageDialog(message, type, buttons);
  const Integer result = dialog->ShowModal();
  dialog->BeforeDestruction();
  return result;
}

void ShowMessage(const AnsiString& message) { MessageDlg(message, mtCustom, {mbOK}); }

AnsiString MsgDlgButtonCaption(TMsgDlgBtn button) { return ButtonCaptions()[button]; }

void SetMsgDlgButtonCaption(TMsgDlgBtn button, const AnsiString& caption) { ButtonCaptions()[button] = caption; }

}  // namespace tervane
