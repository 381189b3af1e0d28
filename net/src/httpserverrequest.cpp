#include "kivo/net/httpserverrequest.h"

namespace Kivo
{
namespace Net
{

HTTPServerRequest::HTTPServerRequest() {}

HTTPServerRequest::~HTTPServerRequest() {}

} // namespace Net
} // namespace Kivo
