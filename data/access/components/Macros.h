#pragma once
// TMacro: a named piece of text that SQL refers to as "&name"; TMacros: the macros of a statement,
// rebuilt from its text whenever the text changes. The text sent to the server has every
// reference replaced by the macro's value (the empty text for an inactive macro).
//
// Scanning and expanding walk the text lexeme by lexeme with the SQL lexer, so a "&" inside a
// string literal or a comment is never a reference. A reference is "&" followed directly by an
// identifier or a keyword (a number too, joined with a name right after it, when the lexer
// allows numeric names). A "&" followed by anything else is no reference; the lexeme after it is
// taken with it and left as it is.
//
// The owner is the statement component, or the dataset that owns the statement component. A
// change of a macro (its value, its Active flag, the collection) tells the owner that its SQL
// changed, outside BeginUpdate/EndUpdate.

#include "data/memory/sql/SQLParser.h"
#include "platform/classes/Collection.h"
#include "platform/core/Types.h"

namespace tervane {

class TMacros;
class TStream;

class TMacro : public TCollectionItem {
  TERVANE_CLASS(TMacro, TCollectionItem)

 public:
  // A new macro is active.
  explicit TMacro(TCollection* collection);

  const AnsiString& Name() const { return name_; }
  void SetName(const AnsiString& value) { name_ = value; }
  const AnsiString& Value() const { return value_; }
  // A different value is stored and reported to the collection.
  void SetValue(const AnsiString& value);
  bool Active() const { return active_; }
  void SetActive(bool value);

  // From another TMacro: Name, then Value and Active through their setters.
  void Assign(const TPersistent* source) override;

 protected:
  AnsiString GetDisplayName() const override;

 private:
  TMacros* Macros() const;

  AnsiString name_;
  AnsiString value_;
  bool active_ = true;
};

class TMacros : public TOwnedCollection {
  TERVANE_CLASS(TMacros, TOwnedCollection)

 public:
  // `owner`: the statement component or its dataset (may be null).
  explicit TMacros(TPersistent* owner);

  TMacro* Items(Integer index) const { return static_cast<TMacro*>(TCollection::Items(index)); }
  TMacro* operator[](Integer index) const { return Items(index); }

  // The lexer that scans and expands (TSQLParser).
  const TSQLParserClass& ParserClass() const { return parserClass_; }

  // Rebuilds the collection from `sql`: one macro per name referred to, in text order, names
  // compared without case. A macro that stays keeps its value and Active flag; a collection
  // that already equals the result is left untouched (no change is reported).
  void Scan(const AnsiString& sql);
  // Replaces each reference in `sql` by the macro's value; a reference to an unknown name is
  // dropped (neither "&" nor the name stays). Text without "&" stays as it is.
  void Expand(AnsiString& sql) const;

  // Compared without case; null when absent.
  TMacro* FindMacro(const AnsiString& name) const;
  // EDatabaseError "Macro <name> not found" (for the owner component) when absent.
  TMacro* MacroByName(const AnsiString& name) const;
  // The same collection, or the same count and, position by position, the same Name, Value and
  // Active (exact comparison).
  bool IsEqual(const TMacros& other) const;
  // The value a reference expands to: Value when Active, else the empty text.
  virtual AnsiString GetMacroValue(const TMacro& macro) const;

  // Older stored forms kept the macro values in a binary property "Data", which is read only:
  //   version byte: "d" (0x64) for the newer layout, which has one more byte (ignored) after it;
  //   then for each macro already in the collection, in order:
  //     name length (1 byte), name (8-bit text), value length (2 bytes, little-endian), value,
  //     and in the newer layout an Active byte (non-zero: active).
  // Each name is looked up with MacroByName. The whole stated length is consumed, and a value
  // keeps at most MaxStoredValueLength bytes, cut where no double-byte character is split. A
  // stream that ends early raises EReadError.
  static constexpr Integer MaxStoredValueLength = 1000;
  void ReadData(TStream& stream);

  // Reports a change of `macro` (null: of the collection) to the owner, outside BeginUpdate and
  // only when there is an owner.
  virtual void MacroChanged(TMacro* macro);

 protected:
  // The collection's own update, then MacroChanged.
  void Update(TCollectionItem* item) override;
  // Into another TMacros: that one assigns from this one.
  void AssignTo(TPersistent* dest) const override;

 private:
  TSQLParserClass parserClass_;
};

}  // namespace tervane
