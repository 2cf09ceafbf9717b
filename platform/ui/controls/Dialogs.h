#pragma once
// Message dialogs. ShowMessage and MessageDlg show the library's own message form: a form of
// class "TMessageForm" with the text, an icon for the kind of message and one "TButton" per
// button asked for (the default one focused, Escape or closing the form answers the cancel
// button's result). The form is modal and owned by the active window of the program, so it stays
// above a stay-on-top form. The application's exception display uses the system message box
// instead (TApplication::ShowException).

#include <memory>

#include "platform/core/Flags.h"
#include "platform/ui/windows/Forms.h"

namespace tervane {

class TLabel;

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn {
  mbYes,
  mbNo,
  mbOK,
  mbCancel,
  mbAbort,
  mbRetry,
  mbIgnore,
  mbAll,
  mbNoToAll,
  mbYesToAll,
  mbHelp,
  mbClose
};
using TMsgDlgButtons = TFlags<TMsgDlgBtn>;

inline const TMsgDlgButtons mbYesNoCancel{mbYes, mbNo, mbCancel};
inline const TMsgDlgButtons mbYesNo{mbYes, mbNo};
inline const TMsgDlgButtons mbOKCancel{mbOK, mbCancel};
inline const TMsgDlgButtons mbAbortRetryIgnore{mbAbort, mbRetry, mbIgnore};

class TMessageForm : public TForm {
  TERVANE_CLASS(TMessageForm, TForm)

 public:
  explicit TMessageForm(TComponent* owner);

  // The label holding the text (null before the dialog is built).
  TLabel* MessageLabel() const { return message_; }

 private:
  friend std::unique_ptr<TForm> CreateMessageDialog(const AnsiString&, TMsgDlgType, TMsgDlgButtons);
  TLabel* message_ = nullptr;
};

// The dialog, not shown; the caller shows it (ShowModal) and frees it.
std::unique_ptr<TForm> CreateMessageDialog(const AnsiString& message, TMsgDlgType type, TMsgDlgButtons buttons);
// Shows the dialog modally and answers the ModalResult of the button chosen.
Integer MessageDlg(const AnsiString& message, TMsgDlgType type, TMsgDlgButtons buttons, Integer helpContext = 0);
// A message with an OK button, titled with the application's title.
void ShowMessage(const AnsiString& message);

// The captions of the dialogs' buttons: English until a program in another language sets its own
// (main thread, before the dialogs it shows).
AnsiString MsgDlgButtonCaption(TMsgDlgBtn button);
void SetMsgDlgButtonCaption(TMsgDlgBtn button, const AnsiString& caption);

}  // namespace tervane
