#pragma once
// Typed provider options. Options that only one database kind understands travel as text lines
// "Provider.Name=Value" (TSpecificOptionsList, one per universal component). A provider declares
// the options it understands as typed TOption objects in one TOptionsList per kind of server
// object; applying a list checks and converts each option's text and hands the value to the
// object's property setter under the option's property id, so server objects never see names or
// text.

#include <memory>
#include <vector>

#include "data/access/common/PropIds.h"
#include "platform/classes/Strings.h"
#include "platform/core/ClassInfo.h"
#include "platform/core/Delegate.h"
#include "platform/core/EnumTypeInfo.h"
#include "platform/values/Variant.h"

namespace tervane {

class TUniProvider;

// A server object's property setter, as Apply calls it.
using TSetPropFunc = TDelegate<bool(TPropId id, const Variant& value)>;
// The owner's provider, as a specific options list asks for it; may answer null.
using TGetProviderFunc = TDelegate<TUniProvider*()>;

// The parts of one option line. The prefix is the text before the first "." when that comes
// before the first "="; the value is everything after the first "=". Nothing is trimmed.
struct TOptionLine {
  bool HasName = false;  // false for a line without "="
  AnsiString Prefix;
  AnsiString Name;
  AnsiString Value;
};
TOptionLine SplitOptionLine(const AnsiString& line);

class TOption : public TObject {
  TERVANE_CLASS(TOption, TObject)

 public:
  // `targetClasses`: the exact classes the option applies to (descendants are not included).
  TOption(AnsiString name, TPropId propId, std::vector<TClass> targetClasses, Variant defaultValue);

  const AnsiString& Name() const { return name_; }
  TPropId PropId() const { return propId_; }
  const std::vector<TClass>& TargetClasses() const { return targetClasses_; }
  const Variant& DefaultValue() const { return defaultValue_; }
  bool Targets(const TClassInfo& objectClass) const;

  // The permitted values of the kind; nothing in the base.
  virtual void FillValuesList(TStrings& list) const;
  virtual AnsiString ValueToStr(const Variant& value) const;
  // The value of a text that passed CheckValue.
  virtual Variant StrToValue(const AnsiString& text) const;
  virtual bool CheckValue(const AnsiString& text) const;
  // Exception "Invalid value: <text> for option <name>" when CheckValue rejects the text.
  virtual void Validate(const AnsiString& text) const;
  virtual void GetValuesList(TStrings& list) const;

 private:
  AnsiString name_;
  TPropId propId_;
  std::vector<TClass> targetClasses_;
  Variant defaultValue_;
};

// Any text, blanks included.
class TStringOption : public TOption {
  TERVANE_CLASS(TStringOption, TOption)

 public:
  using TOption::TOption;
};

// A 32-bit integer, blanks around it allowed; -2147483647 is the "no number" answer of the check
// and so is itself rejected.
class TIntegerOption : public TOption {
  TERVANE_CLASS(TIntegerOption, TOption)

 public:
  using TOption::TOption;
  AnsiString ValueToStr(const Variant& value) const override;
  Variant StrToValue(const AnsiString& text) const override;
  bool CheckValue(const AnsiString& text) const override;
};

// "True" or "False", ignoring case, blanks around it allowed.
class TBooleanOption : public TOption {
  TERVANE_CLASS(TBooleanOption, TOption)

 public:
  using TOption::TOption;
  void FillValuesList(TStrings& list) const override;
  AnsiString ValueToStr(const Variant& value) const override;
  Variant StrToValue(const AnsiString& text) const override;
  bool CheckValue(const AnsiString& text) const override;
};

// A value name of an enumeration, ignoring case, blanks around it allowed; the value handed over
// is the ordinal as a byte. An enumeration whose type name begins with "_" shows its value names
// without their first character and puts "_" before a given text.
class TEnumeratorOption : public TOption {
  TERVANE_CLASS(TEnumeratorOption, TOption)

 public:
  // `typeInfo` must outlive the option.
  TEnumeratorOption(AnsiString name, TPropId propId, std::vector<TClass> targetClasses, Variant defaultValue,
                    const TEnumTypeInfo& typeInfo);

  void FillValuesList(TStrings& list) const override;
  AnsiString ValueToStr(const Variant& value) const override;
  Variant StrToValue(const AnsiString& text) const override;
  bool CheckValue(const AnsiString& text) const override;

 private:
  // The ordinal of a text, or -1.
  int Ordinal(const AnsiString& text) const;

  const TEnumTypeInfo& typeInfo_;
  int minValue_;
  int maxValue_;
  bool underscore_;
};

// The options a provider declares for one kind of server object, sorted by name (ignoring case);
// owns its options.
class TOptionsList : public TStringList {
  TERVANE_CLASS(TOptionsList, TStringList)

 public:
  explicit TOptionsList(AnsiString providerName);

  const AnsiString& ProviderName() const { return providerName_; }
  void Add(std::unique_ptr<TOption> option);
  using TStringList::Add;
  TOption& Option(Integer index) const;

  // Sets every option that targets the object's exact class: from the first line that gives it
  // (no prefix or this provider's name, the option's name, both ignoring case), else to its
  // default. An invalid text raises before its option is set; options before it in name order
  // are set already. `initial` (a new object or one reconfigured) does not change the result.
  void Apply(const TStrings& lines, const TObject& object, const TSetPropFunc& setProp, bool initial) const;

 private:
  AnsiString providerName_;
};

// The option lines of one universal component. A line without a provider prefix is stored with
// the owner's provider name in front; a name lookup without a prefix also tries it with one.
class TSpecificOptionsList : public TStringList {
  TERVANE_CLASS(TSpecificOptionsList, TStringList)

 public:
  explicit TSpecificOptionsList(TGetProviderFunc getProvider) : getProvider_(getProvider) {}

  // The owner's provider; EDatabaseError "Provider is not defined" when there is none.
  TUniProvider* GetProvider() const;
  Integer IndexOfName(const AnsiString& name) const override;

 protected:
  void Put(Integer index, const AnsiString& s) override;
  void InsertItem(Integer index, const AnsiString& s, TObject* object) override;

 private:
  AnsiString Prefixed(const AnsiString& line) const;

  TGetProviderFunc getProvider_;
};

// Owns a component's option lines and notes when they change; the owner clears Modified once it
// has applied them.
class TSpecificOptionsHolder : public TObject {
  TERVANE_CLASS(TSpecificOptionsHolder, TObject)

 public:
  explicit TSpecificOptionsHolder(TGetProviderFunc getProvider);
  TSpecificOptionsHolder(const TSpecificOptionsHolder&) = delete;
  TSpecificOptionsHolder& operator=(const TSpecificOptionsHolder&) = delete;
  ~TSpecificOptionsHolder() override;

  TSpecificOptionsList& Values() const { return *values_; }
  bool IsModified() const { return isModified_; }
  void SetIsModified(bool value) { isModified_ = value; }

 protected:
  virtual void ValuesChanging(TObject* sender);
  virtual void ValuesChanged(TObject* sender);

 private:
  std::unique_ptr<TSpecificOptionsList> values_;
  bool isModified_ = false;
};

}  // namespace tervane
