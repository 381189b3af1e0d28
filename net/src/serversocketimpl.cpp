#include "kivo/net/serversocketimpl.h"

namespace Kivo
{
namespace Net
{

ServerSocketImpl::ServerSocketImpl() {}

ServerSocketImpl::~ServerSocketImpl() {}

} // namespace Net
} // namespace Kivo
