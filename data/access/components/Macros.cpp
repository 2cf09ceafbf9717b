/*
 * Finds the macro references in a statement's text, keeps a collection of their values, and
 * substitutes those values into the text. Scan and Expand share one lexer setup and one way of
 * reading a name, so they recognise references by the same rules. Setters on a macro and updates
 * of the collection both lead to MacroChanged, which passes the change to the owning statement,
 * directly or through its dataset. ReadData fills in values from an older binary form and needs
 * the macros to be in the collection already.
 */
#include "data/access/components/Macros.h"

#include <memory>
#include <vector>

#include "data/access/components/DASQL.h"
#include "data/access/sql/SqlClauses.h"
#include "platform/classes/Component.h"
#include "platform/classes/Streams.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/DatabaseError.h"
#include "platform/text/CodePage.h"
#include "platform/text/Locale.h"

namespace tervane {

namespace {

// Compared with the first byte in ReadData. Any other value selects the older layout, which has
// neither the extra byte nor the Active bytes.
constexpr Byte kNewerStoredLayout = 'd';

// The lexer over `sql` as both walks need it: blanks and comments come back as lexemes, and
// keywords in their written case.
std::unique_ptr<TSQLParser> CreateMacroLexer(const TSQLParserClass& parserClass, const AnsiString& sql,
                                             bool keepQuotes) {
  std::unique_ptr<TSQLParser> parser = parserClass.Create(sql);
  // With blanks returned, the lexeme after "&" in "& name" is the blank, so that text is not taken
  // for a reference. Comments are returned for the same reason.
  parser->SetSkipBlanks(false);
  parser->SetSkipComments(false);
  parser->SetUpperKeywords(false);
  parser->SetKeepQuotes(keepQuotes);
  parser->Reset();
  return parser;
}

// Codes from 100 up are accepted beside identifiers, so a macro may be named like a keyword.
bool IsMacroNameCode(Integer code) { return code == lcIdent || code >= 100; }

// At a "&" the lexer has just read: reads the lexeme after it and answers whether it names a
// macro (then `name` holds the name). The lexeme is consumed either way; a name after a numeric
// start is joined to it.
bool ReadMacroName(TSQLParser& parser, AnsiString& name) {
  AnsiString lexem;
  const Integer code = parser.GetNext(lexem);
  if (IsMacroNameCode(code)) {
    name = lexem;
    return true;
  }
  // On this failure the lexeme is already consumed, so the caller's loop goes on with the one
  // after it.
  if (code != lcNumber || !parser.AllowNumericMacro()) return false;
  name = lexem;
  AnsiString rest;
  // For "&1abc" the number 1 and the name abc give "1abc". For "&1 abc" the next lexeme is a
  // blank, so Back returns it and the name stays "1".
  const Integer next = parser.GetNext(rest);
  if (next != lcEnd && IsMacroNameCode(next))
    name += rest;
  else
    parser.Back();
  return true;
}

bool IsMacroStart(const TSQLParser& parser, Integer code, const AnsiString& lexem) {
  return lexem.size() == 1 && lexem[0] == MacroChar && parser.IsMacroLexem(code);
}

// At most `limit` bytes of `text`, never ending inside a double-byte character.
AnsiString CutStoredText(const AnsiString& text, std::size_t limit) {
  if (text.size() <= limit) return text;
  // The walk starts at the first byte because a trail byte can have the same value as a lead byte
  // and cannot be told apart in isolation. With a limit of 1000 and a lead byte at offset 999, the
  // step of 2 would reach 1001, so the text is cut to 999 bytes.
  const unsigned codePage = GetAnsiCodePage();
  std::size_t length = 0;
  while (length < limit) {
    const std::size_t step = IsDBCSLeadByte(codePage, static_cast<Byte>(text[length])) ? 2 : 1;
    if (length + step > limit) break;
    length += step;
  }
  return text.substr(0, length);
}

AnsiString ReadStoredText(TStream& stream, std::size_t length) {
  AnsiString text(length, '\0');
  // A zero length reads nothing and gives the empty text.
  if (length > 0) stream.ReadBuffer(text.data(), static_cast<Int64>(length));
  return text;
}

}  // namespace

// TMacro

TMacro::TMacro(TCollection* collection) : TCollectionItem(collection) {}

TMacros* TMacro::Macros() const { return dynamic_cast<TMacros*>(Collection()); }

void TMacro::SetValue(const AnsiString& value) {
  // Setting the same value again is not reported, so the owner's statement is not disturbed.
  if (value == value_) return;
  value_ = value;
  if (TMacros* macros = Macros()) macros->MacroChanged(this);
}

void TMacro::SetActive(bool value) {
  if (value == active_) return;
  active_ = value;
  if (TMacros* macros = Macros()) macros->MacroChanged(this);
}

void TMacro::Assign(const TPersistent* source) {
  if (const auto* macro = dynamic_cast<const TMacro*>(source)) {
    // The name goes first, without a report, because MacroChanged searches the owner's text for it
    // when the setters below report their changes.
    name_ = macro->name_;
    SetValue(macro->value_);
    SetActive(macro->active_);
    return;
  }
  TCollectionItem::Assign(source);
}

AnsiString TMacro::GetDisplayName() const { return name_.empty() ? TCollectionItem::GetDisplayName() : name_; }

// TMacros

TMacros::TMacros(TPersistent* owner)
    : TOwnedCollection(owner, TCollectionItemClass::Of<TMacro>()), parserClass_(TSQLParserClass::Of<TSQLParser>()) {}

void TMacros::Scan(const AnsiString& sql) {
  if (sql.find(MacroChar) == AnsiString::npos) {
    Clear();
    return;
  }
  // This collection has no owner, so filling it reports nothing.
  TMacros found(nullptr);
  std::unique_ptr<TSQLParser> parser = CreateMacroLexer(parserClass_, sql, false);
  AnsiString lexem;
  for (Integer code = parser->GetNext(lexem); code != lcEnd; code = parser->GetNext(lexem)) {
    if (!IsMacroStart(*parser, code, lexem)) continue;
    AnsiString name;
    // A repeated name is skipped, so "&a, &A" yields one macro, spelled as the first reference.
    if (!ReadMacroName(*parser, name) || found.FindMacro(name)) continue;
    auto* macro = static_cast<TMacro*>(found.Add());
    // Assign copies the name too, so a macro that stays keeps its old spelling: with "tbl" in the
    // collection, a text with "&TBL" still yields "tbl".
    if (const TMacro* existing = FindMacro(name))
      macro->Assign(existing);
    else
      macro->SetName(name);
  }
  // Replacing the items would report a change to the owner, so an equal result is dropped.
  if (!IsEqual(found)) Assign(&found);
}

void TMacros::Expand(AnsiString& sql) const {
  if (sql.find(MacroChar) == AnsiString::npos) return;
  std::unique_ptr<TSQLParser> parser = CreateMacroLexer(parserClass_, sql, true);
  // Copies the text between references as it stands; only the references are rewritten.
  AnsiString result;
  result.reserve(sql.size());
  // Offset in `sql` of the first byte not yet copied or replaced.
  std::size_t copied = 0;
  AnsiString lexem;
  for (Integer code = parser->GetNext(lexem); code != lcEnd; code = parser->GetNext(lexem)) {
    if (!IsMacroStart(*parser, code, lexem)) continue;
    // The lexer stands just past the "&", so the reference starts one byte back. In "a=&x;" the
    // position is 3 and `start` is 2; "a=" is copied, the value of x follows, and `copied` becomes
    // 4, which leaves ";" for the tail.
    const auto start = static_cast<std::size_t>(parser->CurrentPosition() - 1);
    AnsiString name;
    // `copied` does not move here, so the "&" and the lexeme after it go out unchanged with the
    // next stretch of text.
    if (!ReadMacroName(*parser, name)) continue;
    result.append(sql, copied, start - copied);
    // The value is appended as it is and not walked again, so a "&" inside a value is not
    // expanded.
    if (const TMacro* macro = FindMacro(name)) result += GetMacroValue(*macro);
    copied = static_cast<std::size_t>(parser->CurrentPosition());
  }
  result.append(sql, copied, AnsiString::npos);
  sql = std::move(result);
}

TMacro* TMacros::FindMacro(const AnsiString& name) const {
  for (TCollectionItem* item : *this) {
    auto* macro = static_cast<TMacro*>(item);
    if (AnsiSameText(macro->Name(), name)) return macro;
  }
  return nullptr;
}

TMacro* TMacros::MacroByName(const AnsiString& name) const {
  TMacro* macro = FindMacro(name);
  if (!macro) DatabaseErrorFmt("Macro %s not found", {name}, dynamic_cast<const TComponent*>(GetOwner()));
  return macro;
}

bool TMacros::IsEqual(const TMacros& other) const {
  if (&other == this) return true;
  if (other.Count() != Count()) return false;
  for (Integer i = 0; i < Count(); ++i) {
    const TMacro& mine = *Items(i);
    const TMacro& theirs = *other.Items(i);
    // Names are compared exactly here, though FindMacro ignores case, so a change of case alone
    // counts as a difference.
    if (mine.Name() != theirs.Name() || mine.Value() != theirs.Value() || mine.Active() != theirs.Active())
      return false;
  }
  return true;
}

AnsiString TMacros::GetMacroValue(const TMacro& macro) const { return macro.Active() ? macro.Value() : AnsiString(); }

void TMacros::ReadData(TStream& stream) {
  Byte version = 0;
  stream.ReadBuffer(&version, 1);
  const bool newer = version == kNewerStoredLayout;
  if (newer) {
    Byte ignored = 0;
    stream.ReadBuffer(&ignored, 1);
  }
  // The number of records comes from the collection, not from the stream, so the macros must exist
  // before the values are read.
  for (Integer i = 0, count = Count(); i < count; ++i) {
    Byte nameLength = 0;
    stream.ReadBuffer(&nameLength, 1);
    const AnsiString name = ReadStoredText(stream, nameLength);
    // The low byte comes first: the bytes 0x2C 0x01 give 44 + 256 = 300.
    Byte valueLength[2] = {};
    stream.ReadBuffer(valueLength, 2);
    const AnsiString value =
        ReadStoredText(stream, static_cast<std::size_t>(valueLength[0]) | (static_cast<std::size_t>(valueLength[1]) << 8));
    Byte active = 1;
    if (newer) stream.ReadBuffer(&active, 1);
    // An unknown name raises here, after its record has been read; macros set by earlier records
    // keep their new values.
    TMacro* macro = MacroByName(name);
    macro->SetValue(CutStoredText(value, MaxStoredValueLength));
    // The older layout has no flag, so Active stays as it was.
    if (newer) macro->SetActive(active != 0);
  }
}

void TMacros::MacroChanged(TMacro* macro) {
  // Inside BeginUpdate/EndUpdate nothing is passed on.
  if (UpdateCount() > 0) return;
  TPersistent* owner = GetOwner();
  if (!owner) return;
  if (auto* sql = dynamic_cast<TCustomDASQL*>(owner)) {
    sql->MacrosChanged();
    return;
  }
  auto* dataSet = dynamic_cast<IDASQLOwnerDataSet*>(owner);
  if (!dataSet) return;
  TCustomDASQL& statement = dataSet->DataSetSQLObject();
  const auto* platformDataSet = dynamic_cast<const TDataSet*>(owner);
  // A closed dataset is told of every change, and so is an open one when `macro` is null, since a
  // change of the whole collection cannot be matched to one name.
  const bool active = platformDataSet && platformDataSet->Active();
  // An open dataset whose own text does not use the macro stays open.
  if (!active || !macro || statement.SQL().Text().find(AnsiString(1, MacroChar) + macro->Name()) != AnsiString::npos)
    statement.MacrosChanged();
}

void TMacros::Update(TCollectionItem* item) {
  TOwnedCollection::Update(item);
  // A null item, meaning the whole collection, stays null through the cast.
  MacroChanged(static_cast<TMacro*>(item));
}

void TMacros::AssignTo(TPersistent* dest) const {
  if (auto* macros = dynamic_cast<TMacros*>(dest)) {
    macros->Assign(this);
    return;
  }
  TOwnedCollection::AssignTo(dest);
}

}  // namespace tervane
