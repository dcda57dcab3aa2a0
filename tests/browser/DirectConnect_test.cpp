// The window-free rules of direct connect: the address split, the public
// address check (a mend: only a valid address counts), the tracker address
// of a private server, the description rule and the clipboard texts.
#include "browser/DirectConnect.h"

#include <gtest/gtest.h>

namespace wg {
namespace {

TEST(DirectConnect, SettleAddressSplitsHostAndPort)
{
    struct Case {
        const char* ip;
        const char* port;
        const char* host;
        const char* settledPort;
    };
    const Case cases[] = {
        {"10.0.0.5:5122", "5121", "10.0.0.5", "5122"}, {"a:b", "", "a", "b"},
        {"192.0.2.9", "", "192.0.2.9", "5121"},        {"192.0.2.9", "5200", "192.0.2.9", "5200"},
        {"192.0.2.9:", "5200", "192.0.2.9", "5121"},   {"", "", "", "5121"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ip);
        const DirectConnect::AddressFields got =
            DirectConnect::settleAddress(QString::fromLatin1(c.ip), QString::fromLatin1(c.port));
        EXPECT_EQ(got.host, QString::fromLatin1(c.host));
        EXPECT_EQ(got.port, QString::fromLatin1(c.settledPort));
    }
}

// An IPv6 literal is not cut at its colons: the fields stay as typed and the
// refusal says the window reaches IPv4 only.
TEST(DirectConnect, SettleAddressTellsAnIPv6LiteralApart)
{
    for (const char* ip : {"::1", "[::1]:5121", "[::1]", "2001:db8::1", "fe80::1%eth0", " 2001:db8::1 "}) {
        SCOPED_TRACE(ip);
        const DirectConnect::AddressFields got = DirectConnect::settleAddress(QString::fromLatin1(ip), u"5200"_qs);
        // The host is compared with the untrimmed text, while the refusal quotes it trimmed: "
        // 2001:db8::1 " stays in the field with both blanks, but the message starts at "2001".
        EXPECT_EQ(got.host, QString::fromLatin1(ip));
        // 5200 is neither the default nor a port in any of these texts, so this fails if the port
        // is reset or read out of the literal.
        EXPECT_EQ(got.port, u"5200"_qs);
        EXPECT_EQ(got.refusal, QStringLiteral("%1 is an IPv6 address: this window reaches IPv4 only")
                                   .arg(QString::fromLatin1(ip).trimmed()));
    }
    // The counterpart: a text with one colon or none is never taken for IPv6, whether its host is
    // a number or a name.
    for (const char* ip : {"10.0.0.5:5122", "a:b", "host.example.test:5121", "192.0.2.9"})
        EXPECT_EQ(DirectConnect::settleAddress(QString::fromLatin1(ip), {}).refusal, QString()) << ip;
}

// An IPv4-mapped IPv6 address names an IPv4 server: the fields take that
// address, and the port after the brackets when one follows.
TEST(DirectConnect, SettleAddressReadsAnIPv4MappedAddressAsItsIPv4Address)
{
    struct Case {
        const char* ip;
        const char* port;
        const char* host;
        const char* settledPort;
    };
    const Case cases[] = {
        {"::ffff:127.0.0.1", "5200", "127.0.0.1", "5200"},
        {" ::FFFF:192.0.2.9 ", "", "192.0.2.9", "5121"},
        {"::ffff:7f00:1", "5200", "127.0.0.1", "5200"},
        {"0:0:0:0:0:ffff:c000:209", "5200", "192.0.2.9", "5200"},
        {"[::ffff:127.0.0.1]:5122", "5200", "127.0.0.1", "5122"},
        {"[::ffff:127.0.0.1]", "5200", "127.0.0.1", "5200"},
        {"[::ffff:127.0.0.1]:", "5200", "127.0.0.1", "5121"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ip);
        const DirectConnect::AddressFields got =
            DirectConnect::settleAddress(QString::fromLatin1(c.ip), QString::fromLatin1(c.port));
        EXPECT_EQ(got.refusal, QString());
        EXPECT_EQ(got.host, QString::fromLatin1(c.host));
        EXPECT_EQ(got.port, QString::fromLatin1(c.settledPort));
    }
}

// Text that names no address the window can read is refused with its reason,
// the fields as typed: never cut at its colons, never an empty name looked up.
TEST(DirectConnect, SettleAddressRefusesTextThatIsNoAddress)
{
    // This hint ends the refusals about colons, about brackets around something other than IPv6,
    // and about a missing host. The text for misshapen brackets shows its own forms and goes
    // without it.
    const QString forms = u" (write HOST or HOST:PORT)"_qs;
    const QString colons = u"it holds more than one \":\" and is no IPv6 address"_qs + forms;
    const QString shape = u"brackets are written around an IPv6 address, as in [ADDRESS] or [ADDRESS]:PORT"_qs;
    struct Case {
        const char* ip;
        QString why; ///< after "TEXT is not an address this window can read: "
    };
    // "2001:db8:0:0:0:0:0:1:5121" has nine groups where IPv6 allows eight, so the port cannot be
    // told from the address and the text is refused, not guessed at. A closing bracket without an
    // opening one, as in "::1]:5121", falls under the colon rule; the bracket rules apply to texts
    // that begin with "[".
    const Case cases[] = {
        {"a:b:c", colons},
        {"::ffff:127.0.0.1:5121", colons},
        {"::1]:5121", colons},
        {"2001:db8:0:0:0:0:0:1:5121", colons},
        {"2001:db8::1 5121", colons},
        {"::1/128", colons},
        {"::1:", colons},
        {"::1::", colons},
        {"fe80::1%lo%lo", colons},
        {"10.0.0.5:5122:x", colons},
        {"[127.0.0.1]:5121", u"brackets are written around an IPv6 address, and 127.0.0.1 is none"_qs + forms},
        {"[example.com]:5121", u"brackets are written around an IPv6 address, and example.com is none"_qs + forms},
        {"[]", shape},
        {"[]:5121", shape},
        {"[::1", shape},
        {"[::1]5121", shape},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ip);
        const QString typed = QString::fromLatin1(c.ip);
        const DirectConnect::AddressFields got = DirectConnect::settleAddress(typed, u"5200"_qs);
        EXPECT_EQ(got.refusal, typed + u" is not an address this window can read: "_qs + c.why);
        EXPECT_EQ(got.host, typed);
        EXPECT_EQ(got.port, u"5200"_qs);
    }
    // One colon passes the colon rule, but nothing except blanks stands before it. The message
    // quotes the trimmed text, so " :5121" is told as ":5121 names no host", while the field keeps
    // its blank.
    for (const char* ip : {":5121", " :5121", ":"}) {
        SCOPED_TRACE(ip);
        const QString typed = QString::fromLatin1(ip);
        const DirectConnect::AddressFields got = DirectConnect::settleAddress(typed, u"5200"_qs);
        EXPECT_EQ(got.refusal, typed.trimmed() + u" names no host"_qs + forms);
        EXPECT_EQ(got.host, typed);
    }
}

TEST(DirectConnect, PortsOutsideOneTo65535AreRefused)
{
    // An empty result means the port is accepted. Leading zeros and outer blanks do no harm:
    // "00080" is port 80 although it has five digits.
    for (const char* port : {"1", "5121", "65535", "00080", " 5121", "5121 "})
        EXPECT_EQ(DirectConnect::portRefusal(QString::fromLatin1(port)), QString()) << port;
    // Signs, hex, inner blanks and empty text are refused even where a lenient number reader would
    // find a valid port, as in "+80". The message repeats the text as given, not a parsed number.
    for (const char* port : {"0", "65536", "99999", "123456", "-1", "+80", "51a", "51 21", "", "0x50"})
        EXPECT_EQ(DirectConnect::portRefusal(QString::fromLatin1(port)),
                  QStringLiteral("Port %1 cannot be used: a port is a whole number from 1 to 65535")
                      .arg(QString::fromLatin1(port)))
            << port;
}

TEST(DirectConnect, PublicAddressAnswerMustBeAnAddress)
{
    struct Case {
        const char* answer;
        const char* address;
    };
    const Case cases[] = {
        {"203.0.113.7", "203.0.113.7"},
        {"203.0.113.7\r\n", "203.0.113.7"},
        {"  203.0.113.7 \n", "203.0.113.7"},
        {"<html><body>502 Bad Gateway</body></html>", ""},
        {"", ""},
        {"203.0.113", ""},
        {"0.1.2.3", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        EXPECT_EQ(DirectConnect::publicAddressOf(QString::fromLatin1(c.answer)), QString::fromLatin1(c.address));
    }
}

TEST(DirectConnect, PrivateServerIsRegisteredUnderThePublicAddress)
{
    int asked = 0;
    // Makes the lookup callback that trackerAddress may call, and counts each call in asked. The
    // inner lambda copies the text pointer because the parameter is gone by the time the callback
    // runs.
    const auto answer = [&](const char* text) {
        return [&asked, text] {
            ++asked;
            return QString::fromLatin1(text);
        };
    };
    EXPECT_EQ(
        DirectConnect::trackerAddress(QStringLiteral("192.168.1.20"), QStringLiteral("5121"), answer("203.0.113.7")),
        QStringLiteral("203.0.113.7:5121"));
    EXPECT_EQ(asked, 1);
    // When the lookup gives nothing usable, be it empty text or an HTML page, the private address
    // itself is returned with its port; the result is never empty or built from the page.
    EXPECT_EQ(DirectConnect::trackerAddress(QStringLiteral("10.0.0.5"), QStringLiteral("5122"), answer("")),
              QStringLiteral("10.0.0.5:5122"));
    EXPECT_EQ(DirectConnect::trackerAddress(QStringLiteral("172.16.0.1"), QStringLiteral("5121"),
                                            answer("<html>oops</html>")),
              QStringLiteral("172.16.0.1:5121"));
    // Three private servers, three lookups: one per call, with neither a retry after a bad answer
    // nor a remembered earlier one.
    EXPECT_EQ(asked, 3);
    // A public server never asks.
    EXPECT_EQ(
        DirectConnect::trackerAddress(QStringLiteral("198.51.100.2"), QStringLiteral("5121"), answer("203.0.113.7")),
        QStringLiteral("198.51.100.2:5121"));
    EXPECT_EQ(
        DirectConnect::trackerAddress(QStringLiteral("172.32.0.1"), QStringLiteral("5121"), answer("203.0.113.7")),
        QStringLiteral("172.32.0.1:5121"));
    EXPECT_EQ(asked, 3);
}

TEST(DirectConnect, MasterDescriptionReplacesOnlyLongerCleanText)
{
    struct Case {
        QString shown;
        QString master;
        bool replaces;
    };
    // The master text must be strictly longer in UTF-8 bytes and free of U+FFFD, the mark of
    // damaged decoding. Five bytes against five keeps the shown text. Counted in characters, both
    // "é" rows would turn round: 4 against 7 would not replace, and 8 against 4 would.
    const Case cases[] = {
        {QStringLiteral("Short"), QStringLiteral("A longer description"), true},
        {QStringLiteral("Same!"), QStringLiteral("Equal"), false},
        {QStringLiteral("Short"), QStringLiteral("Longer but \uFFFD damaged"), false},
        // Bytes, not characters: four "é" are eight bytes.
        {QStringLiteral("abcdefg"), QStringLiteral("\u00e9\u00e9\u00e9\u00e9"), true},
        {QStringLiteral("\u00e9\u00e9\u00e9\u00e9"), QStringLiteral("abcdefgh"), false},
        {QString(), QStringLiteral("x"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.master.toStdString());
        EXPECT_EQ(DirectConnect::masterDescriptionReplaces(c.shown, c.master), c.replaces);
    }
}

TEST(DirectConnect, ClipboardLinesOfMixedLineEnds)
{
    // "\r\n" is one break, not two, so no empty line appears between "a" and "b". Lines are not
    // trimmed: "d " keeps its blank.
    EXPECT_EQ(DirectConnect::clipboardLines(QStringLiteral("a\r\nb\rc\nd ")),
              (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d ")}));
    // Empty lines are kept, also the one after a final line end, so this text gives four entries.
    // Code that walks the list has to expect empty ones.
    EXPECT_EQ(DirectConnect::clipboardLines(QStringLiteral("a\n\nb\n")),
              (QStringList{QStringLiteral("a"), QString(), QStringLiteral("b"), QString()}));
}

TEST(DirectConnect, ClipboardReportAndCounts)
{
    // The lists come in the order added, known, other, with a blank line between sections and no
    // line end after the last.
    EXPECT_EQ(DirectConnect::clipboardReport({QStringLiteral("198.51.100.2:5121")}, {QStringLiteral("192.0.2.1:5121")},
                                             {QStringLiteral("203.0.113.3:5121")}),
              QStringLiteral("Added\n198.51.100.2:5121\n\nKnown\n192.0.2.1:5121\n\nOther\n203.0.113.3:5121"));
    // An empty list keeps its heading. "Added" is followed by three line ends: the heading's own,
    // then the two that part the sections.
    EXPECT_EQ(DirectConnect::clipboardReport({}, {}, {}), QStringLiteral("Added\n\n\nKnown\n\n\nOther\n"));
    // The numbers fill the sentence in argument order: added, the total they are out of, already
    // tracked. The wording is fixed, so 1 still reads "1 servers".
    EXPECT_EQ(
        DirectConnect::clipboardCountMessage(1, 2, 3),
        QStringLiteral("Processing Complete: Added 1 servers to tracking, out of 2 servers. 3 Servers were already "
                       "being tracked."));
}

} // namespace
} // namespace wg
