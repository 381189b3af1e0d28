/*
 * Stores a UUID as numeric fields plus six node bytes and converts it to and from text and a
 * 16-byte big-endian form. Parsing and copyFrom fill the fields, toString and copyTo write them in
 * the same order, and compare walks them in that order too. The constructor from bytes and a
 * version overwrites the version and variant bits; the other constructors keep what they are
 * given.
 */
#include "kivo/uuid.h"

#include "hexdigits.h"
#include "kivo/bugcheck.h"
#include "kivo/exception.h"

#include <algorithm>
#include <cstring>

namespace Kivo
{

namespace
{

// Big-endian (network order) fields of the binary form.
UInt32 readBigEndian(const char* p, int bytes)
{
    // The unsigned char cast below keeps a byte such as 0xFF from being sign-extended over the
    // bits already read. The result holds at most four bytes.
    UInt32 value = 0;
    for (int i = 0; i < bytes; ++i)
        value = (value << 8) | static_cast<unsigned char>(p[i]);
    return value;
}

void writeBigEndian(char* p, UInt32 value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
    {
        p[i] = static_cast<char>(value & 0xFF);
        value >>= 8;
    }
}

int compareUnsigned(UInt32 a, UInt32 b)
{
    // Compares rather than subtracts, because a difference of two UInt32 values wraps: 0 - 1 would
    // come out as a large number.
    return a < b ? -1 : (a > b ? 1 : 0);
}

} // namespace

UUID::UUID() : _timeLow(0), _timeMid(0), _timeHiAndVersion(0), _clockSeq(0)
{
    std::memset(_node, 0, sizeof(_node));
}

UUID::UUID(const std::string& uuid) : UUID()
{
    parse(uuid);
}

UUID::UUID(const char* uuid) : UUID()
{
    KIVO_ASSERT_NOT_NULL(uuid);
    parse(std::string(uuid));
}

// Takes the fields as they are, so the caller sets the version and variant bits; node must supply
// six bytes.
UUID::UUID(UInt32 timeLow, UInt16 timeMid, UInt16 timeHiAndVersion, UInt16 clockSeq,
           const unsigned char node[6])
    : _timeLow(timeLow), _timeMid(timeMid), _timeHiAndVersion(timeHiAndVersion), _clockSeq(clockSeq)
{
    std::memcpy(_node, node, sizeof(_node));
}

UUID::UUID(const char* bytes, Version version)
{
    copyFrom(bytes);
    // The top four bits become the version: 0xABCD with version 4 gives 0x4BCD.
    _timeHiAndVersion = UInt16((_timeHiAndVersion & 0x0FFF) | (unsigned(version) << 12));
    // The top two bits become 10, which variant() reports as 2: 0xFFFF gives 0xBFFF.
    _clockSeq = UInt16((_clockSeq & 0x3FFF) | 0x8000);
}

void UUID::swap(UUID& uuid)
{
    std::swap(_timeLow, uuid._timeLow);
    std::swap(_timeMid, uuid._timeMid);
    std::swap(_timeHiAndVersion, uuid._timeHiAndVersion);
    std::swap(_clockSeq, uuid._clockSeq);
    std::swap_ranges(_node, _node + 6, uuid._node);
}

void UUID::parse(const std::string& uuid)
{
    if (!tryParse(uuid))
        throw SyntaxException(uuid);
}

// The length and hyphen checks come before any field is written, so a false result leaves the
// object unchanged.
bool UUID::tryParse(const std::string& uuid)
{
    if (uuid.size() < 36)
        return false;
    if (uuid[8] != '-' || uuid[13] != '-' || uuid[18] != '-' || uuid[23] != '-')
        return false;

    auto field = [&uuid](std::size_t from, std::size_t to)
    {
        UInt32 value = 0;
        for (std::size_t i = from; i < to; ++i)
            value = (value << 4) + nibble(uuid[i]);
        return value;
    };
    _timeLow = field(0, 8);
    _timeMid = UInt16(field(9, 13));
    _timeHiAndVersion = UInt16(field(14, 18));
    _clockSeq = UInt16(field(19, 23));
    // Each node byte takes two digits: i = 5 reads positions 34 and 35.
    for (std::size_t i = 0; i < 6; ++i)
        _node[i] = UInt8(field(24 + 2 * i, 26 + 2 * i));
    return true;
}

std::string UUID::toString() const
{
    std::string result;
    result.reserve(36);
    // The field's type selects the overload and so the width: eight digits for UInt32, four for
    // UInt16, two for UInt8.
    appendHex(result, _timeLow);
    result += '-';
    appendHex(result, _timeMid);
    result += '-';
    appendHex(result, _timeHiAndVersion);
    result += '-';
    appendHex(result, _clockSeq);
    result += '-';
    for (UInt8 byte : _node)
        appendHex(result, byte);
    return result;
}

void UUID::copyFrom(const char* buffer)
{
    _timeLow = readBigEndian(buffer, 4);
    _timeMid = UInt16(readBigEndian(buffer + 4, 2));
    _timeHiAndVersion = UInt16(readBigEndian(buffer + 6, 2));
    _clockSeq = UInt16(readBigEndian(buffer + 8, 2));
    std::memcpy(_node, buffer + 10, sizeof(_node));
}

void UUID::copyTo(char* buffer) const
{
    writeBigEndian(buffer, _timeLow, 4);
    writeBigEndian(buffer + 4, _timeMid, 2);
    writeBigEndian(buffer + 6, _timeHiAndVersion, 2);
    writeBigEndian(buffer + 8, _clockSeq, 2);
    std::memcpy(buffer + 10, _node, sizeof(_node));
}

int UUID::variant() const
{
    // Keeps the top three bits. 0x80B4 gives 4, reported as 2; 6 and 7 are returned as they are,
    // and 0 to 3 become 0.
    int v = _clockSeq >> 13;
    if ((v & 6) == 6)
        return v;
    if (v & 4)
        return 2;
    return 0;
}

int UUID::compare(const UUID& uuid) const
{
    if (int c = compareUnsigned(_timeLow, uuid._timeLow))
        return c;
    if (int c = compareUnsigned(_timeMid, uuid._timeMid))
        return c;
    if (int c = compareUnsigned(_timeHiAndVersion, uuid._timeHiAndVersion))
        return c;
    if (int c = compareUnsigned(_clockSeq, uuid._clockSeq))
        return c;
    for (int i = 0; i < 6; ++i)
    {
        if (int c = compareUnsigned(_node[i], uuid._node[i]))
            return c;
    }
    return 0;
}

unsigned char UUID::nibble(char hexDigit)
{
    if (hexDigit >= '0' && hexDigit <= '9')
        return static_cast<unsigned char>(hexDigit - '0');
    if (hexDigit >= 'a' && hexDigit <= 'f')
        return static_cast<unsigned char>(hexDigit - 'a' + 10);
    if (hexDigit >= 'A' && hexDigit <= 'F')
        return static_cast<unsigned char>(hexDigit - 'A' + 10);
    return 0;
}

void UUID::appendHex(std::string& str, UInt8 n)
{
    HexDigits::appendByte(str, n);
}

void UUID::appendHex(std::string& str, UInt16 n)
{
    appendHex(str, UInt8(n >> 8));
    appendHex(str, UInt8(n & 0xFF));
}

void UUID::appendHex(std::string& str, UInt32 n)
{
    appendHex(str, UInt16(n >> 16));
    appendHex(str, UInt16(n & 0xFFFF));
}

// Built on the first call, so other static objects can use it during their own initialization.
const UUID& UUID::null()
{
    static const UUID value;
    return value;
}

const UUID& UUID::dns()
{
    static const UUID value("6ba7b810-9dad-11d1-80b4-00c04fd430c8");
    return value;
}

const UUID& UUID::uri()
{
    static const UUID value("6ba7b811-9dad-11d1-80b4-00c04fd430c8");
    return value;
}

const UUID& UUID::oid()
{
    static const UUID value("6ba7b812-9dad-11d1-80b4-00c04fd430c8");
    return value;
}

const UUID& UUID::x500()
{
    static const UUID value("6ba7b814-9dad-11d1-80b4-00c04fd430c8");
    return value;
}

} // namespace Kivo
