#include "launcher/ReplacingSave.h"

#include "platform/classes/Files.h"

namespace tervane {

AnsiString ReplacingSaveTempName(const AnsiString& target) {
  AnsiString name = target;
  name.append(".download");
  return name;
}

void SaveReplacing(const TCustomMemoryStream& content, const AnsiString& target) {
  const AnsiString temp = ReplacingSaveTempName(target);
  try {
    content.SaveToFile(temp);
  } catch (...) {
    DeleteFile(temp);
    throw;
  }
  // A running program or a read-only file refuses to be replaced.
  if (!RenameFile(temp, target)) {
    DeleteFile(temp);
    AnsiString message = "Cannot replace ";
    message.append(target);
    throw EFCreateError(message);
  }
}

}  // namespace tervane
