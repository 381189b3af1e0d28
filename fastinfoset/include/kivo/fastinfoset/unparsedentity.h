#ifndef KIVO_FASTINFOSET_UNPARSEDENTITY_H
#define KIVO_FASTINFOSET_UNPARSEDENTITY_H

#include <string>

namespace Kivo
{
namespace FastInfoset
{

// A DTD unparsed entity declaration as the writer carries it into the
// document header; an absent public identifier is empty.
class UnparsedEntity
{
public:
    UnparsedEntity();
    UnparsedEntity(const std::string& name, const std::string& publicId, const std::string& systemId,
                   const std::string& notationName);

    const std::string& getName() const { return _name; }
    const std::string& getPublicId() const { return _publicId; }
    const std::string& getSystemId() const { return _systemId; }
    const std::string& getNotationName() const { return _notationName; }
    void setName(const std::string& name) { _name = name; }
    void setPublicId(const std::string& publicId) { _publicId = publicId; }
    void setSystemId(const std::string& systemId) { _systemId = systemId; }
    void setNotationName(const std::string& notationName) { _notationName = notationName; }

private:
    std::string _name;
    std::string _publicId;
    std::string _systemId;
    std::string _notationName;
};

} // namespace FastInfoset
} // namespace Kivo

#endif
