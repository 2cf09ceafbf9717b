#include "data/memory/utilities/SharedObject.h"

#include <gtest/gtest.h>

#include "platform/core/Exceptions.h"

namespace tervane {
namespace {

class TCountedValue : public TSharedObject {
  TERVANE_CLASS(TCountedValue, TSharedObject)

 public:
  explicit TCountedValue(int& destroyed) : destroyed_(destroyed) {}
  ~TCountedValue() override { ++destroyed_; }
  // Stands for a reference count broken by a caller.
  void BreakCount() { refCount_ = 0; }
  void RepairCount() { refCount_ = 1; }

 private:
  int& destroyed_;
};

// A record store holds one blob and one blob data object per blob value: the arena mark shares the
// count's word, so a descendant's first 32-bit member still fills the base's tail (on 64 bits).
class TPackedValue : public TSharedObject {
  TERVANE_CLASS(TPackedValue, TSharedObject)

 public:
  Integer Member = 0;
};
static_assert(sizeof(TPackedValue) == sizeof(void*) + 8);

TEST(SharedObject, TheLastReleaseDestroys) {
  int destroyed = 0;
  auto* value = new TCountedValue(destroyed);  // owned by its count from here on
  EXPECT_EQ(value->RefCount(), 1);
  EXPECT_EQ(value->GetGCHandle(), value);
  value->AddRef();
  value->Release();
  EXPECT_EQ(value->RefCount(), 1);
  EXPECT_EQ(destroyed, 0);
  value->Free();
  EXPECT_EQ(destroyed, 1);
  TSharedObject::Release(nullptr);  // nothing for no object
}

TEST(SharedObject, ReleaseOfABrokenCountIsAnAssertion) {
  int destroyed = 0;
  TSharedRef<TCountedValue> value = MakeSharedObject<TCountedValue>(destroyed);
  value->BreakCount();
  try {
    value->Release();
    ADD_FAILURE() << "no assertion";
  } catch (const EAssertionFailed& e) {
    EXPECT_EQ(e.Message().rfind("TCountedValue.Free RefCount = 0", 0), 0u) << e.Message();
  }
  EXPECT_EQ(destroyed, 0);
  value->RepairCount();
}

TEST(SharedObject, SharedRefHoldsOneReference) {
  int destroyed = 0;
  {
    TSharedRef<TCountedValue> first = MakeSharedObject<TCountedValue>(destroyed);
    TSharedRef<TCountedValue> second = first;
    EXPECT_EQ(first->RefCount(), 2);
    TSharedRef<TCountedValue> third = TSharedRef<TCountedValue>::Share(first.Get());
    EXPECT_EQ(first->RefCount(), 3);
    third = TSharedRef<TCountedValue>();
    EXPECT_EQ(first->RefCount(), 2);
  }
  EXPECT_EQ(destroyed, 1);
}

}  // namespace
}  // namespace tervane
