#include "kivo/xml/nodelist.h"

namespace Kivo
{
namespace XML
{

NodeList::~NodeList() {}

} // namespace XML
} // namespace Kivo
