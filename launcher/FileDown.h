#pragma once
// The download form: fetches the one file the version check chose from the product's web server
// with a progress bar, puts it in place in the product folder and reports the outcome in a
// message box; then it closes and frees itself.
//
// The transfer runs when the form first becomes active, once per form: activating it again while
// the transfer lets the message loop run starts nothing more. The form stays drawn, movable and
// closable while the transfer waits for the server; a server silent for a minute fails the
// download like any failure. Closing the form during the transfer cancels it: the installed file
// stays as it was and no message is shown; closed before it became active, it fetches nothing.

#include "platform/internet/HttpClient.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/ProgressBar.h"
#include "platform/ui/windows/Forms.h"
#include "skin/engine/labels/SkinnedLabels.h"

namespace tervane {

class TfrmFileDown : public TForm {
  TERVANE_CLASS(TfrmFileDown, TForm)

 public:
  // `downloadName` is kDownloadMainExe or kDownloadBillingLibrary (VersionCheck.h); `domainName`
  // the web server's host as the logon form knows it.
  TfrmFileDown(TComponent* owner, AnsiString downloadName, AnsiString domainName);

  TLabel* Label1;
  // The file's name and the status text: skinned labels, their text over a blurred shadow.
  TsLabelFX* LFileName;
  TLabel* L_Size;
  TProgressBar* P;
  TsLabelFX* LResult;
  TIdHTTP* IdHTTP;

  void FormActivate(TObject* sender);
  void FormClose(TObject* sender, TCloseAction& action);
  void IdHttpWorkBegin(TObject* sender, TWorkMode mode, Int64 workCountMax);
  void IdHttpWork(TObject* sender, TWorkMode mode, Int64 workCount);

  // Whether the transfer is under way (its handler, which lets the message loop run, is on the
  // stack).
  bool Transferring() const { return transferring_; }
  // Fired once the transfer has ended, whichever way, and its outcome has been shown.
  TNotifyEvent OnTransferEnd;

 private:
  // Moves the whole window onto the screen's work area.
  void KeepOnWorkArea();

  AnsiString downloadName_;
  AnsiString domainName_;
  bool downloadStarted_ = false;
  bool transferring_ = false;
  bool cancelled_ = false;
  bool lengthKnown_ = false;
};

}  // namespace tervane
