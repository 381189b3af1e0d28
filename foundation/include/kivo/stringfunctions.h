#ifndef KIVO_STRINGFUNCTIONS_H
#define KIVO_STRINGFUNCTIONS_H

#include "kivo/ascii.h"
#include "kivo/bugcheck.h"

#include <cstddef>
#include <cstring>

// Locale-independent string helpers over a string type S (used with
// std::string): case-insensitive comparison, case folding, trimming and
// replacement. White space is Ascii::isSpace; case folding maps the ASCII
// letters only. Each copying form has an in-place partner; the copying forms
// are [[nodiscard]] so that a call meant to work in place cannot silently
// do nothing.

namespace Kivo
{

// Case-insensitive comparison of the n characters of str from pos (both
// clamped to str) with the range [it2, end2); returns -1, 0 or 1. Characters
// are compared as signed 8-bit values after folding, so bytes 0x80-0xFF
// order before every ASCII character, and a string orders before every
// longer string that it begins with.
template <class S, class It>
int icompare(const S& str, typename S::size_type pos, typename S::size_type n, It it2, It end2)
{
    const typename S::size_type size = str.size();
    if (pos > size)
        pos = size;
    if (n > size - pos)
        n = size - pos;
    auto it1 = str.begin() + pos;
    const auto end1 = it1 + n;
    for (; it1 != end1 && it2 != end2; ++it1, ++it2)
    {
        // Equal characters are equal in any case: most of a name compared
        // with itself or a neighbour needs no case mapping.
        if (*it1 == *it2)
            continue;
        const auto c1 = static_cast<signed char>(Ascii::toLower(*it1));
        const auto c2 = static_cast<signed char>(Ascii::toLower(*it2));
        if (c1 < c2)
            return -1;
        if (c1 > c2)
            return 1;
    }
    if (it1 == end1)
        return it2 == end2 ? 0 : -1;
    return 1;
}

template <class S> int icompare(const S& str1, const S& str2)
{
    return icompare(str1, 0, str1.size(), str2.begin(), str2.end());
}

// The first n characters of str (clamped) against the whole of str2.
template <class S> int icompare(const S& str1, typename S::size_type n, const S& str2)
{
    return icompare(str1, 0, n, str2.begin(), str2.end());
}

// The n characters of str from pos against the whole of str2.
template <class S>
int icompare(const S& str1, typename S::size_type pos, typename S::size_type n, const S& str2)
{
    return icompare(str1, pos, n, str2.begin(), str2.end());
}

// Two clamped ranges: n1 characters of str1 from pos1, n2 of str2 from pos2.
template <class S>
int icompare(const S& str1, typename S::size_type pos1, typename S::size_type n1, const S& str2,
             typename S::size_type pos2, typename S::size_type n2)
{
    const typename S::size_type size2 = str2.size();
    if (pos2 > size2)
        pos2 = size2;
    if (n2 > size2 - pos2)
        n2 = size2 - pos2;
    return icompare(str1, pos1, n1, str2.begin() + pos2, str2.begin() + pos2 + n2);
}

// The n characters of str from pos against the NUL-terminated text at ptr,
// which must not be null.
template <class S>
int icompare(const S& str, typename S::size_type pos, typename S::size_type n, const char* ptr)
{
    KIVO_ASSERT_NOT_NULL(ptr);
    return icompare(str, pos, n, ptr, ptr + std::strlen(ptr));
}

template <class S> int icompare(const S& str, const char* ptr)
{
    return icompare(str, 0, str.size(), ptr);
}

template <class S> S& toLowerInPlace(S& str)
{
    for (auto& ch : str)
        ch = static_cast<typename S::value_type>(Ascii::toLower(ch));
    return str;
}

template <class S> S& toUpperInPlace(S& str)
{
    for (auto& ch : str)
        ch = static_cast<typename S::value_type>(Ascii::toUpper(ch));
    return str;
}

template <class S> [[nodiscard]] S toLower(const S& str)
{
    S result(str);
    return toLowerInPlace(result);
}

template <class S> [[nodiscard]] S toUpper(const S& str)
{
    S result(str);
    return toUpperInPlace(result);
}

// Removes the white space at both ends; a string of white space alone
// becomes empty.
template <class S> S& trimInPlace(S& str)
{
    std::ptrdiff_t first = 0;
    std::ptrdiff_t last = static_cast<std::ptrdiff_t>(str.size()) - 1;
    while (first <= last && Ascii::isSpace(str[first]))
        ++first;
    while (last >= first && Ascii::isSpace(str[last]))
        --last;
    str.resize(static_cast<typename S::size_type>(last + 1));
    str.erase(0, static_cast<typename S::size_type>(first));
    return str;
}

template <class S> S& trimRightInPlace(S& str)
{
    std::ptrdiff_t last = static_cast<std::ptrdiff_t>(str.size()) - 1;
    while (last >= 0 && Ascii::isSpace(str[last]))
        --last;
    str.resize(static_cast<typename S::size_type>(last + 1));
    return str;
}

template <class S> [[nodiscard]] S trim(const S& str)
{
    S result(str);
    return trimInPlace(result);
}

// Replaces every occurrence of from at or after start by to, scanning left
// to right: occurrences do not overlap and the inserted text is never
// searched again ("aa" in "aaa" by "b" gives "ba"). from must not be empty.
template <class S>
S& replaceInPlace(S& str, const char* from, const char* to, typename S::size_type start = 0)
{
    KIVO_ASSERT(*from);
    if (start > str.size())
        start = str.size();
    const typename S::size_type fromLength = std::strlen(from);
    S result(str, 0, start);
    for (typename S::size_type pos; (pos = str.find(from, start)) != S::npos; start = pos + fromLength)
    {
        result.append(str, start, pos - start);
        result.append(to);
    }
    result.append(str, start, S::npos);
    str.swap(result);
    return str;
}

template <class S>
[[nodiscard]] S replaced(const S& str, const char* from, const char* to, typename S::size_type start = 0)
{
    S result(str);
    return replaceInPlace(result, from, to, start);
}

// s1 followed by s2, built with one allocation.
template <class S> [[nodiscard]] S cat(const S& s1, const S& s2)
{
    S result;
    result.reserve(s1.size() + s2.size());
    result.append(s1);
    result.append(s2);
    return result;
}

// The names under which parts of the system know these helpers.
template <class S> [[nodiscard]] S lowered(const S& str)
{
    return toLower(str);
}

template <class S> S& lower(S& str)
{
    return toLowerInPlace(str);
}

template <class S> [[nodiscard]] S stripped(const S& str)
{
    return trim(str);
}

template <class S> [[nodiscard]] S stripWhiteSpace(const S& str)
{
    return trim(str);
}

template <class S> S& strip(S& str)
{
    return trimInPlace(str);
}

template <class S> S& stripEnd(S& str)
{
    return trimRightInPlace(str);
}

template <class S> S& replace(S& str, const char* from, const char* to, typename S::size_type start = 0)
{
    return replaceInPlace(str, from, to, start);
}

} // namespace Kivo

#endif
