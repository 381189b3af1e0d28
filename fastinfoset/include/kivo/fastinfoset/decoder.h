#ifndef KIVO_FASTINFOSET_DECODER_H
#define KIVO_FASTINFOSET_DECODER_H

#include "kivo/types.h"

#include <string>

namespace Kivo
{
namespace FastInfoset
{

class BitStreamReader;
class DocumentVocabulary;
class FISDocumentHandler;
struct QualifiedNameEntry;
template <class T> class Vocabulary;

// Readers of the building blocks the Encoder writes, and of the front of a
// document (declaration, identification, header, initial vocabulary). A
// wrong start position raises FISEncodingException, an input that ends too
// early FISParseException, an unacceptable document FISException.
class Decoder
{
public:
    // Header components the parser still reads after documentHeader.
    struct OpenHeaderParts
    {
        bool hasNotations;
        bool hasUnparsedEntities;
        bool hasCharacterEncodingScheme;
        bool isStandalone;
        bool hasVersion;
    };

    // Reads an optional XML declaration into declaration, the identification
    // and the version; leaves the reader at bit position 1.
    static void documentPreHeader(BitStreamReader& aReader, std::string& declaration);
    // Reads the presence bits, skips additional data and loads the initial
    // vocabulary (or resets the vocabulary when there is none). An external
    // vocabulary other than the one vocabulary already stands for is fetched
    // by its URI only when fetchExternal is true, and refused otherwise.
    static OpenHeaderParts documentHeader(BitStreamReader& aReader, DocumentVocabulary& vocabulary,
                                          FISDocumentHandler* pHandler, bool fetchExternal = false);
    // An encoded character string from bit 2 or 4, as text.
    static void encodedCharacterString(BitStreamReader& aReader, std::string& value,
                                       const DocumentVocabulary& vocabulary);
    // Decodes octets written in restricted alphabet number into UTF-8 text.
    static void restrictedAlphabetString(const DocumentVocabulary& vocabulary, unsigned number,
                                         const std::string& octets, std::string& value);

    static void integer(BitStreamReader& aReader, unsigned int& val);
    static void lengthOfSequence(BitStreamReader& aReader, unsigned int& length);
    static void nonEmptyStringLength(BitStreamReader& aReader, unsigned int& strLen);
    static void nonEmptyOctetString(BitStreamReader& aReader, std::string& octets);

private:
    static void parseInitialVocabulary(BitStreamReader& aReader, DocumentVocabulary& vocabulary,
                                       FISDocumentHandler* pHandler, bool fetchExternal);
    static void handleExternalVocabulary(BitStreamReader& aReader, DocumentVocabulary& vocabulary,
                                         FISDocumentHandler* pHandler, bool fetchExternal);
    static void handleRestrictedAlphabet(BitStreamReader& aReader, DocumentVocabulary& vocabulary);
    static void skipEncodingAlgos(BitStreamReader& aReader);
    static void handleVocabulary(BitStreamReader& aReader, Vocabulary<std::string>& table);
    static void handleEncodedCharacterStringVoc(BitStreamReader& aReader, Vocabulary<std::string>& table,
                                                const DocumentVocabulary& vocabulary);
    static void handleNameSurrogatesVoc(BitStreamReader& aReader, Vocabulary<QualifiedNameEntry>& table);
    static QualifiedNameEntry nameSurrogate(BitStreamReader& aReader);
    static void skipAdditionalData(BitStreamReader& aReader);
};

} // namespace FastInfoset
} // namespace Kivo

#endif
