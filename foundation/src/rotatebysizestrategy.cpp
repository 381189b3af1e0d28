/*
 * Asks for rotation once the log file has reached the size limit, which must not be zero.
 */
#include "kivo/exception.h"
#include "kivo/rotatestrategy.h"

namespace Kivo
{

RotateBySizeStrategy::RotateBySizeStrategy(UInt64 size) : _size(size)
{
    if (size == 0)
        throw InvalidArgumentException("size must be greater than zero");
}

RotateBySizeStrategy::~RotateBySizeStrategy() = default;

bool RotateBySizeStrategy::mustRotate(LogFile* pFile)
{
    return pFile->size() >= _size;
}

} // namespace Kivo
