#ifndef KIVO_SAMPLESTEST_STANDINSERVICE_H
#define KIVO_SAMPLESTEST_STANDINSERVICE_H

#include "kivo/samplestest/programrun.h"
#include "kivo/testsupport/peerprocess.h"

#include <map>
#include <memory>
#include <string>

namespace Kivo
{
namespace Test
{

// A stand-in for an outside SOAP service, run as a peer process on
// 127.0.0.1 with an ephemeral port and stopped by its process id when the
// object goes. The last segment of a request path picks the answer
// ("full", "nil", "fault"); see the stand-in scripts.
class StandInService
{
public:
    enum Kind
    {
        GSOAP, // the program built from the generated stubs, when the stub generator was found
        SPYNE  // the Python script, run with the distribution's interpreter
    };

    // Starts the stand-in for service ("taxid", "thermo", ...) with extra
    // environment variables; throws std::runtime_error when it does not
    // come up.
    StandInService(Kind kind, const std::string& service, const std::map<std::string, std::string>& env = {});

    // Empty when the kind can run here, else why not (for GTEST_SKIP).
    static std::string unavailable(Kind kind);
    static const char* name(Kind kind) { return kind == GSOAP ? "gSOAP" : "spyne"; }

    // "http://127.0.0.1:<port>" followed by path.
    std::string uri(const std::string& path) const;

private:
    std::unique_ptr<PeerProcess> _pProcess;
    unsigned short _port = 0;
};

} // namespace Test
} // namespace Kivo

#endif
