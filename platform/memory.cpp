/*
 * Tunes the heap through glibc's own calls; with another C library both functions do nothing.
 */
#include "platform/memory.h"

#include <cstdlib>  // brings in __GLIBC__

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace motos {

void UseOneAllocatorArena() {
#if defined(__GLIBC__)
  mallopt(M_ARENA_MAX, 1);
#endif
}

void ReleaseFreedMemory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace motos
