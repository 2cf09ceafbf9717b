// Scaffold until the rowset XML writer lands.
#include "data/memory/DataSetService.h"
#include "platform/Exceptions.h"

namespace tervane {

// Throws before the writer is touched, so a caller that catches the exception finds its document
// as it was. The attribute operation below behaves the same way.
void TDataSetService::WriteFieldXMLDataType(TField*, TFieldDesc*, XmlTextWriter&) {
  throw Exception("rowset XML is not built yet");
}
void TDataSetService::WriteFieldXMLAttributes(TField*, TFieldDesc*, XmlTextWriter&, const AnsiString&) {
  throw Exception("rowset XML is not built yet");
}
void TDataSetService::GetFieldXMLValue(TField*, TFieldDesc*, AnsiString&) {
  throw Exception("rowset XML is not built yet");
}

}  // namespace tervane
