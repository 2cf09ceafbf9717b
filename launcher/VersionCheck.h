#pragma once
// The update decision of the logon form: the versions of the installed main application and
// billing library, the versions the web server's version list names, and which one file (if any)
// this start fetches.

#include "platform/core/Types.h"

namespace tervane {

class TIdHTTP;

// What the download form fetches: the main application or the billing library.
inline constexpr char kDownloadMainExe[] = "Zulp";
inline constexpr char kDownloadBillingLibrary[] = "HiWorksBillAPI";

class TVersionCheck {
 public:
  // Reads the installed main application's version into LocalExeVersion; `text` gets it too.
  void GetFileVersion(AnsiString& text);
  // Fetches the version list from the web server at `domainName` with `http`, keeps it as the
  // product folder's version list and takes ServerExeVersion from its first line and
  // ServerDllVersion from its third. Every failure is silent and keeps what is already set.
  void versioncheck(TIdHTTP& http, const AnsiString& domainName);
  // Reads the installed billing library's version into LocalDllVersion; `text` gets it too.
  void GetHiworksDllVersion(AnsiString& text);

  // Chooses the one file to fetch (kDownloadMainExe, kDownloadBillingLibrary, or empty for none)
  // and keeps it in DownloadName. A missing main application is announced first.
  AnsiString ChooseDownload();

  AnsiString MainExePath;
  AnsiString LocalExeVersion;
  AnsiString ServerExeVersion;
  AnsiString ServerDllVersion;
  AnsiString LocalDllVersion;
  AnsiString DownloadName;
};

}  // namespace tervane
