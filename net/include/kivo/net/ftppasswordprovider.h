#ifndef KIVO_NET_FTPPASSWORDPROVIDER_H
#define KIVO_NET_FTPPASSWORDPROVIDER_H

#include <string>

namespace Kivo
{
namespace Net
{

// Supplies the password for an ftp URI that names a user but carries no
// password. The application derives from it and hands an instance to
// FTPStreamFactory::setPasswordProvider.
class FTPPasswordProvider
{
public:
    virtual std::string password(const std::string& username, const std::string& host) = 0;
    virtual ~FTPPasswordProvider();

protected:
    FTPPasswordProvider() = default;
    FTPPasswordProvider(const FTPPasswordProvider&) = default;
    FTPPasswordProvider& operator=(const FTPPasswordProvider&) = default;
};

} // namespace Net
} // namespace Kivo

#endif
