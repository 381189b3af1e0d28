#include "kivo/xml/xmlexception.h"

#include <typeinfo>

namespace Kivo
{
namespace XML
{

KIVO_IMPLEMENT_EXCEPTION(XMLException, ::Kivo::RuntimeException, "XML Exception")

} // namespace XML
} // namespace Kivo
