#include "platform/system/OleError.h"

#include "platform/core/OsError.h"
#include "platform/text/Format.h"

namespace tervane {

namespace {

AnsiString OleErrorMessage(HResult errorCode) {
  AnsiString text;
#ifdef _WIN32
  text = SysErrorMessage(static_cast<LongWord>(errorCode));
#endif
  // Codes the system has no text for (and every code on a system without COM).
  if (text.empty()) text = Format("OLE error %.8X", {errorCode});
  return text;
}

}  // namespace

EOleSysError::EOleSysError(const AnsiString& message, HResult errorCode)
    : EOleError(message.empty() ? OleErrorMessage(errorCode) : message), errorCode_(errorCode) {}

void OleCheck(HResult result) {
  if (Failed(result)) throw EOleSysError(AnsiString(), result);
}

}  // namespace tervane
