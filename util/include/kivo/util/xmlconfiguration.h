#ifndef KIVO_UTIL_XMLCONFIGURATION_H
#define KIVO_UTIL_XMLCONFIGURATION_H

#include "kivo/util/abstractconfiguration.h"

#include <istream>
#include <ostream>

namespace Kivo
{
namespace XML
{
class Document;
class DOMWriter;
class InputSource;
class Node;
} // namespace XML

namespace Util
{

// An XML document seen as a configuration. A key is a path of element
// names below the root element, separated by "." (or another separator):
//   db.host              the first "host" in the first "db"
//   db[1].host           "[n]" picks the n-th following "db" (0: this one)
//   opt[@mode]           an attribute; the key ends there
//   user[@name=bob].role the first "user" whose "name" is "bob"
//                        (quoted as 'bob' the value may hold "]")
// Reading gives the text of the element's subtree or the attribute's value;
// writing creates missing elements and attributes on the way; removing
// deletes the element or attribute. Names are matched exactly, with
// namespace prefixes as written in the file.
class XMLConfiguration : public AbstractConfiguration
{
public:
    XMLConfiguration();
    explicit XMLConfiguration(char separator);
    explicit XMLConfiguration(std::istream& istr, char separator = '.');
    explicit XMLConfiguration(const std::string& path, char separator = '.');
    explicit XMLConfiguration(const XML::InputSource* pInputSource, char separator = '.');
    explicit XMLConfiguration(const XML::Document* pDocument, char separator = '.');
    explicit XMLConfiguration(const XML::Node* pNode, char separator = '.');

    // Each load replaces the document. Files are parsed with namespace
    // processing off and text nodes of white space only dropped.
    void load(std::istream& istr);
    void load(const std::string& path);
    void load(const XML::InputSource* pInputSource);
    void load(const XML::Document* pDocument);
    // A node other than a document becomes the root below which keys are
    // resolved; the configuration keeps its document alive.
    void load(const XML::Node* pNode);
    // A new document holding one empty element of that name.
    void loadEmpty(const std::string& rootElementName);

    // Writes the whole document, pretty printed with tabs and "\n" line
    // ends, without an XML declaration.
    void save(std::ostream& ostr) const;
    // Throws CreateFileException when the file cannot be created.
    void save(const std::string& path) const;
    // Writes the whole document with the caller's writer and settings.
    void save(XML::DOMWriter& writer, std::ostream& ostr) const;
    void save(XML::DOMWriter& writer, const std::string& path) const;

protected:
    ~XMLConfiguration() override;

    bool getRaw(const std::string& key, std::string& value) const override;
    // Sets an attribute's value, or the text of an element: its first text
    // node, or a new one. Throws NotFoundException when the node cannot be
    // reached or created, InvalidArgumentException for an index more than
    // one past the last element of its name, and InvalidAccessException for
    // an element that has child elements.
    void setRaw(const std::string& key, const std::string& value) override;
    void enumerate(const std::string& key, std::vector<std::string>& range) const override;
    void removeRaw(const std::string& key) override;

private:
    XML::Node* findNode(const std::string& key, bool create) const;
    XML::Node* findNode(std::string::const_iterator& it, const std::string::const_iterator& end,
                        XML::Node* pNode, bool create) const;

    // The document is declared first so that the root node, which it owns,
    // is released before it.
    AutoPtr<XML::Document> _pDocument;
    AutoPtr<XML::Node> _pRootNode;
    char _separator;
};

} // namespace Util
} // namespace Kivo

#endif
