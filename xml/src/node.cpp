#include "kivo/xml/node.h"

namespace Kivo
{
namespace XML
{

Node::~Node() {}

} // namespace XML
} // namespace Kivo
