#pragma once
// Where the launcher keeps its settings and the product's files, and what it fetches from the
// web server. These are fixed: the main application and the web server rely on them.

namespace tervane::product {

// An INI file in spite of its extension.
inline constexpr char kSettingsFile[] = "c:\\Program Files\\delsl.dll";
inline constexpr char kSettingsSection[] = "PRGINFO";

// The product's folder, also where the launcher looks for a skin of its skin's name.
inline constexpr char kProductFolder[] = "C:\\Tervane";
inline constexpr char kMainExe[] = "C:\\Tervane\\Zulp.exe";
inline constexpr char kBillingLibrary[] = "C:\\Tervane\\HiworksBillAPI.dll";
inline constexpr char kVersionList[] = "C:\\Tervane\\VersionList.Txt";
inline constexpr char kMainExeCommandLine[] = "C:\\Tervane\\Zulp call";

// Paths on the web server.
inline constexpr char kVersionListPath[] = "/tervane/VersionList.txt";
inline constexpr char kMainExePath[] = "/tervane/Zulp.exe";
inline constexpr char kBillingLibraryPath[] = "/tervane/HiworksBillAPI.dll";

// The central database.
inline constexpr char kDatabase[] = "Tervane_Main";
inline constexpr int kDatabasePort = 5506;
inline constexpr char kDatabaseUser[] = "rqvt";
inline constexpr char kDatabasePassword[] = "wfxo3962";
inline constexpr char kHeadBranch[] = "001";

}  // namespace tervane::product
