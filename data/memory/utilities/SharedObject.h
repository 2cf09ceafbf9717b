#pragma once
// TSharedObject: the reference-counted base of values that several record buffers may share
// (blobs, variant holders, object values). The creator holds the first reference; the last
// Release destroys the object, so a shared object always lives on the heap (or in a value arena,
// which carves the values of a fetch together) and is owned by its count. Counts are plain
// counters: a record store and its values belong to one thread.

#include <utility>

#include "platform/core/ClassInfo.h"
#include "platform/core/Types.h"

namespace tervane {

class TValueArena;

class TSharedObject : public TObject {
  TERVANE_CLASS(TSharedObject, TObject)

 public:
  TSharedObject() = default;
  TSharedObject(const TSharedObject&) = delete;
  TSharedObject& operator=(const TSharedObject&) = delete;

  void AddRef() { ++refCount_; }
  // Drops one reference; the last one destroys the object. A count of 0 or less is an internal
  // assertion "<class>.Free RefCount = <count>".
  void Release();
  void Free() { Release(); }
  // Release for a reference that may be null.
  static void Release(TSharedObject* object) {
    if (object) object->Release();
  }

  Integer RefCount() const { return refCount_; }
  bool InArena() const { return inArena_ != 0; }
  // The connection the value came from is gone: a value with a server-side part drops its link.
  // Nothing for values held wholly in memory.
  virtual void Disconnect() {}
  // The handle that stands for the object where an opaque one is needed: the object itself.
  void* GetGCHandle() { return this; }

 protected:
  ~TSharedObject() override { refCount_ = 0; }

  // With the arena marks in one 32-bit unit, so that no shared object grows for them: a blob's
  // data object keeps its count in the rest of that word.
  Integer refCount_ : 30 = 1;

 private:
  friend class TValueArena;
  // Carved from a value arena (TValueArena::New) rather than made by `new`: the last Release gives
  // the block back to the arena.
  Cardinal inArena_ : 1 = 0;
  // Carved without a block header (TValueArena::NewWithRoom of a small value): the arena finds its
  // chunk by the page the object lies in.
  Cardinal compactInArena_ : 1 = 0;
};

// Holds one reference to a shared object for a scope or an owner: taken over on construction
// (Adopt) or added (Share), released on destruction.
template <class T>
class TSharedRef {
 public:
  TSharedRef() = default;
  static TSharedRef Adopt(T* object) { return TSharedRef(object); }
  static TSharedRef Share(T* object) {
    if (object) object->AddRef();
    return TSharedRef(object);
  }
  TSharedRef(const TSharedRef& other) : object_(other.object_) {
    if (object_) object_->AddRef();
  }
  TSharedRef(TSharedRef&& other) noexcept : object_(other.object_) { other.object_ = nullptr; }
  TSharedRef& operator=(TSharedRef other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }
  ~TSharedRef() { TSharedObject::Release(object_); }

  T* Get() const { return object_; }
  T* operator->() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  explicit TSharedRef(T* object) : object_(object) {}
  T* object_ = nullptr;
};

// A new shared object whose first reference the returned holder owns.
template <class T, class... Args>
TSharedRef<T> MakeSharedObject(Args&&... args) {
  return TSharedRef<T>::Adopt(new T(std::forward<Args>(args)...));
}

}  // namespace tervane
