#ifndef KIVO_XML_XMLEXCEPTION_H
#define KIVO_XML_XMLEXCEPTION_H

#include "kivo/exception.h"

namespace Kivo
{
namespace XML
{

// Root of every error the XML library raises.
KIVO_DECLARE_EXCEPTION(XMLException, ::Kivo::RuntimeException)

} // namespace XML
} // namespace Kivo

#endif
