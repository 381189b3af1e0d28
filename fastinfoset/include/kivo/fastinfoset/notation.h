#ifndef KIVO_FASTINFOSET_NOTATION_H
#define KIVO_FASTINFOSET_NOTATION_H

#include <string>

namespace Kivo
{
namespace FastInfoset
{

// A DTD notation declaration as the writer carries it into the document
// header; absent identifiers are empty.
class Notation
{
public:
    Notation();
    Notation(const std::string& name, const std::string& publicId, const std::string& systemId);

    const std::string& getName() const { return _name; }
    const std::string& getPublicId() const { return _publicId; }
    const std::string& getSystemId() const { return _systemId; }
    void setName(const std::string& name) { _name = name; }
    void setPublicId(const std::string& publicId) { _publicId = publicId; }
    void setSystemId(const std::string& systemId) { _systemId = systemId; }

private:
    std::string _name;
    std::string _publicId;
    std::string _systemId;
};

} // namespace FastInfoset
} // namespace Kivo

#endif
