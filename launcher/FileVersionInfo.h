#pragma once
// Reading the version an installed file declares in its Korean (code page 949) string block.

#include "platform/core/Types.h"

namespace tervane {

// The names of the string block that are queried, in their order; the third is the version.
inline constexpr const char* kVersionInfoNames[10] = {
    "CompanyName",     "FileDescription",  "FileVersion", "InternalName",   "LegalCopyright",
    "LegalTradeMarks", "OriginalFileName", "ProductName", "ProductVersion", "Comments"};

// Reads the "FileVersion" text of `fileName` from "StringFileInfo\041203B5\" and answers it.
// `target` follows the installed file: "1" when the file is missing, the version read (empty when
// the block or the value is missing) when it has version information, and unchanged when it has
// none at all (the answer is then empty).
AnsiString ReadInstalledVersion(const AnsiString& fileName, AnsiString& target);

}  // namespace tervane
