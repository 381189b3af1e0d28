#ifndef KIVO_DROVIK_TCP_FREEDMEMORY_H
#define KIVO_DROVIK_TCP_FREEDMEMORY_H

#include "kivo/timespan.h"

namespace Kivo
{
namespace Drovik
{
namespace TCP
{

// Giving the memory the C library keeps of what was freed back to the
// system. A burst of clients leaves the heaps of many threads holding freed
// blocks; once those threads have ended nothing else hands them back, so a
// server that saw one burst would keep its peak size for good. The trim
// walks the whole heap, and the heap is the process's: one trim serves
// every listener.

// Asks for a release once delay has passed (by when the threads just asked
// to end have ended). Requests made before a release is done are served by
// that one release, due at the latest of their times.
void releaseFreedMemoryAfter(const Kivo::Timespan& delay);

// Releases the memory when a release asked for is due; true if this call
// did. Any listener's timer may ask.
bool releaseDueFreedMemory();

} // namespace TCP
} // namespace Drovik
} // namespace Kivo

#endif
