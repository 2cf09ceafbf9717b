/*
 * Turns option lines of text into typed property values. A component's lines enter a
 * TSpecificOptionsList, which puts the provider's name in front, and the holder's modified flag
 * goes up on a change. TOptionsList::Apply then walks the declared options, looks for a line for
 * each one that targets the object's class, and passes the converted text or the default to the
 * setter. Conversion reports no errors of its own, so Validate has to come before StrToValue.
 */
#include "data/access/provider/ProviderOptions.h"

#include <algorithm>

#include "data/access/common/DataAccessText.h"
#include "data/access/provider/UniProvider.h"
#include "platform/dataset/DatabaseError.h"
#include "platform/text/Format.h"
#include "platform/text/Locale.h"
#include "platform/text/NumberText.h"
#include "platform/text/StrUtils.h"

namespace tervane {

namespace {
constexpr const char* kModule = "UniProvider";
// The integer check's answer for text that is no number: that one number is rejected.
constexpr Integer kNoInteger = -2147483647;
}  // namespace

// "Prov.Mode=a=b" gives prefix "Prov", name "Mode" and value "a=b". "Rate=1.5" gets no prefix,
// because its point comes after the "=".
TOptionLine SplitOptionLine(const AnsiString& line) {
  TOptionLine parts;
  const std::size_t equals = line.find('=');
  if (equals == AnsiString::npos) return parts;
  parts.HasName = true;
  const std::size_t point = line.find('.');
  std::size_t nameStart = 0;
  if (point != AnsiString::npos && point < equals) {
    parts.Prefix = line.substr(0, point);
    nameStart = point + 1;
  }
  parts.Name = line.substr(nameStart, equals - nameStart);
  parts.Value = line.substr(equals + 1);
  return parts;
}

// TOption

TOption::TOption(AnsiString name, TPropId propId, std::vector<TClass> targetClasses, Variant defaultValue)
    : name_(std::move(name)),
      propId_(propId),
      targetClasses_(std::move(targetClasses)),
      defaultValue_(std::move(defaultValue)) {}

bool TOption::Targets(const TClassInfo& objectClass) const {
  return std::find(targetClasses_.begin(), targetClasses_.end(), &objectClass) != targetClasses_.end();
}

void TOption::FillValuesList(TStrings&) const {}

// TStringOption overrides nothing, so this and the next two methods are its behaviour: text passes
// through unchanged and is accepted.
AnsiString TOption::ValueToStr(const Variant& value) const { return value.AsString(); }

Variant TOption::StrToValue(const AnsiString& text) const { return Variant(text); }

bool TOption::CheckValue(const AnsiString&) const { return true; }

void TOption::Validate(const AnsiString& text) const {
  if (!CheckValue(text)) throw Exception(Format(da_text::SInvalidOptionValue, {text, name_}));
}

void TOption::GetValuesList(TStrings& list) const { FillValuesList(list); }

// TIntegerOption

AnsiString TIntegerOption::ValueToStr(const Variant& value) const { return IntToStr(value.AsInteger()); }

// Text that is no number comes back as kNoInteger instead of raising, so CheckValue must have
// accepted it first.
Variant TIntegerOption::StrToValue(const AnsiString& text) const {
  return Variant(StrToIntDef(Trim(text), kNoInteger));
}

bool TIntegerOption::CheckValue(const AnsiString& text) const {
  return StrToIntDef(Trim(text), kNoInteger) != kNoInteger;
}

// TBooleanOption

void TBooleanOption::FillValuesList(TStrings& list) const {
  list.Add("False");
  list.Add("True");
}

AnsiString TBooleanOption::ValueToStr(const Variant& value) const { return value.AsBoolean() ? "True" : "False"; }

// Text other than "True" becomes false, even "yes"; CheckValue is what rejects such text.
Variant TBooleanOption::StrToValue(const AnsiString& text) const { return Variant(SameText(Trim(text), "True")); }

bool TBooleanOption::CheckValue(const AnsiString& text) const {
  const AnsiString trimmed = Trim(text);
  return SameText(trimmed, "True") || SameText(trimmed, "False");
}

// TEnumeratorOption

TEnumeratorOption::TEnumeratorOption(AnsiString name, TPropId propId, std::vector<TClass> targetClasses,
                                     Variant defaultValue, const TEnumTypeInfo& typeInfo)
    : TOption(std::move(name), propId, std::move(targetClasses), std::move(defaultValue)),
      typeInfo_(typeInfo),
      minValue_(typeInfo.MinValue()),
      maxValue_(typeInfo.MaxValue()),
      underscore_(!typeInfo.Name.empty() && typeInfo.Name.front() == '_') {}

void TEnumeratorOption::FillValuesList(TStrings& list) const {
  for (int i = minValue_; i <= maxValue_; ++i) list.Add(ValueToStr(Variant(i)));
}

// An ordinal outside the range is shown as a number. ValueNames is indexed by the ordinal itself,
// not by its distance from minValue_.
AnsiString TEnumeratorOption::ValueToStr(const Variant& value) const {
  const int ordinal = value.AsInteger();
  if (ordinal < minValue_ || ordinal > maxValue_) return IntToStr(ordinal);
  AnsiString name(typeInfo_.ValueNames[static_cast<std::size_t>(ordinal)]);
  return underscore_ && !name.empty() ? name.substr(1) : name;
}

// With underscore_ set, " auto " becomes "_auto" and matches the value name "_Auto"; a given
// "_Auto" becomes "__Auto" and does not.
int TEnumeratorOption::Ordinal(const AnsiString& text) const {
  AnsiString wanted;
  if (underscore_) wanted = "_";
  wanted += TrimmedView(text);
  for (int i = minValue_; i <= maxValue_; ++i)
    if (SameText(typeInfo_.ValueNames[static_cast<std::size_t>(i)], wanted)) return i;
  return -1;
}

Variant TEnumeratorOption::StrToValue(const AnsiString& text) const {
  // The value reaches the object as a byte: wider enumerations are not supported.
  Assert(maxValue_ < 256, kModule, __LINE__);
  // An unmatched text would turn -1 into 255 here, hence the need for CheckValue beforehand.
  return Variant(static_cast<Byte>(Ordinal(text)));
}

bool TEnumeratorOption::CheckValue(const AnsiString& text) const { return Ordinal(text) >= 0; }

// TOptionsList

TOptionsList::TOptionsList(AnsiString providerName) : TStringList(true), providerName_(std::move(providerName)) {
  SetSorted(true);
}

void TOptionsList::Add(std::unique_ptr<TOption> option) {
  // Copied in a separate statement: as arguments of one call, release() could run first and leave
  // the pointer null when Name() is read.
  const AnsiString name = option->Name();
  AddObject(name, option.release());
}

// The cast is unchecked, so an item must have been added together with its TOption.
TOption& TOptionsList::Option(Integer index) const { return static_cast<TOption&>(*Objects(index)); }

// With provider "Prov", the lines "Other.Mode=1", "Prov.Mode=2" and "Mode=3" set Mode to 2: the
// first is another provider's and the search stops at the second. An option whose line was removed
// goes back to its default on the next call. Lines that match no targeted option are passed over
// without an error.
void TOptionsList::Apply(const TStrings& lines, const TObject& object, const TSetPropFunc& setProp,
                         bool /*initial*/) const {
  const TClassInfo& objectClass = object.ClassType();
  for (Integer i = 0; i < Count(); ++i) {
    const TOption& option = Option(i);
    if (!option.Targets(objectClass)) continue;
    // The default reaches the setter without a check or conversion, so it must already have the
    // type the property expects.
    Variant value = option.DefaultValue();
    for (Integer j = 0; j < lines.Count(); ++j) {
      const TOptionLine line = SplitOptionLine(lines.Strings(j));
      if (!line.HasName) continue;
      if (!line.Prefix.empty() && !AnsiSameText(line.Prefix, providerName_)) continue;
      if (!AnsiSameText(line.Name, option.Name())) continue;
      option.Validate(line.Value);
      value = option.StrToValue(line.Value);
      break;
    }
    setProp(option.PropId(), value);
  }
}

// TSpecificOptionsList

TUniProvider* TSpecificOptionsList::GetProvider() const {
  // An unset delegate counts as having no provider.
  TUniProvider* provider = getProvider_ ? getProvider_() : nullptr;
  if (!provider) DatabaseError(AnsiString(da_text::SProviderNotDefined));
  return provider;
}

// For provider "Prov", "Rate=1.5" becomes "Prov.Rate=1.5", while "Other.Rate=1" stays as it is.
// The name is fixed when the line is stored. Empty or already prefixed lines need no provider;
// others raise without one.
AnsiString TSpecificOptionsList::Prefixed(const AnsiString& line) const {
  if (line.empty()) return line;
  const std::size_t separator = line.find(NameValueSeparator());
  const std::size_t point = line.find('.');
  if (point != AnsiString::npos && (separator == AnsiString::npos || point < separator)) return line;
  return GetProvider()->GetProviderName() + "." + line;
}

void TSpecificOptionsList::Put(Integer index, const AnsiString& s) { TStringList::Put(index, Prefixed(s)); }

void TSpecificOptionsList::InsertItem(Integer index, const AnsiString& s, TObject* object) {
  TStringList::InsertItem(index, Prefixed(s), object);
}

// The name is tried as given first. Without a provider, an unprefixed name that is not found
// raises instead of returning -1.
Integer TSpecificOptionsList::IndexOfName(const AnsiString& name) const {
  const Integer index = TStringList::IndexOfName(name);
  if (index >= 0 || name.find('.') != AnsiString::npos) return index;
  return TStringList::IndexOfName(GetProvider()->GetProviderName() + "." + name);
}

// TSpecificOptionsHolder

TSpecificOptionsHolder::TSpecificOptionsHolder(TGetProviderFunc getProvider)
    : values_(std::make_unique<TSpecificOptionsList>(getProvider)) {
  values_->OnChanging = TNotifyEvent(this, &TSpecificOptionsHolder::ValuesChanging);
  values_->OnChange = TNotifyEvent(this, &TSpecificOptionsHolder::ValuesChanged);
}

// The list is destroyed after this body runs; clearing the events first keeps it from calling into
// a holder that is already being torn down.
TSpecificOptionsHolder::~TSpecificOptionsHolder() {
  values_->OnChanging.Clear();
  values_->OnChange.Clear();
}

void TSpecificOptionsHolder::ValuesChanging(TObject*) {}

void TSpecificOptionsHolder::ValuesChanged(TObject*) { isModified_ = true; }

}  // namespace tervane
