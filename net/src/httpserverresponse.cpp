#include "kivo/net/httpserverresponse.h"

namespace Kivo
{
namespace Net
{

HTTPServerResponse::HTTPServerResponse() {}

HTTPServerResponse::~HTTPServerResponse() {}

} // namespace Net
} // namespace Kivo
