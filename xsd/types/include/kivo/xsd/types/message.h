#ifndef KIVO_XSD_TYPES_MESSAGE_H
#define KIVO_XSD_TYPES_MESSAGE_H

#include "kivo/xml/name.h"
#include "kivo/xsd/types/annotatedobject.h"

#include <vector>

namespace Kivo {
namespace XSD {
namespace Types {

// A WSDL message with its parts in document order.
class Message : public AnnotatedObject
{
public:
    struct Part
    {
        std::string name;
        Kivo::XML::Name element;
    };

    Message();
    explicit Message(const std::string& name);

    const std::string& name() const { return _name; }
    void setName(const std::string& name) { _name = name; }
    // Appends, duplicates included.
    void addPart(const std::string& name, const Kivo::XML::Name& element);
    const std::vector<Part>& parts() const { return _parts; }

    void accept(Visitor& visitor) const override;

protected:
    ~Message() override;

private:
    std::string _name;
    std::vector<Part> _parts;
};

} // namespace Types
} // namespace XSD
} // namespace Kivo

#endif
