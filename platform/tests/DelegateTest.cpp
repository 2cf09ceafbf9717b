/*
 * Checks that a delegate binds an object to one of its member functions, calls it with the
 * arguments passed on, and compares by that pair. An empty delegate converts to false and raises
 * std::logic_error when called.
 */
#include "platform/core/Delegate.h"

#include <gtest/gtest.h>

#include "platform/core/ClassInfo.h"

namespace tervane {
namespace {

struct Listener {
  int calls = 0;
  TObject* lastSender = nullptr;
  void Changed(TObject* sender) {
    ++calls;
    lastSender = sender;
  }
  // Has the signature of Changed, so two delegates on one object can differ in the member alone.
  void Other(TObject*) {}
  int Twice(int value) const { return value * 2; }
};

TEST(TDelegate, EmptyUntilAssignedAndCallsTheMember) {
  TNotifyEvent event;
  EXPECT_FALSE(event.Assigned());
  EXPECT_THROW(event(nullptr), std::logic_error);

  Listener listener;
  TObject sender;
  event = TNotifyEvent(&listener, &Listener::Changed);
  ASSERT_TRUE(event);
  event(&sender);
  EXPECT_EQ(listener.calls, 1);
  EXPECT_EQ(listener.lastSender, &sender);
  EXPECT_EQ(event.Object(), &listener);

  event.Clear();
  EXPECT_FALSE(event);

  const Listener constant;
  TDelegate<int(int)> twice(&constant, &Listener::Twice);
  EXPECT_EQ(twice(21), 42);
}

TEST(TDelegate, EqualOnlyForSameObjectAndSameMember) {
  Listener a, b;
  TNotifyEvent changedA(&a, &Listener::Changed);
  EXPECT_TRUE(changedA == TNotifyEvent(&a, &Listener::Changed));
  EXPECT_FALSE(changedA == TNotifyEvent(&b, &Listener::Changed));
  EXPECT_FALSE(changedA == TNotifyEvent(&a, &Listener::Other));
  EXPECT_FALSE(changedA == TNotifyEvent());
  // A delegate built from nullptr is the empty one, not a bound one with a null object.
  EXPECT_TRUE(TNotifyEvent() == TNotifyEvent(nullptr));
}

}  // namespace
}  // namespace tervane
