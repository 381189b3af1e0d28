#ifndef KIVO_NET_TESTS_PEERSERVERS_H
#define KIVO_NET_TESTS_PEERSERVERS_H

#include "kivo/testsupport/loopbackpeer.h"
#include "kivo/testsupport/peerprocess.h"
#include "kivo/testsupport/temporarydirectory.h"

#include <memory>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace Kivo
{
namespace Test
{

// A real web or FTP server on a free port of 127.0.0.1, with a configuration
// and files of its own in a temporary directory; it is stopped by its
// process id when the object goes. When the server is not installed or
// cannot run here, skipReason() says why and the test skips.
class PeerServer
{
public:
    const std::string& skipReason() const { return _skipReason; }
    // Empty when the server runs (or the test skips), else why it did not.
    const std::string& failure() const { return _failure; }
    unsigned short port() const { return _port; }
    const TemporaryDirectory& directory() const { return _directory; }
    // What the server printed and logged, for the message of a failing test.
    std::string log() const
    {
        return (_pProcess ? _pProcess->output() : std::string()) + _directory.readFile("error.log");
    }

protected:
    explicit PeerServer(const std::string& program) : _program(findProgram(program)), _port(0)
    {
        if (_program.empty())
            _skipReason = program + " is not installed (./test.sh installs it)";
        // The servers' workers run as other users: the tree must be open to
        // them.
        ::chmod(_directory.path().c_str(), 0755);
    }

    // Writes the configuration that makeConfiguration() gives for a free
    // port and starts the server with the arguments; tries another port
    // when the one chosen was taken meanwhile.
    template <class MakeConfiguration, class MakeArguments>
    void start(const std::string& configurationName, MakeConfiguration makeConfiguration,
               MakeArguments makeArguments)
    {
        if (!_skipReason.empty())
            return;
        for (int attempt = 0; attempt < 3; ++attempt)
        {
            _port = freeLoopbackPort();
            const std::string configuration =
                _directory.writeFile(configurationName, makeConfiguration(std::to_string(_port)));
            ::chmod(configuration.c_str(), 0600);
            _pProcess.reset(new PeerProcess(makeArguments(_program, configuration), LIFETIME_SECONDS));
            // A listener of another program that took the port meanwhile
            // answers too, but then this server has ended.
            if (waitForListener(*_pProcess, _port) && _pProcess->running())
                return;
            _failure = "the server did not start: " + log();
            _pProcess.reset();
        }
    }

    // Ends the server even when the test does not.
    static const int LIFETIME_SECONDS = 120;

    std::string _program;
    TemporaryDirectory _directory{"kivo-peer"};
    unsigned short _port;
    std::string _skipReason;
    std::string _failure;
    mutable std::unique_ptr<PeerProcess> _pProcess;
};

// A web server with static files, a page whose body is sent in chunks,
// compression on request, redirects, a directory behind Basic
// authentication (user "ix", password "ixpass") and a page that sets a
// cookie the way today's servers do. httpDirectives go into the
// configuration's http block (the benchmarks send files as nginx is
// packaged).
class WebPeer : public PeerServer
{
public:
    static const std::string HELLO;

    explicit WebPeer(std::string httpDirectives = {})
        : PeerServer("nginx"), _httpDirectives(std::move(httpDirectives))
    {
        if (!_skipReason.empty())
            return;
        ::mkdir(_directory.file("www").c_str(), 0755);
        ::mkdir(_directory.file("www/private").c_str(), 0755);
        ::mkdir(_directory.file("tmp").c_str(), 0755);
        for (const auto& file : std::vector<std::pair<std::string, std::string>>{
                 {"www/hello.txt", HELLO},
                 {"www/private/s.txt", "secret\n"},
                 {"www/ssi.html", "<p><!--# set var=\"v\" value=\"built\" --><!--# echo var=\"v\" --></p>\n"},
                 {"htpasswd", "ix:{PLAIN}ixpass\n"}})
            ::chmod(_directory.writeFile(file.first, file.second).c_str(), 0644);
        start(
            "nginx.conf", [this](const std::string& port) { return configuration(port); },
            [this](const std::string& program, const std::string& configuration)
            {
                return std::vector<std::string>{
                    program, "-p",         _directory.path() + "/", "-e", _directory.file("error.log"),
                    "-c",    configuration};
            });
    }

private:
    std::string configuration(const std::string& port) const
    {
        const std::string dir = _directory.path();
        return "daemon off;\n"
               "master_process on;\n"
               "worker_processes 1;\n"
               "pid " +
               dir +
               "/nginx.pid;\n"
               "error_log " +
               dir +
               "/error.log warn;\n"
               "events { worker_connections 64; }\n"
               "http {\n"
               "  access_log off;\n"
               "  client_body_temp_path " +
               dir +
               "/tmp/body;\n"
               "  proxy_temp_path " +
               dir +
               "/tmp/proxy;\n"
               "  fastcgi_temp_path " +
               dir +
               "/tmp/fastcgi;\n"
               "  uwsgi_temp_path " +
               dir +
               "/tmp/uwsgi;\n"
               "  scgi_temp_path " +
               dir +
               "/tmp/scgi;\n"
               "  types { text/plain txt; text/html html; }\n"
               "  default_type application/octet-stream;\n"
               "  keepalive_timeout 30;\n"
               "  gzip on;\n"
               "  gzip_min_length 0;\n"
               "  gzip_types text/plain;\n" +
               _httpDirectives +
               "  server {\n"
               "    listen 127.0.0.1:" +
               port +
               ";\n"
               "    root " +
               dir +
               "/www;\n"
               "    location / { }\n"
               "    location = /ssi.html { ssi on; }\n"
               "    location = /redirect { return 302 /hello.txt; }\n"
               "    location = /redirect-relative { absolute_redirect off; return 302 /hello.txt; }\n"
               "    location /private/ { auth_basic \"ix\"; auth_basic_user_file " +
               dir +
               "/htpasswd; }\n"
               "    location = /cookie {\n"
               "      add_header Set-Cookie \"id=5; SameSite=Lax; Path=/\";\n"
               "      return 200 \"cookie set\\n\";\n"
               "    }\n"
               "  }\n"
               "}\n";
    }

    std::string _httpDirectives;
};

inline const std::string WebPeer::HELLO = "hello, world!\n";

// Web servers with static files (hello.txt) that close a kept connection
// after one idle second, as such servers do after a few.
class IdleClosingLighttpdPeer : public PeerServer
{
public:
    static constexpr const char* NAME = "lighttpd";

    IdleClosingLighttpdPeer() : PeerServer(NAME)
    {
        if (!_skipReason.empty())
            return;
        ::mkdir(_directory.file("www").c_str(), 0755);
        ::chmod(_directory.writeFile("www/hello.txt", WebPeer::HELLO).c_str(), 0644);
        start(
            "lighttpd.conf", [this](const std::string& port) { return configuration(port); },
            [](const std::string& program, const std::string& configuration) {
                return std::vector<std::string>{program, "-D", "-f", configuration};
            });
    }

private:
    std::string configuration(const std::string& port) const
    {
        const std::string dir = _directory.path();
        return "server.document-root = \"" + dir +
               "/www\"\n"
               "server.bind = \"127.0.0.1\"\n"
               "server.port = " +
               port +
               "\n"
               "server.errorlog = \"" +
               dir +
               "/error.log\"\n"
               "server.max-keep-alive-idle = 1\n"
               "mimetype.assign = (\".txt\" => \"text/plain\")\n";
    }
};

class IdleClosingApachePeer : public PeerServer
{
public:
    static constexpr const char* NAME = "apache2";

    IdleClosingApachePeer() : PeerServer(NAME)
    {
        if (!_skipReason.empty())
            return;
        for (const char* module : {"mpm_event", "authz_core"})
            if (::access(modulePath(module).c_str(), R_OK) != 0)
                _skipReason = modulePath(module) + " is missing (./test.sh installs apache2)";
        if (!_skipReason.empty())
            return;
        ::mkdir(_directory.file("www").c_str(), 0755);
        ::chmod(_directory.writeFile("www/hello.txt", WebPeer::HELLO).c_str(), 0644);
        start(
            "apache2.conf", [this](const std::string& port) { return configuration(port); },
            [](const std::string& program, const std::string& configuration) {
                return std::vector<std::string>{program, "-DFOREGROUND", "-f", configuration};
            });
    }

private:
    static std::string modulePath(const std::string& name)
    {
        return "/usr/lib/apache2/modules/mod_" + name + ".so";
    }

    std::string configuration(const std::string& port) const
    {
        const std::string dir = _directory.path();
        // Started as root, the server serves as nobody (the tree is open to
        // it); otherwise as whoever started it.
        return "ServerRoot \"" + dir +
               "\"\n"
               "ServerName 127.0.0.1\n"
               "Listen 127.0.0.1:" +
               port +
               "\n"
               "LoadModule mpm_event_module " +
               modulePath("mpm_event") +
               "\n"
               "LoadModule authz_core_module " +
               modulePath("authz_core") +
               "\n"
               "User nobody\n"
               "Group nogroup\n"
               "DefaultRuntimeDir \"" +
               dir +
               "\"\n"
               "PidFile \"" +
               dir +
               "/apache2.pid\"\n"
               "ErrorLog \"" +
               dir +
               "/error.log\"\n"
               "DocumentRoot \"" +
               dir +
               "/www\"\n"
               "<Directory \"" +
               dir +
               "/www\">\n"
               "  Require all granted\n"
               "</Directory>\n"
               "KeepAlive On\n"
               "KeepAliveTimeout 1\n";
    }
};

// An FTP server with anonymous access: pub/hello.txt and pub/big.bin
// (1 MiB) to read, incoming/ to write. It must start as root.
class FTPPeer : public PeerServer
{
public:
    static const std::string HELLO;
    enum
    {
        BIG_SIZE = 1 << 20
    };

    FTPPeer() : PeerServer("vsftpd")
    {
        if (!_skipReason.empty())
            return;
        const struct passwd* pUser = ::getpwnam("ftp");
        if (::geteuid() != 0)
            _skipReason = "the FTP server must start as root";
        else if (!pUser)
            _skipReason = "the user ftp of the FTP server is missing";
        if (!_skipReason.empty())
            return;
        for (const char* path : {"empty", "anon", "anon/pub", "anon/incoming"})
            ::mkdir(_directory.file(path).c_str(), 0755);
        // Anonymous uploads are written as the user ftp.
        if (::chown(_directory.file("anon/incoming").c_str(), pUser->pw_uid, pUser->pw_gid) != 0)
        {
            _skipReason = "cannot give the upload directory to the user ftp";
            return;
        }
        ::chmod(_directory.writeFile("anon/pub/hello.txt", HELLO).c_str(), 0644);
        std::string big(BIG_SIZE, '\0');
        for (std::size_t i = 0; i < big.size(); ++i)
            big[i] = static_cast<char>((i * 7919) >> 3);
        ::chmod(_directory.writeFile("anon/pub/big.bin", big).c_str(), 0644);
        start(
            "vsftpd.conf", [this](const std::string& port) { return configuration(port); },
            [](const std::string& program, const std::string& configuration) {
                return std::vector<std::string>{program, configuration};
            });
    }

private:
    std::string configuration(const std::string& port) const
    {
        const std::string dir = _directory.path();
        return "listen=YES\n"
               "listen_ipv6=NO\n"
               "listen_address=127.0.0.1\n"
               "listen_port=" +
               port +
               "\n"
               "background=NO\n"
               "anonymous_enable=YES\n"
               "no_anon_password=NO\n"
               "anon_root=" +
               dir +
               "/anon\n"
               "write_enable=YES\n"
               "anon_upload_enable=YES\n"
               "anon_mkdir_write_enable=YES\n"
               "anon_other_write_enable=YES\n"
               "anon_umask=022\n"
               "local_enable=NO\n"
               "pasv_enable=YES\n"
               "pasv_address=127.0.0.1\n"
               "port_enable=YES\n"
               "connect_from_port_20=NO\n"
               "secure_chroot_dir=" +
               dir +
               "/empty\n"
               "xferlog_enable=YES\n"
               "xferlog_std_format=NO\n"
               "vsftpd_log_file=" +
               dir +
               "/error.log\n"
               "log_ftp_protocol=YES\n"
               "dirmessage_enable=NO\n"
               "idle_session_timeout=60\n"
               "data_connection_timeout=30\n"
               // ABOR sent as urgent data is only seen during a transfer so.
               "async_abor_enable=YES\n";
    }
};

inline const std::string FTPPeer::HELLO = "hello from the FTP server\n";

// Skips a test whose server is missing here; fails one whose server would
// not start.
#define KIVO_REQUIRE_PEER(peer)                                                                              \
    do                                                                                                       \
    {                                                                                                        \
        if (!(peer).skipReason().empty())                                                                    \
            GTEST_SKIP() << (peer).skipReason();                                                             \
        ASSERT_EQ((peer).failure(), "");                                                                     \
    } while (false)

} // namespace Test
} // namespace Kivo

#endif
