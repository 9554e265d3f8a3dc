// Bare addresses become links, and server HTML becomes label markup through the allow-list.
#include <gtest/gtest.h>
#include <pango/pango.h>

#include <regex>
#include <string>

#include "platform/html/html_plain_text.h"
#include "platform/html/html_to_pango.h"
#include "platform/html/linkify_html.h"

namespace html {
namespace {

// Results are compared whole, so an input that must pass unchanged is repeated as its own
// expectation.
struct Case {
  const char* input;
  const char* expected;
};

// An address starting with www gets https in the link while its text stays as typed, and schemes
// match in either case. A closing bracket belongs to the address only if its opening one does too:
// A_(b) keeps it, a). loses both bracket and full stop. An ampersand already escaped is not
// escaped again.
TEST(LinkifyHtml, wrapsBareAddressesAndKeepsPunctuationOutside) {
  // clang-format off
  const Case cases[] = {
      {"see www.example.org.", "see <a href=\"https://www.example.org\">www.example.org</a>."},
      {"WWW.Example.org", "<a href=\"https://WWW.Example.org\">WWW.Example.org</a>"},
      {"HTTPS://x.at/a?b=1&amp;c=2!?", "<a href=\"HTTPS://x.at/a?b=1&amp;c=2\">HTTPS://x.at/a?b=1&amp;c=2</a>!?"},
      {"(http://x.at/wiki)", "(<a href=\"http://x.at/wiki\">http://x.at/wiki</a>)"},
      {"http://x.at/A_(b)", "<a href=\"http://x.at/A_(b)\">http://x.at/A_(b)</a>"},
      {"http://x.at/a).", "<a href=\"http://x.at/a\">http://x.at/a</a>)."},
      {"two http://a.at, http://b.at", "two <a href=\"http://a.at\">http://a.at</a>, <a href=\"http://b.at\">http://b.at</a>"},
      {"no address here: ftp://x.at", "no address here: ftp://x.at"},
      {"", ""},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(linkifyHtml(c.input), c.expected) << c.input;
}

// Text inside an anchor is left as it is up to the closing tag, or to the end if none comes. The
// tag name must match as a whole, so abbr does not count as an anchor, and a stray closing tag
// does not stop later addresses from being linked.
TEST(LinkifyHtml, leavesAnchorsAloneAndResumesAfterThem) {
  const Case cases[] = {
      {"<A HREF=\"http://a.at\">http://a.at</A> and http://b.at",
       "<A HREF=\"http://a.at\">http://a.at</A> and <a href=\"http://b.at\">http://b.at</a>"},
      {"<p>x <a>www.a.at</a></p><b>www.b.at</b>",
       "<p>x <a>www.a.at</a></p><b><a href=\"https://www.b.at\">www.b.at</a></b>"},
      {"<abbr>www.a.at</abbr>", "<abbr><a href=\"https://www.a.at\">www.a.at</a></abbr>"},
      {"<a href=x>open www.a.at", "<a href=x>open www.a.at"},
      {"</a>www.a.at", "</a><a href=\"https://www.a.at\">www.a.at</a>"},
  };
  for (const Case& c : cases) EXPECT_EQ(linkifyHtml(c.input), c.expected) << c.input;
}

// Chat messages and server HTML are outside text of any length: the scan must neither recurse
// per character nor go over the text again for every candidate.
TEST(LinkifyHtml, longUnclosedTagsAndAddressesAreScannedWhole) {
  for (std::size_t n : {10u, 1'000u, 50'000u, 1'000'000u}) {
    // Neither the quote nor the tag is ever closed, so the scan meets the end of the text inside
    // an attribute and must give it all back.
    const std::string openTag = "<p title=\"" + std::string(n, 'x');
    EXPECT_EQ(linkifyHtml(openTag), openTag) << n;
    const std::string brackets(n, '<');
    EXPECT_EQ(linkifyHtml(brackets), brackets) << n;
    const std::string address = "http://x.at/" + std::string(n, 'a');
    EXPECT_EQ(linkifyHtml(address), "<a href=\"" + address + "\">" + address + "</a>") << n;
    // No bracket opens in this address, so all n closing ones and the n full stops after them stay
    // outside the link. Counting brackets afresh for each one trimmed would make this quadratic.
    const std::string closers = "www.x.at" + std::string(n, ')') + std::string(n, '.');
    EXPECT_EQ(linkifyHtml(closers), "<a href=\"https://www.x.at\">www.x.at</a>" + std::string(n, ')') + std::string(n, '.'))
        << n;
    std::string tags;
    // Whole anchors of 15 characters are added until the length reaches n: one for 10, 67 for
    // 1,000.
    for (std::size_t i = 0; tags.size() < n; ++i) tags += "<a>www.a.at</a>";
    EXPECT_EQ(linkifyHtml(tags), tags) << n;
  }
}

// Synonyms fold into one tag: strong becomes b, em becomes i, del becomes s. Paragraphs are parted
// by a blank line and br gives a single break; nested list items are indented by two spaces. Runs
// of white space shrink to one space except inside pre. An unknown tag such as mehr goes but its
// text stays, and bare & and < are escaped so that the result remains valid markup.
TEST(HtmlToPango, keepsAllowedFormattingAndGivesOnlyTextOfTheRest) {
  // clang-format off
  const Case cases[] = {
      {"<b>fett</b> <strong>x</strong> <em>y</em> <u>z</u> <del>w</del>",
       "<b>fett</b> <b>x</b> <i>y</i> <u>z</u> <s>w</s>"},
      {"<p>Eins</p><p>Zwei<br>Drei</p>", "Eins\n\nZwei\nDrei"},
      {"<ul><li>a</li><li>b<ul><li>c</li></ul></li></ul><ol><li>x</li><li>y</li></ol>",
       "• a\n• b\n  • c\n\n1. x\n2. y"},
      {"  viel   \n  Raum  ", "viel Raum"},
      {"<span style=\"color:red\" onclick=\"x()\">Text</span> & a < b <mehr>c</mehr>", "Text &amp; a &lt; b c"},
      {"<h2>Titel</h2>Text", "<b>Titel</b>\n\nText"},
      {"<pre>a  b\n c</pre>", "a  b\n c"},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(htmlToPango(c.input), c.expected) << c.input;
}

// Unlike unknown tags, these take their inner text with them. A picture's alt text is not shown in
// its place either.
TEST(HtmlToPango, dropsScriptsStylesAndPicturesWithTheirContent) {
  const Case cases[] = {
      {"a<script>alert(1)</script>b", "ab"},
      {"<style>p{}</style><p>x</p>", "x"},
      {"<img src=\"http://127.0.0.1:1/tracker.png\" alt=\"bild\">x", "x"},
      {"<iframe src=\"http://x.at\">frame</iframe><svg><text>s</text></svg>y", "y"},
  };
  for (const Case& c : cases) EXPECT_EQ(htmlToPango(c.input), c.expected) << c.input;
}

// A refused or missing address costs only the link, and its text remains. The scheme is matched in
// either case, so TEL passes and keeps its spelling. In the address a bare & comes out escaped,
// while the quote entity is not escaped twice.
TEST(HtmlToPango, keepsLinksOnlyForWebMailAndPhoneAddresses) {
  const Case cases[] = {
      {"<a href=\"https://x.at/?a=1&b=&quot;2\">Seite</a>", "<a href=\"https://x.at/?a=1&amp;b=&quot;2\">Seite</a>"},
      {"<a href=\"mailto:a@b.at\">Mail</a> <a href=\"TEL:+431\">Tel</a>",
       "<a href=\"mailto:a@b.at\">Mail</a> <a href=\"TEL:+431\">Tel</a>"},
      {"<a href=\"javascript:alert(1)\">böse</a>", "böse"},
      {"<a href=\"file:///etc/passwd\">Datei</a>", "Datei"},
      {"<a href=\"/relativ\">rel</a> <a>ohne</a>", "rel ohne"},
  };
  for (const Case& c : cases) EXPECT_EQ(htmlToPango(c.input), c.expected) << c.input;
}

// For owners that decide on the tap themselves: any address with a scheme stays a link, escaped;
// one without a scheme still gives its text alone.
TEST(HtmlToPango, keepsEveryAddressWithASchemeWhenAsked) {
  const Case cases[] = {
      {"<a href=\"javascript:alert(&quot;1&quot;)\">böse</a>", "<a href=\"javascript:alert(&quot;1&quot;)\">böse</a>"},
      {"<a href=\"file:///etc/passwd\">Datei</a>", "<a href=\"file:///etc/passwd\">Datei</a>"},
      {"<a href=\"https://x.at\">Seite</a>", "<a href=\"https://x.at\">Seite</a>"},
      {"<a href=\"#oben\">oben</a> <a href=\"/relativ\">rel</a>", "oben rel"},
  };
  // The first two inputs give bare text under the default rule tested above; only the second
  // argument makes them links.
  for (const Case& c : cases) EXPECT_EQ(htmlToPango(c.input, LinkAddresses::anyWithScheme), c.expected) << c.input;
}

TEST(HtmlToPango, givesMarkupPangoAcceptsForBrokenAndDeepInput) {
  std::string deep;
  // A thousand nested tags, none of them closed, to try the converter's depth.
  for (int i = 0; i < 1000; ++i) deep += "<span>";
  deep += "tief";
  const std::string inputs[] = {
      "<b>offen <i>überkreuz</b> weiter</i>",
      "<p>ungeschlossen <ul><li>eins<li>zwei",
      "text &amp; &lt;tag&gt; &#x1F600; &bogus;",
      linkifyHtml("<p>Siehe www.example.org/a?b=1&c=2.</p>"),
      deep,
  };
  // Links in the result are meant for GTK labels, which handle the anchor tag themselves. Pango's
  // own parser rejects it as unknown, so anchors are taken out before the check and their text
  // stays.
  const std::regex anchors("</?a[^>]*>");
  for (const std::string& input : inputs) {
    const std::string markup = std::regex_replace(htmlToPango(input), anchors, "");
    GError* error = nullptr;
    // Only acceptance matters here: the length -1 means the text ends at its null, 0 means no
    // accelerator mark, and the parsed results are not asked for.
    EXPECT_TRUE(pango_parse_markup(markup.c_str(), -1, 0, nullptr, nullptr, nullptr, &error))
        << input.substr(0, 80) << ": " << (error ? error->message : "");
    if (error) g_error_free(error);
  }
}

}  // namespace
}  // namespace html

// A non-breaking space counts as white space when the ends are trimmed, so a paragraph holding
// only that, followed by a break, gives an empty string. Breaks between texts stay as newlines.
TEST(HtmlPlainText, givesTheTextNodesWithBreaksTrimmed) {
  // Declared again because the other Case sits inside the html namespace, which is closed by now.
  struct Case {
    const char* input;
    const char* expected;
  };
  // clang-format off
  const Case cases[] = {
      {"<p>Mo–Fr<br>9–17 Uhr</p>", "Mo–Fr\n9–17 Uhr"},
      {"<p> </p>", ""},
      {"<p>&nbsp;</p><br>", ""},
      {"  <div><b>Büro</b> <i>offen</i></div>  ", "Büro offen"},
      {"", ""},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(html::htmlToPlainText(c.input), c.expected) << c.input;
}
