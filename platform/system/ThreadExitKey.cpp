/*
 * Keeps one pointer per thread in a fiber-local slot under Windows and in a pthread key elsewhere,
 * with the release function registered when the key is made.
 */
#include "platform/system/ThreadExitKey.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>
#endif

#include "platform/core/Exceptions.h"

namespace tervane {

#ifdef _WIN32
TThreadExitKey::TThreadExitKey(TRelease release) {
  const DWORD index = ::FlsAlloc(release);
  if (index == FLS_OUT_OF_INDEXES) throw Exception("No fiber-local storage index left");
  key_ = index;
}

void* TThreadExitKey::Get() const { return ::FlsGetValue(static_cast<DWORD>(key_)); }

void TThreadExitKey::Set(void* value) { ::FlsSetValue(static_cast<DWORD>(key_), value); }
#else
TThreadExitKey::TThreadExitKey(TRelease release) {
  pthread_key_t key;
  // pthreads clears the slot before calling release, so a value set during release gets a further
  // call, up to the system's limit of rounds.
  if (::pthread_key_create(&key, release) != 0) throw Exception("No thread-specific key left");
  key_ = key;
}

void* TThreadExitKey::Get() const { return ::pthread_getspecific(static_cast<pthread_key_t>(key_)); }

void TThreadExitKey::Set(void* value) { ::pthread_setspecific(static_cast<pthread_key_t>(key_), value); }
#endif

}  // namespace tervane
