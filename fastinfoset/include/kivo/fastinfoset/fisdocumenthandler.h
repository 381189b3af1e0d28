/*
 * Declares a pure interface, without state or code of its own, through which a vocabulary, an
 * external vocabulary with its URI and the XML declaration flag reach an implementing class.
 */
#ifndef KIVO_FASTINFOSET_FISDOCUMENTHANDLER_H
#define KIVO_FASTINFOSET_FISDOCUMENTHANDLER_H

#include <string>

namespace Kivo
{
namespace FastInfoset
{

class DocumentVocabulary;

// Document-level settings a parser passes on when it drives a writer.
class FISDocumentHandler
{
public:
    virtual void setDocumentVocabulary(const DocumentVocabulary& vocabulary) = 0;
    virtual const DocumentVocabulary& getDocumentVocabulary() const = 0;
    virtual DocumentVocabulary& getDocumentVocabulary() = 0;
    virtual void setWriteXMLDeclaration(bool flag) = 0;
    virtual void setExternalVocabulary(const std::string& uri, const DocumentVocabulary& vocabulary) = 0;

protected:
    FISDocumentHandler() = default;
    FISDocumentHandler(const FISDocumentHandler&) = default;
    FISDocumentHandler& operator=(const FISDocumentHandler&) = default;
    // Protected, so that code holding only this interface cannot delete the object through it.
    virtual ~FISDocumentHandler() = default;
};

} // namespace FastInfoset
} // namespace Kivo

#endif
