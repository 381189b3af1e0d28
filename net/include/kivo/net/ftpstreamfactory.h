#ifndef KIVO_NET_FTPSTREAMFACTORY_H
#define KIVO_NET_FTPSTREAMFACTORY_H

#include "kivo/net/ftppasswordprovider.h"
#include "kivo/uristreamfactory.h"

#include <istream>
#include <string>

namespace Kivo
{
class URI;

namespace Net
{

// Opens ftp URIs for the URI stream opener: logs in (anonymous unless the
// URI names a user), changes into each directory of the path and downloads
// the file, or lists it with NLST for the type suffix ";type=d". The type
// ";type=a" downloads in text mode, anything else in binary mode. The
// returned stream owns the FTP session and ends it when destroyed; a
// transfer the server reports as failed leaves the stream bad.
//
// User name and password never appear in exception texts.
class FTPStreamFactory : public URIStreamFactory
{
public:
    FTPStreamFactory();
    ~FTPStreamFactory() override;

    std::istream* open(const URI& uri) override;

    // The password for anonymous logins, process-wide. Not guarded: set it
    // before streams are opened.
    static void setAnonymousPassword(const std::string& password);
    static const std::string& getAnonymousPassword();
    // Asked for the password of a URI that names a user without one; not
    // owned, process-wide and not guarded.
    static void setPasswordProvider(FTPPasswordProvider* pProvider);
    static FTPPasswordProvider* getPasswordProvider();

    // Registers a new factory for "ftp" with the default URI stream opener.
    static void registerFactory();

protected:
    // User name and password of the URI, "anonymous" with the anonymous
    // password when it names no user; percent-escapes are decoded.
    static void getUserInfo(const URI& uri, std::string& username, std::string& password);
    // The decoded path with a ";type=X" suffix cut off, and the type letter
    // ('i' without suffix).
    static void getPathAndType(const URI& uri, std::string& path, char& type);
    // At the first ':'; without one the password is left as it is.
    static void splitUserInfo(const std::string& userInfo, std::string& username, std::string& password);
};

} // namespace Net
} // namespace Kivo

#endif
