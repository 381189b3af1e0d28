#include "kivo/xml/namednodemap.h"

namespace Kivo
{
namespace XML
{

NamedNodeMap::~NamedNodeMap() {}

} // namespace XML
} // namespace Kivo
