#ifndef KIVO_UUID_H
#define KIVO_UUID_H

#include "kivo/foundation.h"

#include <string>

namespace Kivo
{

// A 128-bit universally unique identifier in the layout of RFC 4122, with
// its 36-character text form and its 16-byte network-order binary form.
// New identifiers come from UUIDGenerator.
class UUID
{
public:
    // The versions stamped into new identifiers.
    enum Version
    {
        VERSION_TIME_BASED = 1,
        VERSION_NAME_BASED = 3,
        VERSION_RANDOM = 4
    };

    // The null identifier.
    UUID();
    UUID(const UUID& uuid) = default;
    UUID& operator=(const UUID& uuid) = default;
    // Parses the text; throws SyntaxException with the text as message.
    explicit UUID(const std::string& uuid);
    // As above; a null pointer throws NullPointerException.
    explicit UUID(const char* uuid);
    // Takes the field values unchanged.
    UUID(UInt32 timeLow, UInt16 timeMid, UInt16 timeHiAndVersion, UInt16 clockSeq,
         const unsigned char node[6]);
    // Reads 16 bytes of binary form, then stamps the version and variant 2.
    UUID(const char* bytes, Version version);
    ~UUID() = default;

    void swap(UUID& uuid);

    // Throws SyntaxException with the text as message when tryParse fails.
    void parse(const std::string& uuid);
    // Reads the first 36 characters; false, leaving the value unchanged, when
    // the text is shorter or lacks a dash at position 8, 13, 18 or 23. Other
    // characters that are not hexadecimal digits count as 0.
    bool tryParse(const std::string& uuid);
    // The text form in lower case.
    std::string toString() const;

    // Sets the value from the 16 bytes of binary form at buffer.
    void copyFrom(const char* buffer);
    // Writes the 16 bytes of binary form to buffer.
    void copyTo(char* buffer) const;

    // The version number: the top 4 bits of time_hi_and_version.
    int version() const { return _timeHiAndVersion >> 12; }
    // The variant: 0 (NCS), 2 (RFC 4122), 6 (Microsoft) or 7 (reserved).
    int variant() const;

    // -1, 0 or 1, field by field as unsigned numbers, then the node bytes.
    int compare(const UUID& uuid) const;
    bool operator==(const UUID& uuid) const { return compare(uuid) == 0; }
    bool operator!=(const UUID& uuid) const { return compare(uuid) != 0; }
    bool operator<(const UUID& uuid) const { return compare(uuid) < 0; }
    bool operator<=(const UUID& uuid) const { return compare(uuid) <= 0; }
    bool operator>(const UUID& uuid) const { return compare(uuid) > 0; }
    bool operator>=(const UUID& uuid) const { return compare(uuid) >= 0; }

    // The null identifier and the name spaces of RFC 4122.
    static const UUID& null();
    static const UUID& dns();
    static const UUID& uri();
    static const UUID& oid();
    static const UUID& x500();

private:
    static unsigned char nibble(char hexDigit);
    static void appendHex(std::string& str, UInt8 n);
    static void appendHex(std::string& str, UInt16 n);
    static void appendHex(std::string& str, UInt32 n);

    UInt32 _timeLow;
    UInt16 _timeMid;
    UInt16 _timeHiAndVersion;
    UInt16 _clockSeq;
    UInt8 _node[6];
};

inline void swap(UUID& u1, UUID& u2)
{
    u1.swap(u2);
}

} // namespace Kivo

#endif
