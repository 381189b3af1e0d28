#include "kivo/drovik/transportfactory.h"

namespace Kivo
{
namespace Drovik
{

TransportFactory::TransportFactory() = default;

TransportFactory::~TransportFactory() = default;

} // namespace Drovik
} // namespace Kivo
