// SSDP datagrams from a peer (alive, byebye and update notifications,
// searches, search responses) to a responder on the loopback interface. The
// responder's group is a socket of this target, so nothing it answers or
// announces leaves this machine. After each datagram a notification with a
// fresh USN is sent and awaited, so the datagram before it was handled.

#include "fuzzsupport.h"
#include "kivo/basicevent.h"
#include "kivo/delegate.h"
#include "kivo/event.h"
#include "kivo/net/datagramsocket.h"
#include "kivo/net/multicastsocket.h"
#include "kivo/upnp/ssdp/advertisement.h"
#include "kivo/upnp/ssdp/ssdpresponder.h"
#include "kivo/uuidgenerator.h"

namespace
{

using namespace Kivo;
using namespace Kivo::Net;
using namespace Kivo::UPnP;
using namespace Kivo::UPnP::SSDP;

struct Responder
{
    Responder()
    {
        responder.advertisementSeen += Delegate<Responder, Advertisement::Ptr>(this, &Responder::onSeen);
        const UUID uuid = UUIDGenerator::defaultGenerator().createRandom();
        responder.publish(
            new Advertisement(Advertisement::AD_ROOT_DEVICE, uuid, "http://127.0.0.1:1/d.xml", 1800));
        responder.publish(new Advertisement(uuid, URN("urn:schemas-upnp-org:service:SwitchPower:1"),
                                            "http://127.0.0.1:1/d.xml", 1800));
        responder.start();
    }

    void onSeen(const void*, Advertisement::Ptr& pAdvertisement)
    {
        if (pAdvertisement->uniqueServiceName().toString() == sentinel)
            seen.set();
    }

    // Sends the datagram, then the sentinel notification, and waits for it.
    void send(const std::string& datagram)
    {
        peer.sendTo(datagram.data(), static_cast<int>(datagram.size()), receiving.address());
        sentinel = "uuid:" + UUIDGenerator::defaultGenerator().createRandom().toString();
        const std::string notify =
            "NOTIFY * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nCACHE-CONTROL: max-age=60\r\n"
            "LOCATION: http://127.0.0.1:1/d.xml\r\nNT: " +
            sentinel + "\r\nNTS: ssdp:alive\r\nUSN: " + sentinel + "\r\n\r\n";
        peer.sendTo(notify.data(), static_cast<int>(notify.size()), receiving.address());
        seen.tryWait(2000);
        // Drop what the responder sent to its group meanwhile.
        char buffer[4096];
        SocketAddress from;
        while (peer.poll(Timespan(0), Socket::SELECT_READ))
            peer.receiveFrom(buffer, sizeof(buffer), from);
    }

    MulticastSocket receiving{SocketAddress("127.0.0.1", 0)};
    DatagramSocket peer{SocketAddress("127.0.0.1", 0)};
    SSDPResponder responder{receiving, peer.address()};
    Kivo::Event seen;
    std::string sentinel;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Kivo::Fuzz::serverUntilExit<Responder>().send(
        std::string(reinterpret_cast<const char*>(data), std::min<std::size_t>(size, 4000)));
    return 0;
}
