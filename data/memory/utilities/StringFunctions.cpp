/*
 * Gives the data code one set of names for the platform's string, format and GUID functions,
 * mostly by plain forwarding. It also keeps a process-wide flag telling whether this code runs in
 * a library, and IsClassByName consults it to choose how classes are matched.
 */
#include "data/memory/utilities/StringFunctions.h"

#include <atomic>

#include "platform/classes/Strings.h"
#include "platform/core/Exceptions.h"
#include "platform/text/Locale.h"
#include "platform/text/StrUtils.h"
#include "platform/values/Variant.h"

#ifdef _WIN32
#include "platform/core/Win32.h"
#endif

namespace tervane {

AnsiString CRLowerCase(std::string_view text) { return AnsiLowerCase(text); }
AnsiString CRUpperCase(std::string_view text) { return AnsiUpperCase(text); }
int CRCompareText(std::string_view a, std::string_view b) { return AnsiCompareText(a, b); }
bool CRSameText(std::string_view a, std::string_view b) { return AnsiSameText(a, b); }

AnsiString CRQuotedStr(std::string_view text, char quote) { return AnsiQuotedStr(text, quote); }
AnsiString CRDequotedStr(std::string_view text, char quote) { return AnsiDequotedStr(text, quote); }

AnsiString CRVarToStr(const Variant& value) { return VarToStr(value); }

AnsiString CRFormat(std::string_view format, std::initializer_list<TVarRec> args) { return Format(format, args); }

bool CRTryStrToGUID(std::string_view text, TGUID& guid) {
  try {
    // The assignment happens only after a successful conversion, so guid keeps its value on
    // failure. Exceptions other than EConvertError pass through.
    guid = StringToGUID(text);
    return true;
  } catch (const EConvertError&) {
    return false;
  }
}

void AssignStrings(const TStrings& source, TStrings& destination) { destination.Assign(&source); }

namespace {

bool DetectLibraryModule() {
#ifdef _WIN32
  HMODULE self = nullptr;
  // Finds the module that contains this function's address, without taking a reference that would
  // have to be released.
  if (!::GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCSTR>(&DetectLibraryModule), &self))
    return false;
  // A null name stands for the program's executable, so a different handle means a library.
  return self != ::GetModuleHandleA(nullptr);
#else
  return false;
#endif
}

std::atomic<bool>& LibraryModuleFlag() {
  // Detection runs once, at the first use; SetLibraryModule then overrides its result.
  static std::atomic<bool> flag{DetectLibraryModule()};
  return flag;
}

}  // namespace

bool IsLibraryModule() { return LibraryModuleFlag().load(std::memory_order_relaxed); }
void SetLibraryModule(bool isLibrary) { LibraryModuleFlag().store(isLibrary, std::memory_order_relaxed); }

bool IsClassByName(const TObject* object, const TClassInfo& cls) {
  if (!object) return false;
  if (IsLibraryModule()) return object->IsClassByName(cls.ClassName());
  return object->InheritsFrom(cls);
}

}  // namespace tervane
