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
    _pWriter.reset();
}

void DOMWriter::setOptions(int options)
{
    _options = options;
    _pWriter.reset();
}

void DOMWriter::setNewLine(const std::string& newLine)
{
    _newLine = newLine;
    _pWriter.reset();
}

void DOMWriter::setIndent(const std::string& indent)
{
    _indent = indent;
    _pWriter.reset();
}

void DOMWriter::writeNode(std::ostream& ostr, const Node* pNode)
{
    KIVO_ASSERT_NOT_NULL(pNode);
    // One writer for every write with the same settings: a written node
    // leaves it between documents, as a new one would be, with what it has
    // set up (buffers, namespace tables) kept for the next.
    if (_pWriter)
        _pWriter->setStream(ostr);
    else
    {
        _pWriter.reset(new XMLWriter(ostr, _options, _encodingName, _pTextEncoding));
        _pWriter->setNewLine(_newLine);
        _pWriter->setIndent(_indent);
    }
    try
    {
        // Straight from the tree: the bytes of a DOMSerializer reporting
        // the node to the writer, at less cost.
        _pWriter->writeNode(pNode);
    }
    catch (...)
    {
        // A write cut short leaves the writer inside the node.
        _pWriter.reset();
        throw;
    }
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
