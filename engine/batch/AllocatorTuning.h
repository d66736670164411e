#pragma once
// A batch allocates and frees the same buffers (a part's bytes, its inflated text, the package
// written) for every file. glibc's defaults hand blocks above 128 KB back to the system at once and
// trim a thread's heap whenever 128 KB at its top are free, so that each small file faults its
// pages in afresh (about ten page faults and a heap trim per file); on a batch of small documents
// that was a seventh of the run's CPU time. Blocks up to 4 MB stay in the heap, and up to 8 MB of
// free memory stays at its top; larger blocks (a large part's text) are still mapped on their own,
// so they grow without a copy and leave as soon as they are freed.
namespace batch {

// Sets the process's allocator so (once; later calls do nothing).
void TuneAllocatorForBatches();

}  // namespace batch
