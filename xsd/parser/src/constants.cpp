/*
 * Holds the text that names and values in schema and WSDL documents are matched against: namespace
 * URIs, tags, attribute names and attribute values. Several tags recur under different prefixes
 * with the same text, so a tag is identified only together with its namespace. The strings are
 * constructed in the order written here during static initialisation. Their order relative to
 * static objects of other source files is not fixed by the language, so an initialiser elsewhere
 * must not count on finding them built.
 */
#include "kivo/xsd/parser/constants.h"

namespace Kivo
{
namespace XSD
{
namespace Parser
{

// The SOAP 1.2 binding extensions reuse the local names of the SOAP 1.1 ones, such as "body" and
// "fault", so this URI is what tells the two versions apart.
const std::string Constants::SOAP12_NAMESPACE_URI("http://schemas.xmlsoap.org/wsdl/soap12/");
const std::string Constants::SOAP_ACTION("soapAction");
const std::string Constants::SOAP_ADDRESS("address");
const std::string Constants::SOAP_BINDING("binding");
const std::string Constants::SOAP_BODY("body");
const std::string Constants::SOAP_ENCODINGSTYLE("encodingStyle");
const std::string Constants::SOAP_FAULT("fault");
const std::string Constants::SOAP_HEADER("header");
// All lower case, unlike "portType" or "soapAction"; XML names are case-sensitive, so
// "headerFault" would not match.
const std::string Constants::SOAP_HEADERFAULT("headerfault");
const std::string Constants::SOAP_MESSAGE("message");
const std::string Constants::SOAP_NAMESPACE("namespace");
// WSDL_NAMESPACE_URI is the leading part of this URI and of the SOAP 1.2 one. Namespaces therefore
// have to be compared whole; a prefix test would take a SOAP body for an element of WSDL itself.
const std::string Constants::SOAP_NAMESPACE_URI("http://schemas.xmlsoap.org/wsdl/soap/");
const std::string Constants::SOAP_OPERATION("operation");
const std::string Constants::SOAP_PART("part");
// In WSDL 1.1 the body extension may list several part names under this attribute, while the
// header extension names a single one under "part".
const std::string Constants::SOAP_PARTS("parts");
const std::string Constants::SOAP_STYLE("style");
const std::string Constants::SOAP_TRANSPORT("transport");
const std::string Constants::SOAP_USE("use");
const std::string Constants::WSA_ACTION("Action");
// The URI stands for one edition of the addressing vocabulary; a document that binds its prefix to
// another edition's URI does not match.
const std::string Constants::WSA_NAMESPACE_URI("http://schemas.xmlsoap.org/ws/2004/08/addressing");
// Same text as SOAP_BINDING. In WSDL the SOAP element stands inside this one, so both occur in one
// binding and the namespace has to decide between them.
const std::string Constants::WSDL_BINDING("binding");
const std::string Constants::WSDL_DEFINITIONS("definitions");
const std::string Constants::WSDL_DOCUMENTATION("documentation");
const std::string Constants::WSDL_FAULT("fault");
const std::string Constants::WSDL_INPUT("input");
const std::string Constants::WSDL_MESSAGE("message");
const std::string Constants::WSDL_NAMESPACE_URI("http://schemas.xmlsoap.org/wsdl/");
// The SOAP 1.1 encoding vocabulary, to which Array and arrayType belong. It is distinct from the
// namespaces of the WSDL binding extensions above.
const std::string Constants::SOAP_ENCODING_NAMESPACE_URI("http://schemas.xmlsoap.org/soap/encoding/");
const std::string Constants::WSDL_OPERATION("operation");
const std::string Constants::WSDL_OUTPUT("output");
const std::string Constants::WSDL_PART("part");
const std::string Constants::WSDL_PORT("port");
const std::string Constants::WSDL_PORTTYPE("portType");
const std::string Constants::WSDL_SERVICE("service");
const std::string Constants::WSDL_TYPES("types");
const std::string Constants::XSD_ABSTRACT("abstract");
// The tag of a model group. The value that sets every flag in block and final is XSD_HASHALL, with
// the hash sign.
const std::string Constants::XSD_ALL("all");
const std::string Constants::XSD_ANNOTATION("annotation");
const std::string Constants::XSD_ANY("any");
const std::string Constants::XSD_ANYATTRIBUTE("anyAttribute");
const std::string Constants::XSD_APPINFO("appinfo");
const std::string Constants::XSD_ATTRIBUTE("attribute");
const std::string Constants::XSD_ATTRIBUTEFORMDEFAULT("attributeFormDefault");
const std::string Constants::XSD_ATTRIBUTEGROUP("attributeGroup");
const std::string Constants::XSD_BASE("base");
const std::string Constants::XSD_BLOCK("block");
const std::string Constants::XSD_BLOCKDEFAULT("blockDefault");
const std::string Constants::XSD_CHOICE("choice");
const std::string Constants::XSD_COLON(":");
const std::string Constants::XSD_COMPLEXCONTENT("complexContent");
// Not a tag of XML Schema, and neither is the next one: documents write "extension" and
// "restriction". Comparing a document's tag with either of these finds nothing.
const std::string Constants::XSD_COMPLEXEXTENSION("cx");
const std::string Constants::XSD_COMPLEXRESTRICTION("cr");
const std::string Constants::XSD_COMPLEXTYPE("complexType");
const std::string Constants::XSD_DEFAULT("default");
const std::string Constants::XSD_DOCUMENTATION("documentation");
const std::string Constants::XSD_DOUBLEHASH_ANY("##any");
const std::string Constants::XSD_ELEMENT("element");
const std::string Constants::XSD_ELEMENTFORMDEFAULT("elementFormDefault");
// stringAttribute returns a reference to this object for an absent attribute. Its static lifetime
// keeps that reference valid after the call, which a local string would not.
const std::string Constants::XSD_EMPTY_STRING("");
const std::string Constants::XSD_ENUMERATION("enumeration");
const std::string Constants::XSD_EXTENSION("extension");
const std::string Constants::XSD_FALSE("false");
const std::string Constants::XSD_FIELD("field");
const std::string Constants::XSD_FINAL("final");
const std::string Constants::XSD_FINALDEFAULT("finalDefault");
const std::string Constants::XSD_FIXED("fixed");
const std::string Constants::XSD_FORM("form");
const std::string Constants::XSD_FRACTIONDIGITS("fractionDigits");
const std::string Constants::XSD_GROUP("group");
// parseBlock and parseFinalDefault look for this anywhere in the value, so it takes effect even
// beside other words.
const std::string Constants::XSD_HASHALL("#all");
const std::string Constants::XSD_ID("id");
const std::string Constants::XSD_IMPORT("import");
const std::string Constants::XSD_INCLUDE("include");
const std::string Constants::XSD_ITEMTYPE("itemType");
const std::string Constants::XSD_KEY("key");
const std::string Constants::XSD_KEYREF("keyref");
const std::string Constants::XSD_LANG("lang");
const std::string Constants::XSD_LAX("lax");
const std::string Constants::XSD_LENGTH("length");
// Both a tag and a word in finalDefault, where parseFinalDefault searches for it; changing the
// text affects both uses. The same holds for XSD_UNION.
const std::string Constants::XSD_LIST("list");
const std::string Constants::XSD_MAXEXCLUSIVE("maxExclusive");
const std::string Constants::XSD_MAXINCLUSIVE("maxInclusive");
const std::string Constants::XSD_MAXLENGTH("maxLength");
const std::string Constants::XSD_MAXOCCURS("maxOccurs");
const std::string Constants::XSD_MEMBERTYPES("memberTypes");
// Equal in text to XSD_DOUBLEHASH_ANY, so as keys of one map the two would be a single entry. The
// wildcard's tag is XSD_ANY, without the hash signs.
const std::string Constants::XSD_METAANY("##any");
const std::string Constants::XSD_MINEXCLUSIVE("minExclusive");
const std::string Constants::XSD_MININCLUSIVE("minInclusive");
const std::string Constants::XSD_MINLENGTH("minLength");
const std::string Constants::XSD_MINOCCURS("minOccurs");
const std::string Constants::XSD_MIXED("mixed");
const std::string Constants::XSD_NAME("name");
const std::string Constants::XSD_NAMESPACE("namespace");
const std::string Constants::XSD_NAMESPACE_URI("http://www.w3.org/2001/XMLSchema");
const std::string Constants::XSD_NILLABLE("nillable");
const std::string Constants::XSD_NOTATION("notation");
const std::string Constants::XSD_OPTIONAL("optional");
const std::string Constants::XSD_PATTERN("pattern");
const std::string Constants::XSD_PROCESSCONTENTS("processContents");
const std::string Constants::XSD_PROHIBITED("prohibited");
const std::string Constants::XSD_PUBLIC("public");
// Also the tail of "unqualified", so the whole value has to be compared, as formAttribute does; a
// substring search would read "unqualified" as true.
const std::string Constants::XSD_QUALIFIED("qualified");
const std::string Constants::XSD_REDEFINE("redefine");
const std::string Constants::XSD_REF("ref");
const std::string Constants::XSD_REQUIRED("required");
const std::string Constants::XSD_RESTRICTION("restriction");
const std::string Constants::XSD_SCHEMA("schema");
const std::string Constants::XSD_SCHEMALOCATION("schemaLocation");
const std::string Constants::XSD_SELECTOR("selector");
const std::string Constants::XSD_SEQUENCE("sequence");
const std::string Constants::XSD_SIMPLECONTENT("simpleContent");
// Like "cx" and "cr", this is no tag of XML Schema, and the same goes for "sx" and "str" below; a
// restriction is written "restriction" in the document wherever it stands.
const std::string Constants::XSD_SIMPLECONTENTRESTRICTION("scr");
const std::string Constants::XSD_SIMPLEEXTENSION("sx");
const std::string Constants::XSD_SIMPLETYPE("simpleType");
const std::string Constants::XSD_SIMPLETYPERESTRICTION("str");
const std::string Constants::XSD_SKIP("skip");
const std::string Constants::XSD_SOURCE("source");
// The process contents readers do not compare with this: strict is what they return when neither
// "lax" nor "skip" matches.
const std::string Constants::XSD_STRICT("strict");
const std::string Constants::XSD_SUBSTITUTION("substitution");
const std::string Constants::XSD_SUBSTITUTIONGROUP("substitutionGroup");
const std::string Constants::XSD_SYSTEM("system");
const std::string Constants::XSD_TARGETNAMESPACE("targetNamespace");
const std::string Constants::XSD_TOTALDIGITS("totalDigits");
// One of two spellings of true in XML Schema; boolAttribute accepts "1" beside it.
const std::string Constants::XSD_TRUE("true");
const std::string Constants::XSD_TYPE("type");
// Matched whole and for maxOccurs alone; as a minOccurs value it is handed to the number parser.
const std::string Constants::XSD_UNBOUNDED("unbounded");
const std::string Constants::XSD_UNION("union");
const std::string Constants::XSD_UNIQUE("unique");
const std::string Constants::XSD_UNQUALIFIED("unqualified");
const std::string Constants::XSD_USE("use");
const std::string Constants::XSD_VERSION("version");
const std::string Constants::XSD_WHITESPACE("whiteSpace");

// Storage for a constant whose value is given in the class, which is why no initialiser stands
// here. Binding a reference to it, or taking its address, needs such a definition unless the
// member is inline.
const char Constants::XSD_COLONCHAR;

} // namespace Parser
} // namespace XSD
} // namespace Kivo
