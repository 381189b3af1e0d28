#include "kivo/net/ftppasswordprovider.h"

namespace Kivo
{
namespace Net
{

FTPPasswordProvider::~FTPPasswordProvider() = default;

} // namespace Net
} // namespace Kivo
