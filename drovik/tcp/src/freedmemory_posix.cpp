// Returning freed heap memory to the system, with the C library's trim.
#include "freedmemory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace Kivo
{
namespace Drovik
{
namespace TCP
{

void releaseFreedMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace TCP
} // namespace Drovik
} // namespace Kivo
