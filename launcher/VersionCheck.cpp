#include "launcher/VersionCheck.h"

#include "launcher/FileVersionInfo.h"
#include "launcher/LauncherTexts.h"
#include "launcher/ProductFiles.h"
#include "launcher/ReplacingSave.h"
#include "launcher/WebAddress.h"
#include "platform/classes/Files.h"
#include "platform/classes/Strings.h"
#include "platform/classes/Streams.h"
#include "platform/core/Exceptions.h"
#include "platform/internet/HttpClient.h"
#include "platform/text/CodePage.h"
#include "platform/ui/controls/Dialogs.h"

namespace tervane {

namespace {

// The version list as 8-bit text, whichever way an editor saved it: with the UTF-8 mark in front
// (left there, the mark would sit in the first version), or as UTF-16 with its mark in either byte
// order (read as bytes, every version would carry a zero byte after each character). Either way
// no listed version would ever equal an installed one, and the main application would be fetched
// again on every start.
AnsiString VersionListText(const AnsiString& bytes) {
  if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) return bytes.substr(3);
  const bool littleEndian = bytes.rfind("\xFF\xFE", 0) == 0;
  if (!littleEndian && bytes.rfind("\xFE\xFF", 0) != 0) return bytes;
  std::u16string text;
  for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
    const auto first = static_cast<unsigned char>(bytes[i]);
    const auto second = static_cast<unsigned char>(bytes[i + 1]);
    text.push_back(static_cast<char16_t>(littleEndian ? first | (second << 8) : (first << 8) | second));
  }
  return WideToAnsi(text);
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
    TFileStream file(product::kVersionList, fmOpenRead | fmShareDenyWrite);
    AnsiString bytes(static_cast<std::size_t>(file.Size()), '\0');
    file.ReadBuffer(bytes.data(), static_cast<Int64>(bytes.size()));
    TStringList lines;
    lines.SetText(VersionListText(bytes));
    if (lines.Count() > 0) ServerExeVersion = lines.Strings(0);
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
