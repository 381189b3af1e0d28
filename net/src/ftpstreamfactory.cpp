#include "kivo/net/ftpstreamfactory.h"

#include "kivo/bugcheck.h"
#include "kivo/net/ftpclientsession.h"
#include "kivo/net/netexception.h"
#include "kivo/numberformatter.h"
#include "kivo/path.h"
#include "kivo/unbufferedstreambuf.h"
#include "kivo/uri.h"
#include "kivo/uristreamopener.h"

#include <memory>

namespace Kivo
{
namespace Net
{

namespace
{

// Opens the session's protected look at what a transfer's reply announced.
class FTPStreamSession : public FTPClientSession
{
public:
    using FTPClientSession::announcedSize;
    using FTPClientSession::FTPClientSession;
};

// Hands out the data of the session's transfer one character at a time. At
// the end of the data it ends the transfer, so a failure the server reports
// (a file cut short) fails the read instead of passing for the whole file;
// so does data that ends before the size the server announced, when one is
// given (-1: none).
class FTPStreamBuf : public UnbufferedStreamBuf
{
public:
    FTPStreamBuf(std::istream& data, FTPClientSession& session, Int64 size)
        : _data(data), _session(session), _size(size), _received(0), _ended(false)
    {
    }

private:
    int_type readFromDevice() override
    {
        if (_ended)
            return char_traits::eof();
        // Straight from the data connection's buffer, so that a failure of
        // the connection reaches the reader as it was raised.
        int_type ch = _data.rdbuf()->sbumpc();
        if (ch != char_traits::eof())
        {
            ++_received;
            return ch;
        }
        _ended = true;
        _session.endDownload();
        if (_received < _size)
            throw FTPException("Download cut short before its announced size",
                               NumberFormatter::format(_received) + " of " + NumberFormatter::format(_size) +
                                   " bytes");
        return ch;
    }

    std::istream& _data;
    FTPClientSession& _session;
    const Int64 _size;
    Int64 _received;
    bool _ended;
};

class FTPIOS : public virtual std::ios
{
public:
    FTPIOS(std::istream& data, FTPClientSession& session, Int64 size) : _buf(data, session, size)
    {
        init(&_buf);
    }
    ~FTPIOS() override = default;

protected:
    FTPStreamBuf _buf;
};

// Owns the session; destroying the stream closes it.
class FTPStream : public FTPIOS, public std::istream
{
public:
    FTPStream(std::istream& data, std::unique_ptr<FTPClientSession> pSession, Int64 size)
        : FTPIOS(data, *pSession, size), std::istream(&_buf), _pSession(std::move(pSession))
    {
        // A transfer that failed (the server's final reply, the data
        // connection, data short of its announced size) reaches the reader,
        // so that part of a file is never taken for it.
        exceptions(std::ios::badbit);
    }
    ~FTPStream() override = default;

private:
    std::unique_ptr<FTPClientSession> _pSession;
};

std::string& anonymousPassword()
{
    static std::string password("kivo@localhost");
    return password;
}

FTPPasswordProvider*& passwordProvider()
{
    static FTPPasswordProvider* pProvider = nullptr;
    return pProvider;
}

} // namespace

FTPStreamFactory::FTPStreamFactory() = default;

FTPStreamFactory::~FTPStreamFactory() = default;

std::istream* FTPStreamFactory::open(const URI& uri)
{
    KIVO_ASSERT(uri.getScheme() == "ftp");
    std::unique_ptr<FTPStreamSession> pSession(new FTPStreamSession(uri.getHost(), uri.getPort()));
    std::string username;
    std::string password;
    getUserInfo(uri, username, password);
    std::string path;
    char type;
    getPathAndType(uri, path, type);
    pSession->login(username, password);
    if (type == 'a')
        pSession->setFileType(FTPClientSession::TYPE_TEXT);
    // Every directory is entered by name, so leading "/" changes nothing for
    // the server; it keeps a leading "~" from being read as the local home
    // directory.
    if (path.empty() || path[0] != '/')
        path.insert(0, 1, '/');
    Path filePath(path, Path::PATH_UNIX);
    filePath.makeFile();
    for (int i = 0; i < filePath.depth(); ++i)
        pSession->setWorkingDirectory(filePath[i]);
    const std::string& file = filePath.getFileName();
    std::istream& data = type == 'd' ? pSession->beginList(file, false) : pSession->beginDownload(file);
    // The size announced is the file's: only an image transfer sends it
    // unchanged, text may travel with other line ends.
    const Int64 size = type == 'a' || type == 'd' ? -1 : pSession->announcedSize();
    return new FTPStream(data, std::move(pSession), size);
}

void FTPStreamFactory::setAnonymousPassword(const std::string& password)
{
    anonymousPassword() = password;
}

const std::string& FTPStreamFactory::getAnonymousPassword()
{
    return anonymousPassword();
}

void FTPStreamFactory::setPasswordProvider(FTPPasswordProvider* pProvider)
{
    passwordProvider() = pProvider;
}

FTPPasswordProvider* FTPStreamFactory::getPasswordProvider()
{
    return passwordProvider();
}

void FTPStreamFactory::registerFactory()
{
    std::unique_ptr<FTPStreamFactory> pFactory(new FTPStreamFactory);
    URIStreamOpener::defaultOpener().registerStreamFactory("ftp", pFactory.get());
    pFactory.release();
}

void FTPStreamFactory::getUserInfo(const URI& uri, std::string& username, std::string& password)
{
    // User information is held as written in the URI; user name and password
    // are sent decoded, so a password may hold ':' or '@'.
    std::string encodedUser;
    std::string encodedPassword;
    splitUserInfo(uri.getUserInfo(), encodedUser, encodedPassword);
    username.clear();
    password.clear();
    URI::decode(encodedUser, username);
    URI::decode(encodedPassword, password);
    if (username.empty())
    {
        username = "anonymous";
        password = getAnonymousPassword();
    }
    else if (password.empty())
    {
        if (!passwordProvider())
            // The user name is part of the credentials: the host alone is
            // named.
            throw FTPException("Password required for " + uri.getHost());
        password = passwordProvider()->password(username, uri.getHost());
    }
}

void FTPStreamFactory::getPathAndType(const URI& uri, std::string& path, char& type)
{
    path = uri.getPath();
    type = 'i';
    std::string::size_type pos = path.rfind(';');
    if (pos != std::string::npos && path.size() == pos + 7 && path.compare(pos + 1, 5, "type=") == 0)
    {
        type = path[pos + 6];
        path.resize(pos);
    }
}

void FTPStreamFactory::splitUserInfo(const std::string& userInfo, std::string& username,
                                     std::string& password)
{
    std::string::size_type pos = userInfo.find(':');
    if (pos != std::string::npos)
    {
        username.assign(userInfo, 0, pos);
        password.assign(userInfo, pos + 1, std::string::npos);
    }
    else
        username = userInfo;
}

} // namespace Net
} // namespace Kivo
