#include "kivo/drovik/tcp/framehandler.h"

namespace Kivo
{
namespace Drovik
{
namespace TCP
{

FrameHandler::FrameHandler() = default;

FrameHandler::~FrameHandler() = default;

} // namespace TCP
} // namespace Drovik
} // namespace Kivo
