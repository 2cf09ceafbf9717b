#pragma once
// String lists: the abstract TStrings (8-bit strings, each with an attached object) and the
// concrete TStringList with sorting, binary search and change events.

#include <exception>
#include <vector>

#include "platform/classes/Persistent.h"
#include "platform/core/Delegate.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Types.h"

// <windows.h> defines GetObject as a macro: the virtual below keeps its own name in every
// translation unit, whether or not <windows.h> came first (restored at the end of this header).
#pragma push_macro("GetObject")
#undef GetObject

namespace tervane {

class TStream;

class EStringListError : public Exception {
  TERVANE_EXCEPTION(EStringListError, Exception)
 public:
  using Exception::Exception;
};

class TStrings : public TPersistent {
  TERVANE_CLASS(TStrings, TPersistent)

 public:
  TStrings() = default;
  TStrings(const TStrings&) = delete;
  TStrings& operator=(const TStrings&) = delete;

  virtual Integer Count() const = 0;
  virtual void Insert(Integer index, const AnsiString& s) = 0;
  virtual void Delete(Integer index) = 0;
  virtual void Clear() = 0;

  virtual Integer Add(const AnsiString& s);
  virtual Integer AddObject(const AnsiString& s, TObject* object);
  void Append(const AnsiString& s) { Add(s); }
  void InsertObject(Integer index, const AnsiString& s, TObject* object);
  virtual void AddStrings(const TStrings& strings);

  AnsiString Strings(Integer index) const { return Get(index); }
  void SetStrings(Integer index, const AnsiString& s) { Put(index, s); }
  TObject* Objects(Integer index) const { return GetObject(index); }
  void SetObjects(Integer index, TObject* object) { PutObject(index, object); }

  // Searches compare with CompareStrings (without case in the base).
  virtual Integer IndexOf(const AnsiString& s) const;
  virtual Integer IndexOfName(const AnsiString& name) const;
  Integer IndexOfObject(const TObject* object) const;

  // Name=value lines. A line without the separator has an empty name and an empty value.
  AnsiString Names(Integer index) const;
  AnsiString Values(const AnsiString& name) const;
  // Sets the value of the first line with that name, adding a line when there is none; an empty
  // value deletes the line.
  void SetValue(const AnsiString& name, const AnsiString& value);
  AnsiString ValueFromIndex(Integer index) const;
  void SetValueFromIndex(Integer index, const AnsiString& value);
  char NameValueSeparator() const { return nameValueSeparator_; }
  void SetNameValueSeparator(char separator) { nameValueSeparator_ = separator; }

  // Every line followed by CR LF. Setting splits at CR LF, LF or CR; a final line break does not
  // start another line.
  virtual AnsiString Text() const;
  virtual void SetText(const AnsiString& text);

  // Items separated by Delimiter and, when read, by blanks too. An item that is empty or holds a
  // blank, a control character, the delimiter or the quote character is quoted, with the quote
  // character doubled inside.
  AnsiString DelimitedText() const;
  void SetDelimitedText(const AnsiString& text);
  char Delimiter() const { return delimiter_; }
  void SetDelimiter(char delimiter) { delimiter_ = delimiter; }
  char QuoteChar() const { return quoteChar_; }
  void SetQuoteChar(char quoteChar) { quoteChar_ = quoteChar; }
  // DelimitedText with ',' and '"'.
  AnsiString CommaText() const;
  void SetCommaText(const AnsiString& text);

  // Copies the strings and objects of another TStrings (and its separators and quote character).
  void Assign(const TPersistent* source) override;

  void BeginUpdate();
  void EndUpdate();
  Integer UpdateCount() const { return updateCount_; }

  // Same count and the same strings, compared exactly.
  bool Equals(const TStrings& other) const;
  virtual void Exchange(Integer index1, Integer index2);
  // Moves a line with its object. Both indexes are checked before anything changes.
  virtual void Move(Integer currentIndex, Integer newIndex);

  // 8-bit text as it is; saved with CR LF line breaks. Loading reads from the stream's position.
  virtual void LoadFromStream(TStream& stream);
  void LoadFromFile(const AnsiString& fileName);
  virtual void SaveToStream(TStream& stream) const;
  void SaveToFile(const AnsiString& fileName) const;

 protected:
  // <windows.h> defines GetObject as a macro: Windows sources that include it call Objects().
  virtual AnsiString Get(Integer index) const = 0;
  virtual void Put(Integer index, const AnsiString& s);
  virtual TObject* GetObject(Integer index) const;
  virtual void PutObject(Integer index, TObject* object);
  // Called by BeginUpdate (true) and EndUpdate (false) on the outermost level.
  virtual void SetUpdateState(bool updating);
  // < 0, 0 or > 0; the base compares with AnsiCompareText.
  virtual Integer CompareStrings(const AnsiString& s1, const AnsiString& s2) const;

  [[noreturn]] void IndexError(Integer index) const;

 private:
  AnsiString JoinDelimited(char delimiter, char quoteChar) const;
  void SplitDelimited(const AnsiString& text, char delimiter, char quoteChar);

  char delimiter_ = ',';
  char quoteChar_ = '"';
  char nameValueSeparator_ = '=';
  Integer updateCount_ = 0;
};

// BeginUpdate for the life of a scope, EndUpdate at its end however it is left.
class TStringsUpdate {
 public:
  explicit TStringsUpdate(TStrings& strings) : strings_(strings), exceptions_(std::uncaught_exceptions()) {
    strings_.BeginUpdate();
  }
  // The change event that EndUpdate fires may raise: its error leaves the scope like any other
  // (a destructor is noexcept otherwise, and the program would end). While another error is on
  // its way, that one is kept.
  ~TStringsUpdate() noexcept(false) {
    if (std::uncaught_exceptions() == exceptions_) {
      strings_.EndUpdate();
      return;
    }
    try {
      strings_.EndUpdate();
    } catch (...) {
    }
  }
  TStringsUpdate(const TStringsUpdate&) = delete;
  TStringsUpdate& operator=(const TStringsUpdate&) = delete;

 private:
  TStrings& strings_;
  int exceptions_;
};

enum TDuplicates { dupIgnore, dupAccept, dupError };

class TStringList;
// < 0, 0 or > 0 for the items at the two indexes.
using TStringListSortCompare = Integer (*)(TStringList& list, Integer index1, Integer index2);

class TStringList : public TStrings {
  TERVANE_CLASS(TStringList, TStrings)

 public:
  TStringList() = default;
  explicit TStringList(bool ownsObjects) : ownsObjects_(ownsObjects) {}
  ~TStringList() override;

  Integer Count() const override { return static_cast<Integer>(items_.size()); }
  // A sorted list adds at the sorted place, applying Duplicates.
  Integer Add(const AnsiString& s) override;
  Integer AddObject(const AnsiString& s, TObject* object) override;
  // Insert and Put raise on a sorted list.
  void Insert(Integer index, const AnsiString& s) override;
  void Delete(Integer index) override;
  void Clear() override;
  void Exchange(Integer index1, Integer index2) override;
  void Move(Integer currentIndex, Integer newIndex) override;
  Integer IndexOf(const AnsiString& s) const override;

  // Binary search of a sorted list: true when found, with `index` at the first equal item;
  // otherwise `index` is where the string would be inserted.
  virtual bool Find(const AnsiString& s, Integer& index) const;
  virtual void Sort();
  // Orders the items by `compare` (a stable sort; an inconsistent compare cannot break the list).
  virtual void CustomSort(TStringListSortCompare compare);

  bool Sorted() const { return sorted_; }
  void SetSorted(bool sorted);
  TDuplicates Duplicates() const { return duplicates_; }
  void SetDuplicates(TDuplicates duplicates) { duplicates_ = duplicates; }
  // Off by default; a sorted list is sorted again when it changes.
  bool CaseSensitive() const { return caseSensitive_; }
  void SetCaseSensitive(bool caseSensitive);
  // An owning list deletes the objects of the lines it deletes, and all of them when destroyed.
  bool OwnsObjects() const { return ownsObjects_; }
  void SetOwnsObjects(bool ownsObjects) { ownsObjects_ = ownsObjects; }

  TNotifyEvent OnChange;
  TNotifyEvent OnChanging;

 protected:
  AnsiString Get(Integer index) const override;
  void Put(Integer index, const AnsiString& s) override;
  TObject* GetObject(Integer index) const override;
  void PutObject(Integer index, TObject* object) override;
  void SetUpdateState(bool updating) override;
  // AnsiCompareStr when CaseSensitive, AnsiCompareText otherwise.
  Integer CompareStrings(const AnsiString& s1, const AnsiString& s2) const override;
  // Inserts without the sorted check; the place of a sorted insert is the caller's.
  virtual void InsertItem(Integer index, const AnsiString& s, TObject* object);
  virtual void Changing();
  virtual void Changed();

 private:
  struct Item {
    AnsiString string;
    TObject* object = nullptr;
  };

  static Integer CompareItems(TStringList& list, Integer index1, Integer index2);
  void CheckIndex(Integer index) const;
  void CheckNotSorted() const;
  void Reorder(TStringListSortCompare compare);

  std::vector<Item> items_;
  TDuplicates duplicates_ = dupIgnore;
  bool sorted_ = false;
  bool caseSensitive_ = false;
  bool ownsObjects_ = false;
};

}  // namespace tervane

#pragma pop_macro("GetObject")
