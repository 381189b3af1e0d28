#ifndef KIVO_XSD_TYPES_BINDINGPROPERTIES_H
#define KIVO_XSD_TYPES_BINDINGPROPERTIES_H

#include <map>
#include <string>

namespace Kivo {
namespace XSD {
namespace Types {

// String settings of a WSDL binding, port type or operation. The model gives
// the keys no meaning.
class BindingProperties
{
public:
    BindingProperties();
    BindingProperties(const BindingProperties& other);
    BindingProperties& operator=(const BindingProperties& other);
    ~BindingProperties();

    // Inserts or overwrites.
    void set(const std::string& key, const std::string& value);
    bool has(const std::string& key) const;
    // Throws Kivo::NotFoundException (message: the key) when absent.
    const std::string& get(const std::string& key) const;
    // Returns defaultValue itself when the key is absent.
    const std::string& get(const std::string& key, const std::string& defaultValue) const;

private:
    std::map<std::string, std::string> _entries;
};

} // namespace Types
} // namespace XSD
} // namespace Kivo

#endif
