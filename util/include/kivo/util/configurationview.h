#ifndef KIVO_UTIL_CONFIGURATIONVIEW_H
#define KIVO_UTIL_CONFIGURATIONVIEW_H

#include "kivo/util/abstractconfiguration.h"

namespace Kivo
{
namespace Util
{

// The part of another configuration under a key prefix: the key "x" of a
// view with the prefix "p" is "p.x" of the parent ("p[1]" for "[1]"). A key
// the parent does not hold under the prefix is looked up at the parent's
// top. Setting through a view fires only the view's events; removing fires
// the parent's too. The view keeps its parent alive.
class ConfigurationView : public AbstractConfiguration
{
public:
    ConfigurationView(const std::string& prefix, AbstractConfiguration* pConfig);

protected:
    ~ConfigurationView() override;

    bool getRaw(const std::string& key, std::string& value) const override;
    void setRaw(const std::string& key, const std::string& value) override;
    void enumerate(const std::string& key, std::vector<std::string>& range) const override;
    void removeRaw(const std::string& key) override;

    std::string translateKey(const std::string& key) const;

private:
    std::string _prefix;
    AbstractConfiguration* _pConfig;
};

} // namespace Util
} // namespace Kivo

#endif
