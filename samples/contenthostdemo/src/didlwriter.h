#ifndef CONTENTHOSTDEMO_DIDLWRITER_H
#define CONTENTHOSTDEMO_DIDLWRITER_H

// Writes the content directory's DIDL-Lite documents into a string: the
// text an XMLWriter gives for the same calls with canonical, pretty-printed
// output (the DIDL-Lite start tag first, one tab per level, LF, attributes
// in byte order of their names), written as fixed markup around values the
// XML writer's own escaping checks and escapes. A Browse answer holds
// hundreds of entries; the general writer's work per call (names looked up
// in the namespace context, attributes sorted, each call's text handed to a
// stream) cost more than writing the entries' text.

#include "kivo/types.h"

#include <cstddef>
#include <ctime>
#include <string>
#include <string_view>

namespace RUdOV
{
namespace ContentDevice
{

class DIDLWriter
{
public:
    // Starts the document, with room for about size bytes.
    explicit DIDLWriter(std::size_t size);

    void startContainer(std::string_view id, std::string_view parentID, Kivo::UInt32 childCount);
    void endContainer();
    void startItem(std::string_view id, std::string_view parentID);
    void endItem();
    // A child of the open container or item with text, named prefix:name
    // (dc:title, upnp:class). A value that XML cannot hold throws the XML
    // writer's exception.
    void writeElement(const std::string& prefix, std::string_view name, std::string_view value);
    // dc:date of a modification time: its day, "%Y-%m-%d" in UTC.
    void writeDate(std::time_t modified);
    void writeResource(std::string_view protocolInfo, Kivo::UInt64 size, std::string_view url);
    // Ends the document and gives its text.
    std::string endDIDL();

private:
    // A container's or item's start tag up to its attributes, and its end.
    void startObject(const std::string& name);
    void endObject(const std::string& name);
    void writeAttribute(std::string_view name, std::string_view value);

    std::string _text;
    bool _hasChildren = false;
    // The last day written by writeDate: the files of a folder often share
    // one.
    std::time_t _day = 0;
    std::string _date;
};

} // namespace ContentDevice
} // namespace RUdOV

#endif
