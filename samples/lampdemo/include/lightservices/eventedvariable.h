#ifndef LAMPDEMO_LIGHTSERVICES_EVENTEDVARIABLE_H
#define LAMPDEMO_LIGHTSERVICES_EVENTEDVARIABLE_H

#include "kivo/basicevent.h"
#include "kivo/mutex.h"
#include "kivo/numberformatter.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

namespace LightServices
{

// A variable whose changes are announced, seen from the announcer.
class AnnouncedVariable
{
public:
    virtual ~AnnouncedVariable() = default;
    // Fires the variable's event with the value it holds now, read under
    // the service's lock; runs without that lock held.
    virtual void announce(const void* pSender, Kivo::FastMutex& stateMutex) = 0;
};

// The variables a service changed while it held its lock; they are
// announced once the lock is released, so that no subscriber, slow or
// not, ever runs under it.
class Changes
{
public:
    void add(AnnouncedVariable& variable)
    {
        if (std::find(_variables.begin(), _variables.end(), &variable) == _variables.end())
            _variables.push_back(&variable);
    }
    bool empty() const { return _variables.empty(); }
    const std::vector<AnnouncedVariable*>& variables() const { return _variables; }

private:
    std::vector<AnnouncedVariable*> _variables;
};

// Announces the changes of a service one batch after the other. Each
// announcement reads the value when it fires, so whatever order the
// batches of several threads come in, the last event of a variable carries
// its last value.
class Announcer
{
public:
    void announce(const Changes& changes, const void* pSender, Kivo::FastMutex& stateMutex)
    {
        if (changes.empty())
            return;
        std::lock_guard<std::mutex> order(_order);
        for (AnnouncedVariable* pVariable : changes.variables())
            pVariable->announce(pSender, stateMutex);
    }

private:
    std::mutex _order;
};

// One evented state variable of a service: its UPnP name and value, and
// the service's event that announces its changes.
template <class T> class EventedVariable : public AnnouncedVariable
{
public:
    EventedVariable(const std::string& name, const T& value, Kivo::BasicEvent<const T>& event)
        : _name(name), _value(value), _event(event)
    {
    }
    EventedVariable(const EventedVariable&) = delete;
    EventedVariable& operator=(const EventedVariable&) = delete;

    const std::string& name() const { return _name; }
    const T& value() const { return _value; }

    // Stores the value; a different one is noted in changes for its
    // announcement. The caller holds the service's lock.
    void set(const T& value, Changes& changes)
    {
        if (value == _value)
            return;
        _value = value;
        changes.add(*this);
    }

    // "1" or "0" for a truth value, the decimal number otherwise.
    std::string toString() const
    {
        if constexpr (std::is_same<T, bool>::value)
            return _value ? "1" : "0";
        else
            return Kivo::NumberFormatter::format(static_cast<unsigned>(_value));
    }

    void announce(const void* pSender, Kivo::FastMutex& stateMutex) override
    {
        T value;
        {
            Kivo::FastMutex::ScopedLock lock(stateMutex);
            value = _value;
        }
        _event(pSender, value);
    }

private:
    const std::string _name;
    T _value;
    Kivo::BasicEvent<const T>& _event;
};

} // namespace LightServices

#endif
