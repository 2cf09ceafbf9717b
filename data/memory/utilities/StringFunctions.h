#pragma once
// The framework's one road to the platform's string routines: every caller goes through these, so a
// change of the platform's behaviour is made in one place. 8-bit text is in the ANSI code page.

#include <initializer_list>
#include <string_view>

#include "platform/core/ClassInfo.h"
#include "platform/core/Types.h"
#include "platform/text/Format.h"
#include "platform/values/Guid.h"

namespace tervane {

class TStrings;
class Variant;

// Locale case mapping and case-insensitive comparison (< 0, 0 or > 0).
AnsiString CRLowerCase(std::string_view text);
AnsiString CRUpperCase(std::string_view text);
int CRCompareText(std::string_view a, std::string_view b);
bool CRSameText(std::string_view a, std::string_view b);

// The text in `quote` characters with inner ones doubled, and the inverse.
AnsiString CRQuotedStr(std::string_view text, char quote);
AnsiString CRDequotedStr(std::string_view text, char quote);

AnsiString CRVarToStr(const Variant& value);
// EConvertError when the format does not fit its arguments.
AnsiString CRFormat(std::string_view format, std::initializer_list<TVarRec> args);

// True, with `guid` set, for the braced registry form; false with `guid` untouched otherwise.
bool CRTryStrToGUID(std::string_view text, TGUID& guid);

// The destination's own Assign with the source: the destination decides how to copy.
void AssignStrings(const TStrings& source, TStrings& destination);

// True when the running module is a loadable library rather than the program. Under Windows it is
// read from the module that holds this code; on host it is false. Tests may set it.
bool IsLibraryModule();
void SetLibraryModule(bool isLibrary);

// Whether `object` is of class `cls` or a descendant; false for no object. In a library the test
// goes by class names (exact case) along the object's ancestry, so an object made by another
// module's copy of the same class still matches.
bool IsClassByName(const TObject* object, const TClassInfo& cls);

}  // namespace tervane
