/* Preloaded into the compilers of a build (cmake/TervaneCompiler.cmake): asks the kernel to back
 * each large anonymous mapping with transparent huge pages. GCC's collector maps its heap in large
 * pieces of its own; where the kernel gives huge pages only to memory that asks for them (the
 * "madvise" setting), a big batch otherwise spends a fifth of its time faulting in 4 KB pages and
 * missing the TLB. The mapping itself is left as the caller asked; a refusal changes nothing. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stddef.h>
#include <sys/mman.h>
#include <sys/types.h>

typedef void* (*MapFunction)(void*, size_t, int, int, int, off_t);

/* Smaller mappings are left alone: a huge page would be mostly empty. */
static const size_t kLargeMapping = (size_t)1 << 20;

void* mmap(void* address, size_t length, int protection, int flags, int fd, off_t offset) {
  static MapFunction next;
  if (!next) next = (MapFunction)dlsym(RTLD_NEXT, "mmap");
  void* mapping = next(address, length, protection, flags, fd, offset);
  if (mapping != MAP_FAILED && (flags & MAP_ANONYMOUS) && length >= kLargeMapping) {
    const int saved = errno;
    madvise(mapping, length, MADV_HUGEPAGE);
    errno = saved;
  }
  return mapping;
}
