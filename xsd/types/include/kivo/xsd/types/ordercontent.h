#ifndef KIVO_XSD_TYPES_ORDERCONTENT_H
#define KIVO_XSD_TYPES_ORDERCONTENT_H

#include "kivo/xsd/types/content.h"

namespace Kivo {
namespace XSD {
namespace Types {

// A particle with an occurrence range. maxOccurs "unbounded" is
// UNBOUNDED. The particle's id lives here; Visitable::id() stays empty.
class OrderContent : public Content
{
public:
    static const unsigned UNBOUNDED = 0xFFFFFFFFu;

    OrderContent();
    // Asserts minOccurs <= maxOccurs.
    OrderContent(const std::string& id, unsigned minOccurs, unsigned maxOccurs);

    const std::string& getId() const { return _particleId; }
    void setId(const std::string& id) { _particleId = id; }
    unsigned getMinOccurs() const { return _minOccurs; }
    void setMinOccurs(unsigned minOccurs) { _minOccurs = minOccurs; }
    unsigned getMaxOccurs() const { return _maxOccurs; }
    void setMaxOccurs(unsigned maxOccurs) { _maxOccurs = maxOccurs; }

    // No particle has resolved types.
    const std::vector<const Type*>& types() const override;

protected:
    ~OrderContent() override;

private:
    std::string _particleId;
    unsigned _minOccurs;
    unsigned _maxOccurs;
};

} // namespace Types
} // namespace XSD
} // namespace Kivo

#endif
