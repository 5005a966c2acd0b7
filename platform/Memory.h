#pragma once
// How the process's allocator gives memory back to the system.
//
// By default glibc returns the top of the heap as soon as more than 128 KiB of it is free, and
// serves every block above 128 KiB with a mapping of its own. A fiscal document's work (a parsed
// tree, a signature, a schema check) allocates and frees a few hundred KiB each time, so every
// document paid for the heap shrinking and growing again: system calls, zeroed pages and TLB
// flushes across the processor, often more than the work itself.

namespace platform
{

// Keeps up to 64 MiB of freed heap for the next use and serves blocks below 32 MiB from the heap.
// Call once, first thing in main, before any thread starts.
void KeepFreedMemory();

} // namespace platform
