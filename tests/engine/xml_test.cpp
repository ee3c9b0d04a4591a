/*
 * Checks the XML parser by the events it delivers. A Recorder set as the delegator turns each
 * callback into a string, and the tests compare these strings with the expected ones. A test calls
 * init with an encoding, sets the delegator, then hands over the document whole through parse or
 * in pieces through feed, whose last argument marks the final piece. The cases cover how text runs
 * are joined, what arrives before an error, documents built to be too large or too deep, null
 * buffers and reuse of one parser.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/data/FileUtils.h"
#include "engine/data/SAXParser.h"
#include "support/TempDir.h"

using namespace engine;

namespace {

// Records every event as a line: "<name a=v>", "</name>", "text:...".
struct Recorder : SAXDelegator {
    std::vector<std::string> events;
    std::vector<std::string> texts;
    // What the game's XML reader keeps: the last text event of each element.
    std::vector<std::string> openNames;
    // Parallel to openNames: both are pushed and popped together, so back() belongs to the
    // innermost open element. It stays empty until text arrives there.
    std::vector<std::string> lastText;

    void startElement(void*, const char* name, const char** atts) override
    {
        std::string e = std::string("<") + name;
        // Names and values alternate and a null name ends the list, hence the step of two. A null
        // atts means no attributes.
        for (int i = 0; atts && atts[i]; i += 2) e += std::string(" ") + atts[i] + "=" + atts[i + 1];
        events.push_back(e + ">");
        openNames.push_back(name);
        lastText.emplace_back();
    }
    void endElement(void*, const char* name) override
    {
        events.push_back(std::string("</") + name + ">");
        // Calling back() on an empty vector is undefined, so an end without a start is recorded
        // only as an event.
        if (!openNames.empty()) {
            closed.push_back(openNames.back() + "=" + lastText.back());
            openNames.pop_back();
            lastText.pop_back();
        }
    }
    void textHandler(void*, const char* s, int len) override
    {
        // The text is measured by len, not by a terminating zero.
        std::string t(s, static_cast<size_t>(len));
        events.push_back("text:" + t);
        texts.push_back(t);
        // Replaces instead of appending, so an element keeps only its latest run. Text outside any
        // element has no entry to go to.
        if (!lastText.empty()) lastText.back() = t;
    }
    std::vector<std::string> closed;  // "name=last text" as elements end
};

// Feeds doc in pieces of at most chunk bytes and stops at the first refused one. The 27 bytes of
// the <data> document go in as 7, 7, 7 and 6 with chunk 7, and only the last piece reaches
// doc.size() and is flagged final. chunk must be above zero, or pos would never advance; an empty
// doc feeds nothing and gives true.
bool parseInChunks(SAXParser& p, const std::string& doc, size_t chunk)
{
    bool ok = true;
    for (size_t pos = 0; pos < doc.size() && ok; pos += chunk) {
        size_t n = std::min(chunk, doc.size() - pos);
        ok = p.feed(doc.data() + pos, n, pos + n == doc.size());
    }
    return ok;
}

}  // namespace

TEST(XmlParser, EncodingsAccepted)
{
    SAXParser p;
    for (const char* enc : {"UTF-8", "utf-8", "Utf-8", "UTF-16", "ISO-8859-1", "US-ASCII"})
        EXPECT_TRUE(p.init(enc)) << enc;
    for (const char* enc : {"", "UTF8", "Shift_JIS", "EBCDIC"}) EXPECT_FALSE(p.init(enc)) << enc;
    EXPECT_FALSE(p.init(nullptr));
}

TEST(XmlParser, TextRunArrivesWholeWhateverTheChunking)
{
    const std::string doc = "<data>\n1,2,3,\n4,5,6\n</data>";
    // Size 1 splits every tag and doc.size() gives a single piece. All sizes must yield the same
    // single run, so the parser has to hold text back until the tag that ends it.
    for (size_t chunk : {size_t(1), size_t(2), size_t(7), doc.size()}) {
        SAXParser p;
        ASSERT_TRUE(p.init("UTF-8"));
        Recorder r;
        p.setDelegator(&r);
        EXPECT_TRUE(parseInChunks(p, doc, chunk)) << chunk;
        ASSERT_EQ(r.texts.size(), 1u) << "chunk " << chunk;
        EXPECT_EQ(r.texts[0], "\n1,2,3,\n4,5,6\n");
    }
}

// Only a tag ends a text run; entities, CDATA sections and comments don't. In the third case "1",
// "<2>", "3", "A" from &#65; and "<" from &lt; join into "1<2>3A<". Line ends written as \r\n
// arrive as \n.
TEST(XmlParser, CoalescingTable)
{
    struct Case {
        const char* doc;
        std::vector<std::string> events;
    } cases[] = {
        {"<a>a&amp;b</a>", {"<a>", "text:a&b", "</a>"}},
        {"<a>x<b/>y</a>", {"<a>", "text:x", "<b>", "</b>", "text:y", "</a>"}},
        {"<a>1<![CDATA[<2>]]>3&#65;&lt;</a>", {"<a>", "text:1<2>3A<", "</a>"}},
        {"<a>p<!-- c -->q</a>", {"<a>", "text:pq", "</a>"}},
        {"<a k=\"1 &amp; 2\" j='&lt;'/>", {"<a k=1 & 2 j=<>", "</a>"}},
        {"<a>\r\n x \r\n</a>", {"<a>", "text:\n x \n", "</a>"}},
        {"<m>\n  <c/>\n</m>", {"<m>", "text:\n  ", "<c>", "</c>", "text:\n", "</m>"}},
    };
    for (const auto& c : cases) {
        SAXParser p;
        ASSERT_TRUE(p.init("UTF-8"));
        Recorder r;
        p.setDelegator(&r);
        // One byte at a time, so entities, CDATA markers and \r\n pairs are all split between
        // calls.
        EXPECT_TRUE(parseInChunks(p, c.doc, 1)) << c.doc;
        EXPECT_EQ(r.events, c.events) << c.doc;
    }
}

TEST(XmlParser, LastTextOfAnElementIsTheRunAfterItsLastChild)
{
    SAXParser p;
    ASSERT_TRUE(p.init("UTF-8"));
    Recorder r;
    p.setDelegator(&r);
    std::string doc = "<a>x<b/>y</a>";
    ASSERT_TRUE(p.parse(doc.data(), doc.size()));
    // b closes first and had no text. For a, "y" has replaced "x".
    EXPECT_EQ(r.closed, (std::vector<std::string>{"b=", "a=y"}));
}

// A failure doesn't take back what was already delivered, and text pending at the end still comes
// out, as in "<a>text". A start tag cut off inside an attribute value gives no event at all, and
// an empty document counts as malformed.
TEST(XmlParser, MalformedDocumentsDeliverEventsUpToTheError)
{
    struct Case {
        const char* doc;
        std::vector<std::string> events;
    } cases[] = {
        {"<map w=\"1\"><layer/>", {"<map w=1>", "<layer>", "</layer>"}},
        {"<map><layer></map>", {"<map>", "<layer>"}},
        {"<a>text", {"<a>", "text:text"}},
        {"<a b=\"1></a>", {}},
        {"", {}},
        {"<a>&undefined;</a>", {"<a>"}},
    };
    for (const auto& c : cases) {
        SAXParser p;
        ASSERT_TRUE(p.init("UTF-8"));
        Recorder r;
        p.setDelegator(&r);
        EXPECT_FALSE(p.parse(c.doc, std::strlen(c.doc))) << c.doc;
        EXPECT_EQ(r.events, c.events) << c.doc;
    }
}

TEST(XmlParser, HostileDocumentsFailWithoutExpanding)
{
    // Exponential entity expansion is stopped by expat's protection.
    std::string bomb = "<?xml version=\"1.0\"?><!DOCTYPE l [<!ENTITY a \"aaaaaaaaaa\">";
    char prev = 'a';
    // prev trails e by one letter, so each entity is ten references to the one before: a is 10
    // bytes, b 100, c 1000 and so on.
    for (char e = 'b'; e <= 'k'; ++e, ++prev) {
        bomb += std::string("<!ENTITY ") + e + " \"";
        for (int i = 0; i < 10; ++i) bomb += std::string("&") + prev + ";";
        bomb += "\">";
    }
    bomb += "]><l>&k;</l>";
    // An external entity is never fetched: the reference simply yields nothing.
    std::string external =
        "<?xml version=\"1.0\"?><!DOCTYPE l [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><l>&x;</l>";
    // Deep nesting is fine for a SAX parser: no recursion on our side.
    std::string deep;
    for (int i = 0; i < 20000; ++i) deep += "<n>";

    SAXParser p;
    ASSERT_TRUE(p.init("UTF-8"));
    Recorder r;
    p.setDelegator(&r);
    EXPECT_FALSE(p.parse(bomb.data(), bomb.size()));
    // Some text may go out before the expansion is stopped, so the total is bounded instead of
    // expected to be zero.
    size_t total = 0;
    for (const auto& t : r.texts) total += t.size();
    EXPECT_LT(total, size_t(64) << 20);  // far below the 10^10 bytes it asks for

    Recorder r2;
    p.setDelegator(&r2);
    // The result is left open; what matters is that none of the file's text reaches the delegator.
    p.parse(external.data(), external.size());
    for (const auto& t : r2.texts) EXPECT_EQ(t.find("root:"), std::string::npos);

    Recorder r3;
    p.setDelegator(&r3);
    EXPECT_FALSE(p.parse(deep.data(), deep.size()));
    // No element is closed, so the parse fails at the end, yet every start must have been
    // delivered by then.
    EXPECT_EQ(r3.events.size(), 20000u);

    std::string huge(SAXParser::kMaxDocumentBytes + 1, ' ');
    EXPECT_FALSE(p.parse(huge.data(), huge.size()));
}

TEST(XmlParser, NullBufferIsEmptyWhateverItsLength)
{
    SAXParser p;
    ASSERT_TRUE(p.init("UTF-8"));
    Recorder r;
    p.setDelegator(&r);
    // The length is never trusted without a buffer: nothing is read and the document is empty.
    EXPECT_FALSE(p.parse(nullptr, 4096));
    // The final flag ends this empty document, so the next feed begins a new one.
    EXPECT_FALSE(p.feed(nullptr, 4096, true));
    EXPECT_TRUE(r.events.empty());
    // A null piece in the middle of an incremental document adds nothing to it.
    EXPECT_TRUE(p.feed("<a>x", 4, false));
    EXPECT_TRUE(p.feed(nullptr, 4096, false));
    EXPECT_TRUE(p.feed("y</a>", 5, true));
    // The null piece doesn't end the text run either: "x" and "y" arrive as one event.
    EXPECT_EQ(r.events, (std::vector<std::string>{"<a>", "text:xy", "</a>"}));
}

TEST(XmlParser, ParserIsReusableAndParsesFiles)
{
    testsupport::TempDir dir;
    std::string path = dir.write("doc.xml", "<a>one</a>");
    SAXParser p;
    ASSERT_TRUE(p.init("UTF-8"));
    Recorder r;
    p.setDelegator(&r);
    // The string overload takes a file path, unlike the one with a pointer and a length, so this
    // markup is looked up as a name.
    EXPECT_FALSE(p.parse(std::string("<broken")));  // a relative name that isn't found
    EXPECT_TRUE(p.parse(path));
    EXPECT_TRUE(p.parse(path));
    // One recorder gathers both good parses, without a new init between them; the failed one added
    // nothing.
    EXPECT_EQ(r.texts, (std::vector<std::string>{"one", "one"}));
    EXPECT_FALSE(p.parse(dir.file("missing.xml")));
}
