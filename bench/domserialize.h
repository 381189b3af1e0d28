#ifndef KIVO_BENCH_DOMSERIALIZE_H
#define KIVO_BENCH_DOMSERIALIZE_H

// A parsed tree reported by a DOMSerializer to a writer that takes the
// content, DTD and lexical events, as the benchmarks of writers drive it.

#include "kivo/xml/domserializer.h"
#include "kivo/xml/lexicalhandler.h"
#include "kivo/xml/node.h"

namespace Kivo::Bench
{

template <class Writer> void serializeTree(const Kivo::XML::Node* pNode, Writer& writer)
{
    Kivo::XML::DOMSerializer serializer;
    serializer.setContentHandler(&writer);
    serializer.setDTDHandler(&writer);
    serializer.setProperty(Kivo::XML::XMLReader::PROPERTY_LEXICAL_HANDLER,
                           static_cast<Kivo::XML::LexicalHandler*>(&writer));
    serializer.serialize(pNode);
}

} // namespace Kivo::Bench

#endif
