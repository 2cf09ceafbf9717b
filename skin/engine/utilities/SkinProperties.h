#pragma once
// Published properties of controls the skinning code does not know, by name (over the platform's
// registry, platform/classes/PublishedProperties.h). A property that is absent, or of another kind, gives
// the neutral answer and is never written: these never raise for a missing property.

#include <string_view>

#include "platform/core/ClassInfo.h"
#include "platform/core/Types.h"

namespace tervane {

// `HasPublishedProperty`: the object's class publishes a property of that name.
bool HasPublishedProperty(const TObject* object, std::string_view name);
// `GetObjectPropertyByName`: the object the property holds, null when there is none.
TObject* GetObjectPropertyByName(TObject* object, std::string_view name);
// `GetOrdPropertyByName`: the ordinal (or set) value, -1 when the property is missing.
Integer GetOrdPropertyByName(TObject* object, std::string_view name);
// `SetOrdPropertyByName`: sets the value when the property is present and writable.
void SetOrdPropertyByName(TObject* object, std::string_view name, Integer value);
// `SetPropertyContains`: the set property holds the element of exactly that name.
bool SetPropertyContains(TObject* object, std::string_view setProperty, std::string_view element);
// `ChangeSetPropertyElement`: adds the element to the set property, or removes it. Works on whole
// element names: an element whose name is part of another's ("toShowRoot", "toShowRootLines")
// is added and removed as itself, and the other stays.
void ChangeSetPropertyElement(TObject* object, std::string_view setProperty, std::string_view element, bool add);

}  // namespace tervane
