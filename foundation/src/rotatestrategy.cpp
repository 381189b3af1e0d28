/*
 * Anchors the base class that the rotation strategies build on.
 */
#include "kivo/rotatestrategy.h"

namespace Kivo
{

RotateStrategy::RotateStrategy() = default;

RotateStrategy::~RotateStrategy() = default;

} // namespace Kivo
