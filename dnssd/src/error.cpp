/*
 * A plain value whose copies own their message text, so they outlast the original; the default
 * form has code 0.
 */
#include "kivo/dnssd/error.h"

namespace Kivo
{
namespace DNSSD
{

Error::Error() : _networkInterface(0), _code(0) {}

Error::Error(int networkInterface, int code, const std::string& message)
    : _networkInterface(networkInterface), _code(code), _message(message)
{
}

Error::Error(const Error& error) = default;

Error& Error::operator=(const Error& error) = default;

Error::~Error() {}

} // namespace DNSSD
} // namespace Kivo
