// Runs the Java Fast Infoset library as a peer of the tests.
//   java -cp CLASSES:FastInfoset.jar FiPeer fi2xml IN.fi OUT.xml
//   java -cp CLASSES:FastInfoset.jar FiPeer xml2fi IN.xml OUT.fi
//   java -cp CLASSES:FastInfoset.jar FiPeer typed OUT.fi
// fi2xml reads a Fast Infoset document and writes it as XML text; typed
// values come out as their character forms. xml2fi writes XML text as Fast
// Infoset. typed writes the document of typed values the tests expect,
// through the library's typed-content interfaces.
import com.sun.xml.fastinfoset.sax.SAXDocumentParser;
import com.sun.xml.fastinfoset.sax.SAXDocumentSerializer;
import java.io.*;
import javax.xml.parsers.SAXParserFactory;
import javax.xml.transform.OutputKeys;
import javax.xml.transform.TransformerFactory;
import javax.xml.transform.sax.SAXTransformerFactory;
import javax.xml.transform.sax.TransformerHandler;
import javax.xml.transform.stream.StreamResult;
import org.xml.sax.InputSource;
import org.xml.sax.XMLReader;
import org.xml.sax.helpers.AttributesImpl;

public class FiPeer {
    static final String LEXICAL = "http://xml.org/sax/properties/lexical-handler";
    static final String NS = "urn:kivo:typed";

    public static void main(String[] args) throws Exception {
        if (args.length < 2) {
            System.err.println("usage: FiPeer fi2xml|xml2fi IN OUT | typed OUT");
            System.exit(2);
        }
        switch (args[0]) {
            case "fi2xml": fi2xml(args[1], args[2]); break;
            case "xml2fi": xml2fi(args[1], args[2]); break;
            case "typed": typed(args[1]); break;
            default: System.err.println("unknown command " + args[0]); System.exit(2);
        }
    }

    static void fi2xml(String in, String out) throws Exception {
        try (InputStream is = new BufferedInputStream(new FileInputStream(in));
             OutputStream os = new BufferedOutputStream(new FileOutputStream(out))) {
            SAXTransformerFactory tf = (SAXTransformerFactory) TransformerFactory.newInstance();
            TransformerHandler th = tf.newTransformerHandler();
            th.getTransformer().setOutputProperty(OutputKeys.ENCODING, "UTF-8");
            th.setResult(new StreamResult(os));
            SAXDocumentParser p = new SAXDocumentParser();
            p.setContentHandler(th);
            p.setProperty(LEXICAL, th);
            p.parse(is);
        }
    }

    static void xml2fi(String in, String out) throws Exception {
        try (InputStream is = new BufferedInputStream(new FileInputStream(in));
             OutputStream os = new BufferedOutputStream(new FileOutputStream(out))) {
            SAXParserFactory f = SAXParserFactory.newInstance();
            f.setNamespaceAware(true);
            XMLReader r = f.newSAXParser().getXMLReader();
            r.setFeature("http://apache.org/xml/features/nonvalidating/load-external-dtd", false);
            SAXDocumentSerializer s = new SAXDocumentSerializer();
            s.setOutputStream(os);
            r.setContentHandler(s);
            r.setProperty(LEXICAL, s);
            r.parse(new InputSource(is));
        }
    }

    // One element per kind of typed value, inside a root that declares a
    // prefixed namespace and holds text outside the Basic Multilingual Plane.
    static void typed(String out) throws Exception {
        try (OutputStream os = new BufferedOutputStream(new FileOutputStream(out))) {
            SAXDocumentSerializer s = new SAXDocumentSerializer();
            s.setOutputStream(os);
            AttributesImpl none = new AttributesImpl();
            s.startDocument();
            s.startPrefixMapping("t", NS);
            s.startElement(NS, "values", "t:values", none);
            start(s, "number");
            char[] number = "-12.5E3".toCharArray();
            s.numericCharacters(number, 0, number.length);
            end(s, "number");
            start(s, "date");
            char[] date = "2024-02-29T23:59:59Z".toCharArray();
            s.dateTimeCharacters(date, 0, date.length);
            end(s, "date");
            start(s, "bytes");
            s.bytes(new byte[] {'K', 'i', 'v', 'o', 0, (byte) 0xFF}, 0, 6);
            end(s, "bytes");
            start(s, "uuid");
            s.uuids(new long[] {0x0123456789ABCDEFL, 0xFEDCBA9876543210L}, 0, 2);
            end(s, "uuid");
            start(s, "ints");
            s.ints(new int[] {-2147483648, 0, 42}, 0, 3);
            end(s, "ints");
            start(s, "shorts");
            s.shorts(new short[] {-32768, 7}, 0, 2);
            end(s, "shorts");
            start(s, "longs");
            s.longs(new long[] {-9223372036854775808L, 1L}, 0, 2);
            end(s, "longs");
            start(s, "floats");
            s.floats(new float[] {1.5f, -0.25f}, 0, 2);
            end(s, "floats");
            start(s, "doubles");
            s.doubles(new double[] {0.5, -1024.125}, 0, 2);
            end(s, "doubles");
            start(s, "booleans");
            s.booleans(new boolean[] {true, false, true}, 0, 3);
            end(s, "booleans");
            start(s, "text");
            char[] text = "G\u00e9n\u00e9r\u00e9 \ud83d\ude00 \ud800\udf48".toCharArray();
            s.characters(text, 0, text.length);
            end(s, "text");
            s.endElement(NS, "values", "t:values");
            s.endPrefixMapping("t");
            s.endDocument();
        }
    }

    static void start(SAXDocumentSerializer s, String name) throws Exception {
        s.startElement(NS, name, "t:" + name, new AttributesImpl());
    }

    static void end(SAXDocumentSerializer s, String name) throws Exception {
        s.endElement(NS, name, "t:" + name);
    }
}
