#ifndef KIVO_XSD_TYPES_FACETS_H
#define KIVO_XSD_TYPES_FACETS_H

namespace Kivo {
namespace XSD {
namespace Types {

// Placeholders named after the facets and identity constraints of XML
// Schema. The model keeps no facet or constraint values; the classes exist so
// that code can name them. Each has only value semantics and a virtual
// destructor.
#define KIVO_XSD_PLACEHOLDER(CLS)                                                                       \
    class CLS                                                                                            \
    {                                                                                                    \
    public:                                                                                              \
        CLS() = default;                                                                                 \
        CLS(const CLS&) = default;                                                                       \
        CLS& operator=(const CLS&) = default;                                                            \
        virtual ~CLS() = default;                                                                        \
    };

KIVO_XSD_PLACEHOLDER(Enumeration)
KIVO_XSD_PLACEHOLDER(FractionDigits)
KIVO_XSD_PLACEHOLDER(Length)
KIVO_XSD_PLACEHOLDER(MaxExclusive)
KIVO_XSD_PLACEHOLDER(MaxInclusive)
KIVO_XSD_PLACEHOLDER(MaxLength)
KIVO_XSD_PLACEHOLDER(MinExclusive)
KIVO_XSD_PLACEHOLDER(MinInclusive)
KIVO_XSD_PLACEHOLDER(MinLength)
KIVO_XSD_PLACEHOLDER(Pattern)
KIVO_XSD_PLACEHOLDER(TotalDigits)
KIVO_XSD_PLACEHOLDER(Whitespace)
KIVO_XSD_PLACEHOLDER(Field)
KIVO_XSD_PLACEHOLDER(Key)
KIVO_XSD_PLACEHOLDER(Keyref)
KIVO_XSD_PLACEHOLDER(Selector)
KIVO_XSD_PLACEHOLDER(Unique)

#undef KIVO_XSD_PLACEHOLDER

} // namespace Types
} // namespace XSD
} // namespace Kivo

#endif
