#pragma once
// An object whose memory is never given back: once freed, its pages are made inaccessible, so that
// any use of it after the free (a read as well as a write) faults at once, where a reused or
// poisoned block would let a read pass. A few pages an object stay reserved; for the objects a
// test frees on purpose.

#include <cstddef>
#include <new>

namespace tervane::test {

template <class Base>
class TFenced : public Base {
 public:
  using Base::Base;
  static void* operator new(std::size_t size) {
    void* pages = ::VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (pages == nullptr) throw std::bad_alloc();
    return pages;
  }
  static void operator delete(void* object, std::size_t size) {
    DWORD before = 0;
    ::VirtualProtect(object, size, PAGE_NOACCESS, &before);
  }
};

}  // namespace tervane::test
