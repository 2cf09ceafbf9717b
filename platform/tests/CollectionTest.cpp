/*
 * Exercises a collection's handling of its items: creation from a class reference, ids and
 * indices, change reports, moves, copying and failed construction. A small item type holds a name
 * and a value, and a recording collection turns the Update and Notify calls it receives into
 * strings. Tests that compare whole sequences do their setup first, clear the log, then act, so
 * the expected lists hold only the steps under test. Other collections read their items during a
 * report or throw from a callback, to show what state the items and the count are in at that
 * moment.
 */
#include "platform/classes/Collection.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/classes/List.h"

namespace tervane {
namespace {

using ::testing::ElementsAre;

class TMacro : public TCollectionItem {
  TERVANE_CLASS(TMacro, TCollectionItem)

 public:
  explicit TMacro(TCollection* collection) : TCollectionItem(collection) {}

  const AnsiString& Value() const { return value_; }
  // Changed(false) reports this one item, which the log shows as "update a" and not as "update *".
  void SetValue(const AnsiString& value) {
    value_ = value;
    Changed(false);
  }
  void SetDisplayName(const AnsiString& name) override {
    // Stored before the base call, so anything that call triggers already reads the new name
    // through GetDisplayName.
    name_ = name;
    TCollectionItem::SetDisplayName(name);
  }
  void Assign(const TPersistent* source) override {
    // The cast gives null for a null source or one of another type, and both then take the base
    // path. The fields are copied directly, without going through the setters.
    if (const auto* macro = dynamic_cast<const TMacro*>(source)) {
      name_ = macro->name_;
      value_ = macro->value_;
      return;
    }
    TCollectionItem::Assign(source);
  }

 protected:
  AnsiString GetDisplayName() const override { return name_.empty() ? TCollectionItem::GetDisplayName() : name_; }

 private:
  AnsiString name_;
  AnsiString value_;
};

// Records what the collection is told, naming items by display name ("*" for the whole).
class TMacros : public TOwnedCollection {
  TERVANE_CLASS(TMacros, TOwnedCollection)

 public:
  explicit TMacros(TPersistent* owner = nullptr)
      : TOwnedCollection(owner, TCollectionItemClass::Of<TMacro>()) {}
  // Clear must run here, while Notify and Update still resolve to this class and log still exists;
  // from the base destructor the calls would no longer reach these overrides.
  ~TMacros() override { Clear(); }

  // The unchecked cast relies on the constructor having passed TMacro as the item class, and on no
  // other kind of item being moved in.
  TMacro* Add() { return static_cast<TMacro*>(TCollection::Add()); }
  TMacro* Items(Integer index) const { return static_cast<TMacro*>(TCollection::Items(index)); }

  std::vector<std::string> log;

 protected:
  void Update(TCollectionItem* item) override { log.push_back("update " + (item ? item->DisplayName() : "*")); }
  void Notify(TCollectionItem* item, TCollectionNotification action) override {
    // Indexed by the enumerator's value, so the order of the strings must follow that of
    // TCollectionNotification.
    static const char* names[] = {"added", "extracting", "deleting"};
    // Items are told apart by id here, since a name is set only after Add has returned.
    log.push_back(std::string(names[action]) + " #" + std::to_string(item->ID()));
  }
};

// Reads every item in each Update, as a control showing its items does; counts the items it met
// before their class was made.
class TReadingCollection : public TCollection {
  TERVANE_CLASS(TReadingCollection, TCollection)

 public:
  TReadingCollection() : TCollection(TCollectionItemClass::Of<TMacro>()) {}
  ~TReadingCollection() override { Clear(); }

  int updates = 0;
  int unmade = 0;

 protected:
  void Update(TCollectionItem*) override {
    ++updates;
    // While only the base constructor of an item has run, its dynamic type is still
    // TCollectionItem, so the cast fails and the item counts as unmade.
    for (TCollectionItem* item : *this) unmade += dynamic_cast<TMacro*>(item) ? 0 : 1;
  }
};

std::vector<std::string> Names(const TCollection& collection) {
  std::vector<std::string> names;
  for (TCollectionItem* item : collection) names.push_back(item->DisplayName());
  return names;
}

TMacro* AddNamed(TMacros& macros, const char* name) {
  TMacro* macro = macros.Add();
  macro->SetDisplayName(name);
  return macro;
}

TEST(Collection, AddCreatesItemsOfTheCollectionsItemClass) {
  TMacros macros;
  // The qualified call bypasses the casting Add of TMacros, so the class name checked next comes
  // from the item class reference alone.
  TCollectionItem* item = macros.TCollection::Add();
  EXPECT_STREQ(item->ClassName(), "TMacro");
  EXPECT_EQ(item->Collection(), &macros);
  EXPECT_EQ(item->GetOwner(), &macros);
  EXPECT_EQ(item->DisplayName(), "TMacro");  // the class name until one is set
  TCollectionItem* second = macros.TCollection::Add();
  EXPECT_EQ(item->ID(), 0);
  EXPECT_EQ(second->ID(), 1);
  EXPECT_EQ(second->Index(), 1);
  EXPECT_EQ(macros.FindItemID(1), second);
  EXPECT_EQ(macros.FindItemID(7), nullptr);
  EXPECT_THROW(macros.Items(2), EListError);

  TCollection plain(TCollectionItemClass::Of<TCollectionItem>());
  EXPECT_STREQ(plain.Add()->ClassName(), "TCollectionItem");
  EXPECT_EQ(plain.GetOwner(), nullptr);
  TPersistent owner;
  EXPECT_EQ(TMacros(&owner).GetOwner(), &owner);
}

TEST(Collection, ReportsChangesUnlessUpdating) {
  TMacros macros;
  TMacro* a = AddNamed(macros, "a");
  macros.log.clear();

  a->SetValue("1");
  macros.BeginUpdate();
  // Nested on purpose: the first EndUpdate only lowers the depth, and the second sends a single
  // "update *" for both the new value and the added item.
  macros.BeginUpdate();
  a->SetValue("2");
  AddNamed(macros, "b");
  macros.EndUpdate();
  macros.EndUpdate();
  macros.Delete(1);
  EXPECT_THAT(macros.log, ElementsAre("update a",                  // one item changed
                                      "added #1",                  // notifications are never held
                                      "update *",                  // the last EndUpdate
                                      "deleting #1", "extracting #1", "update *"));
}

TEST(Collection, AnAddedItemIsReportedOnceItIsWhole) {
  TReadingCollection items;
  for (int i = 0; i < 3; ++i) items.Add();
  EXPECT_EQ(items.updates, 3);  // one report per item
  EXPECT_EQ(items.unmade, 0);
  items.BeginUpdate();
  items.Add();
  items.EndUpdate();
  // Three single adds gave 3 reports; the fourth add was held until EndUpdate, which makes 4.
  EXPECT_EQ(items.updates, 4);
  EXPECT_EQ(items.unmade, 0);
}

TEST(Collection, ItemsLeaveThroughDeleteClearOrTheirOwnDestruction) {
  TMacros macros;
  AddNamed(macros, "a");
  TMacro* b = AddNamed(macros, "b");
  AddNamed(macros, "c");
  AddNamed(macros, "d");
  macros.log.clear();

  // Destroying an item directly logs "extracting" without "deleting", unlike Delete and Clear. The
  // others keep their ids, so c is still #2 and d #3 when Clear runs.
  delete b;  // allowed: the item takes itself out
  EXPECT_THAT(Names(macros), ElementsAre("a", "c", "d"));
  macros.Clear();
  EXPECT_EQ(macros.Count(), 0);
  EXPECT_THAT(macros.log, ElementsAre("extracting #1", "update *",
                                      // Clear goes last first, with one update at the end
                                      "deleting #3", "extracting #3", "deleting #2", "extracting #2", "deleting #0",
                                      "extracting #0", "update *"));
}

TEST(Collection, MovingItemsWithinAndBetweenCollections) {
  TMacros macros;
  TMacro* a = AddNamed(macros, "a");
  AddNamed(macros, "b");
  TMacro* c = AddNamed(macros, "c");
  macros.log.clear();

  c->SetIndex(0);
  EXPECT_THAT(Names(macros), ElementsAre("c", "a", "b"));
  // With three items the valid indices are 0 to 2; a rejected move must leave the order untouched.
  EXPECT_THROW(c->SetIndex(3), EListError);
  EXPECT_THAT(Names(macros), ElementsAre("c", "a", "b"));
  EXPECT_EQ(macros.Insert(1)->Index(), 1);
  EXPECT_THROW(macros.Insert(9), EListError);
  // Three items plus the one inserted at 1 make 4, so the failed Insert(9) left no item behind.
  EXPECT_EQ(macros.Count(), 4);
  // This first entry comes from SetIndex(0): a move shifts other items too, so it is reported for
  // the whole collection.
  EXPECT_EQ(macros.log.front(), "update *");

  TMacros other;
  AddNamed(other, "x");
  a->SetCollection(&other);
  EXPECT_EQ(a->Collection(), &other);
  EXPECT_THAT(Names(other), ElementsAre("x", "a"));
  EXPECT_EQ(macros.Count(), 3);
  // Both a and x were the first item of their collection and so got id 0; had a kept its id, the
  // lookup could not tell them apart.
  EXPECT_EQ(other.FindItemID(a->ID()), a);  // a new id in its new collection

  // Taken out of every collection, the item is the caller's to delete.
  std::unique_ptr<TCollectionItem> loose(other.Items(0));
  loose->SetCollection(nullptr);
  EXPECT_EQ(other.Count(), 1);
  EXPECT_EQ(loose->Index(), -1);
}

TEST(Collection, AssignCopiesEveryItemThroughItsAssign) {
  TMacros source;
  AddNamed(source, "a")->SetValue("1");
  AddNamed(source, "b")->SetValue("2");
  TMacros target;
  AddNamed(target, "old");
  target.log.clear();

  target.Assign(&source);
  ASSERT_EQ(target.Count(), 2);
  EXPECT_THAT(Names(target), ElementsAre("a", "b"));
  EXPECT_EQ(target.Items(1)->Value(), "2");
  EXPECT_EQ(target.log.back(), "update *");
  EXPECT_EQ(std::count(target.log.begin(), target.log.end(), "update *"), 1);  // held back as one

  // Assigning to itself must not empty the target before copying from it, or the count would drop
  // to 0.
  target.Assign(&target);
  EXPECT_EQ(target.Count(), 2);
  TPersistent stranger;
  EXPECT_THROW(target.Assign(&stranger), EConvertError);
  // Items without an Assign of their own cannot be copied.
  TCollection plain(TCollectionItemClass::Of<TCollectionItem>());
  // One item is needed for the failure, because the exception comes from the item's Assign and an
  // empty source would have nothing to copy.
  plain.Add();
  TCollection copy(TCollectionItemClass::Of<TCollectionItem>());
  EXPECT_THROW(copy.Assign(&plain), EConvertError);
}

// A collection whose Notify refuses new items, and an item whose own constructor fails.
class TRefusing : public TCollection {
 public:
  TRefusing() : TCollection(TCollectionItemClass::Of<TCollectionItem>()) {}
  bool refuse = false;

 protected:
  void Notify(TCollectionItem*, TCollectionNotification action) override {
    // Only additions are refused; notices about items leaving pass.
    if (refuse && action == cnAdded) throw EListError("refused");
  }
};

// A collection whose change report fails, once the item is already in.
class TFailingUpdate : public TCollection {
 public:
  TFailingUpdate() : TCollection(TCollectionItemClass::Of<TCollectionItem>()) {}
  bool fail = false;

 protected:
  void Update(TCollectionItem*) override {
    if (fail) throw EListError("update failed");
  }
};

class TBrokenItem : public TCollectionItem {
  TERVANE_CLASS(TBrokenItem, TCollectionItem)
 public:
  // The base part is complete when this throws, so the language runs the base destructor, giving
  // the item the chance to leave the collection it had joined.
  explicit TBrokenItem(TCollection* collection) : TCollectionItem(collection) { throw EConvertError("broken"); }
};

TEST(Collection, AFailedItemConstructionLeavesNothingBehind) {
  TRefusing refusing;
  // One accepted item first, so that a count of 1 later proves both that the refused item is gone
  // and that the earlier one stayed.
  refusing.Add();
  refusing.refuse = true;
  EXPECT_THROW(refusing.Add(), EListError);
  EXPECT_EQ(refusing.Count(), 1);

  TCollection broken(TCollectionItemClass::Of<TBrokenItem>());
  EXPECT_THROW(broken.Add(), EConvertError);
  EXPECT_EQ(broken.Count(), 0);

  // The item was added whole; only its report failed: it stays, and the failure reaches the caller.
  TFailingUpdate failing;
  failing.fail = true;
  EXPECT_THROW(failing.Add(), EListError);
  failing.fail = false;
  EXPECT_EQ(failing.Count(), 1);
}

}  // namespace
}  // namespace tervane
