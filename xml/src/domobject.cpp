/*
 * Counts references: an object starts with its creator's one and deletes itself when the last is
 * released.
 */
#include "kivo/xml/domobject.h"

namespace Kivo
{
namespace XML
{

DOMObject::DOMObject() : _rc(1) {}

DOMObject::~DOMObject() {}

void DOMObject::duplicate() const
{
    ++_rc;
}

void DOMObject::release() const
{
    if (--_rc == 0)
        delete this;
}

} // namespace XML
} // namespace Kivo
