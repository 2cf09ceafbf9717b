#include "skin/windows/provider/SkinnedForms.h"

#include <algorithm>

namespace tervane {

namespace {
std::vector<TCustomForm*>& Registry() {
  static std::vector<TCustomForm*> forms;
  return forms;
}
}  // namespace

void RegisterSkinnedForm(TCustomForm* form) {
  if (form) Registry().push_back(form);
}

void UnregisterSkinnedForm(const TCustomForm* form) {
  auto& forms = Registry();
  forms.erase(std::remove(forms.begin(), forms.end(), form), forms.end());
}

const std::vector<TCustomForm*>& SkinnedForms() { return Registry(); }

}  // namespace tervane
