#pragma once
// LoadStr: a text of the program's string table (the STRINGTABLE of its resource script), as
// 8-bit text in the ANSI code page. Like every resource it must be linked into the executable
// itself. Other systems have no resources: every text is empty there.

#include "platform/core/Types.h"

namespace tervane {

// The text with number `id`; empty when the table holds none.
AnsiString LoadStr(Integer id);

}  // namespace tervane
