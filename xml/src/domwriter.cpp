#include "kivo/xml/domwriter.h"

#include "kivo/bugcheck.h"
#include "kivo/exception.h"
#include "kivo/filestream.h"
#include "kivo/threadspare.h"
#include "kivo/xml/node.h"
#include "kivo/xml/xmlwriter.h"

namespace Kivo
{
namespace XML
{

namespace
{

// The writer of the DOMWriter last destroyed on the thread, with the
// settings it was made with: a DOMWriter made for each message would
// otherwise make a writer anew, and resolve its names and shapes anew.
struct SpareWriter
{
    std::unique_ptr<XMLWriter> pWriter;
    int options = 0;
    std::string newLine;
    std::string indent;
};

} // namespace

DOMWriter::DOMWriter() : _pTextEncoding(nullptr), _options(0), _indent("\t") {}

DOMWriter::~DOMWriter()
{
    // Only a writer of UTF-8 output goes to the spare: one of another
    // encoding rests on the caller's encoding object, which goes with this.
    if (!_pWriter || _pTextEncoding || !_pWriter->holdsLittle())
        return;
    auto* pSpare = ThreadSpare<SpareWriter>::of(false);
    if (!pSpare || pSpare->held)
        return;
    SpareWriter& spare = pSpare->parts;
    spare.pWriter = std::move(_pWriter);
    spare.options = _options;
    spare.newLine = _newLine;
    spare.indent = _indent;
    pSpare->held = true;
}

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
    else if (!takeSpareWriter(ostr))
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

bool DOMWriter::takeSpareWriter(std::ostream& ostr)
{
    if (_pTextEncoding)
        return false;
    auto* pSpare = ThreadSpare<SpareWriter>::of(true);
    if (!pSpare || !pSpare->held)
        return false;
    SpareWriter& spare = pSpare->parts;
    if (spare.options != _options || spare.newLine != _newLine || spare.indent != _indent)
        return false;
    _pWriter = std::move(spare.pWriter);
    pSpare->held = false;
    _pWriter->setStream(ostr);
    return true;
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
