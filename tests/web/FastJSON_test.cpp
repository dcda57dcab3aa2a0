/*
 * Checks a lenient JSON reader and a growing byte buffer through their public calls. A parse ends
 * in one of three ways, and the tests keep them apart: no value for a null text, a Dictionary, or
 * an UnsupportedFormatException with an empty message. The helpers in the anonymous namespace turn
 * these outcomes into gtest expectations, so most tests only state a text and its result. One test
 * renders the parsed tree back to JSON and compares it with what Python's json module makes of the
 * same text. The buffer tests stand on their own and watch both capacity and content.
 */
#include "web/FastJSON.h"

#include "web/FastBuffer.h"
#include "PythonPeer.h"

#include "platform/RuntimeException.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

using namespace wg;
using namespace Qt::Literals::StringLiterals;

namespace {

// A missing result is recorded as a failure but does not stop the test: the caller goes on with an
// empty Dictionary, so later expectations may fail as a consequence. An exception from the parser
// passes through.
Dictionary parseOk(const QByteArray& text)
{
    const std::optional<Dictionary> d = FastJSON::parse(text);
    EXPECT_TRUE(d.has_value()) << text.toStdString();
    return d.value_or(Dictionary());
}

// The exact type is checked first because value() would quietly give an empty Dictionary for a
// missing key or a value of another type, which looks just like an empty object or array.
Dictionary child(const Dictionary& d, const QString& key)
{
    const QVariant v = d.value(key);
    EXPECT_EQ(v.metaType(), QMetaType::fromType<Dictionary>()) << key.toStdString();
    return v.value<Dictionary>();
}

// True only for the format error. Any other exception type escapes and fails the calling test, and
// a message that is not empty is recorded as a failure although the result is still true.
bool fails(const QByteArray& text)
{
    try {
        (void)FastJSON::parse(text);
        return false;
    } catch (const UnsupportedFormatException& e) {
        EXPECT_TRUE(e.Message.isEmpty());
        return true;
    }
}

// Renders a parse result the way Python's json.dumps(sort_keys) would, so the
// two can be compared as texts. Arrays come back as dictionaries, so the
// Python side turns its lists into {"0": ..} objects too.
QJsonValue toJson(const QVariant& v)
{
    // An invalid QVariant is how the parser stores a JSON null, so it has to be handled before the
    // type checks.
    if (!v.isValid())
        return QJsonValue::Null;
    if (v.metaType() == QMetaType::fromType<Dictionary>()) {
        QJsonObject o;
        const Dictionary d = v.value<Dictionary>();
        for (const auto& [key, value] : d)
            o.insert(key, toJson(value));
        return o;
    }
    return QJsonValue::fromVariant(v);
}

} // namespace

TEST(FastJSON, EmptyTextIsNilAndWhiteSpaceAnEmptyDictionary)
{
    // A null text gives no Dictionary at all, while a text of blanks gives one that is present and
    // empty. Callers can tell the two apart only through has_value().
    EXPECT_FALSE(FastJSON::parse(QByteArray()).has_value());
    const auto blank = FastJSON::parse(" \t\r\n");
    ASSERT_TRUE(blank.has_value());
    EXPECT_TRUE(blank->isEmpty());
}

TEST(FastJSON, AByteOrderMarkBeforeTheTextIsIgnored)
{
    const Dictionary marked = parseOk("\xEF\xBB\xBF {\"a\":1}");
    EXPECT_EQ(marked.value(u"a"_s), QVariant(qint32(1)));
    // Inside the text it is no blank: the object is malformed.
    EXPECT_ANY_THROW((void)FastJSON::parse("{\xEF\xBB\xBF\"a\":1}"));
}

TEST(FastJSON, TopLevelOtherThanObjectGivesEmptyDictionary)
{
    // A top level that does not start an object is no error, not even the bare x, which is not
    // JSON. Errors are raised only once an object has been opened.
    for (const QByteArray& text : {"[1,2]"_ba, "\"x\""_ba, "42"_ba, "true"_ba, "x"_ba})
        EXPECT_TRUE(parseOk(text).isEmpty()) << text.toStdString();
}

TEST(FastJSON, EmptyObjectsAndArrays)
{
    EXPECT_TRUE(parseOk("{}").isEmpty());
    EXPECT_TRUE(parseOk("{ \n }").isEmpty());
    const Dictionary d = parseOk(R"({"a": [], "b": [ ] , "c":{}})");
    EXPECT_EQ(d.size(), 3);
    EXPECT_TRUE(child(d, u"a"_s).isEmpty());
    EXPECT_TRUE(child(d, u"b"_s).isEmpty());
    EXPECT_TRUE(child(d, u"c"_s).isEmpty());
}

TEST(FastJSON, ArrayBecomesDictionaryKeyedByPosition)
{
    const Dictionary a = child(parseOk(R"({"v":[1,"x",null,true]})"), u"v"_s);
    ASSERT_EQ(a.size(), 4);
    // The lists are compared in order, so this also fixes the order in which keys() returns the
    // positions.
    EXPECT_EQ(a.keys(), QStringList({u"0"_s, u"1"_s, u"2"_s, u"3"_s}));
    EXPECT_EQ(a.value(u"0"_s), QVariant(qint32(1)));
    EXPECT_EQ(a.value(u"1"_s), QVariant(u"x"_s));
    // A null element keeps its key and holds an invalid value. value() alone could not tell it
    // from a missing key, hence contains() first.
    EXPECT_TRUE(a.contains(u"2"_s));
    EXPECT_FALSE(a.value(u"2"_s).isValid());
    EXPECT_EQ(a.value(u"3"_s), QVariant(true));
}

// The tree gives an array and an object alike; the shape of one top-level
// member tells them apart, and counts the elements that are no objects.
TEST(FastJSON, TellsTheShapeOfOneTopLevelMember)
{
    using Kind = FastJSON::MemberShape::Kind;
    // In the fourth row the elements are [], {}, 1, "a", null and true; only {} is an object,
    // which leaves 5. A nested array counts as no object. The RESULTS row shows that the name is
    // matched without regard to case, and the row with "other" that a member deeper down is not
    // found.
    const struct {
        const char* text;
        Kind kind;
        qsizetype nonObjects;
    } cases[] = {
        {R"({"results":[]})", Kind::Array, 0},
        {R"({"results":{}})", Kind::Object, 0},
        {R"({"results":[{"id":1},{"a":[1,2]}]})", Kind::Array, 0},
        {R"({"results":[[], {}, 1, "a", null, true]})", Kind::Array, 5},
        {R"({"results":{"error":"database unavailable"}})", Kind::Object, 1},
        {R"({"results":{"0":{"id":1},"1":[]}})", Kind::Object, 1},
        {R"({"RESULTS" : [ {} ] })", Kind::Array, 0},
        {R"({"results":"x"})", Kind::Other, 0},
        {R"({"results":null})", Kind::Other, 0},
        {R"({"count":0,"other":{"results":[]}})", Kind::Absent, 0},
        // The later of two wins, as in the tree.
        {R"({"results":[1],"results":{"a":{}}})", Kind::Object, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        FastJSON::MemberShape shape;
        // A value that no row expects, so a parse that leaves the count untouched fails, also in
        // the rows where the member is absent or a plain value.
        shape.nonObjects = 99;
        const std::optional<Dictionary> d = FastJSON::parse(QByteArray(c.text), u"results"_s, shape);
        ASSERT_TRUE(d.has_value());
        // Asking for the shape must not change the tree, so the keys have to equal those of the
        // plain parse.
        EXPECT_EQ(d->keys(), parseOk(c.text).keys());
        EXPECT_EQ(shape.kind, c.kind);
        EXPECT_EQ(shape.nonObjects, c.nonObjects);
    }
    // The nulls among the values that are no objects are counted apart.
    FastJSON::MemberShape shape;
    ASSERT_TRUE(FastJSON::parse(QByteArray(R"({"results":[null, {}, 1, null, {"a":null}], "x":null})"), u"results"_s,
                                shape));
    // The three are null, 1 and null. The null inside {"a":null} and the one under "x" lie outside
    // the member's own elements and are not counted.
    EXPECT_EQ(shape.nonObjects, 3);
    EXPECT_EQ(shape.nulls, 2);
}

TEST(FastJSON, NumbersTakeTheirTypes)
{
    struct Case {
        QByteArray text;
        QVariant expected;
    };
    // Digits alone take the smallest type that holds them: qint32, then qint64, then double. A
    // fraction or an exponent makes a double even if the value is whole, as with 1e3.
    // 9007199254740993 is 2^53 + 1, which a double cannot hold, so it comes out as 2^53. An
    // exponent without digits, as in 1e, is accepted and ignored.
    const Case cases[] = {
        {"0", qint32(0)},
        {"-0", qint32(0)},
        {"2147483647", qint32(2147483647)},
        {"-2147483648", qint32(-2147483647 - 1)},
        {"2147483648", qint64(2147483648LL)},
        {"-2147483649", qint64(-2147483649LL)},
        {"9007199254740993", qint64(9007199254740992LL)},  // through a double, as the listings' peers expect
        {"0.5", 0.5},
        {"-0.25", -0.25},
        {"0E2", 0.0},
        {"0e2", 0.0},
        {"1.0", 1.0},
        {"1e3", 1000.0},
        {"1E+2", 100.0},
        {"2.5e-1", 0.25},
        {"1e", 1.0},
        {"99999999999999999999999", 1e23},  // beyond 64 bits: stays a double
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const QVariant v = parseOk("{\"n\":" + c.text + "}").value(u"n"_s);
        // QVariant compares numbers across types, so qint32(1) equals 1.0; without this check a
        // wrong type would pass unnoticed.
        EXPECT_EQ(v.metaType(), c.expected.metaType());
        EXPECT_EQ(v, c.expected);
    }
    // An exponent beyond the range of a double gives infinity and not the format error.
    const QVariant huge = parseOk("{\"n\":1e400}").value(u"n"_s);
    EXPECT_TRUE(std::isinf(huge.toDouble()));
}

TEST(FastJSON, LiteralsAndStrings)
{
    const Dictionary d = parseOk(R"({"t":true,"f":false,"n":null,"s":"a\u00E9b","e":"\"\\\/\b\f\n\r\t"})");
    EXPECT_EQ(d.value(u"t"_s), QVariant(true));
    EXPECT_EQ(d.value(u"f"_s), QVariant(false));
    EXPECT_TRUE(d.contains(u"n"_s));
    EXPECT_FALSE(d.value(u"n"_s).isValid());
    EXPECT_EQ(d.value(u"s"_s).toString().toUtf8(), "\x61\xC3\xA9\x62"_ba);
    EXPECT_EQ(d.value(u"e"_s).toString(), u"\"\\/\b\f\n\r\t"_s);
}

TEST(FastJSON, SurrogatePairsJoinAndLoneSurrogatesAreReplaced)
{
    const Dictionary d = parseOk(R"({"pair":"\uD83D\uDE00","lone":"a\uD800b","low":"\uDC00"})");
    // The two halves combine as 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A half without its
    // partner becomes one U+FFFD, and the text around it is kept.
    EXPECT_EQ(d.value(u"pair"_s).toString(), QString::fromUcs4(U"\U0001F600"));
    EXPECT_EQ(d.value(u"lone"_s).toString(), u"a\uFFFDb"_s);
    EXPECT_EQ(d.value(u"low"_s).toString(), u"\uFFFD"_s);
}

TEST(FastJSON, TrailingTextIgnoredAndLaterDuplicateWins)
{
    // Reading stops at the brace that closes the top object, so what follows is never checked.
    const Dictionary d = parseOk(R"( {"a":1,"a":2} garbage ][ )");
    ASSERT_EQ(d.size(), 1);
    EXPECT_EQ(d.value(u"a"_s), QVariant(qint32(2)));
}

TEST(FastJSON, NulInPlaceOfClosingQuoteEndsTheString)
{
    // The length is given because the text holds a NUL, at which the constructor would otherwise
    // stop. The 16 bytes include the NUL but not the literal's own terminator.
    const QByteArray text("{\"a\":\"xy\0,\"b\":1}", 16);
    const Dictionary d = parseOk(text);
    EXPECT_EQ(d.value(u"a"_s).toString(), u"xy"_s);
    EXPECT_EQ(d.value(u"b"_s), QVariant(qint32(1)));
}

TEST(FastJSON, MalformedInputRaisesFormatErrorWithoutMessage)
{
    // Each row breaks one rule once the object is open: number form, escapes, separators,
    // literals, or an end that comes too early. 1. is refused although 1e is accepted among the
    // numbers.
    const QByteArray cases[] = {
        R"({"v":01})",
        R"({"v":-})",
        R"({"v":.5})",
        R"({"v":1.})",
        R"({"v":"\x"})",
        R"({"v":"\u12"})",
        R"({"v":"\u12G4"})",
        R"({"a":1,})",
        R"({"a" 1})",
        R"({a:1})",
        R"({"a":{"b":1})",
        R"({"v":tru})",
        R"({"v":talse})",
        R"({"v":nul})",
        R"({"v":truex})",
        R"({"v":"unterminated)",
        R"({"v":[1,2)",
        R"({"v":[1 2]})",
        R"({"v":@})",
        "{",
        R"({"v")",
        R"({"v":)",
    };
    for (const QByteArray& text : cases)
        EXPECT_TRUE(fails(text)) << text.toStdString();
}

TEST(FastJSON, NestingBeyondTheLimitRaisesInsteadOfOverflowingTheStack)
{
    const int limit = FastJSON::kMaxDepth;
    // For a depth of 4 this gives {"a":[[[]]]}: one object and three arrays.
    auto nested = [](int depth) {
        // The top object counts as one level.
        return "{\"a\":" + QByteArray(depth - 1, '[') + QByteArray(depth - 1, ']') + "}";
    };
    EXPECT_NO_THROW((void)FastJSON::parse(nested(limit)));
    EXPECT_TRUE(fails(nested(limit + 1)));
    // A million open brackets must end in the format error and not exhaust the call stack, which
    // would kill the whole test run.
    EXPECT_TRUE(fails("{\"a\":" + QByteArray(1000000, '[')));
    EXPECT_TRUE(fails(QByteArray(200000, '{').replace("{{", "{\"\":{")));
}

TEST(FastJSON, BadBytesGiveAValueOrTheFormatError)
{
    // Invalid UTF-8 inside strings is kept as replacement characters.
    const Dictionary d = parseOk("{\"a\":\"\xff\xfe\xc3\"}");
    // Each of the three bad bytes gives one U+FFFD. The last, \xc3, announces a second byte, yet
    // the quote after it still closes the string.
    EXPECT_EQ(d.value(u"a"_s).toString(), u"\uFFFD\uFFFD\uFFFD"_s);
    // The text is cut after 1 to 19 bytes, which falls inside the key and inside each of the three
    // literals. Both outcomes are fine; any other exception leaves the loop and fails the test.
    for (int cut = 1; cut < 20; ++cut) {
        const QByteArray text = QByteArray(R"({"a":[true,false,null,-1.5e3,"\u00e9"]})").left(cut);
        try {
            (void)FastJSON::parse(text);
        } catch (const UnsupportedFormatException&) {
        }
    }
}

TEST(FastJSON, AgreesWithPythonOnValidDocuments)
{
    if (!test::havePython())
        GTEST_SKIP() << "python3 not installed";
    const QByteArray documents[] = {
        R"({"results":[{"id":"12","projectname":"Caf\u00e9 &amp; Bar","rating":4.5,"sp":"true","n":null,"tags":[]},)"
        R"({"id":13,"author":"\u4e2d\u6587","big":2147483648,"neg":-7,"flag":{"nwn1":"true"},"s":"a\/b\\c\"d\n"}]})",
        "{\"x\":[[1,[2,[3]]],{\"y\":{\"z\":\"\xe2\x82\xac\"}}],\"e\":1.25E+2,\"t\":true}",
        R"({ "spaced" : [ 1 , 2 ] , "emoji" : "\ud83d\ude00" })",
    };
    // Python's json, with lists turned into position-keyed objects and keys sorted.
    const QString script = uR"(
import json, sys
def conv(v):
    if isinstance(v, list): return {str(i): conv(x) for i, x in enumerate(v)}
    if isinstance(v, dict): return {k: conv(x) for k, x in v.items()}
    return v
sys.stdout.write(json.dumps(conv(json.loads(sys.stdin.buffer.read())), sort_keys=True, ensure_ascii=False))
)"_s;
    for (const QByteArray& doc : documents) {
        SCOPED_TRACE(doc.toStdString());
        const auto python = test::runPython(script, doc);
        ASSERT_TRUE(python.has_value());
        const QJsonDocument ours(toJson(QVariant::fromValue(parseOk(doc))).toObject());
        const QJsonDocument theirs = QJsonDocument::fromJson(*python);
        ASSERT_TRUE(theirs.isObject());
        // Both sides are written out by QJsonDocument, which sorts keys and picks the number
        // format, so 1.25E+2 and Python's 125.0 cannot differ in spelling alone.
        EXPECT_EQ(ours.toJson(QJsonDocument::Compact).toStdString(), theirs.toJson(QJsonDocument::Compact).toStdString());
    }
}

TEST(FastBuffer, GrowsByDoublingAndKeepsContent)
{
    // data.size() is the capacity and LenB() the bytes in use. Four bytes fill the buffer exactly,
    // the fifth doubles it to 8, and 5 + 20 = 25 bytes take it through 16 to 32.
    FastBuffer b(4);
    b.AppendString("abc");
    b.AppendByte(quint8('d'));
    EXPECT_EQ(b.data.size(), 4);
    b.AppendByte("ef"_ba);  // one byte only
    EXPECT_EQ(b.data.size(), 8);
    EXPECT_EQ(b.StringValue(), "abcde"_ba);
    EXPECT_EQ(b.LenB(), 5);
    b.AppendString(QByteArray(20, 'x'));
    EXPECT_EQ(b.data.size(), 32);
    EXPECT_EQ(QByteArray(b), "abcde" + QByteArray(20, 'x'));
    // Resetting the length empties the buffer but keeps its storage, so the next append starts at
    // the front.
    b.binaryLength = 0;
    b.AppendString("z");
    EXPECT_EQ(b.StringValue(), "z"_ba);
    EXPECT_EQ(b.data.size(), 32);  // never shrinks
}

TEST(FastBuffer, ConstructionAndAssignmentFromText)
{
    FastBuffer fromText("hello"_ba);
    EXPECT_EQ(fromText.data.size(), 5);
    EXPECT_EQ(fromText.StringValue(), "hello"_ba);
    FastBuffer empty(0);
    // Doubling 0 would stay 0, so growth needs a starting size of its own here.
    empty.AppendByte(quint8('a'));  // a capacity of 0 still grows
    EXPECT_EQ(empty.StringValue(), "a"_ba);
    FastBuffer unset(0);
    unset = "xyz"_ba;
    // Assigning to a buffer without storage gives it 255 bytes, whereas construction from a text
    // takes just the text's size.
    EXPECT_EQ(unset.data.size(), 255);
    EXPECT_EQ(unset.StringValue(), "xyz"_ba);
    // Assignment replaces the content: the shorter text must not leave "llo" behind it.
    fromText = "ab"_ba;
    EXPECT_EQ(fromText.StringValue(), "ab"_ba);
}
