/*
 * Builds and copies log messages made up of text, priority, origin and optional named parameters.
 * The constructors that start from scratch call fillInOrigin() to record the current process and
 * thread, while a copy keeps the origin of its source. The parameter map does not exist until the
 * non-const operator[] is first used.
 */
#include "kivo/message.h"

#include "kivo/exception.h"
#include "kivo/process.h"
#include "kivo/thread.h"

#include <utility>

namespace Kivo {

Message::Message() : _prio(PRIORITY_FATAL), _tid(0), _pid(0), _file(nullptr), _line(0)
{
    fillInOrigin();
}

Message::Message(const std::string& source, const std::string& text, Priority prio)
    : _source(source), _text(text), _prio(prio), _tid(0), _pid(0), _file(nullptr), _line(0)
{
    fillInOrigin();
}

// The file name is kept as a pointer, so the string must outlive the message and its copies.
Message::Message(const std::string& source, const std::string& text, Priority prio, const char* file, int line)
    : _source(source), _text(text), _prio(prio), _tid(0), _pid(0), _file(file), _line(line)
{
    fillInOrigin();
}

// The map is cloned, so changing a parameter in the copy leaves the source alone.
Message::Message(const Message& msg)
    : _source(msg._source), _text(msg._text), _prio(msg._prio), _time(msg._time), _tid(msg._tid),
      _thread(msg._thread), _pid(msg._pid), _file(msg._file), _line(msg._line),
      _pMap(msg._pMap ? std::make_unique<StringMap>(*msg._pMap) : nullptr)
{
}

Message::Message(const Message& msg, const std::string& text) : Message(msg)
{
    _text = text;
}

Message::~Message() = default;

Message& Message::operator=(const Message& msg)
{
    if (&msg != this)
    {
        // Copying can throw but does so before the swap, so a failed assignment leaves this
        // message unchanged.
        Message tmp(msg);
        swap(tmp);
    }
    return *this;
}

void Message::swap(Message& msg)
{
    using std::swap;
    swap(_source, msg._source);
    swap(_text, msg._text);
    swap(_prio, msg._prio);
    swap(_time, msg._time);
    swap(_tid, msg._tid);
    swap(_thread, msg._thread);
    swap(_pid, msg._pid);
    swap(_file, msg._file);
    swap(_line, msg._line);
    swap(_pMap, msg._pMap);
}

std::string& Message::operator[](const std::string& param)
{
    if (!_pMap)
        _pMap = std::make_unique<StringMap>();
    return (*_pMap)[param];
}

const std::string& Message::operator[](const std::string& param) const
{
    if (!_pMap)
        throw NotFoundException();
    return (*_pMap)[param];
}

void Message::fillInOrigin()
{
    _pid = long(Process::id());
    // Without a current Thread object the id stays 0 and the thread name empty.
    if (Thread* pThread = Thread::current())
    {
        _tid = pThread->id();
        _thread = pThread->getName();
    }
}

} // namespace Kivo
