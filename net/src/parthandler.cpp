#include "kivo/net/parthandler.h"

namespace Kivo
{
namespace Net
{

PartHandler::PartHandler() = default;

PartHandler::~PartHandler() = default;

} // namespace Net
} // namespace Kivo
