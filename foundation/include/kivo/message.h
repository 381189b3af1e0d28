#ifndef KIVO_MESSAGE_H
#define KIVO_MESSAGE_H

#include "kivo/timestamp.h"

#include <map>
#include <memory>
#include <string>

namespace Kivo {

// One log record: source, text, priority, time, the thread and process that
// made it, the source position and optional named parameters. The thread
// and process are filled in by every constructor that does not copy.
class Message
{
public:
    enum Priority
    {
        PRIORITY_FATAL = 1,
        PRIORITY_CRITICAL,
        PRIORITY_ERROR,
        PRIORITY_WARNING,
        PRIORITY_NOTICE,
        PRIORITY_INFORMATION,
        PRIORITY_DEBUG,
        PRIORITY_TRACE
    };

    Message();
    Message(const std::string& source, const std::string& text, Priority prio);
    Message(const std::string& source, const std::string& text, Priority prio, const char* file, int line);
    Message(const Message& msg);
    // A copy of msg with another text.
    Message(const Message& msg, const std::string& text);
    ~Message();

    Message& operator=(const Message& msg);
    void swap(Message& msg);

    void setSource(const std::string& src) { _source = src; }
    const std::string& getSource() const { return _source; }
    void setText(const std::string& text) { _text = text; }
    const std::string& getText() const { return _text; }
    void setPriority(Priority prio) { _prio = prio; }
    Priority getPriority() const { return _prio; }
    void setTime(const Timestamp& time) { _time = time; }
    const Timestamp& getTime() const { return _time; }
    void setThread(const std::string& thread) { _thread = thread; }
    const std::string& getThread() const { return _thread; }
    void setTid(int tid) { _tid = tid; }
    int getTid() const { return _tid; }
    void setPid(long pid) { _pid = pid; }
    long getPid() const { return _pid; }
    // The file name is not copied: it must be static text.
    void setSourceFile(const char* file) { _file = file; }
    const char* getSourceFile() const { return _file; }
    void setSourceLine(int line) { _line = line; }
    int getSourceLine() const { return _line; }

    // The parameter of that name, inserted empty when missing.
    std::string& operator[](const std::string& param);
    // As above; throws NotFoundException when the message has no parameters.
    const std::string& operator[](const std::string& param) const;

private:
    using StringMap = std::map<std::string, std::string>;

    void fillInOrigin();

    std::string _source;
    std::string _text;
    Priority _prio;
    Timestamp _time;
    int _tid;
    std::string _thread;
    long _pid;
    const char* _file;
    int _line;
    std::unique_ptr<StringMap> _pMap;
};

inline void swap(Message& m1, Message& m2)
{
    m1.swap(m2);
}

} // namespace Kivo

#endif
