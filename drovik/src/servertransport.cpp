#include "kivo/drovik/servertransport.h"

namespace Kivo
{
namespace Drovik
{

ServerTransport::ServerTransport() = default;

ServerTransport::~ServerTransport() = default;

} // namespace Drovik
} // namespace Kivo
