#include "kivo/drovik/proxyfactory.h"

namespace Kivo
{
namespace Drovik
{

ProxyFactory::ProxyFactory() = default;

ProxyFactory::~ProxyFactory() = default;

} // namespace Drovik
} // namespace Kivo
