#pragma once
// The process-wide list of forms that carry a form skinner: a form is listed while its skinner
// hooks it. Main thread only.

#include <vector>

#include "platform/ui/windows/Forms.h"

namespace tervane {

// `RegisterSkinnedForm`: appends the form.
void RegisterSkinnedForm(TCustomForm* form);
// `UnregisterSkinnedForm`: takes every entry of the form out (the order of the others is not
// kept); a form not listed changes nothing. Compares the pointer only, so a form being destroyed
// may be named.
void UnregisterSkinnedForm(const TCustomForm* form);
const std::vector<TCustomForm*>& SkinnedForms();

}  // namespace tervane
