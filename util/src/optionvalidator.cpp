#include "kivo/util/optionvalidator.h"

namespace Kivo
{
namespace Util
{

OptionValidator::~OptionValidator() = default;

} // namespace Util
} // namespace Kivo
