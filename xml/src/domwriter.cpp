#include "kivo/xml/domwriter.h"

#include "kivo/bugcheck.h"
#include "kivo/exception.h"
#include "kivo/filestream.h"
#include "kivo/xml/node.h"
#include "kivo/xml/xmlwriter.h"

namespace Kivo
{
namespace XML
{

DOMWriter::DOMWriter() : _pTextEncoding(nullptr), _options(0), _indent("\t") {}

DOMWriter::~DOMWriter() {}

void DOMWriter::setEncoding(const std::string& encodingName, TextEncoding& textEncoding)
{
    _encodingName = encodingName;
    _pTextEncoding = &textEncoding;
}

void DOMWriter::setOptions(int options)
{
    _options = options;
}

void DOMWriter::setNewLine(const std::string& newLine)
{
    _newLine = newLine;
}

void DOMWriter::setIndent(const std::string& indent)
{
    _indent = indent;
}

void DOMWriter::writeNode(std::ostream& ostr, const Node* pNode)
{
    KIVO_ASSERT_NOT_NULL(pNode);
    XMLWriter writer(ostr, _options, _encodingName, _pTextEncoding);
    writer.setNewLine(_newLine);
    writer.setIndent(_indent);
    // Straight from the tree: the bytes of a DOMSerializer reporting the
    // node to the writer, at less cost.
    writer.writeNode(pNode);
}

void DOMWriter::writeNode(const std::string& systemId, const Node* pNode)
{
    FileOutputStream ostr(systemId, std::ios::out | std::ios::trunc);
    if (!ostr.good())
        throw CreateFileException(systemId);
    writeNode(ostr, pNode);
}

} // namespace XML
} // namespace Kivo
