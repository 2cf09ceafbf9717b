/*
 * Describes structured database types as lists of named attributes and resolves attribute paths
 * through nested types. A type owns its attributes, and an attribute may point to a further type,
 * which is what the path search follows step by step. Types are shared by reference count, except
 * that an attribute naming its own owner's type holds no count. The object base class at the end
 * only keeps its type and answers null for every attribute.
 */
#include "data/memory/store/ObjectTypes.h"

#include <string_view>

#include "platform/classes/List.h"
#include "platform/core/Exceptions.h"
#include "platform/text/Locale.h"

namespace tervane {

// TAttribute -------------------------------------------------------------------------------------

TAttribute::~TAttribute() {
  if (counted_) TSharedObject::Release(objectType_);
}

void TAttribute::SetObjectType(TObjectType* type) {
  if (type == objectType_) return;
  if (counted_) TSharedObject::Release(objectType_);
  objectType_ = type;
  // A type that counted a reference from its own attribute would never reach zero and never be
  // freed. The match is by name against the owner, so the owner must be set before the type is.
  counted_ = type && !(owner_ && type->Name() == owner_->Name());
  if (counted_) type->AddRef();
}

// TObjectType ------------------------------------------------------------------------------------

TObjectType::~TObjectType() { ClearAttributes(); }

TAttribute* TObjectType::Attributes(Integer index) const {
  if (index < 0 || index >= AttributeCount()) ListIndexError(index);
  return attributes_[static_cast<std::size_t>(index)].get();
}

TAttribute* TObjectType::AddAttribute(std::unique_ptr<TAttribute> attribute) {
  // The owner is set here, so an attribute's object type should be assigned after it has been
  // added for a self-reference to be recognised.
  attribute->SetOwner(this);
  attributes_.push_back(std::move(attribute));
  return attributes_.back().get();
}

void TObjectType::ClearAttributes() {
  // Last first, each destroyed before the list forgets it.
  while (!attributes_.empty()) attributes_.pop_back();
}

// For "PHONES[2].CITY" the steps are PHONES, ELEMENT and CITY, each looked up in the type of the
// one before. Path and names are compared in upper case, and a step that is not found gives null.
TAttribute* TObjectType::FindAttribute(const AnsiString& path) const {
  const AnsiString upper = AnsiUpperCase(path);
  std::string_view rest = upper;
  const TObjectType* type = this;
  for (;;) {
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    std::size_t dot = rest.find('.');
    std::size_t bracket = rest.find('[');
    std::string_view step;
    bool pastDot = false;
    bool pastBracket = false;
    if (bracket == 0) {
      std::size_t close = rest.find(']');
      if (close == std::string_view::npos) return nullptr;
      // The index between the brackets is skipped unread: all elements share one description, the
      // attribute called ELEMENT.
      step = "ELEMENT";
      rest.remove_prefix(close + 1);
      pastBracket = true;
      if (!rest.empty() && rest.front() == '.') {
        rest.remove_prefix(1);
        pastDot = true;
      }
    } else if (dot != std::string_view::npos && (bracket == std::string_view::npos || dot < bracket)) {
      step = rest.substr(0, dot);
      rest.remove_prefix(dot + 1);
      pastDot = true;
    } else if (bracket == std::string_view::npos) {
      step = rest;
      rest = {};
    } else {
      step = rest.substr(0, bracket);
      rest.remove_prefix(bracket);
      pastBracket = true;
    }

    TAttribute* found = nullptr;
    for (const auto& attribute : type->attributes_) {
      if (AnsiUpperCase(attribute->Name()) == step) {
        found = attribute.get();
        break;
      }
    }
    if (!found) return nullptr;
    // A dot may only follow an object, array or table, the codes from 15 to 18.
    if (pastDot && (found->DataType() < dtObject || found->DataType() > dtTable)) return nullptr;
    // The path ends here unless a dot or an unread bracket follows. So "PHONES" returns the array
    // attribute itself, and "PHONES[2]" goes one step further to its element.
    if (!pastDot && !(pastBracket && !rest.empty())) return found;
    type = found->ObjectType();
    if (!type) return nullptr;
  }
}

TAttribute* TObjectType::AttributeByName(const AnsiString& path) const {
  TAttribute* attribute = FindAttribute(path);
  if (!attribute) throw Exception("Attribute " + path + " not found");
  return attribute;
}

// TDBObject --------------------------------------------------------------------------------------

TDBObject::~TDBObject() { TSharedObject::Release(objectType_); }

// Takes a reference on the new type and drops the old one; the equality test keeps a sole
// reference from being released before it is retaken.
void TDBObject::SetObjectType(TObjectType* type) {
  if (type == objectType_) return;
  TSharedObject::Release(objectType_);
  objectType_ = type;
  if (type) type->AddRef();
}

// The base holds no values: every name, known or not, reads as null, and writes below are ignored
// without an error.
void TDBObject::GetAttributeValue(const AnsiString&, void*& value, bool& borrowed, bool& isNull) {
  value = nullptr;
  borrowed = true;
  isNull = true;
}

void TDBObject::SetAttributeValue(const AnsiString&, const void*) {}

bool TDBObject::GetAttributeIsNull(const AnsiString&) { return true; }

}  // namespace tervane
