#ifndef KIVO_DNSSD_ERROR_H
#define KIVO_DNSSD_ERROR_H

#include <string>

namespace Kivo
{
namespace DNSSD
{

// The failure of an operation after it started, as an error event reports it:
// the platform's error code and its text.
class Error
{
public:
    Error();
    Error(int networkInterface, int code, const std::string& message);
    Error(const Error& error);
    Error& operator=(const Error& error);
    ~Error();

    int networkInterface() const { return _networkInterface; }
    int code() const { return _code; }
    const std::string& message() const { return _message; }

private:
    int _networkInterface;
    int _code;
    std::string _message;
};

} // namespace DNSSD
} // namespace Kivo

#endif
