#ifndef KIVO_XML_DOMWRITER_H
#define KIVO_XML_DOMWRITER_H

#include <memory>
#include <ostream>
#include <string>

namespace Kivo
{
class TextEncoding;
namespace XML
{

class Node;
class XMLWriter;

// Writes a document, or any node with its subtree, as XML text through an
// XMLWriter, with the writer settings kept between calls. A node that is
// not a document is written as a fragment (no XML declaration). Lines end
// in CR LF unless setNewLine says otherwise; the indent is one TAB.
class DOMWriter
{
public:
    DOMWriter();
    ~DOMWriter();

    // The encoding object must outlive every later write; without one the
    // output is UTF-8.
    void setEncoding(const std::string& encodingName, TextEncoding& textEncoding);
    // The XMLWriter option flags.
    void setOptions(int options);
    void setNewLine(const std::string& newLine);
    void setIndent(const std::string& indent);

    void writeNode(std::ostream& ostr, const Node* pNode);
    // Creates or empties the file; raises the file exception of the failure
    // when it cannot be opened.
    void writeNode(const std::string& systemId, const Node* pNode);

private:
    DOMWriter(const DOMWriter&) = delete;
    DOMWriter& operator=(const DOMWriter&) = delete;

    // Takes the writer a DOMWriter of the same settings left on the thread,
    // writing to ostr; false when there is none.
    bool takeSpareWriter(std::ostream& ostr);

    std::string _encodingName;
    TextEncoding* _pTextEncoding;
    int _options;
    std::string _newLine;
    std::string _indent;
    // Made (or taken from the thread's spare) by the first write after a
    // change of settings; left on the thread when this goes.
    std::unique_ptr<XMLWriter> _pWriter;
};

} // namespace XML
} // namespace Kivo

#endif
