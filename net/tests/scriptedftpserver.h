#ifndef KIVO_NET_TESTS_SCRIPTEDFTPSERVER_H
#define KIVO_NET_TESTS_SCRIPTEDFTPSERVER_H

#include "kivo/net/dialogsocket.h"
#include "kivo/net/serversocket.h"
#include "kivo/net/streamsocket.h"
#include "kivo/numberformatter.h"

#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace Kivo
{
namespace Test
{

// A one-connection FTP server on an ephemeral loopback port that answers
// from a script: replies by command verb, files and listings by path. It
// records every command line it receives and serves passive (EPSV, PASV) and
// active (EPRT, PORT) data connections. Every wait gives up after 10
// seconds, and the server ends when the client closes or sends QUIT.
//
// Configure the public fields, start(), run the client, then join() before
// reading commands and uploads.
class ScriptedFTPServer
{
public:
    std::string greeting = "220 Ready";
    // Replies by whole command line or else by verb, in place of the
    // defaults; "\r\n" separates the lines of a reply given as several.
    std::map<std::string, std::string> replies;
    // Content sent for RETR, LIST and NLST, by argument.
    std::map<std::string, std::string> files;
    // Sent when a transfer's data is out; empty: the control connection is
    // closed instead, as by a server that went away.
    std::string finalReply = "226 Transfer complete";
    // Whether the data connection ends with a reset instead of its close.
    bool resetData = false;
    // Active mode: whether and from which local address to connect back.
    bool connectBack = true;
    std::string activeSource = "127.0.0.1";

    std::vector<std::string> commands;
    std::map<std::string, std::string> uploads;

    ScriptedFTPServer() : _listener(Net::SocketAddress("127.0.0.1", 0)) {}
    ~ScriptedFTPServer() { join(); }

    Net::SocketAddress address() const { return _listener.address(); }

    void start()
    {
        _thread = std::thread(
            [this]
            {
                try
                {
                    serve();
                }
                catch (...)
                {
                    // The client ended the dialogue in a way the script did not
                    // foresee; the test judges what was recorded.
                }
            });
    }

    void join()
    {
        if (_thread.joinable())
            _thread.join();
    }

private:
    void serve()
    {
        if (!_listener.poll(Timespan(10, 0), Net::Socket::SELECT_READ))
            return;
        Net::DialogSocket control(_listener.acceptConnection());
        control.setReceiveTimeout(Timespan(10, 0));
        send(control, greeting);
        std::string line;
        while (control.receiveMessage(line))
        {
            // Telnet codes ahead of a command (ABOR) are not part of it.
            std::string::size_type start = 0;
            while (start < line.size() && static_cast<unsigned char>(line[start]) >= 0x80)
                ++start;
            line.erase(0, start);
            commands.push_back(line);
            std::string::size_type blank = line.find(' ');
            std::string verb = line.substr(0, blank);
            std::string arg = blank == std::string::npos ? std::string() : line.substr(blank + 1);
            if (!answer(control, line, verb, arg))
                return;
            line.clear();
        }
    }

    // false when the dialogue is over
    bool answer(Net::DialogSocket& control, const std::string& line, const std::string& verb,
                const std::string& arg)
    {
        auto scripted = replies.find(line);
        if (scripted == replies.end())
            scripted = replies.find(verb);
        if (scripted != replies.end())
        {
            send(control, scripted->second);
            if (verb == "PORT" || verb == "EPRT")
                _activeTarget = parseActive(verb, arg);
            if ((verb == "RETR" || verb == "LIST" || verb == "NLST" || verb == "STOR") &&
                scripted->second[0] == '1')
                return transfer(control, verb, arg);
            return verb != "QUIT";
        }
        if (verb == "EPSV" || verb == "PASV")
        {
            _pData.reset(new Net::ServerSocket(Net::SocketAddress("127.0.0.1", 0)));
            UInt16 port = _pData->address().port();
            if (verb == "EPSV")
                send(control,
                     "229 Entering Extended Passive Mode (|||" + NumberFormatter::format(port) + "|)");
            else
                send(control, "227 Entering Passive Mode (127,0,0,1," + NumberFormatter::format(port / 256) +
                                  "," + NumberFormatter::format(port % 256) + ")");
        }
        else if (verb == "PORT" || verb == "EPRT")
        {
            _activeTarget = parseActive(verb, arg);
            send(control, "200 OK");
        }
        else if (verb == "RETR" || verb == "LIST" || verb == "NLST" || verb == "STOR")
        {
            send(control, "150 Opening data connection");
            return transfer(control, verb, arg);
        }
        else if (verb == "USER")
            send(control, "331 Password required");
        else if (verb == "QUIT")
        {
            send(control, "221 Bye");
            return false;
        }
        else if (verb == "PASS" || verb == "TYPE" || verb == "CWD" || verb == "CDUP" || verb == "DELE" ||
                 verb == "RMD")
            send(control, verb == "PASS" ? "230 Logged in" : "250 OK");
        else
            send(control, "500 Unknown command");
        return true;
    }

    // false when the dialogue is over
    bool transfer(Net::DialogSocket& control, const std::string& verb, const std::string& arg)
    {
        Net::StreamSocket data;
        if (_pData)
        {
            if (!_pData->poll(Timespan(10, 0), Net::Socket::SELECT_READ))
                return true;
            data = _pData->acceptConnection();
            _pData.reset();
        }
        else if (connectBack)
        {
            data.impl()->bind(Net::SocketAddress(activeSource, 0));
            data.connect(_activeTarget, Timespan(10, 0));
        }
        else
            return true;
        data.setReceiveTimeout(Timespan(10, 0));
        if (verb == "STOR")
        {
            std::string content;
            char buffer[512];
            int n;
            while ((n = data.receiveBytes(buffer, sizeof(buffer))) > 0)
                content.append(buffer, std::size_t(n));
            uploads[arg] = content;
        }
        else
        {
            const std::string& content = files[arg];
            if (!content.empty())
                data.sendBytes(content.data(), int(content.size()));
        }
        if (resetData)
            data.impl()->setLinger(true, 0);
        data.close();
        if (finalReply.empty())
            return false;
        send(control, finalReply);
        return true;
    }

    static Net::SocketAddress parseActive(const std::string& verb, const std::string& arg)
    {
        if (verb == "EPRT") // |1|host|port|
        {
            std::string::size_type hostStart = arg.find('|', 1) + 1;
            std::string::size_type portStart = arg.find('|', hostStart) + 1;
            return Net::SocketAddress(arg.substr(hostStart, portStart - 1 - hostStart),
                                      arg.substr(portStart, arg.size() - 1 - portStart));
        }
        std::vector<std::string> parts;
        std::string::size_type start = 0;
        for (std::string::size_type comma; (comma = arg.find(',', start)) != std::string::npos;
             start = comma + 1)
            parts.push_back(arg.substr(start, comma - start));
        parts.push_back(arg.substr(start));
        return Net::SocketAddress(parts[0] + "." + parts[1] + "." + parts[2] + "." + parts[3],
                                  UInt16(std::stoi(parts[4]) * 256 + std::stoi(parts[5])));
    }

    static void send(Net::DialogSocket& control, const std::string& reply)
    {
        control.sendString(reply + "\r\n");
    }

    Net::ServerSocket _listener;
    std::unique_ptr<Net::ServerSocket> _pData;
    Net::SocketAddress _activeTarget;
    std::thread _thread;
};

} // namespace Test
} // namespace Kivo

#endif
