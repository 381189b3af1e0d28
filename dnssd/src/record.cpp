/*
 * Builds and copies records member by member: the name becomes a string of the record's own, while
 * the data stays a borrowed pointer, which is why the destructor frees nothing.
 */
#include "kivo/dnssd/record.h"

namespace Kivo
{
namespace DNSSD
{

namespace
{
// The DNS class IN.
const UInt16 INTERNET_CLASS = 1;
} // namespace

// An empty record has class 0, unlike one from the short constructor, which sets INTERNET_CLASS.
Record::Record() : _networkInterface(0), _type(0), _clazz(0), _length(0), _data(nullptr), _ttl(0) {}

Record::Record(const std::string& name, UInt16 type, UInt16 length, const void* data, UInt32 ttl)
    : _networkInterface(0), _name(name), _type(type), _clazz(INTERNET_CLASS), _length(length), _data(data),
      _ttl(ttl)
{
}

Record::Record(int networkInterface, const std::string& name, UInt16 type, UInt16 clazz, UInt16 length,
               const void* data, UInt32 ttl)
    : _networkInterface(networkInterface), _name(name), _type(type), _clazz(clazz), _length(length),
      _data(data), _ttl(ttl)
{
}

Record::Record(const Record& record) = default;

Record& Record::operator=(const Record& record) = default;

Record::~Record() {}

} // namespace DNSSD
} // namespace Kivo
