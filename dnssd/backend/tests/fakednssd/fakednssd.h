#ifndef KIVO_DNSSD_BACKEND_TESTS_FAKEDNSSD_H
#define KIVO_DNSSD_BACKEND_TESTS_FAKEDNSSD_H

#include "kivo/dnssd/backend/dnssdclient.h"

#include <functional>
#include <string>
#include <vector>

// A DNS-SD client library for tests: it implements the C functions the
// backend uses with scripted behaviour. DNSServiceGetAddrInfo lives in a
// second library that depends on this one: loading that one gives the whole
// interface, loading this one a library without address look-ups. Each reference gets a socket pair
// whose reading end is the reference's descriptor; a queued reply makes it
// readable and DNSServiceProcessResult delivers one reply per call.
namespace FakeDNSSD
{

// One call of a start or record function, as the backend made it.
struct Call
{
    std::string function;
    DNSServiceFlags flags = 0;
    std::uint32_t interfaceIndex = 0;
    // Null pointers are recorded as "<null>".
    std::string name;
    std::string type;
    std::string domain;
    std::string host;
    std::uint16_t port = 0;
    std::string data;
    std::uint16_t rrtype = 0;
    std::uint16_t rrclass = 0;
    std::uint32_t ttl = 0;
    DNSServiceRef ref = nullptr;
};

// A reply: called with the callback and the context the operation was started with.
typedef std::function<void(DNSServiceRef ref, void* callback, void* context)> Reply;

// Forgets all calls and settings; references still open stay open.
void reset();
// The next start or record function fails with this code.
void failNext(DNSServiceErrorType code);
std::vector<Call> calls();
Call lastCall();
// Queues a reply for the reference and makes its descriptor readable.
void queueReply(DNSServiceRef ref, Reply reply);
// References open now; frees done; frees of a reference that was not open.
int openRefs();
int deallocations();
int badDeallocations();
// Makes the TXT reading and length functions report counts, lengths and
// value positions beyond the record.
void setTXTMisbehaviour(bool on);
// Records the call and opens a reference for it, as every start function
// does; for the functions kept in a library of their own.
DNSServiceErrorType startOperation(const Call& call, DNSServiceRef* sdRef, void* callback, void* context);

} // namespace FakeDNSSD

#endif
