#ifndef KIVO_STREAMCOPIER_H
#define KIVO_STREAMCOPIER_H

#include <cstddef>
#include <istream>
#include <ostream>
#include <string>

namespace Kivo
{

// Copies everything from an input stream into an output stream or a string.
// A stream failure ends the copy quietly (the caller reads the streams'
// states); exceptions thrown by the streams pass through.
class StreamCopier
{
public:
    StreamCopier() = delete;

    // Copies in blocks of bufferSize (> 0) characters until the end of istr
    // or the first failure of either stream. The count includes the last
    // block handed to ostr, even when writing it failed.
    static std::streamsize copyStream(std::istream& istr, std::ostream& ostr, std::size_t bufferSize = 8192);

    // Copies one character at a time; the character whose write failed is
    // counted.
    static std::streamsize copyStreamUnbuffered(std::istream& istr, std::ostream& ostr);

    // Appends to str whatever it already holds; returns the count appended.
    static std::streamsize copyToString(std::istream& istr, std::string& str, std::size_t bufferSize = 8192);
};

} // namespace Kivo

#endif
