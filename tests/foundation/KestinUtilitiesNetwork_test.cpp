/*
 * Runs address texts through three separate checks, for dotted form, validity and private range,
 * and then confirms that the machine's own address passes the validity check and parses as IPv4.
 */
#include "foundation/KestinUtilitiesNetwork.h"

#include <QHostAddress>

#include <gtest/gtest.h>

using namespace wg;

namespace {
struct AddressCase {
    const char* text;
    bool isIP;
    bool valid;
    bool isPrivate;
};
} // namespace

TEST(KestinUtilitiesNetwork, AddressChecks)
{
    // The checks are independent, so one text can pass one and fail another. A zero first field is
    // invalid but a zero last field is not. The private check accepts "10.x.y.z" without looking
    // at the later fields, yet refuses "10.0.0", which has too few. For 172 the second field must
    // lie from 16 to 31.
    const AddressCase cases[] = {
        {"1.2.3.4", true, true, false},
        {"0.0.0.0", true, false, false},
        {"300.1.1.1", true, false, false},     // IsIP has no range check
        {"1.2.3", false, false, false},
        {"1.2.3.4.", false, true, false},      // five fields; the fifth is not looked at
        {"a.b.c.d", false, false, false},
        {"1.00.2.3", false, false, false},
        {"1.2.3.0", true, true, false},
        {"0.1.2.3", true, false, false},
        {"01.2.3.4", true, false, false},
        {"1.2.3.256", true, false, false},
        {"1.2.3.-1", true, false, false},
        {"1.2.3.4.5", false, true, false},
        {"", false, false, false},
        {"172.15.0.1", true, true, false},
        {"172.32.0.1", true, true, false},
        {"172.16.0.1", true, true, true},
        {"172.31.255.255", true, true, true},
        {"10.1.2.3", true, true, true},
        {"10.x.y.z", false, false, true},
        {"192.168.1.1", true, true, true},
        {"192.169.0.1", true, true, false},
        {"10.0.0", false, false, false},
    };
    for (const AddressCase& c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromLatin1(c.text);
        EXPECT_EQ(KestinUtilities::IsIP(text), c.isIP);
        EXPECT_EQ(KestinUtilities::getIsValidIPAddress(text), c.valid);
        EXPECT_EQ(KestinUtilities::getIsPrivateIPAddress(text), c.isPrivate);
    }
}

TEST(KestinUtilitiesNetwork, LocalAddressIsADottedAddress)
{
    const QString local = KestinUtilities::getLocalIP();
    EXPECT_TRUE(KestinUtilities::getIsValidIPAddress(local)) << local.toStdString();
    // The validity check alone would let a text with five fields through; QHostAddress does not
    // parse one as IPv4.
    EXPECT_EQ(QHostAddress(local).protocol(), QAbstractSocket::IPv4Protocol);
}
