#include "launcher/VersionCheck.h"

#include "launcher/FileVersionInfo.h"
#include "launcher/LauncherTexts.h"
#include "launcher/ProductFiles.h"
#include "launcher/ReplacingSave.h"
#include "launcher/WebAddress.h"
#include "platform/classes/Files.h"
#include "platform/classes/Strings.h"
#include "platform/core/Exceptions.h"
#include "platform/internet/HttpClient.h"
#include "platform/ui/controls/Dialogs.h"

namespace tervane {

namespace {

AnsiString WithoutByteOrderMark(AnsiString line) {
  if (line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
  return line;
}

}  // namespace

void TVersionCheck::GetFileVersion(AnsiString& text) {
  MainExePath = product::kMainExe;
  text = ReadInstalledVersion(MainExePath, LocalExeVersion);
}

void TVersionCheck::GetHiworksDllVersion(AnsiString& text) {
  text = ReadInstalledVersion(product::kBillingLibrary, LocalDllVersion);
}

void TVersionCheck::versioncheck(TIdHTTP& http, const AnsiString& domainName) {
  try {
    TMemoryStream stream;
    http.Get(ProductUrl(domainName, product::kVersionListPath), stream);
    SaveReplacing(stream, product::kVersionList);
  } catch (const std::exception&) {
    return;
  }
  try {
    TStringList lines;
    lines.LoadFromFile(product::kVersionList);
    // A list saved by an editor that marks UTF-8 would otherwise carry the mark in the first
    // version, which then never equals the installed one.
    if (lines.Count() > 0) ServerExeVersion = WithoutByteOrderMark(lines.Strings(0));
    if (lines.Count() > 2) ServerDllVersion = lines.Strings(2);
  } catch (const std::exception&) {
  }
}

AnsiString TVersionCheck::ChooseDownload() {
  AnsiString choice;
  if (!FileExists(product::kMainExe)) {
    ShowMessage(launcher_text::kMainExeMissing);
    choice = kDownloadMainExe;
  } else if (LocalExeVersion != ServerExeVersion) {
    choice = kDownloadMainExe;
  } else if (ServerDllVersion != LocalDllVersion) {
    choice = kDownloadBillingLibrary;
  } else {
    return choice;
  }
  DownloadName = choice;
  return choice;
}

}  // namespace tervane
