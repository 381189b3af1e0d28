/*
 * Defines the destructor of the factories that URIStreamOpener owns and calls.
 */
#include "kivo/uristreamfactory.h"

namespace Kivo
{

URIStreamFactory::~URIStreamFactory() = default;

} // namespace Kivo
