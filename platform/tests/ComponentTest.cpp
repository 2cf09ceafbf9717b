#include "platform/classes/Component.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/classes/List.h"
#include "platform/core/DeferredDeletion.h"

namespace tervane {
namespace {

using ::testing::ElementsAre;
using Log = std::vector<std::string>;

std::string Shown(const TComponent* component) {
  std::string text = component->Name().empty() ? "?" : component->Name();
  if (component->ComponentState().Contains(csDestroying)) text += " destroying";
  return text;
}

// Logs its notifications, its loading and its destruction; forgets a watched component on opRemove.
class TProbe : public TComponent {
  TERVANE_CLASS(TProbe, TComponent)

 public:
  TProbe(TComponent* owner, const char* name, Log& log) : TComponent(owner), log_(log) { SetName(name); }
  ~TProbe() override { log_.push_back("~" + Shown(this) + (watched ? " watching" : "")); }

  void Watch(TComponent* component) {
    watched = component;
    component->FreeNotification(this);
  }

  TComponent* watched = nullptr;
  TComponent* deleteWhenLoaded = nullptr;
  bool refuseInserts = false;

 protected:
  void Notification(TComponent* component, TOperation operation) override {
    if (operation == opInsert && refuseInserts) throw EComponentError("refused");
    log_.push_back(Shown(this) + (operation == opInsert ? " +" : " -") + Shown(component));
    if (operation == opRemove && component == watched) watched = nullptr;
    TComponent::Notification(component, operation);
  }

  void Loaded() override {
    // What this component sees of itself and its siblings: L = csLoading, R = csReading.
    std::string states;
    for (Integer i = 0; i < Owner()->ComponentCount(); ++i) {
      const TComponent* sibling = Owner()->Components(i);
      states += " " + sibling->Name();
      if (sibling->ComponentState().Contains(csLoading)) states += ":L";
      if (sibling->ComponentState().Contains(csReading)) states += ":R";
    }
    log_.push_back("loaded " + Name() + " [" + states.substr(1) + "]");
    TComponent::Loaded();
    if (deleteWhenLoaded) delete deleteWhenLoaded;
  }

 private:
  Log& log_;
};

class Component : public ::testing::Test {
 protected:
  TProbe* Add(TComponent* owner, const char* name) { return new TProbe(owner, name, log); }
  std::unique_ptr<TProbe> Make(const char* name) { return std::make_unique<TProbe>(nullptr, name, log); }

  Log log;
};

TEST_F(Component, OwnerDeletesWhatItOwnsLastFirstAndMarksThemDestroying) {
  auto form = Make("Form");
  Add(form.get(), "A");
  Add(form.get(), "B");
  TProbe* c = Add(form.get(), "C");
  Add(c, "C1");
  EXPECT_EQ(form->ComponentCount(), 3);
  EXPECT_EQ(c->Owner(), form.get());
  log.clear();

  form.reset();
  EXPECT_THAT(log, ElementsAre("~Form", "~C destroying", "~C1 destroying", "~B destroying", "~A destroying"));
}

TEST_F(Component, AnOwnedComponentDeletedEarlyLeavesItsOwner) {
  auto form = Make("Form");
  TProbe* a = Add(form.get(), "A");
  TProbe* b = Add(form.get(), "B");
  log.clear();

  delete b;
  EXPECT_EQ(form->ComponentCount(), 1);
  EXPECT_EQ(form->Components(0), a);
  EXPECT_EQ(form->FindComponent("B"), nullptr);
  // The owner is told, and passes it on to the components it still owns.
  EXPECT_THAT(log, ElementsAre("~B", "Form -B destroying", "A -B destroying"));
  log.clear();
  form.reset();
  EXPECT_THAT(log, ElementsAre("~Form", "~A destroying"));
}

// An owned sub-component held by a unique_ptr member goes in the derived destructor, before the
// owner's base destructor would delete it.
class TConnectionLike : public TComponent {
 public:
  explicit TConnectionLike(Log& log) : TComponent(nullptr), transaction(new TProbe(this, "tr", log)) {}
  std::unique_ptr<TProbe> transaction;
};

TEST_F(Component, AUniquePtrMemberMayHoldAnOwnedSubComponent) {
  auto connection = std::make_unique<TConnectionLike>(log);
  EXPECT_EQ(connection->FindComponent("tr"), connection->transaction.get());
  connection.reset();
  EXPECT_THAT(log, ElementsAre("~tr"));

  auto again = std::make_unique<TConnectionLike>(log);
  again->transaction.reset();
  EXPECT_EQ(again->ComponentCount(), 0);
}

TEST_F(Component, NamesAreIdentifiersUniqueWithinTheOwner) {
  auto form = Make("Form");
  for (const char* bad : {"1st", "a b", "a-b", "\xEB\xB2\x84\xED\x8A\xBC"}) {
    try {
      Add(form.get(), bad);
      ADD_FAILURE() << bad;
    } catch (const EComponentError& error) {
      EXPECT_EQ(error.Message(), std::string("'") + bad + "' is not a valid component name");
    }
  }
  EXPECT_EQ(form->ComponentCount(), 0);  // each failed construction left its owner again

  TProbe* button = Add(form.get(), "Button1");
  TProbe* other = Add(form.get(), "_other2");
  try {
    other->SetName("BUTTON1");
    ADD_FAILURE();
  } catch (const EComponentError& error) {
    EXPECT_EQ(error.Message(), "A component named BUTTON1 already exists");
  }
  EXPECT_EQ(other->Name(), "_other2");
  button->SetName("button1");  // its own name in another case
  EXPECT_EQ(form->FindComponent("BUTTON1"), button);
  EXPECT_EQ(form->FindComponent(""), nullptr);
  EXPECT_EQ(form->FindComponent("Label1"), nullptr);
  other->SetName("");
  Add(form.get(), "");  // any number of unnamed ones

  // Unowned components never clash; one that would clash cannot join.
  auto loose = Make("Button1");
  EXPECT_THROW(form->InsertComponent(loose.get()), EComponentError);
  EXPECT_EQ(loose->Owner(), nullptr);
}

TEST_F(Component, InsertComponentMovesOwnershipAndRefusesCycles) {
  auto first = Make("First");
  auto second = Make("Second");
  TProbe* a = Add(first.get(), "A");
  log.clear();

  second->InsertComponent(a);
  EXPECT_EQ(a->Owner(), second.get());
  EXPECT_EQ(first->ComponentCount(), 0);
  EXPECT_THAT(log, ElementsAre("First -A", "A -A", "Second +A", "A +A"));

  EXPECT_THROW(a->InsertComponent(second.get()), EComponentError);
  EXPECT_THROW(a->InsertComponent(a), EComponentError);
  EXPECT_THROW(second->InsertComponent(nullptr), EComponentError);

  second->RemoveComponent(a);
  std::unique_ptr<TProbe> mine(a);  // unowned now: ours to delete
  EXPECT_EQ(a->Owner(), nullptr);
  EXPECT_EQ(a->ComponentIndex(), -1);
}

TEST_F(Component, SiblingsHearOfEachOtherThroughTheirOwner) {
  auto form = Make("Form");
  Add(form.get(), "A");
  Add(form.get(), "B");
  log.clear();
  // opInsert comes from TComponent's constructor: the newcomer has no name yet.
  TProbe* c = Add(form.get(), "C");
  EXPECT_THAT(log, ElementsAre("Form +?", "B +?", "A +?"));
  log.clear();
  delete c;
  EXPECT_THAT(log, ElementsAre("~C", "Form -C destroying", "B -C destroying", "A -C destroying"));
}

TEST_F(Component, FreeNotificationGoesBothWaysAndEndsWithWhicheverDiesFirst) {
  {
    auto viewer = Make("Viewer");
    auto subject = Make("Subject");
    viewer->Watch(subject.get());
    EXPECT_TRUE(subject->ComponentState().Contains(csFreeNotification));
    subject.reset();
    EXPECT_EQ(viewer->watched, nullptr);
    EXPECT_THAT(log, ElementsAre("~Subject", "Viewer -Subject destroying"));
  }
  log.clear();
  {
    auto subject = Make("Subject");
    auto viewer = Make("Viewer");
    viewer->Watch(subject.get());
    viewer.reset();
    subject.reset();  // must not reach the deleted viewer
    EXPECT_THAT(log, ElementsAre("~Viewer watching", "Subject -Viewer destroying", "~Subject"));
  }
  log.clear();
  {
    auto viewer = Make("Viewer");
    auto subject = Make("Subject");
    viewer->Watch(subject.get());
    viewer->RemoveFreeNotification(subject.get());
    subject.reset();
    EXPECT_THAT(log, ElementsAre("~Subject"));
  }
}

TEST_F(Component, FreeNotificationAcrossOwnersDuringTheirDestruction) {
  auto left = Make("Left");
  auto right = Make("Right");
  TProbe* viewer = Add(left.get(), "Viewer");
  TProbe* subject = Add(right.get(), "Subject");
  viewer->Watch(subject);
  log.clear();

  right.reset();
  EXPECT_EQ(viewer->watched, nullptr);
  // The subject's own owner tells it too (owners pass notifications on to all they own).
  EXPECT_THAT(log, ElementsAre("~Right", "Subject destroying -Subject destroying", "~Subject destroying",
                               "Viewer -Subject destroying"));
}

// A component whose own call is on the stack when it is freed: ended but for its memory, deleted
// when the call returns.
class TBusyProbe : public TProbe {
 public:
  using TProbe::TProbe;
  TDeferredDeletion lifetime{this};

 protected:
  bool DeletionDeferred() override { return lifetime.Defer(); }
};

TEST_F(Component, AComponentFreedDuringItsOwnCallIsEndedAndDeletedLater) {
  for (const bool byOwner : {true, false}) {
    SCOPED_TRACE(byOwner ? "freed with its owner" : "freed alone");
    log.clear();
    auto form = Make("Form");
    auto viewer = Make("Viewer");
    auto* busy = new TBusyProbe(form.get(), "Busy", log);
    TProbe* part = Add(busy, "Part");
    viewer->Watch(busy);
    log.clear();

    {
      const TDeferredDeletion::TCallScope call(busy->lifetime);
      if (byOwner) {
        form.reset();
      } else {
        FreeComponent(busy);
        EXPECT_EQ(form->ComponentCount(), 0);
      }

      // Everyone who knew it heard of its end, nobody holds it, and it is still whole.
      EXPECT_EQ(viewer->watched, nullptr);
      EXPECT_EQ(busy->Owner(), nullptr);
      EXPECT_TRUE(busy->ComponentState().Contains(csDestroying));
      EXPECT_EQ(std::count(log.begin(), log.end(), "~Busy destroying"), 0);
      EXPECT_EQ(part->Owner(), busy);
      log.clear();
    }
    EXPECT_THAT(log, ElementsAre("~Busy destroying", "~Part destroying"));
  }
}

TEST_F(Component, ASiblingIsToldWhenTheOwnerDeletesWhatItWatches) {
  // The subject comes later, so the owner deletes it first; the viewer must hear of it then.
  auto form = Make("Form");
  TProbe* viewer = Add(form.get(), "Viewer");
  TProbe* subject = Add(form.get(), "Subject");
  viewer->Watch(subject);
  log.clear();

  form.reset();
  EXPECT_THAT(log, ElementsAre("~Form", "Subject destroying -Subject destroying",
                               "Viewer destroying -Subject destroying", "~Subject destroying", "~Viewer destroying"));
}

TEST_F(Component, LoaderRunsLoadedInCreationOrderAfterReadingEnds) {
  auto form = Make("Form");
  TComponentLoader loader;
  TProbe* a = loader.Add(Add(form.get(), "A"));
  EXPECT_TRUE(a->ComponentState().Contains(csLoading));
  EXPECT_TRUE(a->ComponentState().Contains(csReading));
  loader.Add(Add(form.get(), "B"));
  TProbe* doomed = loader.Add(Add(form.get(), "Doomed"));
  loader.Add(Add(form.get(), "C"));
  delete doomed;  // deleted while building: dropped from the protocol
  log.clear();

  loader.Finish();
  EXPECT_THAT(log, ElementsAre("loaded A [A:L B:L C:L]", "loaded B [A B:L C:L]", "loaded C [A B C:L]"));
  for (Integer i = 0; i < form->ComponentCount(); ++i) {
    EXPECT_FALSE(form->Components(i)->ComponentState().Contains(csLoading)) << i;
    EXPECT_FALSE(form->Components(i)->ComponentState().Contains(csReading)) << i;
  }
}

TEST_F(Component, LoaderSkipsAComponentThatAnEarlierLoadedDeleted) {
  auto form = Make("Form");
  TComponentLoader loader;
  TProbe* a = loader.Add(Add(form.get(), "A"));
  loader.Add(Add(form.get(), "B"));
  a->deleteWhenLoaded = loader.Add(Add(form.get(), "C"));
  log.clear();

  loader.Finish();
  EXPECT_THAT(log, ElementsAre("loaded A [A:L B:L C:L]", "~C", "Form -C destroying", "B -C destroying",
                               "A -C destroying", "loaded B [A B:L]"));
}

class TFailing : public TProbe {
 public:
  TFailing(TComponent* owner, Log& log) : TProbe(owner, "Failing", log) { throw EConvertError("failed"); }
};

TEST_F(Component, AFailedConstructionLeavesTheOwnerAsItWas) {
  auto form = Make("Form");
  log.clear();
  EXPECT_THROW(new TFailing(form.get(), log), EConvertError);
  EXPECT_EQ(form->ComponentCount(), 0);
  EXPECT_THAT(log, ElementsAre("Form +?", "~Failing", "Form -Failing destroying"));

  form->refuseInserts = true;
  EXPECT_THROW(Add(form.get(), "Refused"), EComponentError);
  EXPECT_EQ(form->ComponentCount(), 0);
}

class TPlain : public TComponent {
  TERVANE_CLASS(TPlain, TComponent)
 public:
  using TComponent::TComponent;
};

TEST_F(Component, ClassReferencesCreateOwnedComponents) {
  auto form = Make("Form");
  TComponentClass classes[] = {TComponentClass::Of<TPlain>(), TComponentClass::Of<TComponent>()};
  for (const TComponentClass& componentClass : classes) componentClass.Create(form.get()).release();
  ASSERT_EQ(form->ComponentCount(), 2);
  EXPECT_STREQ(form->Components(0)->ClassName(), "TPlain");
  EXPECT_STREQ(form->Components(1)->ClassName(), "TComponent");
  EXPECT_THROW(form->Components(2), EListError);
}

TEST_F(Component, IndexTagAndDesigningState) {
  auto form = Make("Form");
  TProbe* a = Add(form.get(), "A");
  TProbe* b = Add(form.get(), "B");
  TProbe* c = Add(form.get(), "C");
  c->SetComponentIndex(0);
  EXPECT_EQ(form->Components(0), c);
  EXPECT_EQ(a->ComponentIndex(), 1);
  c->SetComponentIndex(99);  // clamped to the end
  EXPECT_EQ(c->ComponentIndex(), 2);
  EXPECT_EQ(b->ComponentIndex(), 1);

  a->SetTag(-98);
  EXPECT_EQ(a->Tag(), -98);

  form->SetDesigning(true);
  EXPECT_TRUE(b->ComponentState().Contains(csDesigning));
  EXPECT_TRUE(Add(form.get(), "D")->ComponentState().Contains(csDesigning));
  form->SetDesigning(false);
  EXPECT_FALSE(a->ComponentState().Contains(csDesigning));
}

TEST(Flags, SetOperations) {
  TComponentState state{csLoading, csReading};
  EXPECT_TRUE(state.Contains(csReading));
  state.Exclude(csReading).Include(csDestroying);
  EXPECT_EQ(state, (TComponentState{csLoading, csDestroying}));
  EXPECT_EQ(state - csLoading, TComponentState(csDestroying));
  EXPECT_EQ((state & TComponentState{csDestroying, csFixups}), TComponentState(csDestroying));
  EXPECT_EQ((state | csDesignInstance).Raw(), (1u << csLoading) | (1u << csDestroying) | (1u << csDesignInstance));
  EXPECT_TRUE(TComponentState().Empty());
}

// Counts every notification it receives, in one counter shared by a whole tree.
class TCountingComponent : public TComponent {
  TERVANE_CLASS(TCountingComponent, TComponent)

 public:
  TCountingComponent(TComponent* owner, std::size_t& count) : TComponent(owner), count_(count) {}

 protected:
  void Notification(TComponent* component, TOperation operation) override {
    ++count_;
    TComponent::Notification(component, operation);
  }

 private:
  std::size_t& count_;
};

// A group joins and leaves its owner in notifications linear in its size: the owner and the
// components from before hear of each member, the members do not hear of each other.
TEST_F(Component, AGroupJoinsAndLeavesItsOwnerInLinearNotifications) {
  constexpr std::size_t kMembers = 3000;
  std::size_t count = 0;
  auto owner = std::make_unique<TCountingComponent>(nullptr, count);
  TProbe* before = Add(owner.get(), "Before");
  count = 0;
  std::vector<TComponent*> group;
  {
    TComponentJoinBatch batch(*owner);
    for (std::size_t i = 0; i < kMembers; ++i) group.push_back(new TCountingComponent(owner.get(), count));
  }
  // The owner hears each newcomer, and passes it on to the one component from before the batch.
  EXPECT_EQ(count, kMembers);
  EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& line) { return line == "Before +?"; }),
            static_cast<std::ptrdiff_t>(kMembers));
  EXPECT_EQ(owner->ComponentCount(), static_cast<Integer>(kMembers + 1));

  // After the batch a newcomer is announced to everyone again.
  count = 0;
  auto* late = new TCountingComponent(owner.get(), count);
  EXPECT_EQ(count, kMembers + 1);

  count = 0;
  log.clear();
  FreeComponents(group);
  // The owner and the late sibling hear of each member once.
  EXPECT_EQ(count, 2 * kMembers);
  EXPECT_EQ(std::count_if(log.begin(), log.end(),
                          [](const std::string& line) { return line.rfind("Before -", 0) == 0; }),
            static_cast<std::ptrdiff_t>(kMembers));
  ASSERT_EQ(owner->ComponentCount(), 2);
  EXPECT_EQ(owner->Components(0), before);
  EXPECT_EQ(owner->Components(1), late);
}

// A member that someone outside the group watches tells its watcher; the group's members are in
// the destroying state when the owner hears of them.
TEST_F(Component, AFreedGroupStillEndsItsFreeNotificationLinks) {
  auto form = Make("Form");
  auto viewer = Make("Viewer");
  TProbe* a = Add(form.get(), "A");
  TProbe* b = Add(form.get(), "B");
  Add(form.get(), "C");
  viewer->Watch(b);
  log.clear();
  FreeComponents({a, b, nullptr, a});
  EXPECT_EQ(viewer->watched, nullptr);
  EXPECT_THAT(log, ElementsAre("Form -A destroying", "C -A destroying", "Form -B destroying", "C -B destroying",
                               "~A destroying", "~B destroying", "Viewer -B destroying"));
  ASSERT_EQ(form->ComponentCount(), 1);
  EXPECT_EQ(form->Components(0)->Name(), "C");
}

}  // namespace
}  // namespace tervane
