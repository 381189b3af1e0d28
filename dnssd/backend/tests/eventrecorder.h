/*
 * Turns the events of a browser or responder into lines of text that tests can compare. After
 * watch, a notification reaches the handler for its event, which passes it with the event's name
 * to a formatter shared by events of the same kind; the text ends up in add, which stores it.
 * Handlers may run on the backend's loop thread while the test polls count and then reads lines,
 * so one mutex guards the stored data. Tests compare these lines literally, so a change of format
 * also changes what they must expect.
 */
#ifndef KIVO_DNSSD_BACKEND_TESTS_EVENTRECORDER_H
#define KIVO_DNSSD_BACKEND_TESTS_EVENTRECORDER_H

#include "kivo/delegate.h"
#include "kivo/dnssd/dnssdbrowser.h"
#include "kivo/dnssd/dnssdresponder.h"

#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace Kivo
{
namespace Test
{

// Subscribes to every event of a browser and a responder and writes each
// notification down as one line of text, whatever thread raises it.
class EventRecorder
{
public:
    typedef Kivo::DNSSD::DNSSDBrowser Browser;
    typedef Kivo::DNSSD::DNSSDResponder Responder;

    // Each delegate holds the address of this recorder and nothing here takes it off again. The
    // recorder must therefore stay in place for as long as events can arrive.
    void watch(Browser& browser)
    {
        using Kivo::Delegate;
        browser.browseFailed +=
            Delegate<EventRecorder, const Browser::ErrorEventArgs>(this, &EventRecorder::browseFailed);
        browser.serviceAdded +=
            Delegate<EventRecorder, const Browser::ServiceEventArgs>(this, &EventRecorder::serviceAdded);
        browser.serviceRemoved +=
            Delegate<EventRecorder, const Browser::ServiceEventArgs>(this, &EventRecorder::serviceRemoved);
        browser.resolveFailed +=
            Delegate<EventRecorder, const Browser::ErrorEventArgs>(this, &EventRecorder::resolveFailed);
        browser.serviceResolved +=
            Delegate<EventRecorder, const Browser::ServiceEventArgs>(this, &EventRecorder::serviceResolved);
        browser.browseDomainAdded +=
            Delegate<EventRecorder, const Browser::DomainEventArgs>(this, &EventRecorder::browseDomainAdded);
        browser.browseDomainRemoved += Delegate<EventRecorder, const Browser::DomainEventArgs>(
            this, &EventRecorder::browseDomainRemoved);
        browser.browseDomainsFailed +=
            Delegate<EventRecorder, const Browser::ErrorEventArgs>(this, &EventRecorder::browseDomainsFailed);
        browser.registrationDomainAdded += Delegate<EventRecorder, const Browser::DomainEventArgs>(
            this, &EventRecorder::registrationDomainAdded);
        browser.registrationDomainRemoved += Delegate<EventRecorder, const Browser::DomainEventArgs>(
            this, &EventRecorder::registrationDomainRemoved);
        browser.registrationDomainsFailed += Delegate<EventRecorder, const Browser::ErrorEventArgs>(
            this, &EventRecorder::registrationDomainsFailed);
        browser.recordAdded +=
            Delegate<EventRecorder, const Browser::RecordEventArgs>(this, &EventRecorder::recordAdded);
        browser.recordRemoved +=
            Delegate<EventRecorder, const Browser::RecordEventArgs>(this, &EventRecorder::recordRemoved);
        browser.queryFailed +=
            Delegate<EventRecorder, const Browser::ErrorEventArgs>(this, &EventRecorder::queryFailed);
        browser.hostResolved +=
            Delegate<EventRecorder, const Browser::ResolveHostEventArgs>(this, &EventRecorder::hostResolved);
        browser.hostResolveFailed +=
            Delegate<EventRecorder, const Browser::ErrorEventArgs>(this, &EventRecorder::hostResolveFailed);
    }

    void watch(Responder& responder)
    {
        using Kivo::Delegate;
        responder.serviceRegistered +=
            Delegate<EventRecorder, const Responder::ServiceEventArgs>(this, &EventRecorder::registered);
        responder.serviceRegistrationFailed += Delegate<EventRecorder, const Responder::ErrorEventArgs>(
            this, &EventRecorder::registrationFailed);
    }

    // Returns a copy, so the caller can compare it without the lock while further events are
    // added.
    std::vector<std::string> lines()
    {
        std::lock_guard<std::mutex> lock(_mutex);
        return _lines;
    }

    // Meant for polling. An event's properties or record data are stored before its line is added,
    // so they are in place once the count has risen.
    std::size_t count()
    {
        std::lock_guard<std::mutex> lock(_mutex);
        return _lines.size();
    }

    // The sender of the last event.
    const void* lastSender()
    {
        // An address to compare with; its type is not kept, so it should not be used as an object.
        std::lock_guard<std::mutex> lock(_mutex);
        return _lastSender;
    }

    // The TXT properties of the last resolved service, "name=value;...".
    std::string lastProperties()
    {
        // Added and removed services overwrite this value too, because they pass through the same
        // formatter as resolved ones.
        std::lock_guard<std::mutex> lock(_mutex);
        return _lastProperties;
    }

    // The first bytes of the data of the last record.
    std::string lastRecordData()
    {
        // Holds the full length of the record's data, zero bytes included, and is also overwritten
        // when a record is removed.
        std::lock_guard<std::mutex> lock(_mutex);
        return _lastRecordData;
    }

private:
    // Sender and line change under one lock, so a reader that sees the new line also finds its
    // sender. Callers must not hold the mutex, which is not recursive.
    void add(const void* sender, const std::string& line)
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _lastSender = sender;
        _lines.push_back(line);
    }

    // The value behind a handle can differ from run to run, so only null or not null is written,
    // which keeps the lines comparable.
    static std::string handle(const Kivo::DNSSD::BrowseHandle& h) { return h.isNull() ? "null" : "h"; }

    // Writes handle, flags, interface, code and message. Flags 0 on interface 3 with code -65563
    // give "browseFailed h 0 3 -65563 Service not running" when that is the message.
    void error(const void* s, const char* what, const Browser::ErrorEventArgs& a)
    {
        std::ostringstream out;
        out << what << " " << handle(a.browseHandle) << " " << a.flags << " " << a.error.networkInterface()
            << " " << a.error.code() << " " << a.error.message();
        add(s, out.str());
    }

    // Names may contain spaces, so the text fields are separated by a bar. Flags are written in
    // decimal, as in the other formatters: 0x2 appears as 2.
    void service(const void* s, const char* what, const Browser::ServiceEventArgs& a)
    {
        const Kivo::DNSSD::Service& v = a.service;
        std::ostringstream out;
        out << what << " " << handle(a.browseHandle) << " " << a.flags << " " << v.networkInterface() << " "
            << v.name() << "|" << v.fullName() << "|" << v.type() << "|" << v.domain() << "|" << v.host()
            << "|" << v.port();
        // The properties are kept out of the line and read through lastProperties. With a set to
        // 1, b empty and c without a value the text is "a=1;b=;c;", so an empty value and a
        // missing one stay distinct.
        std::string props;
        // A key without a value stands alone, as in the TXT record.
        for (const auto& p : v.properties())
            props += p.first + (v.keysWithoutValue().count(p.first) ? "" : "=" + p.second) + ";";
        {
            // The lock ends with this block because add takes the same mutex; holding it across
            // that call would deadlock.
            std::lock_guard<std::mutex> lock(_mutex);
            _lastProperties = props;
        }
        add(s, out.str());
    }

    // The line ends in "default" or "-", so the field is present either way: "browseDomainAdded h
    // 2 0 local. default".
    void domain(const void* s, const char* what, const Browser::DomainEventArgs& a)
    {
        std::ostringstream out;
        out << what << " " << handle(a.browseHandle) << " " << a.flags << " " << a.domain.networkInterface()
            << " " << a.domain.name() << " " << (a.domain.isDefault() ? "default" : "-");
        add(s, out.str());
    }

    // After the name come type, class, length and TTL as numbers. Type 16, class 1, five bytes and
    // a TTL of 120 end the line with "16 1 5 120".
    void record(const void* s, const char* what, const Browser::RecordEventArgs& a)
    {
        const Kivo::DNSSD::Record& r = a.record;
        std::ostringstream out;
        out << what << " " << handle(a.browseHandle) << " " << a.flags << " " << r.networkInterface() << " "
            << r.name() << " " << r.type() << " " << r.clazz() << " " << r.length() << " " << r.ttl();
        {
            // Released before add, which locks again. The length is passed explicitly because the
            // data is binary and may contain zero bytes; a null pointer gives an empty string.
            std::lock_guard<std::mutex> lock(_mutex);
            _lastRecordData = r.data() ? std::string(static_cast<const char*>(r.data()), r.length()) : "";
        }
        add(s, out.str());
    }

    // The handlers from here on supply the event name that begins the line. Events with the same
    // argument type differ only in that name, so a wrong literal would make one event look like
    // another.
    void browseFailed(const void* s, const Browser::ErrorEventArgs& a) { error(s, "browseFailed", a); }
    void serviceAdded(const void* s, const Browser::ServiceEventArgs& a) { service(s, "serviceAdded", a); }
    void serviceRemoved(const void* s, const Browser::ServiceEventArgs& a)
    {
        service(s, "serviceRemoved", a);
    }
    void resolveFailed(const void* s, const Browser::ErrorEventArgs& a) { error(s, "resolveFailed", a); }
    void serviceResolved(const void* s, const Browser::ServiceEventArgs& a)
    {
        service(s, "serviceResolved", a);
    }
    void browseDomainAdded(const void* s, const Browser::DomainEventArgs& a)
    {
        domain(s, "browseDomainAdded", a);
    }
    void browseDomainRemoved(const void* s, const Browser::DomainEventArgs& a)
    {
        domain(s, "browseDomainRemoved", a);
    }
    void browseDomainsFailed(const void* s, const Browser::ErrorEventArgs& a)
    {
        error(s, "browseDomainsFailed", a);
    }
    void registrationDomainAdded(const void* s, const Browser::DomainEventArgs& a)
    {
        domain(s, "registrationDomainAdded", a);
    }
    void registrationDomainRemoved(const void* s, const Browser::DomainEventArgs& a)
    {
        domain(s, "registrationDomainRemoved", a);
    }
    void registrationDomainsFailed(const void* s, const Browser::ErrorEventArgs& a)
    {
        error(s, "registrationDomainsFailed", a);
    }
    void recordAdded(const void* s, const Browser::RecordEventArgs& a) { record(s, "recordAdded", a); }
    void recordRemoved(const void* s, const Browser::RecordEventArgs& a) { record(s, "recordRemoved", a); }
    void queryFailed(const void* s, const Browser::ErrorEventArgs& a) { error(s, "queryFailed", a); }
    // Formatted here because its arguments carry host, address, interface and TTL directly instead
    // of an object that the shared formatters know. The order is handle, flags, host, address,
    // interface, TTL.
    void hostResolved(const void* s, const Browser::ResolveHostEventArgs& a)
    {
        std::ostringstream out;
        out << "hostResolved " << handle(a.browseHandle) << " " << a.flags << " " << a.host << " "
            << a.address.toString() << " " << a.networkInterface << " " << a.ttl;
        add(s, out.str());
    }
    void hostResolveFailed(const void* s, const Browser::ErrorEventArgs& a)
    {
        error(s, "hostResolveFailed", a);
    }

    // Responder lines leave out handle and flags, for example "registered Web
    // (2)|_http._tcp.|local.".
    void registered(const void* s, const Responder::ServiceEventArgs& a)
    {
        add(s, "registered " + a.service.name() + "|" + a.service.type() + "|" + a.service.domain());
    }
    // The domain is left out, and a space separates the type from the code: "registrationFailed
    // Web|_http._tcp. -65548 Name conflict".
    void registrationFailed(const void* s, const Responder::ErrorEventArgs& a)
    {
        add(s, "registrationFailed " + a.service.name() + "|" + a.service.type() + " " +
                   std::to_string(a.error.code()) + " " + a.error.message());
    }

    // Guards the members below, which are written on the notifying thread and read by the test.
    std::mutex _mutex;
    std::vector<std::string> _lines;
    // Stays null until the first event has been recorded.
    const void* _lastSender = nullptr;
    std::string _lastProperties;
    std::string _lastRecordData;
};

} // namespace Test
} // namespace Kivo

#endif
