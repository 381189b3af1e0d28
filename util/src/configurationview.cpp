/*
 * Presents the part of another configuration below a prefix as a configuration of its own. Keys
 * pass through translateKey on their way to the wrapped configuration, and no values are kept
 * here. A read that finds nothing under the prefix tries the key as given.
 */
#include "kivo/util/configurationview.h"

#include "kivo/bugcheck.h"

namespace Kivo
{
namespace Util
{

ConfigurationView::ConfigurationView(const std::string& prefix, AbstractConfiguration* pConfig)
    : _prefix(prefix), _pConfig(pConfig)
{
    KIVO_ASSERT_NOT_NULL(pConfig);
    _pConfig->duplicate();
}

ConfigurationView::~ConfigurationView()
{
    _pConfig->release();
}

std::string ConfigurationView::translateKey(const std::string& key) const
{
    std::string result(_prefix);
    // With the prefix "app", "port" becomes "app.port", "[0]" becomes "app[0]" and the empty key
    // becomes "app".
    if (!result.empty() && !key.empty() && key[0] != '[')
        result += '.';
    result += key;
    return result;
}

bool ConfigurationView::getRaw(const std::string& key, std::string& value) const
{
    return _pConfig->getRaw(translateKey(key), value) || _pConfig->getRaw(key, value);
}

void ConfigurationView::setRaw(const std::string& key, const std::string& value)
{
    _pConfig->setRaw(translateKey(key), value);
}

void ConfigurationView::enumerate(const std::string& key, std::vector<std::string>& range) const
{
    _pConfig->enumerate(translateKey(key), range);
}

void ConfigurationView::removeRaw(const std::string& key)
{
    _pConfig->remove(translateKey(key));
}

} // namespace Util
} // namespace Kivo
