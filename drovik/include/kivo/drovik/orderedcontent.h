#ifndef KIVO_DROVIK_ORDEREDCONTENT_H
#define KIVO_DROVIK_ORDEREDCONTENT_H

#include "kivo/drovik/typedeserializer.h"
#include "kivo/drovik/typeserializer.h"

#include <string>
#include <vector>

namespace Kivo
{
namespace Drovik
{

// Content kept in document order: a repeated model group of several
// elements becomes a sequence of items, each one element of the group (one
// alternative), with no element of its own around the items. A member
// marked content=ordered is written and read with these; its item class
// (marked choice) specialises TypeSerializer and TypeDeserializer through
// serializeAlternative and deserializeChoiceBegin: a reader answers false,
// and reads nothing, when the next value is none of the item's
// alternatives, which ends the items.
template <class Item> class OrderedContent
{
public:
    static void serialize(const std::string& name, const std::vector<Item>& items, Serializer& ser)
    {
        for (const Item& item : items)
            TypeSerializer<Item>::serialize(name, item, ser);
        // The end of the items, for formats that carry no names.
        ser.serializeChoiceBegin(name, std::string());
        ser.serializeChoiceEnd(name);
    }

    static bool deserialize(const std::string& name, Deserializer& deser, std::vector<Item>& items)
    {
        items.clear();
        Item item{};
        while (TypeDeserializer<Item>::deserialize(name, false, deser, item))
        {
            items.push_back(item);
            item = Item{};
        }
        return !items.empty();
    }
};

// The alternative of an item of mixed content that is a run of text.
inline const std::string TEXT_ALTERNATIVE = "#text";

// Writes an item that is a run of text of mixed content.
inline void serializeTextAlternative(const std::string& name, const std::string& text, Serializer& ser)
{
    ser.serializeChoiceBegin(name, TEXT_ALTERNATIVE);
    ser.serializeText(name, text);
    ser.serializeChoiceEnd(name);
}

// Writes one item: the value of the alternative it holds, under the
// alternative's name.
template <class T>
void serializeAlternative(const std::string& name, const std::string& alternative, const T& value,
                          Serializer& ser)
{
    ser.serializeChoiceBegin(name, alternative);
    TypeSerializer<T>::serialize(alternative, value, ser);
    ser.serializeChoiceEnd(name);
}

} // namespace Drovik
} // namespace Kivo

#endif
