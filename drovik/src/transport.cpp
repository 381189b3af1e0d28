#include "kivo/drovik/transport.h"

namespace Kivo
{
namespace Drovik
{

Transport::Transport() = default;

Transport::~Transport() = default;

} // namespace Drovik
} // namespace Kivo
