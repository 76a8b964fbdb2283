#pragma once

namespace vimo {

// Makes every thread allocate from the one heap of the process. By default each thread that
// allocates while another does may get an arena of its own, which keeps the pages of its largest
// job for good: background jobs that decode or encode a long device list would leave megabytes
// reserved in their threads at rest. Call first thing in main, before any thread starts. False
// when the C library refused it (allocation then works as before).
bool useOneHeapForAllThreads();

} // namespace vimo
