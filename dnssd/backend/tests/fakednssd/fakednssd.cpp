/*
 * Plays the DNS-SD client library inside the test process: a start function records its arguments
 * and opens a reference holding a socket pair, the callback and the context. A test queues a reply
 * on that reference, which makes its descriptor readable, and DNSServiceProcessResult later runs
 * the reply with the stored callback. The set of open references decides whether a handle is
 * accepted. One mutex guards the recorded calls, references, counters and settings. The TXT
 * functions need no reference: they build and read length-prefixed strings in a buffer.
 */
#include "fakednssd.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <deque>
#include <mutex>
#include <set>
#include <strings.h>

namespace
{

const DNSServiceErrorType ERR_NO_MEMORY = -65539;
const DNSServiceErrorType ERR_BAD_PARAM = -65540;
const DNSServiceErrorType ERR_BAD_REFERENCE = -65541;
const DNSServiceErrorType ERR_INVALID = -65549;

} // namespace

struct _DNSRecordRef_t
{
    int unused;
};

// Lives from the start function that creates it until DNSServiceRefDeallocate, and owns both
// descriptors, the undelivered replies and the record handles.
struct _DNSServiceRef_t
{
    int fds[2];
    // Kept untyped because the operations have different callback signatures; the reply casts it
    // back to the type it was started with.
    void* callback;
    void* context;
    std::deque<FakeDNSSD::Reply> replies;
    std::set<DNSRecordRef> records;
};

namespace
{

// Not recursive: code that holds it must not call record, isOpen or the FakeDNSSD functions, which
// lock it themselves.
std::mutex theMutex;
std::vector<FakeDNSSD::Call> theCalls;
std::set<DNSServiceRef> theRefs;
DNSServiceErrorType theNextFailure = 0;
int theDeallocations = 0;
int theBadDeallocations = 0;
bool theTXTMisbehaviour = false;

std::string text(const char* s)
{
    return s ? std::string(s) : std::string("<null>");
}

// Records the call; returns the scripted failure, if any.
DNSServiceErrorType record(const FakeDNSSD::Call& call)
{
    std::lock_guard<std::mutex> lock(theMutex);
    theCalls.push_back(call);
    DNSServiceErrorType rc = theNextFailure;
    theNextFailure = 0;
    return rc;
}

// Records before anything can fail, so a refused start still shows up in calls(). On failure
// *sdRef is left untouched and no reference is added.
DNSServiceErrorType start(FakeDNSSD::Call call, DNSServiceRef* sdRef, void* callback, void* context)
{
    DNSServiceErrorType rc = record(call);
    if (rc != 0)
        return rc;
    DNSServiceRef ref = new _DNSServiceRef_t;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ref->fds) != 0)
    {
        delete ref;
        return ERR_NO_MEMORY;
    }
    ::fcntl(ref->fds[0], F_SETFL, O_NONBLOCK);
    ref->callback = callback;
    ref->context = context;
    std::lock_guard<std::mutex> lock(theMutex);
    theRefs.insert(ref);
    // Completes the entry that record added, so a test can take the reference from lastCall() and
    // queue replies on it.
    theCalls.back().ref = ref;
    *sdRef = ref;
    return 0;
}

bool isOpen(DNSServiceRef ref)
{
    std::lock_guard<std::mutex> lock(theMutex);
    return theRefs.count(ref) != 0;
}

// The state a TXTRecordRef holds.
struct TXTState
{
    // Holds the strings back to back, each led by its length byte; length counts the bytes in use,
    // capacity the bytes available.
    unsigned char* buffer;
    std::uint16_t length;
    std::uint16_t capacity;
    bool owned;
};
static_assert(sizeof(TXTState) <= sizeof(TXTRecordRef), "TXT state fits the opaque record");

TXTState* state(TXTRecordRef* ref)
{
    return reinterpret_cast<TXTState*>(ref);
}

const TXTState* state(const TXTRecordRef* ref)
{
    return reinterpret_cast<const TXTState*>(ref);
}

// The strings of a TXT record, as (offset of the first byte, length).
std::vector<std::pair<std::uint16_t, std::uint8_t>> items(std::uint16_t length, const void* data)
{
    // The bytes 3 'a' '=' '1' 0 with length 5 yield (1, 3) and (5, 0), so an empty string counts
    // too. A null record yields nothing.
    std::vector<std::pair<std::uint16_t, std::uint8_t>> result;
    const unsigned char* p = static_cast<const unsigned char*>(data);
    std::uint16_t pos = 0;
    while (p && pos < length)
    {
        std::uint8_t n = p[pos];
        // A string that claims to run past the end stops the walk, and the ones before it are
        // kept. The sum is computed as int, so it cannot wrap at 16 bits.
        if (pos + 1 + n > length)
            break;
        result.emplace_back(static_cast<std::uint16_t>(pos + 1), n);
        pos = static_cast<std::uint16_t>(pos + 1 + n);
    }
    return result;
}

// Without '=' find returns npos and the whole string is the key. The first '=' splits, so "a=b=c"
// gives "a".
std::string keyOf(const unsigned char* item, std::uint8_t n)
{
    std::string s(reinterpret_cast<const char*>(item), n);
    return s.substr(0, s.find('='));
}

} // namespace

namespace FakeDNSSD
{

// Leaves theRefs alone, so a reference leaked by one test is still counted by openRefs() in the
// next.
void reset()
{
    std::lock_guard<std::mutex> lock(theMutex);
    theCalls.clear();
    theNextFailure = 0;
    theDeallocations = 0;
    theBadDeallocations = 0;
    theTXTMisbehaviour = false;
}

void failNext(DNSServiceErrorType code)
{
    std::lock_guard<std::mutex> lock(theMutex);
    theNextFailure = code;
}

std::vector<Call> calls()
{
    std::lock_guard<std::mutex> lock(theMutex);
    return theCalls;
}

Call lastCall()
{
    std::lock_guard<std::mutex> lock(theMutex);
    return theCalls.empty() ? Call() : theCalls.back();
}

void queueReply(DNSServiceRef ref, Reply reply)
{
    std::lock_guard<std::mutex> lock(theMutex);
    if (!theRefs.count(ref))
        return;
    ref->replies.push_back(reply);
    // One byte per reply keeps the descriptor readable for as long as replies remain; its value
    // carries no meaning.
    char byte = 1;
    (void)!::write(ref->fds[1], &byte, 1);
}

int openRefs()
{
    std::lock_guard<std::mutex> lock(theMutex);
    return static_cast<int>(theRefs.size());
}

int deallocations()
{
    std::lock_guard<std::mutex> lock(theMutex);
    return theDeallocations;
}

int badDeallocations()
{
    std::lock_guard<std::mutex> lock(theMutex);
    return theBadDeallocations;
}

void setTXTMisbehaviour(bool on)
{
    std::lock_guard<std::mutex> lock(theMutex);
    theTXTMisbehaviour = on;
}

DNSServiceErrorType startOperation(const Call& call, DNSServiceRef* sdRef, void* callback, void* context)
{
    return start(call, sdRef, callback, context);
}

} // namespace FakeDNSSD

extern "C"
{

    DNSServiceErrorType DNSServiceRegister(DNSServiceRef* sdRef, DNSServiceFlags flags,
                                           std::uint32_t interfaceIndex, const char* name,
                                           const char* regtype, const char* domain, const char* host,
                                           std::uint16_t port, std::uint16_t txtLen, const void* txtRecord,
                                           DNSServiceRegisterReply callBack, void* context)
    {
        FakeDNSSD::Call call;
        call.function = "DNSServiceRegister";
        call.flags = flags;
        call.interfaceIndex = interfaceIndex;
        call.name = text(name);
        call.type = text(regtype);
        call.domain = text(domain);
        call.host = text(host);
        call.port = port;
        // Built from pointer and length, because TXT data may contain zero bytes that would end a
        // C string early.
        call.data = txtRecord ? std::string(static_cast<const char*>(txtRecord), txtLen) : text(nullptr);
        return start(call, sdRef, reinterpret_cast<void*>(callBack), context);
    }

    DNSServiceErrorType DNSServiceAddRecord(DNSServiceRef sdRef, DNSRecordRef* recordRef,
                                            DNSServiceFlags flags, std::uint16_t rrtype, std::uint16_t rdlen,
                                            const void* rdata, std::uint32_t ttl)
    {
        FakeDNSSD::Call call;
        call.function = "DNSServiceAddRecord";
        call.flags = flags;
        call.rrtype = rrtype;
        call.data = std::string(static_cast<const char*>(rdata), rdlen);
        call.ttl = ttl;
        call.ref = sdRef;
        // Recorded before the reference is checked, so a call on a closed reference is listed too.
        DNSServiceErrorType rc = record(call);
        if (rc != 0)
            return rc;
        if (!isOpen(sdRef))
            return ERR_BAD_REFERENCE;
        std::lock_guard<std::mutex> lock(theMutex);
        *recordRef = new _DNSRecordRef_t;
        // Ties the handle to its reference: update and remove accept it only together with this
        // one, and deallocating the reference frees it.
        sdRef->records.insert(*recordRef);
        return 0;
    }

    DNSServiceErrorType DNSServiceUpdateRecord(DNSServiceRef sdRef, DNSRecordRef recordRef,
                                               DNSServiceFlags flags, std::uint16_t rdlen, const void* rdata,
                                               std::uint32_t ttl)
    {
        FakeDNSSD::Call call;
        call.function = "DNSServiceUpdateRecord";
        call.flags = flags;
        call.data = std::string(static_cast<const char*>(rdata), rdlen);
        call.ttl = ttl;
        call.ref = sdRef;
        DNSServiceErrorType rc = record(call);
        if (rc != 0)
            return rc;
        std::lock_guard<std::mutex> lock(theMutex);
        // The open check comes first so that a freed reference is not followed. Nothing is stored:
        // the new data and ttl appear only in the recorded call.
        return theRefs.count(sdRef) && sdRef->records.count(recordRef) ? 0 : ERR_BAD_REFERENCE;
    }

    DNSServiceErrorType DNSServiceRemoveRecord(DNSServiceRef sdRef, DNSRecordRef recordRef,
                                               DNSServiceFlags flags)
    {
        FakeDNSSD::Call call;
        call.function = "DNSServiceRemoveRecord";
        call.flags = flags;
        call.ref = sdRef;
        DNSServiceErrorType rc = record(call);
        if (rc != 0)
            return rc;
        std::lock_guard<std::mutex> lock(theMutex);
        // erase both tests for the record and takes it out of the set, so the reference does not
        // delete it again when it is freed itself.
        if (!theRefs.count(sdRef) || !sdRef->records.erase(recordRef))
            return ERR_BAD_REFERENCE;
        delete recordRef;
        return 0;
    }

    DNSServiceErrorType DNSServiceBrowse(DNSServiceRef* sdRef, DNSServiceFlags flags,
                                         std::uint32_t interfaceIndex, const char* regtype,
                                         const char* domain, DNSServiceBrowseReply callBack, void* context)
    {
        FakeDNSSD::Call call;
        call.function = "DNSServiceBrowse";
        call.flags = flags;
        call.interfaceIndex = interfaceIndex;
        call.type = text(regtype);
        call.domain = text(domain);
        return start(call, sdRef, reinterpret_cast<void*>(callBack), context);
    }

    DNSServiceErrorType DNSServiceResolve(DNSServiceRef* sdRef, DNSServiceFlags flags,
                                          std::uint32_t interfaceIndex, const char* name, const char* regtype,
                                          const char* domain, DNSServiceResolveReply callBack, void* context)
    {
        FakeDNSSD::Call call;
        call.function = "DNSServiceResolve";
        call.flags = flags;
        call.interfaceIndex = interfaceIndex;
        call.name = text(name);
        call.type = text(regtype);
        call.domain = text(domain);
        return start(call, sdRef, reinterpret_cast<void*>(callBack), context);
    }

    DNSServiceErrorType DNSServiceEnumerateDomains(DNSServiceRef* sdRef, DNSServiceFlags flags,
                                                   std::uint32_t interfaceIndex,
                                                   DNSServiceDomainEnumReply callBack, void* context)
    {
        FakeDNSSD::Call call;
        call.function = "DNSServiceEnumerateDomains";
        call.flags = flags;
        call.interfaceIndex = interfaceIndex;
        return start(call, sdRef, reinterpret_cast<void*>(callBack), context);
    }

    DNSServiceErrorType DNSServiceQueryRecord(DNSServiceRef* sdRef, DNSServiceFlags flags,
                                              std::uint32_t interfaceIndex, const char* fullName,
                                              std::uint16_t rrtype, std::uint16_t rrclass,
                                              DNSServiceQueryRecordReply callBack, void* context)
    {
        FakeDNSSD::Call call;
        call.function = "DNSServiceQueryRecord";
        call.flags = flags;
        call.interfaceIndex = interfaceIndex;
        call.name = text(fullName);
        call.rrtype = rrtype;
        call.rrclass = rrclass;
        return start(call, sdRef, reinterpret_cast<void*>(callBack), context);
    }

    int DNSServiceRefSockFD(DNSServiceRef sdRef)
    {
        return isOpen(sdRef) ? sdRef->fds[0] : -1;
    }

    DNSServiceErrorType DNSServiceProcessResult(DNSServiceRef sdRef)
    {
        FakeDNSSD::Reply reply;
        {
            std::lock_guard<std::mutex> lock(theMutex);
            if (!theRefs.count(sdRef))
                return ERR_BAD_REFERENCE;
            char byte;
            // The reading end is non-blocking, so with nothing queued read fails at once and the
            // call returns an error instead of hanging. Each success takes one byte and one reply:
            // after three queued replies, three calls succeed and a fourth gets ERR_BAD_PARAM.
            if (::read(sdRef->fds[0], &byte, 1) != 1 || sdRef->replies.empty())
                return ERR_BAD_PARAM;
            // Copied out before unlocking, since the callback may free the reference; sdRef must
            // not be touched after the callback returns.
            reply = sdRef->replies.front();
            sdRef->replies.pop_front();
        }
        // Outside the lock: the callback may start or end operations.
        reply(sdRef, sdRef->callback, sdRef->context);
        return 0;
    }

    void DNSServiceRefDeallocate(DNSServiceRef sdRef)
    {
        std::lock_guard<std::mutex> lock(theMutex);
        // Counts a second free, or a null or unknown pointer, and leaves memory alone: erase only
        // compares the address.
        if (!theRefs.erase(sdRef))
        {
            ++theBadDeallocations;
            return;
        }
        ++theDeallocations;
        ::close(sdRef->fds[0]);
        ::close(sdRef->fds[1]);
        for (DNSRecordRef r : sdRef->records)
            delete r;
        delete sdRef;
    }

    void TXTRecordCreate(TXTRecordRef* txtRecord, std::uint16_t bufferLen, void* buffer)
    {
        TXTState* s = state(txtRecord);
        // A null buffer asks for storage of its own, fixed at 1024 bytes, and bufferLen is then
        // ignored. A caller's buffer is used in place and stays the caller's.
        s->owned = buffer == nullptr;
        s->capacity = s->owned ? 1024 : bufferLen;
        s->buffer = s->owned ? new unsigned char[s->capacity] : static_cast<unsigned char*>(buffer);
        s->length = 0;
    }

    void TXTRecordDeallocate(TXTRecordRef* txtRecord)
    {
        TXTState* s = state(txtRecord);
        if (s->owned)
            delete[] s->buffer;
        s->buffer = nullptr;
    }

    DNSServiceErrorType TXTRecordSetValue(TXTRecordRef* txtRecord, const char* key, std::uint8_t valueSize,
                                          const void* value)
    {
        TXTState* s = state(txtRecord);
        std::size_t keyLength = std::strlen(key);
        if (keyLength == 0)
            return ERR_INVALID;
        // Only printable ASCII other than '=' may form a key, since '=' marks where the key ends.
        for (std::size_t i = 0; i < keyLength; ++i)
        {
            if (key[i] < 0x20 || key[i] > 0x7E || key[i] == '=')
                return ERR_INVALID;
        }
        // The size without the length byte: key "path" with a three-byte value gives 4 + 1 + 3 =
        // 8. A null value adds no '=', while an empty non-null one adds just that, so the two can
        // be told apart when read.
        std::size_t itemLength = keyLength + (value ? 1 + valueSize : 0);
        if (itemLength > 255)
            return ERR_INVALID;

        // A key held already is replaced.
        for (const auto& item : items(s->length, s->buffer))
        {
            if (::strcasecmp(keyOf(s->buffer + item.first, item.second).c_str(), key) == 0)
            {
                // Includes the length byte in front of the string. With "a=1" and "b=22" stored in
                // 9 bytes, replacing "a" has begin 0 and end 4, moves 5 bytes down and leaves
                // length 5.
                std::uint16_t begin = static_cast<std::uint16_t>(item.first - 1);
                std::uint16_t end = static_cast<std::uint16_t>(item.first + item.second);
                std::memmove(s->buffer + begin, s->buffer + end, s->length - end);
                s->length = static_cast<std::uint16_t>(s->length - (end - begin));
                // The offsets from items no longer fit after the move, so the loop has to stop.
                break;
            }
        }
        if (s->length + 1 + itemLength > s->capacity)
            return ERR_NO_MEMORY;
        unsigned char* p = s->buffer + s->length;
        *p++ = static_cast<unsigned char>(itemLength);
        std::memcpy(p, key, keyLength);
        p += keyLength;
        if (value)
        {
            *p++ = '=';
            std::memcpy(p, value, valueSize);
        }
        s->length = static_cast<std::uint16_t>(s->length + 1 + itemLength);
        return 0;
    }

    std::uint16_t TXTRecordGetLength(const TXTRecordRef* txtRecord)
    {
        std::lock_guard<std::mutex> lock(theMutex);
        return static_cast<std::uint16_t>(state(txtRecord)->length + (theTXTMisbehaviour ? 1000 : 0));
    }

    const void* TXTRecordGetBytesPtr(const TXTRecordRef* txtRecord)
    {
        return state(txtRecord)->buffer;
    }

    std::uint16_t TXTRecordGetCount(std::uint16_t txtLen, const void* txtRecord)
    {
        std::lock_guard<std::mutex> lock(theMutex);
        return theTXTMisbehaviour ? 1000 : static_cast<std::uint16_t>(items(txtLen, txtRecord).size());
    }

    DNSServiceErrorType TXTRecordGetItemAtIndex(std::uint16_t txtLen, const void* txtRecord,
                                                std::uint16_t itemIndex, std::uint16_t keyBufLen, char* key,
                                                std::uint8_t* valueLen, const void** value)
    {
        auto all = items(txtLen, txtRecord);
        // Indexes that exist are answered correctly even with misbehaviour on.
        if (itemIndex >= all.size())
        {
            std::lock_guard<std::mutex> lock(theMutex);
            if (!theTXTMisbehaviour)
                return ERR_BAD_PARAM;
            // A broken library: an unterminated key and a value beyond the record.
            std::memset(key, 'x', keyBufLen);
            *value = static_cast<const unsigned char*>(txtRecord) + txtLen + 8;
            *valueLen = 40;
            return 0;
        }
        const unsigned char* item = static_cast<const unsigned char*>(txtRecord) + all[itemIndex].first;
        std::uint8_t n = all[itemIndex].second;
        std::string k = keyOf(item, n);
        // Room for the terminating zero is required: key "path" needs a buffer of at least 5
        // bytes.
        if (k.size() + 1 > keyBufLen)
            return ERR_BAD_PARAM;
        std::memcpy(key, k.c_str(), k.size() + 1);
        // A key shorter than the string means that '=' follows it. For "a=1" n is 3 and the key
        // size 1, so the value starts at offset 2 with length 1. It points into the caller's
        // record and is not a copy, so it lasts only as long as that record.
        if (k.size() < n)
        {
            *value = item + k.size() + 1;
            *valueLen = static_cast<std::uint8_t>(n - k.size() - 1);
        }
        else
        {
            *value = nullptr;
            *valueLen = 0;
        }
        return 0;
    }

} // extern "C"
