#ifndef KIVO_FORMAT_H
#define KIVO_FORMAT_H

#include "kivo/any.h"

#include <string>
#include <vector>

namespace Kivo {

// Builds text from a printf-like format string and Any values, type-checked:
// each conversion names the exact type it reads, and a value of another
// type yields "[ERRFMT]" in its place instead of corrupting anything. No
// conversion reads beyond the values given.
//
// A conversion is written %[flags][width][.precision][modifier]conversion, or
// %[index]... to pick a value by position without moving on. Flags: '-'
// left-adjusts, '+' shows the sign, '0' makes '0' the fill character (and
// changes nothing else, so -42 in "%05d" gives "00-42"), '#' shows the base
// prefix and always the decimal point. Conversions and the types they read:
//   d i        int; 'l' long, 'L' Int64, 'h' short
//   o u x X    unsigned int; 'l' unsigned long, 'L' UInt64, 'h' unsigned short
//   e E f      double; 'l' and 'L' long double, 'h' float
//   b          bool, as 1 or 0
//   c          char
//   s          std::string (precision does not shorten it)
//   z          std::size_t, in decimal
// The modifier '?' with an integer conversion reads any integer type (and
// bool); a value of any other type then writes nothing. Any other conversion
// character is written itself and reads no value ("%%" gives "%"). Once the
// values are used up, a '%' is dropped and the next character copied. Numbers
// are written as standard stream output in the classic locale.
//
// An index not below the number of values throws InvalidArgumentException.

[[nodiscard]] std::string format(const std::string& fmt, const Any& value1);
[[nodiscard]] std::string format(const std::string& fmt, const Any& value1, const Any& value2);
[[nodiscard]] std::string format(const std::string& fmt, const Any& value1, const Any& value2,
                                 const Any& value3);
[[nodiscard]] std::string format(const std::string& fmt, const Any& value1, const Any& value2,
                                 const Any& value3, const Any& value4);
[[nodiscard]] std::string format(const std::string& fmt, const Any& value1, const Any& value2,
                                 const Any& value3, const Any& value4, const Any& value5);
[[nodiscard]] std::string format(const std::string& fmt, const Any& value1, const Any& value2,
                                 const Any& value3, const Any& value4, const Any& value5, const Any& value6);

// The appending forms: the expansion is appended to result; nothing already
// in result is removed.
void format(std::string& result, const std::string& fmt, const Any& value1);
void format(std::string& result, const std::string& fmt, const Any& value1, const Any& value2);
void format(std::string& result, const std::string& fmt, const Any& value1, const Any& value2,
            const Any& value3);
void format(std::string& result, const std::string& fmt, const Any& value1, const Any& value2,
            const Any& value3, const Any& value4);
void format(std::string& result, const std::string& fmt, const Any& value1, const Any& value2,
            const Any& value3, const Any& value4, const Any& value5);
void format(std::string& result, const std::string& fmt, const Any& value1, const Any& value2,
            const Any& value3, const Any& value4, const Any& value5, const Any& value6);
void format(std::string& result, const std::string& fmt, const std::vector<Any>& values);

} // namespace Kivo

#endif
