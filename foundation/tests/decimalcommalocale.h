#ifndef KIVO_TESTS_DECIMALCOMMALOCALE_H
#define KIVO_TESTS_DECIMALCOMMALOCALE_H

#include <string>

// Switches the whole process (C library and the global C++ locale) to a
// locale whose decimal point is a comma for the lifetime of the object, and
// back to the classic locale afterwards. When the system has no such locale,
// one is compiled once per process with localedef into a temporary
// directory. active() is false when neither works; reason() says why.
class DecimalCommaLocale
{
public:
    DecimalCommaLocale();
    ~DecimalCommaLocale();

    DecimalCommaLocale(const DecimalCommaLocale&) = delete;
    DecimalCommaLocale& operator=(const DecimalCommaLocale&) = delete;

    bool active() const { return _active; }
    const std::string& reason() const { return _reason; }

private:
    bool _active;
    std::string _reason;
};

#endif
