// Typed values given to the Fast Infoset writer: each becomes an
// algorithm-encoded character chunk, consecutive values of one type
// sharing a chunk, written before the next event.

#include "kivo/fastinfoset/fastinfosetwriter.h"

#include "kivo/fastinfoset/boolencoding.h"
#include "kivo/fastinfoset/numericencoding.h"
#include "kivo/fastinfoset/octetencoding.h"
#include "kivo/fastinfoset/uuidencoding.h"

namespace Kivo
{
namespace FastInfoset
{

// Takes over pEncoding, which callers create with new: the Ptr holds it from here on, so an
// encoding merged into its predecessor needs no delete.
void FastInfosetWriter::insertEncoding(Encoding* pEncoding)
{
    Encoding::Ptr p(pEncoding);
    // Only the last pending encoding is tried, which keeps the values in call order: int, int,
    // double, int leaves three entries.
    if (!_pendingEncodings.empty() && _pendingEncodings.back()->merge(*p))
        return;
    _pendingEncodings.push_back(p);
}

void FastInfosetWriter::writePendingEncodings()
{
    _writer.align(false);
    std::vector<Encoding::Ptr> pending;
    // The member list is emptied before anything is written, so an exception midway leaves no
    // values queued for a second writing.
    pending.swap(_pendingEncodings);
    for (auto& p : pending)
    {
        p->createContent();
        // The bits 10 start a character chunk and bring the position to 2, where the string may
        // begin.
        _writer.write(static_cast<unsigned char>(0x2), 2);
        writeNonIdentifyingStringOrIndex(*p, DocumentVocabulary::CHARACTER_CONTENT_CHUNK);
    }
}

void FastInfosetWriter::binaryData(const char* data, unsigned int size)
{
    insertEncoding(new DWordEncoding(data, size));
}

void FastInfosetWriter::encodedData(const Kivo::UUID& uuid)
{
    insertEncoding(new UUIDEncoding(uuid));
}

void FastInfosetWriter::encodedData(double value)
{
    insertEncoding(new DoubleEncoding(value));
}

void FastInfosetWriter::encodedData(float value)
{
    insertEncoding(new FloatEncoding(value));
}

void FastInfosetWriter::encodedData(bool value)
{
    insertEncoding(new BoolEncoding(value));
}

void FastInfosetWriter::encodedData(Kivo::Int64 value)
{
    insertEncoding(new LongEncoding(value));
}

void FastInfosetWriter::encodedData(Kivo::Int32 value)
{
    insertEncoding(new IntEncoding(value));
}

// The argument's static type picks the encoding, so an Int16 after an Int32 starts a new chunk.
void FastInfosetWriter::encodedData(Kivo::Int16 value)
{
    insertEncoding(new ShortEncoding(value));
}

} // namespace FastInfoset
} // namespace Kivo
