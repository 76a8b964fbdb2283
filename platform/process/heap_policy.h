#pragma once

namespace vimo {

// Makes every thread allocate from the one heap of the process. By default each thread that
// allocates while another does may get an arena of its own, which keeps the pages of its largest
// job for good: background jobs that decode or encode a long device list would leave megabytes
// reserved in their threads at rest. Call first thing in main, before any thread starts. False
// when the C library refused it (allocation then works as before).
bool useOneHeapForAllThreads();

// Hands the pages that freed memory left unused in the heap back to the system. The heap keeps
// them otherwise: a window scrolled through a long list frees its pictures by the megabyte, but
// between the small blocks still in use the heap can rarely shrink by itself. For a moment of rest:
// it walks the whole heap.
void returnFreedHeapPages();

} // namespace vimo
