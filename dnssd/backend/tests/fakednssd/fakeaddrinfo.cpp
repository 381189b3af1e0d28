/*
 * Supplies the address look-up entry point: it records the arguments and passes them to
 * FakeDNSSD::startOperation, so that this operation shares the call list and open references with
 * the other start functions.
 */
#include "fakednssd.h"

extern "C"
{

    DNSServiceErrorType DNSServiceGetAddrInfo(DNSServiceRef* sdRef, DNSServiceFlags flags,
                                              std::uint32_t interfaceIndex, DNSServiceProtocol protocol,
                                              const char* hostname, DNSServiceGetAddrInfoReply callBack,
                                              void* context)
    {
        FakeDNSSD::Call call;
        call.function = "DNSServiceGetAddrInfo";
        call.flags = flags;
        call.interfaceIndex = interfaceIndex;
        // The protocol has no field of its own in Call.
        call.rrtype = static_cast<std::uint16_t>(protocol);
        call.host = hostname ? std::string(hostname) : std::string("<null>");
        return FakeDNSSD::startOperation(call, sdRef, reinterpret_cast<void*>(callBack), context);
    }
}
