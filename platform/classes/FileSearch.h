#pragma once
// Searching a folder for the names that match a pattern: FindFirst, FindNext and FindClose. The
// pattern is a path whose last part may hold '*' (any run of characters) and '?' (one character),
// matched without regard to ASCII case on both builds as Windows does. Directories (and "." and
// "..") are found only when `attributes` holds faDirectory. Names are 8-bit text in the ANSI code
// page (on host, converted from UTF-8).
//
// FindFirst and FindNext answer 0 when `found` holds an entry, else a Windows error number
// (ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ERROR_NO_MORE_FILES). The search stays open in
// `found` until FindClose or its destruction.

#include <memory>

#include "platform/core/Types.h"

namespace tervane {

constexpr Integer faDirectory = 0x10;

class TFileSearchState;

struct TSearchRec {
  AnsiString Name;
  Integer Attr = 0;  // faDirectory for a directory
  Int64 Size = 0;

  TSearchRec();
  ~TSearchRec();
  TSearchRec(TSearchRec&&) noexcept;
  TSearchRec& operator=(TSearchRec&&) noexcept;

  std::unique_ptr<TFileSearchState> State;  // the open search, none once closed
};

Integer FindFirst(const AnsiString& pattern, Integer attributes, TSearchRec& found);
Integer FindNext(TSearchRec& found);
void FindClose(TSearchRec& found);

}  // namespace tervane
