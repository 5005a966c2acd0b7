#include "Memory.h"

#include <malloc.h>

namespace platform
{

void KeepFreedMemory()
{
    // Setting either value also turns off glibc's own adjustment of both.
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
}

} // namespace platform
