#include "kivo/xml/eventtarget.h"

namespace Kivo
{
namespace XML
{

EventTarget::~EventTarget() {}

} // namespace XML
} // namespace Kivo
