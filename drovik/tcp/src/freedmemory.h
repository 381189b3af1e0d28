#ifndef KIVO_DROVIK_TCP_FREEDMEMORY_H
#define KIVO_DROVIK_TCP_FREEDMEMORY_H

namespace Kivo
{
namespace Drovik
{
namespace TCP
{

// Gives the memory the C library keeps of what was freed back to the
// system. A burst of clients leaves the heaps of many threads holding freed
// blocks; once those threads have ended nothing else hands them back, so a
// server that saw one burst would keep its peak size for good.
void releaseFreedMemory();

} // namespace TCP
} // namespace Drovik
} // namespace Kivo

#endif
