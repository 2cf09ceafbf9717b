/*
 * Tests string lists through their public calls: sorting and searching, duplicates, attached
 * objects, change events, and conversion to and from line, comma, delimited and name=value text.
 * Most tests fill a list with Fill, act on it, and compare the result with ListLines. Small helper
 * classes count destructions and notifications, refuse a change by throwing, or replace the
 * comparison. Files are written and checked with the test helpers, so an error in saving cannot be
 * hidden by a matching one in loading.
 */
#include "platform/classes/Strings.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/classes/Streams.h"
#include "platform/tests/TempDir.h"
#include "platform/text/Locale.h"

namespace tervane {
namespace {

using testing::ReadFileBytes;
using testing::TempDir;
using testing::WriteFileBytes;

std::vector<AnsiString> ListLines(const TStrings& list) {
  std::vector<AnsiString> lines;
  for (Integer i = 0; i < list.Count(); ++i) lines.push_back(list.Strings(i));
  return lines;
}

// Goes through Add, so a sorted list places each line itself and its duplicates mode applies.
void Fill(TStrings& list, const std::vector<AnsiString>& lines) {
  list.Clear();
  for (const auto& line : lines) list.Add(line);
}

// An object that records its destruction.
class Tracked : public TObject {
 public:
  // Keeps a reference, so the counter must outlive the object; tests declare it first.
  explicit Tracked(int& destroyed) : destroyed_(destroyed) {}
  ~Tracked() override { ++destroyed_; }

 private:
  int& destroyed_;
};

// Counts change notifications.
class ChangeCounter {
 public:
  void Changing(TObject*) { ++changing; }
  void Changed(TObject*) { ++changed; }
  void Attach(TStringList& list) {
    list.OnChanging = TNotifyEvent(this, &ChangeCounter::Changing);
    list.OnChange = TNotifyEvent(this, &ChangeCounter::Changed);
  }
  int changing = 0, changed = 0;
};

// A change handler that refuses the change: its error reaches the caller of a bracketed change
// (SetText, Assign) instead of ending the program from the bracket's end.
class RefusingChange {
 public:
  void Changed(TObject*) {
    ++calls;
    throw Exception("refused");
  }
  int calls = 0;
};

TEST(StringList, AChangeHandlerErrorLeavesABracketedChange) {
  TStringList list;
  RefusingChange refusing;
  list.OnChange = TNotifyEvent(&refusing, &RefusingChange::Changed);
  EXPECT_THROW(list.SetText("a\r\nb"), Exception);
  // Replacing the text adds two lines but ends one bracket, so the handler runs once. The lines
  // stay although it threw.
  EXPECT_EQ(refusing.calls, 1);
  EXPECT_EQ(list.Count(), 2);
  TStringList source;
  source.Add("c");
  EXPECT_THROW(list.Assign(&source), Exception);
  // The bracket ended: the next change is reported again.
  EXPECT_THROW(list.Add("d"), Exception);
  // One call each for SetText, Assign and Add. A bracket left open by the earlier errors would
  // have kept Add silent.
  EXPECT_EQ(refusing.calls, 3);
}

TEST(StringList, FindAnswersTheInsertionIndex) {
  TStringList list;
  list.SetSorted(true);
  Fill(list, {"cherry", "apple", "Banana", "date"});
  EXPECT_EQ(ListLines(list), (std::vector<AnsiString>{"apple", "Banana", "cherry", "date"}));
  struct Case {
    AnsiString text;
    bool found;
    Integer index;
  };
  // On a miss, the index is where the text would be inserted. "blueberry" belongs between "Banana"
  // at 1 and "cherry" at 2, so it gets 2; "zebra" comes after all four, so it gets 4, the count.
  const Case cases[] = {
      {"banana", true, 1}, {"APPLE", true, 0}, {"", false, 0},     {"aardvark", false, 0},
      {"blueberry", false, 2}, {"date", true, 3}, {"zebra", false, 4},
  };
  for (const auto& c : cases) {
    Integer index = -1;
    EXPECT_EQ(list.Find(c.text, index), c.found) << c.text;
    EXPECT_EQ(index, c.index) << c.text;
    EXPECT_EQ(list.IndexOf(c.text), c.found ? c.index : -1) << c.text;
  }
}

TEST(StringList, DuplicatesModes) {
  TStringList list;
  list.SetSorted(true);
  Fill(list, {"a", "b", "c"});

  list.SetDuplicates(dupIgnore);
  // Add returns the index of the "b" already there and drops the new spelling.
  EXPECT_EQ(list.Add("B"), 1);  // the existing one, without case
  EXPECT_EQ(list.Count(), 3);

  list.SetDuplicates(dupError);
  try {
    list.Add("b");
    FAIL() << "duplicate accepted";
  } catch (const EStringListError& e) {
    EXPECT_EQ(e.Message(), "String list does not allow duplicates");
  }
  EXPECT_EQ(list.Count(), 3);

  list.SetDuplicates(dupAccept);
  // Each accepted duplicate goes to index 1, ahead of its equals: first a, B, b, c, then a, b, B,
  // b, c.
  EXPECT_EQ(list.Add("B"), 1);  // before the equal ones
  EXPECT_EQ(list.Add("b"), 1);
  EXPECT_EQ(ListLines(list), (std::vector<AnsiString>{"a", "b", "B", "b", "c"}));
  Integer index;
  EXPECT_TRUE(list.Find("b", index));
  EXPECT_EQ(index, 1);  // the first equal item
}

TEST(StringList, CaseSensitivity) {
  TStringList list;
  list.SetSorted(true);
  list.SetCaseSensitive(true);
  Fill(list, {"B", "a", "A", "b"});
  EXPECT_EQ(ListLines(list), (std::vector<AnsiString>{"a", "A", "b", "B"}));  // lower case first
  EXPECT_EQ(list.IndexOf("A"), 1);
  EXPECT_EQ(list.IndexOf("c"), -1);

  list.SetCaseSensitive(false);  // sorted again; "a" and "A" are equal now
  // The order within an equal pair is left open: indexes 0 and 1 both halve to 0, and 2 and 3 to
  // 1.
  EXPECT_EQ(list.IndexOf("a") / 2, 0);
  EXPECT_EQ(list.IndexOf("B") / 2, 1);

  TStringList plain;
  Fill(plain, {"x", "X"});
  // In an unsorted list, the first match in list order wins: "x" equals "X" until case counts.
  EXPECT_EQ(plain.IndexOf("X"), 0);
  plain.SetCaseSensitive(true);
  EXPECT_EQ(plain.IndexOf("X"), 1);
}

// A subclass that sorts by bytes, as lists keyed by exact names do.
class OrdinalStringList : public TStringList {
 protected:
  Integer CompareStrings(const AnsiString& s1, const AnsiString& s2) const override { return CompareStr(s1, s2); }
};

TEST(StringList, SubclassCompareDrivesSortAndSearch) {
  OrdinalStringList list;
  list.SetSorted(true);
  Fill(list, {"b", "B", "a", "_", "A"});
  EXPECT_EQ(ListLines(list), (std::vector<AnsiString>{"A", "B", "_", "a", "b"}));
  Integer index;
  // By bytes, "Z" (0x5A) lies after "B" (0x42) and before "_" (0x5F), hence index 2. A search that
  // ignored the override would disagree with the sorted order.
  EXPECT_FALSE(list.Find("Z", index));
  EXPECT_EQ(index, 2);
  EXPECT_EQ(list.IndexOf("a"), 3);
  EXPECT_EQ(list.IndexOf("_"), 2);
}

TEST(StringList, CustomSortIsStableAndAlwaysAPermutation) {
  TStringList list;
  Fill(list, {"ccc", "a", "bb", "b", "aa", "c"});
  // Compares lengths only, so "a", "b" and "c" are equal and must keep the order they were added
  // in, as must "bb" before "aa".
  list.CustomSort([](TStringList& l, Integer i, Integer j) -> Integer {
    return static_cast<Integer>(l.Strings(i).size()) - static_cast<Integer>(l.Strings(j).size());
  });
  EXPECT_EQ(ListLines(list), (std::vector<AnsiString>{"a", "b", "c", "bb", "aa", "ccc"}));

  // A compare that contradicts itself still leaves every item in the list.
  list.CustomSort([](TStringList&, Integer, Integer) -> Integer { return -1; });
  auto lines = ListLines(list);
  // No order can be expected from such a compare, so the lines are sorted here to check just that
  // none is lost or doubled.
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, (std::vector<AnsiString>{"a", "aa", "b", "bb", "c", "ccc"}));

  list.Sort();
  EXPECT_EQ(ListLines(list), (std::vector<AnsiString>{"a", "aa", "b", "bb", "c", "ccc"}));
}

TEST(StringList, SortedListRefusesPlacedChangesAndIndexesAreChecked) {
  TStringList list;
  Fill(list, {"a", "b"});
  list.SetSorted(true);
  EXPECT_THROW(list.Insert(0, "x"), EStringListError);
  EXPECT_THROW(list.SetStrings(0, "x"), EStringListError);
  EXPECT_THROW(list.Move(0, 1), EStringListError);
  EXPECT_EQ(ListLines(list), (std::vector<AnsiString>{"a", "b"}));

  // With two items, -1 and 2 are the nearest indexes outside the valid range of 0 to 1.
  for (Integer bad : {-1, 2}) {
    try {
      list.Strings(bad);
      FAIL();
    } catch (const EStringListError& e) {
      EXPECT_EQ(e.Message(), "List index out of bounds (" + std::to_string(bad) + ")");
    }
    EXPECT_THROW(list.Delete(bad), EStringListError);
    EXPECT_THROW(list.Objects(bad), EStringListError);
  }
  list.SetSorted(false);
  // Insert accepts one index more than access does: 2, the count, appends, while 3 would leave a
  // gap.
  EXPECT_THROW(list.Insert(3, "x"), EStringListError);
  list.Insert(2, "end");
  EXPECT_EQ(list.Strings(2), "end");
}

TEST(StringList, ObjectsTravelWithTheirStringsAndOwnedOnesAreFreed) {
  int destroyed = 0;
  {
    // The argument makes the list own its objects and free them with their items.
    TStringList list(true);
    auto* first = new Tracked(destroyed);
    auto* second = new Tracked(destroyed);
    list.AddObject("first", first);
    list.AddObject("second", second);
    list.Add("third");
    EXPECT_EQ(list.IndexOfObject(second), 1);
    list.Move(0, 2);  // moved, not deleted and re-added
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(list.Objects(2), first);
    // The move gave second, third, first; swapping the ends gives first, third, second, each with
    // its own object.
    list.Exchange(0, 2);
    EXPECT_EQ(list.Objects(0), first);
    EXPECT_EQ(list.Strings(0), "first");
    list.Delete(0);
    EXPECT_EQ(destroyed, 1);
  }
  // One was freed by Delete and one by the list's end; "third" has no object and adds nothing.
  EXPECT_EQ(destroyed, 2);  // the rest go with the list

  Tracked kept(destroyed);
  {
    TStringList list;  // not owning
    // The object lives on the stack, so a list that freed it would be deleting memory that never
    // came from new.
    list.AddObject("x", &kept);
    list.Clear();
  }
  EXPECT_EQ(destroyed, 2);
}

TEST(StringList, MoveChecksBothIndexesFirst) {
  TStringList list;
  Fill(list, {"a", "b", "c"});
  list.Move(0, 2);
  EXPECT_EQ(ListLines(list), (std::vector<AnsiString>{"b", "c", "a"}));
  list.Move(2, 0);
  EXPECT_EQ(ListLines(list), (std::vector<AnsiString>{"a", "b", "c"}));
  EXPECT_THROW(list.Move(0, 3), EStringListError);
  // The bad target is refused before the item is taken out, so nothing is lost.
  EXPECT_EQ(list.Count(), 3);
}

TEST(StringList, ChangeEventsAndUpdates) {
  TStringList list;
  ChangeCounter counter;
  counter.Attach(list);
  list.Add("a");
  list.SetStrings(0, "b");
  list.Delete(0);
  // Outside an update, every single change reports its own pair of events.
  EXPECT_EQ(counter.changing, 3);
  EXPECT_EQ(counter.changed, 3);

  list.BeginUpdate();
  list.BeginUpdate();
  list.SetText("x\r\ny\r\nz");
  list.Sort();
  list.EndUpdate();
  // Updates nest: the inner EndUpdate reports nothing, and the outer one reports all the changes
  // together.
  EXPECT_EQ(counter.changed, 3);
  list.EndUpdate();
  EXPECT_EQ(counter.changing, 4);  // one pair for the whole update
  EXPECT_EQ(counter.changed, 4);
}

TEST(Strings, TextJoinsWithCrLfAndSplitsAnyLineBreak) {
  TStringList list;
  Fill(list, {"a", "", "b"});
  // Each line gets a CR LF, the last one too, so an empty line in the middle shows as two breaks
  // in a row.
  EXPECT_EQ(list.Text(), "a\r\n\r\nb\r\n");
  struct Case {
    AnsiString text;
    std::vector<AnsiString> lines;
  };
  // CR LF is one break, but LF CR is two: in "a\n\r" the LF ends "a" and the CR ends an empty
  // line. A final break starts no further line, and a NUL is ordinary text.
  const Case cases[] = {
      {"a\r\nb\nc\rd\r\n\r\ne", {"a", "b", "c", "d", "", "e"}},
      {"", {}},
      {"\r\n", {""}},
      {"a\n\r", {"a", ""}},
      {"one", {"one"}},
      {AnsiString("nul\0inside", 10), {AnsiString("nul\0inside", 10)}},
  };
  for (const auto& c : cases) {
    list.SetText(c.text);
    EXPECT_EQ(ListLines(list), c.lines);
  }
}

TEST(Strings, CommaTextQuotesWhatNeedsIt) {
  TStringList list;
  // Items that are empty or contain a blank, a comma or a quote are quoted, with inner quotes
  // doubled; double-byte text stays bare.
  Fill(list, {"a", "b c", "", "d\"e", "f,g", "\xB0\xA1"});
  EXPECT_EQ(list.CommaText(), "a,\"b c\",\"\",\"d\"\"e\",\"f,g\",\xB0\xA1");
  TStringList back;
  back.SetCommaText(list.CommaText());
  EXPECT_TRUE(back.Equals(list));

  Fill(list, {""});
  // A single empty item must be written as a quoted pair, or it would read back as a list without
  // items.
  EXPECT_EQ(list.CommaText(), "\"\"");
  list.Clear();
  EXPECT_EQ(list.CommaText(), "");
}

TEST(Strings, CommaTextParsing) {
  struct Case {
    AnsiString text;
    std::vector<AnsiString> items;
  };
  // A comma always separates, so "a," ends in an empty item, while blanks alone yield none. A
  // closing quote ends its item even without a separator, which splits "ab"cd in two, and a
  // missing closing quote takes the rest of the text.
  const Case cases[] = {
      {"a, b ,c", {"a", "b", "c"}},
      {"a b", {"a", "b"}},  // blanks separate unquoted items too
      {"\"a b\",c", {"a b", "c"}},
      {"a,,b", {"a", "", "b"}},
      {"a,", {"a", ""}},
      {",", {"", ""}},
      {"\"\"", {""}},
      {"", {}},
      {"   ", {}},
      {"\"x\"\"y\"", {"x\"y"}},
      {"\"unterminated", {"unterminated"}},
      {"\"ab\"cd,e", {"ab", "cd", "e"}},
  };
  TStringList list;
  for (const auto& c : cases) {
    list.SetCommaText(c.text);
    EXPECT_EQ(ListLines(list), c.items) << c.text;
  }
}

TEST(Strings, DelimitedTextUsesTheListsDelimiterAndQuote) {
  TStringList list;
  list.SetDelimiter(';');
  list.SetQuoteChar('\'');
  Fill(list, {"a;b", "c,d", "it's"});
  // The comma is plain text under these settings, so "c,d" stays bare, while the semicolon and the
  // apostrophe force quoting.
  EXPECT_EQ(list.DelimitedText(), "'a;b';c,d;'it''s'");
  list.SetDelimitedText("x;'y;z' w");
  EXPECT_EQ(ListLines(list), (std::vector<AnsiString>{"x", "y;z", "w"}));
  EXPECT_EQ(list.CommaText(), "x,y;z,w");  // comma text keeps its own rules
  // Producing the comma text must not leave the comma behind as the list's delimiter.
  EXPECT_EQ(list.Delimiter(), ';');
}

TEST(Strings, NamesAndValues) {
  TStringList list;
  Fill(list, {"a=1", "B=2", "c", "=x", "d=e=f"});
  EXPECT_EQ(list.Names(0), "a");
  // "c" has no separator and so no name, which is why looking up "C" below fails. "=x" has an
  // empty name but does have a value.
  EXPECT_EQ(list.Names(2), "");
  EXPECT_EQ(list.ValueFromIndex(2), "");
  EXPECT_EQ(list.ValueFromIndex(3), "x");
  EXPECT_EQ(list.Values("b"), "2");  // names compare without case
  // Only the first separator splits the item; later ones belong to the value.
  EXPECT_EQ(list.Values("d"), "e=f");
  EXPECT_EQ(list.Values("c"), "");
  EXPECT_EQ(list.IndexOfName("C"), -1);
  EXPECT_EQ(list.IndexOfName("D"), 4);

  list.SetValue("a", "9");
  list.SetValue("new", "v");
  // Setting an empty value removes the whole item, whereas the unknown name above was appended.
  list.SetValue("B", "");
  EXPECT_EQ(ListLines(list), (std::vector<AnsiString>{"a=9", "c", "=x", "d=e=f", "new=v"}));
  list.SetValueFromIndex(0, "10");
  EXPECT_EQ(list.Strings(0), "a=10");

  list.SetNameValueSeparator(':');
  Fill(list, {"k:v=w"});
  // With ':' as the separator, '=' is ordinary text and stays in the value.
  EXPECT_EQ(list.Values("K"), "v=w");
}

TEST(Strings, AssignAddStringsAndEquals) {
  int destroyed = 0;
  Tracked object(destroyed);
  TStringList source;
  source.SetDelimiter(';');
  source.AddObject("x", &object);
  source.Add("y");

  TStringList copy;
  copy.Add("old");
  copy.Assign(&source);
  EXPECT_TRUE(copy.Equals(source));
  // The object pointer is copied, not the object; neither list owns it, so it may sit in both.
  EXPECT_EQ(copy.Objects(0), &object);
  EXPECT_EQ(copy.Delimiter(), ';');

  // Here source and target are one list. The copy must stop after the original two items, or it
  // would chase its own growing end.
  copy.AddStrings(copy);
  EXPECT_EQ(ListLines(copy), (std::vector<AnsiString>{"x", "y", "x", "y"}));
  EXPECT_FALSE(copy.Equals(source));
  // Clearing the target first, as a normal Assign may do, would empty the source as well.
  copy.Assign(&copy);
  EXPECT_EQ(copy.Count(), 4);

  TPersistent other;
  // A plain TPersistent has no strings to give, so the assignment is refused with an error.
  EXPECT_THROW(copy.Assign(&other), EConvertError);
}

TEST(Strings, LoadAndSaveKeepEightBitText) {
  TempDir temp;
  const AnsiString name = temp / "list.txt";
  // Korean code page 949 text, one syllable with an ASCII-letter trail byte.
  const std::vector<AnsiString> lines = {"\xC6\xC7\xB8\xC5\xC1\xA1=\xB0\xA1", "\x81\x61 end", "", "last"};
  TStringList list;
  Fill(list, lines);
  list.SaveToFile(name);
  // The file holds the list's bytes unconverted, with CR LF after each line, the empty one
  // included.
  EXPECT_EQ(ReadFileBytes(name), "\xC6\xC7\xB8\xC5\xC1\xA1=\xB0\xA1\r\n\x81\x61 end\r\n\r\nlast\r\n");

  TStringList loaded;
  loaded.LoadFromFile(name);
  EXPECT_EQ(ListLines(loaded), lines);

  WriteFileBytes(name, "1.0.3\n1.0.0\n2.1.7");  // line feeds only, no final break
  loaded.LoadFromFile(name);
  EXPECT_EQ(ListLines(loaded), (std::vector<AnsiString>{"1.0.3", "1.0.0", "2.1.7"}));

  TStringStream stream("skip\r\nrest\r\n");
  // "skip" and its CR LF take 6 bytes, so the load starts at "rest".
  stream.SetPosition(6);  // loading reads from the position
  loaded.LoadFromStream(stream);
  EXPECT_EQ(ListLines(loaded), (std::vector<AnsiString>{"rest"}));

  EXPECT_THROW(loaded.LoadFromFile(temp / "missing.txt"), EFOpenError);
}

}  // namespace
}  // namespace tervane
