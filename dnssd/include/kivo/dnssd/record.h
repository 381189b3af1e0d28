#ifndef KIVO_DNSSD_RECORD_H
#define KIVO_DNSSD_RECORD_H

#include "kivo/types.h"

#include <string>

namespace Kivo
{
namespace DNSSD
{

// A DNS resource record. A Record never owns its data: whoever builds one
// keeps the bytes alive while the record or a copy is in use, and a record
// handed out in an event points into the reply being processed, so it is
// valid only during that notification.
class Record
{
public:
    Record();
    // A record of the Internet class (1) on any interface.
    Record(const std::string& name, UInt16 type, UInt16 length, const void* data, UInt32 ttl);
    Record(int networkInterface, const std::string& name, UInt16 type, UInt16 clazz, UInt16 length,
           const void* data, UInt32 ttl);
    // Copies share the data pointer, not the bytes.
    Record(const Record& record);
    Record& operator=(const Record& record);
    ~Record();

    int networkInterface() const { return _networkInterface; }
    const std::string& name() const { return _name; }
    // The DNS RR type.
    UInt16 type() const { return _type; }
    // The DNS class.
    UInt16 clazz() const { return _clazz; }
    UInt16 length() const { return _length; }
    const void* data() const { return _data; }
    // In seconds.
    UInt32 ttl() const { return _ttl; }

private:
    int _networkInterface;
    std::string _name;
    UInt16 _type;
    UInt16 _clazz;
    UInt16 _length;
    const void* _data;
    UInt32 _ttl;
};

} // namespace DNSSD
} // namespace Kivo

#endif
