#ifndef KIVO_PATTERNFORMATTER_H
#define KIVO_PATTERNFORMATTER_H

#include "kivo/formatter.h"
#include "kivo/message.h"

#include <string>

namespace Kivo {

// Formats a message by a pattern of literal text and %-directives:
// %s source, %t text, %l and %p priority number and name, %q its first
// letter, %P process id, %T and %I thread name and id, %N computer name,
// %U and %u source file and line, %w %W %b %B %d %e %f %m %n %o %y %Y %H %h
// %a %A %M %S %i %c %F date and time fields, %z and %Z the zone designator,
// %E seconds since the epoch and %[name] a message parameter. Any other
// character after "%" stands for itself. Times are UTC unless the property
// "times" is "local".
class PatternFormatter : public Formatter
{
public:
    PatternFormatter();
    explicit PatternFormatter(const std::string& format);

    void format(const Message& msg, std::string& text) override;

    // "pattern" and "times" ("local" or "UTC").
    void setProperty(const std::string& name, const std::string& value) override;
    std::string getProperty(const std::string& name) const override;

    // The name of a priority 1..8.
    static const std::string& getPriorityName(int prio);

    static const std::string PROP_PATTERN;
    static const std::string PROP_TIMES;

protected:
    ~PatternFormatter() override;

private:
    bool _localTime;
    std::string _pattern;
};

} // namespace Kivo

#endif
