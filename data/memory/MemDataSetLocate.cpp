// Scaffold until locate, filters and index field names land: the platform's behaviour.
#include "data/memory/MemDataSet.h"

namespace tervane {

void TMemDataSet::SetIndexFieldNames(const AnsiString& value) { indexFieldNames_ = value; }
bool TMemDataSet::Locate(const AnsiString& keyFields, const Variant& keyValues, TLocateOptions options) {
  // The TDataSet prefix is needed: a plain call would come back to this override and never end.
  // Lookup and the filter setters below forward in the same way.
  return TDataSet::Locate(keyFields, keyValues, options);
}
Variant TMemDataSet::Lookup(const AnsiString& keyFields, const Variant& keyValues, const AnsiString& resultFields) {
  return TDataSet::Lookup(keyFields, keyValues, resultFields);
}
// Reports no match whatever the arguments, without reading them; the other record searches below
// answer the same.
bool TMemDataSet::LocateRecord(const std::vector<TField*>&, const Variant&, TLocateOptions) { return false; }
bool TMemDataSet::LocateEx(const AnsiString&, const Variant&, TLocateExOptions) { return false; }
bool TMemDataSet::LocateRecordEx(const std::vector<TField*>&, const Variant&, TLocateExOptions) { return false; }
bool TMemDataSet::FindRecordByFields(const std::vector<TFieldDesc*>&, const Variant&, bool, TLocateExOptions) {
  return false;
}
// Returns false and leaves the buffer, the length and the type word as the caller passed them, so
// they hold nothing new to read.
bool TMemDataSet::VariantToValueBuffer(const Variant&, std::unique_ptr<Byte[]>&, Integer&, bool, TFieldDesc*,
                                       Word&) {
  return false;
}
bool TMemDataSet::FindRecord(bool, bool) { return false; }
void TMemDataSet::SetFiltered(bool value) { TDataSet::SetFiltered(value); }
void TMemDataSet::SetFilterText(const AnsiString& text) { TDataSet::SetFilterText(text); }
void TMemDataSet::SetFilterOptions(TFilterOptions options) { TDataSet::SetFilterOptions(options); }
void TMemDataSet::SetOnFilterRecord(const TFilterRecordEvent& handler) { TDataSet::SetOnFilterRecord(handler); }
// Accepts every record, so a caller that asks here drops none.
bool TMemDataSet::FilterRecordCallback(void*) { return true; }
void TMemDataSet::InstallFilter(bool) {}

}  // namespace tervane
