#ifndef KIVO_NET_NAMEVALUECOLLECTION_H
#define KIVO_NET_NAMEVALUECOLLECTION_H

#include <cstddef>
#include <map>
#include <string>

namespace Kivo
{
namespace Net
{

// A multimap of names to values whose names compare without regard to the
// case of ASCII letters. Iteration runs in ascending name order; entries with
// equal names keep the order in which they were added, and the first of them
// is the one that get() and set() see. The base of message headers, form
// fields, media-type parameters and cookie attributes.
class NameValueCollection
{
public:
    // The order of icompare. Defined here, so that the map's look-ups,
    // which compare a name a few times each, can take it in.
    struct ILess
    {
        bool operator()(const std::string& s1, const std::string& s2) const
        {
            // Equal bytes are passed over unlowered: field names compared
            // here mostly share their case and long prefixes.
            const std::size_t length = s1.size() < s2.size() ? s1.size() : s2.size();
            const char* p1 = s1.data();
            const char* p2 = s2.data();
            for (std::size_t i = 0; i < length; ++i)
            {
                if (p1[i] != p2[i])
                {
                    const int c1 = lower(p1[i]);
                    const int c2 = lower(p2[i]);
                    if (c1 != c2)
                        return c1 < c2;
                }
            }
            return s1.size() < s2.size();
        }

    private:
        // An ASCII letter in lower case, anything else as it is (bytes
        // beyond ASCII as negative numbers, as icompare orders them).
        static int lower(char c)
        {
            return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : static_cast<signed char>(c);
        }
    };

    using HeaderMap = std::multimap<std::string, std::string, ILess>;
    using Iterator = HeaderMap::iterator;
    using ConstIterator = HeaderMap::const_iterator;

    NameValueCollection();
    NameValueCollection(const NameValueCollection& nvc);
    virtual ~NameValueCollection();

    NameValueCollection& operator=(const NameValueCollection& nvc);
    void swap(NameValueCollection& nvc);

    // The value of the first entry named name; NotFoundException (the name as
    // message) when there is none.
    const std::string& operator[](const std::string& name) const;
    const std::string& get(const std::string& name) const;
    const std::string& get(const std::string& name, const std::string& defaultValue) const;

    // Replaces the value of the first entry named name, or adds one.
    void set(const std::string& name, const std::string& value);
    // Adds an entry behind the existing ones of the same name.
    void add(const std::string& name, const std::string& value);

    bool has(const std::string& name) const;
    ConstIterator find(const std::string& name) const;
    ConstIterator begin() const;
    ConstIterator end() const;
    bool empty() const;
    std::size_t size() const;

    // Removes every entry named name.
    void erase(const std::string& name);
    void clear();

private:
    HeaderMap _map;
};

} // namespace Net
} // namespace Kivo

#endif
