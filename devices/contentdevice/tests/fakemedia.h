/*
 * Turns typed service calls into text and back, so that tests can script and compare them as lists
 * of strings. Each fake's override passes its name and parameters to note(), which records the
 * call, runs the failure hook and then gives the arguments from left to right to take(). There
 * constness decides: const arguments are appended to the record, the others are filled from the
 * scripted texts. The mutex covers the record alone, so out and failure must be set while no call
 * is running.
 */
#ifndef RUDOV_CONTENTDEVICE_TESTS_FAKEMEDIA_H
#define RUDOV_CONTENTDEVICE_TESTS_FAKEMEDIA_H

// Media services that note every call with its in-argument values as text
// and answer with out-argument values a test scripts as text.

#include "kivo/mutex.h"
#include "kivo/types.h"
#include "kivo/uri.h"
#include "rudov/contentdevice/avtransport1.h"
#include "rudov/contentdevice/connectionmanager1.h"
#include "rudov/contentdevice/contentdirectory1.h"

#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace RUdOV
{
namespace ContentDevice
{
namespace Test
{

using Texts = std::vector<std::string>;

inline std::string toText(const std::string& value)
{
    return value;
}
inline std::string toText(const Kivo::URI& value)
{
    return value.toString();
}
// Takes the numeric types. For strings and URIs the plain overloads above fit equally well, and
// C++ then prefers a non-template function.
template <class T> std::string toText(const T& value)
{
    return std::to_string(value);
}

inline void fromText(const std::string& text, std::string& value)
{
    value = text;
}
inline void fromText(const std::string& text, Kivo::URI& value)
{
    value = text;
}
// Throws when the text does not begin with a number or the number does not fit T, as with "" or
// with "4294967296" for a UInt32. Text after the number is not looked at, so "12 x" gives 12.
template <class T> void fromText(const std::string& text, T& value)
{
    std::istringstream in(text);
    if (!(in >> value))
        throw std::invalid_argument("not a number: " + text);
}

// The record of one call: the method and its in-arguments as text.
struct Call
{
    std::string method;
    Texts in;
    // Arguments are compared as text and in order, so two calls are equal only if each argument
    // prints the same.
    bool operator==(const Call& other) const { return method == other.method && in == other.in; }
};

// Each fake inherits this beside its service interface, so the object that is registered is also
// the one the test scripts and questions. The texts in out are not used up: every call starts
// again at the first one.
class Script
{
public:
    // The out-argument values of every following call, in order; a call
    // with more out-arguments leaves the rest unset.
    Texts out;
    // Run at the start of every call; may throw.
    std::function<void()> failure;

    std::vector<Call> calls() const
    {
        Kivo::FastMutex::ScopedLock lock(_mutex);
        return _calls;
    }

protected:
    // Const arguments are in-arguments, the others out-arguments.
    template <class... A> void note(const std::string& method, A&... args)
    {
        {
            // The lock ends with this block because take() locks the same mutex for each
            // in-argument, and because the failure hook should not run under it.
            Kivo::FastMutex::ScopedLock lock(_mutex);
            _calls.push_back({method, {}});
        }
        // The call is already recorded here, so one that throws still appears in calls(), but with
        // an empty argument list and no out-argument written.
        if (failure)
            failure();
        // The fold over the comma operator runs strictly from left to right, which keeps texts and
        // parameters in step. For prepareForConnection the const a, b, c and d are recorded, then
        // e, f and g take out[0], out[1] and out[2].
        std::size_t nextOut = 0;
        (take(nextOut, args), ...);
    }

private:
    // Appends to the newest record, so calls have to come one at a time for arguments to land in
    // their own record.
    template <class T> void take(std::size_t&, const T& in)
    {
        Kivo::FastMutex::ScopedLock lock(_mutex);
        _calls.back().in.push_back(toText(in));
    }
    // The parameter hides the member of the same name, hence this->out. The index moves only when
    // a text is used, so in-arguments do not count.
    template <class T> void take(std::size_t& nextOut, T& out)
    {
        if (nextOut < this->out.size())
            fromText(this->out[nextOut++], out);
    }

    mutable Kivo::FastMutex _mutex;
    std::vector<Call> _calls;
};

using Kivo::Int32;
using Kivo::UInt32;
using Kivo::URI;
using S = std::string;

// The const on by-value parameters matters here although an override compiles without it: note()
// would take a plain UInt32 for an out-argument, leave it out of the record and use up a scripted
// text.
class FakeAVTransport1 : public AVTransport1, public Script
{
public:
    void getCurrentTransportActions(const UInt32 a, S& b) override
    {
        note("getCurrentTransportActions", a, b);
    }
    void getDeviceCapabilities(const UInt32 a, S& b, S& c, S& d) override
    {
        note("getDeviceCapabilities", a, b, c, d);
    }
    void getMediaInfo(const UInt32 a, UInt32& b, S& c, S& d, S& e, S& f, S& g, S& h, S& i, S& j) override
    {
        note("getMediaInfo", a, b, c, d, e, f, g, h, i, j);
    }
    // The scripted texts must suit the parameter types: out[0], out[6] and out[7] have to be
    // numbers, or fromText() throws out of the call.
    void getPositionInfo(const UInt32 a, UInt32& b, S& c, S& d, S& e, S& f, S& g, Int32& h, Int32& i) override
    {
        note("getPositionInfo", a, b, c, d, e, f, g, h, i);
    }
    void getTransportInfo(const UInt32 a, S& b, S& c, S& d) override { note("getTransportInfo", a, b, c, d); }
    void getTransportSettings(const UInt32 a, S& b, S& c) override { note("getTransportSettings", a, b, c); }
    void next(const UInt32 a) override { note("next", a); }
    void pause(const UInt32 a) override { note("pause", a); }
    void play(const UInt32 a, const S& b) override { note("play", a, b); }
    void previous(const UInt32 a) override { note("previous", a); }
    void record(const UInt32 a) override { note("record", a); }
    void seek(const UInt32 a, const S& b, const S& c) override { note("seek", a, b, c); }
    void setAVTransportURI(const UInt32 a, const S& b, const S& c) override
    {
        note("setAVTransportURI", a, b, c);
    }
    void setNextAVTransportURI(const UInt32 a, const S& b, const S& c) override
    {
        note("setNextAVTransportURI", a, b, c);
    }
    void setPlayMode(const UInt32 a, const S& b) override { note("setPlayMode", a, b); }
    void setRecordQualityMode(const UInt32 a, const S& b) override { note("setRecordQualityMode", a, b); }
    void stop(const UInt32 a) override { note("stop", a); }
};

class FakeConnectionManager1 : public ConnectionManager1, public Script
{
public:
    void connectionComplete(const Int32 a) override { note("connectionComplete", a); }
    void getCurrentConnectionIDs(S& a) override { note("getCurrentConnectionIDs", a); }
    // Here out[0], out[1] and out[4] are read as signed numbers, so "-1" is a valid text for them.
    void getCurrentConnectionInfo(const Int32 a, Int32& b, Int32& c, S& d, S& e, Int32& f, S& g,
                                  S& h) override
    {
        note("getCurrentConnectionInfo", a, b, c, d, e, f, g, h);
    }
    void getProtocolInfo(S& a, S& b) override { note("getProtocolInfo", a, b); }
    void prepareForConnection(const S& a, const S& b, const Int32 c, const S& d, Int32& e, Int32& f,
                              Int32& g) override
    {
        note("prepareForConnection", a, b, c, d, e, f, g);
    }
};

class FakeContentDirectory1 : public ContentDirectory1, public Script
{
public:
    // Six in-arguments are recorded, then g takes out[0] as it stands, while h, i and j need
    // numbers in out[1] to out[3].
    void browse(const S& a, const S& b, const S& c, const UInt32 d, const UInt32 e, const S& f, S& g,
                UInt32& h, UInt32& i, UInt32& j) override
    {
        note("browse", a, b, c, d, e, f, g, h, i, j);
    }
    void createObject(const S& a, const S& b, S& c, S& d) override { note("createObject", a, b, c, d); }
    void createReference(const S& a, const S& b, S& c) override { note("createReference", a, b, c); }
    void deleteResource(const URI& a) override { note("deleteResource", a); }
    void destroyObject(const S& a) override { note("destroyObject", a); }
    void exportResource(const URI& a, const URI& b, UInt32& c) override { note("exportResource", a, b, c); }
    void getSearchCapabilities(S& a) override { note("getSearchCapabilities", a); }
    void getSortCapabilities(S& a) override { note("getSortCapabilities", a); }
    void getSystemUpdateID(UInt32& a) override { note("getSystemUpdateID", a); }
    void getTransferProgress(const UInt32 a, S& b, S& c, S& d) override
    {
        note("getTransferProgress", a, b, c, d);
    }
    void importResource(const URI& a, const URI& b, UInt32& c) override { note("importResource", a, b, c); }
    void search(const S& a, const S& b, const S& c, const UInt32 d, const UInt32 e, const S& f, S& g,
                UInt32& h, UInt32& i, UInt32& j) override
    {
        note("search", a, b, c, d, e, f, g, h, i, j);
    }
    void stopTransferResource(const UInt32 a) override { note("stopTransferResource", a); }
    void updateObject(const S& a, const S& b, const S& c) override { note("updateObject", a, b, c); }
};

} // namespace Test
} // namespace ContentDevice
} // namespace RUdOV

#endif
