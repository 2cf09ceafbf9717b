/*
 * Answers questions about a control's published properties by looking them up by name in the
 * platform's registry. Each read or write first passes through a look-up that yields null for a
 * missing property or an unfitting kind, so one null check covers both cases. Set elements are
 * tested by bit, but changed through the property's comma-separated text.
 */
#include "skin/engine/utilities/SkinProperties.h"

#include <algorithm>
#include <vector>

#include "platform/classes/PublishedProperties.h"
#include "platform/text/Locale.h"

namespace tervane {

namespace {

const TPropertyInfo* PropertyOfKind(const TObject* object, std::string_view name, TPropertyKind kind) {
  const TPropertyInfo* property = GetPropInfo(object, name);
  return property && property->Kind() == kind ? property : nullptr;
}

// Sets pass as well as plain ordinals, because a set's bits are read and written as an ordinal
// too.
const TPropertyInfo* OrdinalProperty(const TObject* object, std::string_view name) {
  const TPropertyInfo* property = GetPropInfo(object, name);
  return property && (property->Kind() == pkOrdinal || property->Kind() == pkSet) ? property : nullptr;
}

// Empty pieces are dropped: "a,,b" gives "a" and "b", and an empty text gives no elements.
std::vector<AnsiString> SplitElements(const AnsiString& text) {
  std::vector<AnsiString> elements;
  std::size_t from = 0;
  while (from <= text.size()) {
    // Without a further comma, the end of the text closes the last element; `from` then becomes
    // size + 1, which ends the loop.
    const std::size_t comma = std::min(text.find(',', from), text.size());
    if (comma > from) elements.push_back(text.substr(from, comma - from));
    from = comma + 1;
  }
  return elements;
}

}  // namespace

bool HasPublishedProperty(const TObject* object, std::string_view name) { return GetPropInfo(object, name) != nullptr; }

TObject* GetObjectPropertyByName(TObject* object, std::string_view name) {
  const TPropertyInfo* property = PropertyOfKind(object, name, pkObject);
  return property ? property->GetObject(*object) : nullptr;
}

// A property that really holds -1 reads the same as a missing one; HasPublishedProperty tells
// whether the name exists.
Integer GetOrdPropertyByName(TObject* object, std::string_view name) {
  const TPropertyInfo* property = OrdinalProperty(object, name);
  return property ? property->GetOrdinal(*object) : -1;
}

void SetOrdPropertyByName(TObject* object, std::string_view name, Integer value) {
  const TPropertyInfo* property = OrdinalProperty(object, name);
  if (property && property->Writable()) property->SetOrdinal(*object, value);
}

bool SetPropertyContains(TObject* object, std::string_view setProperty, std::string_view element) {
  const TPropertyInfo* property = PropertyOfKind(object, setProperty, pkSet);
  if (!property) return false;
  const auto bits = static_cast<LongWord>(property->GetOrdinal(*object));
  const auto& names = property->ElementNames();
  // Bit n stands for the n-th name, so the value 5 (binary 101) holds names[0] and names[2]. The
  // bound of 32 keeps the shift within the mask's width. The name must match in case here, while
  // ChangeSetPropertyElement ignores case.
  for (std::size_t bit = 0; bit < names.size() && bit < 32; ++bit)
    if ((bits & (LongWord{1} << bit)) && names[bit] == element) return true;
  return false;
}

void ChangeSetPropertyElement(TObject* object, std::string_view setProperty, std::string_view element, bool add) {
  const TPropertyInfo* property = PropertyOfKind(object, setProperty, pkSet);
  if (!property || !property->Writable()) return;
  // Whole elements, not pieces of the text: removing "OwnerDraw" must leave "ButtonOwnerDraw"
  // alone, and adding it must not be skipped because a longer element holds it.
  std::vector<AnsiString> elements = SplitElements(GetSetProp(*object, setProperty));
  const auto found = std::find_if(elements.begin(), elements.end(),
                                  [&](const AnsiString& each) { return SameText(each, element); });
  // Nothing is written when the set is already as asked: adding an element that is found, or
  // removing one that is not. Past this line `found` is valid whenever the erase below uses it.
  if (add == (found != elements.end())) return;
  if (add) {
    elements.emplace_back(element);
  } else {
    elements.erase(found);
  }
  AnsiString text;
  for (const AnsiString& each : elements) text += (text.empty() ? "" : ",") + each;
  SetSetProp(*object, setProperty, text);
}

}  // namespace tervane
