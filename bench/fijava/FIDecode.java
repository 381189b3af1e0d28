// Times the Java Fast Infoset decoder (libfastinfoset-java) on the documents
// our encoder wrote, the same work as our decoder's benchmark: count
// elements, attributes and characters. One SAXDocumentParser per document,
// reused for every parse and warmed up first; the time is the thread's CPU
// time per parse, the median of the rounds.
// Usage: java -cp FastInfoset.jar:. FIDecode rounds file.fi...
import com.sun.xml.fastinfoset.sax.SAXDocumentParser;
import java.io.ByteArrayInputStream;
import java.lang.management.ManagementFactory;
import java.lang.management.ThreadMXBean;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.util.Arrays;
import org.xml.sax.Attributes;
import org.xml.sax.helpers.DefaultHandler;

public class FIDecode {
    static final class Counting extends DefaultHandler {
        long elements, attributes, textChars;

        @Override
        public void startElement(String uri, String localName, String qName, Attributes atts) {
            ++elements;
            attributes += atts.getLength();
        }

        @Override
        public void characters(char[] ch, int start, int length) {
            textChars += length;
        }
    }

    public static void main(String[] args) throws Exception {
        final int rounds = Integer.parseInt(args[0]);
        final ThreadMXBean threads = ManagementFactory.getThreadMXBean();
        for (int f = 1; f < args.length; ++f) {
            final byte[] bytes = Files.readAllBytes(Paths.get(args[f]));
            final SAXDocumentParser parser = new SAXDocumentParser();
            final Counting counting = new Counting();
            parser.setContentHandler(counting);
            // Warm-up: a second of parses, so the JIT has compiled the decoder.
            long warm = 0;
            long end = System.nanoTime() + 1_000_000_000L;
            while (System.nanoTime() < end) {
                parser.parse(new ByteArrayInputStream(bytes));
                ++warm;
            }
            // The clock is read once a batch of about a millisecond of
            // parses, as our benchmark reads it once a run: read after every
            // parse of a small document it took a few hundredths of its time.
            final long batch = Math.max(1, warm / 1000);
            final double[] perParse = new double[rounds];
            for (int r = 0; r < rounds; ++r) {
                long n = 0;
                final long start = threads.getCurrentThreadCpuTime();
                end = System.nanoTime() + 200_000_000L;
                while (System.nanoTime() < end) {
                    for (long k = 0; k < batch; ++k)
                        parser.parse(new ByteArrayInputStream(bytes));
                    n += batch;
                }
                perParse[r] = (threads.getCurrentThreadCpuTime() - start) / (double) n;
            }
            Arrays.sort(perParse);
            System.out.printf("%s %.1f%n", Paths.get(args[f]).getFileName(), perParse[rounds / 2]);
        }
    }
}
