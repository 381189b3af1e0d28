/*
 * Declares the names that the schema and WSDL parser matches elements and attributes against, as
 * static members of a class that is not instantiated. The strings are only declared here and need
 * one definition each in a source file; the colon character alone has its value in place.
 * StateMachine forms its keys from a namespace URI followed by a local name, so equal local names
 * from different vocabularies stay apart.
 */
#ifndef KIVO_XSD_PARSER_CONSTANTS_H
#define KIVO_XSD_PARSER_CONSTANTS_H

#include <string>

namespace Kivo
{
namespace XSD
{
namespace Parser
{

// The vocabulary the parser compares with: namespace URIs, element and
// attribute names and attribute values of XML Schema, WSDL 1.1, its SOAP 1.1
// and SOAP 1.2 bindings and WS-Addressing. "cx", "cr", "sx", "scr" and "str"
// are no XML names: they key the states of restriction and extension, which
// depend on the parent element.
class Constants
{
public:
    // Nothing but static members, so an instance would have no use; the deleted constructor makes
    // creating one a compile error.
    Constants() = delete;

    // The SOAP 1.2 binding has no local names of its own here, as it shares binding, operation,
    // body, header and fault with SOAP 1.1. The namespace URI is what separates ST_INSOAP12BODY
    // from ST_INSOAPBODY.
    static const std::string SOAP12_NAMESPACE_URI;
    static const std::string SOAP_ACTION;
    static const std::string SOAP_ADDRESS;
    static const std::string SOAP_BINDING;
    static const std::string SOAP_BODY;
    static const std::string SOAP_ENCODINGSTYLE;
    static const std::string SOAP_FAULT;
    static const std::string SOAP_HEADER;
    static const std::string SOAP_HEADERFAULT;
    static const std::string SOAP_MESSAGE;
    // An attribute name, unlike SOAP_NAMESPACE_URI, which identifies the binding's own elements.
    static const std::string SOAP_NAMESPACE;
    static const std::string SOAP_NAMESPACE_URI;
    static const std::string SOAP_OPERATION;
    // Singular and plural are different attributes: a header or headerfault names one message
    // part, a body can list several.
    static const std::string SOAP_PART;
    static const std::string SOAP_PARTS;
    static const std::string SOAP_STYLE;
    static const std::string SOAP_TRANSPORT;
    static const std::string SOAP_USE;
    static const std::string WSA_ACTION;
    static const std::string WSA_NAMESPACE_URI;
    static const std::string WSDL_BINDING;
    static const std::string WSDL_DEFINITIONS;
    // Kept apart from XSD_DOCUMENTATION because the two elements lead to different states,
    // ST_INWSDLDOCUMENTATION and ST_INDOCUMENTATION.
    static const std::string WSDL_DOCUMENTATION;
    static const std::string WSDL_FAULT;
    static const std::string WSDL_INPUT;
    static const std::string WSDL_MESSAGE;
    static const std::string WSDL_NAMESPACE_URI;
    static const std::string SOAP_ENCODING_NAMESPACE_URI;
    static const std::string WSDL_OPERATION;
    static const std::string WSDL_OUTPUT;
    static const std::string WSDL_PART;
    // A port belongs to a service and gives a binding its address, while a portType groups
    // abstract operations; the similar names are not interchangeable.
    static const std::string WSDL_PORT;
    static const std::string WSDL_PORTTYPE;
    static const std::string WSDL_SERVICE;
    static const std::string WSDL_TYPES;
    static const std::string XSD_ABSTRACT;
    static const std::string XSD_ALL;
    static const std::string XSD_ANNOTATION;
    static const std::string XSD_ANY;
    static const std::string XSD_ANYATTRIBUTE;
    static const std::string XSD_APPINFO;
    static const std::string XSD_ATTRIBUTE;
    // Together with XSD_ELEMENTFORMDEFAULT this sets the form of local declarations that have no
    // form attribute. Its values are XSD_QUALIFIED and XSD_UNQUALIFIED.
    static const std::string XSD_ATTRIBUTEFORMDEFAULT;
    static const std::string XSD_ATTRIBUTEGROUP;
    static const std::string XSD_BASE;
    static const std::string XSD_BLOCK;
    static const std::string XSD_BLOCKDEFAULT;
    static const std::string XSD_CHOICE;
    static const std::string XSD_COLON;
    // An integral constant may be initialized inside the class, which a std::string member
    // declared this way may not. It suits searches for the separator of a qualified name, such as
    // the one between xs and string in xs:string.
    static const char XSD_COLONCHAR = ':';
    static const std::string XSD_COMPLEXCONTENT;
    // State key, not a tag: the document says extension, and the parent decides. Below
    // complexContent it becomes ST_INCOMPLEXEXTENSION, below simpleContent ST_INSIMPLEEXTENSION.
    static const std::string XSD_COMPLEXEXTENSION;
    static const std::string XSD_COMPLEXRESTRICTION;
    static const std::string XSD_COMPLEXTYPE;
    static const std::string XSD_DEFAULT;
    static const std::string XSD_DOCUMENTATION;
    static const std::string XSD_DOUBLEHASH_ANY;
    static const std::string XSD_ELEMENT;
    static const std::string XSD_ELEMENTFORMDEFAULT;
    static const std::string XSD_EMPTY_STRING;
    static const std::string XSD_ENUMERATION;
    // The tag as it stands in the document, to be compared with incoming element names; the keys
    // for its states are XSD_COMPLEXEXTENSION and XSD_SIMPLEEXTENSION.
    static const std::string XSD_EXTENSION;
    static const std::string XSD_FALSE;
    static const std::string XSD_FIELD;
    static const std::string XSD_FINAL;
    static const std::string XSD_FINALDEFAULT;
    static const std::string XSD_FIXED;
    static const std::string XSD_FORM;
    static const std::string XSD_FRACTIONDIGITS;
    static const std::string XSD_GROUP;
    static const std::string XSD_HASHALL;
    static const std::string XSD_ID;
    static const std::string XSD_IMPORT;
    static const std::string XSD_INCLUDE;
    static const std::string XSD_ITEMTYPE;
    static const std::string XSD_KEY;
    static const std::string XSD_KEYREF;
    static const std::string XSD_LANG;
    static const std::string XSD_LAX;
    static const std::string XSD_LENGTH;
    static const std::string XSD_LIST;
    static const std::string XSD_MAXEXCLUSIVE;
    static const std::string XSD_MAXINCLUSIVE;
    static const std::string XSD_MAXLENGTH;
    // Holds either a number or the word in XSD_UNBOUNDED, so the word has to be ruled out before
    // the value is converted to an integer.
    static const std::string XSD_MAXOCCURS;
    static const std::string XSD_MEMBERTYPES;
    static const std::string XSD_METAANY;
    static const std::string XSD_MINEXCLUSIVE;
    static const std::string XSD_MININCLUSIVE;
    static const std::string XSD_MINLENGTH;
    static const std::string XSD_MINOCCURS;
    static const std::string XSD_MIXED;
    static const std::string XSD_NAME;
    static const std::string XSD_NAMESPACE;
    static const std::string XSD_NAMESPACE_URI;
    static const std::string XSD_NILLABLE;
    static const std::string XSD_NOTATION;
    static const std::string XSD_OPTIONAL;
    static const std::string XSD_PATTERN;
    // Takes one of XSD_LAX, XSD_SKIP and XSD_STRICT, on the wildcards any and anyAttribute.
    static const std::string XSD_PROCESSCONTENTS;
    static const std::string XSD_PROHIBITED;
    static const std::string XSD_PUBLIC;
    static const std::string XSD_QUALIFIED;
    static const std::string XSD_REDEFINE;
    static const std::string XSD_REF;
    static const std::string XSD_REQUIRED;
    // One tag with three states, depending on whether the parent is complexContent, simpleContent
    // or simpleType; below other parents the state is ST_INUNINITIALIZED.
    static const std::string XSD_RESTRICTION;
    static const std::string XSD_SCHEMA;
    static const std::string XSD_SCHEMALOCATION;
    static const std::string XSD_SELECTOR;
    static const std::string XSD_SEQUENCE;
    static const std::string XSD_SIMPLECONTENT;
    static const std::string XSD_SIMPLECONTENTRESTRICTION;
    static const std::string XSD_SIMPLEEXTENSION;
    static const std::string XSD_SIMPLETYPE;
    static const std::string XSD_SIMPLETYPERESTRICTION;
    static const std::string XSD_SKIP;
    static const std::string XSD_SOURCE;
    static const std::string XSD_STRICT;
    // A value that block can list, whereas XSD_SUBSTITUTIONGROUP is the attribute by which an
    // element names its head element.
    static const std::string XSD_SUBSTITUTION;
    static const std::string XSD_SUBSTITUTIONGROUP;
    static const std::string XSD_SYSTEM;
    static const std::string XSD_TARGETNAMESPACE;
    static const std::string XSD_TOTALDIGITS;
    static const std::string XSD_TRUE;
    static const std::string XSD_TYPE;
    static const std::string XSD_UNBOUNDED;
    static const std::string XSD_UNION;
    static const std::string XSD_UNIQUE;
    static const std::string XSD_UNQUALIFIED;
    // Its values are XSD_OPTIONAL, XSD_PROHIBITED and XSD_REQUIRED; SOAP_USE is a separate
    // attribute, with encoded or literal as its value.
    static const std::string XSD_USE;
    static const std::string XSD_VERSION;
    static const std::string XSD_WHITESPACE;
};

} // namespace Parser
} // namespace XSD
} // namespace Kivo

#endif
