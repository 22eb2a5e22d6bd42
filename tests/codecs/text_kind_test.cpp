// What a decoded text is taken for: links with the host a browser would contact, Wi-Fi networks
// with their escapes, contacts of MECARD and vCard, calendar events, and texts that only look
// like one of those.
#include <gtest/gtest.h>

#include "codecs/content_lines.h"
#include "codecs/text_kind.h"

using velmora::readTextKind;
using velmora::TextKind;

namespace {

using Strings = std::vector<std::string>;

velmora::UrlText link(const std::string& text) {
    const velmora::ReadText read = readTextKind(text);
    EXPECT_EQ(read.kind, TextKind::Url) << text;
    return read.url;
}

velmora::WifiText wifi(const std::string& text) {
    const velmora::ReadText read = readTextKind(text);
    EXPECT_EQ(read.kind, TextKind::Wifi) << text;
    return read.wifi;
}

velmora::ContactText contact(const std::string& text) {
    const velmora::ReadText read = readTextKind(text);
    EXPECT_EQ(read.kind, TextKind::Contact) << text;
    return read.contact;
}

}  // namespace

TEST(LinkShowsRealHost, UserInformationIsNotTheHost) {
    velmora::UrlText url = link("https://good.example@evil.example/");
    EXPECT_EQ(url.host, "evil.example");
    EXPECT_EQ(url.userInfo, "good.example");
    EXPECT_EQ(url.address, "https://good.example@evil.example/");
    url = link("HTTPS://good.example:secret@Evil.Example:8443/login?next=good.example");
    EXPECT_EQ(url.scheme, "https");
    EXPECT_EQ(url.host, "evil.example");
    // The last @ of the authority ends the user information, as in browsers.
    EXPECT_EQ(link("http://a@good.example@evil.example/").host, "evil.example");
    // An @ in the path or query does not move the host.
    EXPECT_EQ(link("https://good.example/@evil.example").host, "good.example");
    EXPECT_EQ(link("https://good.example?u=a@evil.example").host, "good.example");
    // Percent-encoded dots are dots to the browser.
    EXPECT_EQ(link("https://evil%2Eexample/").host, "evil.example");
}

TEST(LinkShowsRealHost, IdnHostsInBothForms) {
    velmora::UrlText url = link("https://bücher.example/katalog");
    EXPECT_EQ(url.host, "xn--bcher-kva.example");
    EXPECT_EQ(url.hostUnicode, "bücher.example");
    url = link("https://xn--bcher-kva.example/");
    EXPECT_EQ(url.host, "xn--bcher-kva.example");
    EXPECT_EQ(url.hostUnicode, "bücher.example");
    // Capitals are mapped as browsers map them.
    EXPECT_EQ(link("http://BÜCHER.example").host, "xn--bcher-kva.example");
    // A Cyrillic а in a Latin-looking name shows as the foreign name it is.
    url = link("https://\xD0\xB0pple.com/");
    EXPECT_NE(url.host, "apple.com");
    EXPECT_EQ(url.host.rfind("xn--", 0), 0u) << url.host;
    EXPECT_EQ(url.hostUnicode, "\xD0\xB0pple.com");
    EXPECT_EQ(link("http://[2001:DB8::1]:8080/").host, "[2001:db8::1]");
}

TEST(LinkShowsRealHost, AmbiguousOrBrokenLinksAreText) {
    for (const char* text : {"https://evil.example\\@good.example/", "https://good.example%40evil.example/",
                             "https://xn--a.example/", "https:///path", "https://host:80a/", "http:good.example",
                             "https://a.example/ and more words", "https://a b.example/", "https://[::1/", "http://[]/", "http://[127.0.0.1]/",
                             "ftp://files.example/", "javascript:alert(1)", "www.example.com"}) {
        EXPECT_EQ(readTextKind(text).kind, TextKind::Text) << text;
    }
}

TEST(LinkShowsRealHost, OtherSchemes) {
    velmora::UrlText url = link("mailto:Anna@Bücher.example?subject=Hi");
    EXPECT_EQ(url.target, "Anna@Bücher.example");
    EXPECT_EQ(url.host, "xn--bcher-kva.example");
    EXPECT_EQ(link("mailto:a@x.example,b@y.example").host, "");
    url = link("tel:+1-555-0100");
    EXPECT_EQ(url.target, "+1-555-0100");
    url = link("geo:48.2010,16.3695;u=30");
    EXPECT_EQ(url.target, "48.2010,16.3695");
    EXPECT_EQ(link(" https://a.example/\r\n").address, "https://a.example/");
    for (const char* text : {"tel:", "tel:call-me", "geo:north,south", "geo:1", "mailto:"})
        EXPECT_EQ(readTextKind(text).kind, TextKind::Text) << text;
}

TEST(WifiFieldsFollowEscapes, EscapedSeparators) {
    const velmora::WifiText net = wifi(R"(WIFI:T:WPA;S:My\;Net\:5\,G\\;P:p\;a\:s\,s\\w\"d;;)");
    EXPECT_EQ(net.ssid, R"(My;Net:5,G\)");
    EXPECT_EQ(net.password, R"(p;a:s,s\w"d)");
    EXPECT_EQ(net.security, "WPA");
    EXPECT_FALSE(net.hidden);
}

TEST(WifiFieldsFollowEscapes, HiddenOpenAndReordered) {
    velmora::WifiText net = wifi("WIFI:S:Attic;H:true;T:WEP;P:12345;;");
    EXPECT_TRUE(net.hidden);
    EXPECT_EQ(net.security, "WEP");
    EXPECT_EQ(net.password, "12345");
    net = wifi("WIFI:T:nopass;S:Café 网络;;");
    EXPECT_EQ(net.ssid, "Café 网络");
    EXPECT_EQ(net.password, "");
    EXPECT_FALSE(wifi("WIFI:S:x;H:false;;").hidden);
    // Without a network name there is nothing to join.
    EXPECT_EQ(readTextKind("WIFI:T:WPA;P:secret;;").kind, TextKind::Text);
    EXPECT_EQ(readTextKind("WIFI: is free here").kind, TextKind::Text);
}

TEST(ContactsFromMecardAndVcard, MecardWithSeveralNumbers) {
    const velmora::ContactText person =
        contact(R"(MECARD:N:Doe,John;TEL:+15550100;TEL:+15550199;EMAIL:john@example.com;)"
                R"(ADR:,,1 Main St\, Apt 2,Springfield,IL,62701,USA;NOTE:a\;b;;)");
    EXPECT_EQ(person.name, "John Doe");
    EXPECT_EQ(person.numbers, (Strings{"+15550100", "+15550199"}));
    EXPECT_EQ(person.emails, (Strings{"john@example.com"}));
    EXPECT_EQ(person.addresses, (Strings{"1 Main St, Apt 2, Springfield, IL, 62701, USA"}));
    // The saved card is a vCard 3.0 that reads back to the same person.
    EXPECT_EQ(person.vcard.rfind("BEGIN:VCARD\r\nVERSION:3.0\r\n", 0), 0u);
    EXPECT_NE(person.vcard.find("ADR:;;1 Main St\\, Apt 2;Springfield;IL;62701;USA\r\n"), std::string::npos);
    EXPECT_NE(person.vcard.find("NOTE:a\\;b\r\n"), std::string::npos);
    const velmora::ContactText again = contact(person.vcard);
    EXPECT_EQ(again.name, person.name);
    EXPECT_EQ(again.numbers, person.numbers);
    EXPECT_EQ(again.addresses, person.addresses);
}

TEST(ContactsFromMecardAndVcard, Vcard3WithFoldedLines) {
    const velmora::ContactText person = contact(
        "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Gump;Forrest;;Mr.;\r\nFN:Forrest Gump\r\nORG:Bubba Gump Shrimp Co.\r\n"
        "TEL;TYPE=WORK,VOICE:(111) 555-1212\r\nitem1.TEL;TYPE=HOME:(404) 555-1212\r\n"
        "ADR;TYPE=WORK:;;100 Waters Edge;Baytown;LA;30314;United States of Amer\r\n ica\r\n"
        "EMAIL:forrestgump@exa\r\n\tmple.com\r\nEND:VCARD\r\n");
    EXPECT_EQ(person.name, "Forrest Gump");
    EXPECT_EQ(person.organization, "Bubba Gump Shrimp Co.");
    EXPECT_EQ(person.numbers, (Strings{"(111) 555-1212", "(404) 555-1212"}));
    EXPECT_EQ(person.addresses, (Strings{"100 Waters Edge, Baytown, LA, 30314, United States of America"}));
    EXPECT_EQ(person.emails, (Strings{"forrestgump@example.com"}));
}

TEST(ContactsFromMecardAndVcard, Vcard4WithLineFeedsAndTelUris) {
    const velmora::ContactText person =
        contact("BEGIN:VCARD\nVERSION:4.0\nN:Lovelace;Ada;;;\nTEL;VALUE=uri;TYPE=\"voice,cell\":tel:+44-20-7946-0\n"
                " 958\nTEL;VALUE=uri:tel:+44-20-7946-0000\nADR:;;12 St James\\, Square;London;;SW1Y 4JH;UK\nEND:VCARD");
    // Without FN the structured name is shown in reading order.
    EXPECT_EQ(person.name, "Ada Lovelace");
    EXPECT_EQ(person.numbers, (Strings{"+44-20-7946-0958", "+44-20-7946-0000"}));
    EXPECT_EQ(person.addresses, (Strings{"12 St James, Square, London, SW1Y 4JH, UK"}));
    // The saved file keeps every line, with CR LF line ends.
    EXPECT_EQ(person.vcard, "BEGIN:VCARD\r\nVERSION:4.0\r\nN:Lovelace;Ada;;;\r\nTEL;VALUE=uri;TYPE=\"voice,cell\":"
                            "tel:+44-20-7946-0\r\n 958\r\nTEL;VALUE=uri:tel:+44-20-7946-0000\r\nADR:;;12 St James\\, "
                            "Square;London;;SW1Y 4JH;UK\r\nEND:VCARD\r\n");
    // A card cut short still saves as a complete file.
    EXPECT_EQ(contact("BEGIN:VCARD\nFN:Cut").vcard, "BEGIN:VCARD\r\nFN:Cut\r\nEND:VCARD\r\n");
    // A card with nobody in it is only a text.
    EXPECT_EQ(readTextKind("BEGIN:VCARD\r\nVERSION:3.0\r\nEND:VCARD").kind, TextKind::Text);
}

TEST(EventsBecomeCalendarFiles, LoneEventIsWrapped) {
    const velmora::ReadText read = readTextKind(
        "BEGIN:VEVENT\nSUMMARY:Team\\, weekly\nDTSTART:20240131T090000Z\nDTEND:20240131T100000Z\n"
        "LOCATION:Room 4\nEND:VEVENT");
    ASSERT_EQ(read.kind, TextKind::Event);
    EXPECT_EQ(read.event.summary, "Team, weekly");
    EXPECT_EQ(read.event.start, "20240131T090000Z");
    EXPECT_EQ(read.event.end, "20240131T100000Z");
    EXPECT_EQ(read.event.location, "Room 4");
    EXPECT_EQ(read.event.calendar,
              "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Velmora//Velmora//EN\r\nBEGIN:VEVENT\r\nSUMMARY:Team\\, "
              "weekly\r\nDTSTART:20240131T090000Z\r\nDTEND:20240131T100000Z\r\nLOCATION:Room 4\r\nEND:VEVENT\r\n"
              "END:VCALENDAR\r\n");
}

TEST(EventsBecomeCalendarFiles, CalendarIsKeptAndFirstEventShown) {
    const std::string calendar = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nSUMMARY:not an event\r\nBEGIN:VEVENT\r\n"
                                 "SUMMARY:First\r\n  part\r\nDTSTART;VALUE=DATE:20240301\r\nEND:VEVENT\r\n"
                                 "BEGIN:VEVENT\r\nSUMMARY:Second\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    const velmora::ReadText read = readTextKind(calendar);
    ASSERT_EQ(read.kind, TextKind::Event);
    EXPECT_EQ(read.event.summary, "First part");
    EXPECT_EQ(read.event.start, "20240301");
    EXPECT_EQ(read.event.calendar, calendar);
    EXPECT_EQ(readTextKind("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nEND:VCALENDAR").kind, TextKind::Text);
}

TEST(ContentLinesRoundTrip, FoldingKeepsCharactersWhole) {
    std::string text = "NOTE:";
    for (int i = 0; i < 60; ++i) text += "ü";
    const std::string folded = velmora::foldContentLine(text);
    size_t start = 0;
    for (size_t end; (end = folded.find("\r\n", start)) != std::string::npos; start = end + 2) {
        EXPECT_LE(end - start, 75u);
        // Every piece after the first starts with the fold's space and then a whole character.
        const unsigned char first = static_cast<unsigned char>(folded[start + (start ? 1 : 0)]);
        EXPECT_NE(first & 0xC0, 0x80);
    }
    const std::vector<velmora::ContentLine> lines = velmora::contentLines(folded);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ("NOTE:" + lines[0].value, text);
}
