/*
 * Checks a JSON item in both directions. Items built with setValue and Append are written by
 * ToString and compared character for character; text given to the constructor is read back
 * through Count, Name, Value and Child. Malformed text has to end in JSONException, which
 * parseFails turns into a bool so that a list of bad inputs runs in one loop. The last two tests
 * join the directions by writing, reading and writing again, the final one with Python's json
 * module as an independent reader in between.
 */
#include "web/JSONItem.h"

#include "PythonPeer.h"

#include <gtest/gtest.h>

using namespace wg;
using namespace Qt::Literals::StringLiterals;

namespace {

// Catches JSONException alone: an exception of another type passes through and fails the calling
// test instead of counting as a proper refusal.
bool parseFails(const QString& text)
{
    try {
        const JSONItem item(text);
        return false;
    } catch (const JSONException&) {
        return true;
    }
}

} // namespace

TEST(JSONItemWrite, CompactTextKeepsMemberOrder)
{
    JSONItem item;
    item.setValue(u"id"_s, u"12"_s);
    item.setValue(u"projectname"_s, u"A &amp; B"_s);
    item.setValue(u"zrpid"_s, qint64(7));
    item.setValue(u"id"_s, u"13"_s);  // replaced in place
    JSONItem language;
    language.setValue(u"english"_s, u"true"_s);
    language.setValue(u"french"_s, u"false"_s);
    item.setValue(u"language"_s, language);
    // A fresh item has no fixed kind yet. The first Append makes this one an array, written in
    // brackets, as setValue made language an object, written in braces.
    JSONItem downloads;
    JSONItem file;
    file.setValue(u"name"_s, u"x.zip"_s);
    downloads.Append(file);
    downloads.Append(QVariant());
    downloads.Append(true);
    downloads.Append(2.5);
    item.setValue(u"downloads"_s, downloads);
    // Nested items are written in place, a default QVariant becomes null, and the entity in the
    // project name passes through as plain characters.
    EXPECT_EQ(item.ToString(),
              uR"({"id":"13","projectname":"A &amp; B","zrpid":7,"language":{"english":"true","french":"false"},)"
              uR"("downloads":[{"name":"x.zip"},null,true,2.5]})"_s);
}

TEST(JSONItemWrite, StringEscapes)
{
    struct Case {
        QString value;
        QString written;
    };
    const Case cases[] = {
        {u"a/b"_s, uR"("a\/b")"_s},
        {u"line\nnext"_s, uR"("line\nnext")"_s},
        {u"q\"b\\"_s, uR"("q\"b\\")"_s},
        {u"\b\f\r\t"_s, uR"("\b\f\r\t")"_s},
        {QString(QChar(0)) + u"\x01\x1f"_s, uR"("\u0000\u0001\u001f")"_s},
        {u"\x7f caf\u00e9 \u20ac \U0001F600"_s, u"\"\x7f caf\u00e9 \u20ac \U0001F600\""_s},
        {QString(), uR"("")"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written.toStdString());
        JSONItem item;
        item.setValue(u"v"_s, c.value);
        EXPECT_EQ(item.ToString(), u"{\"v\":"_s + c.written + u"}"_s);
    }
}

TEST(JSONItemWrite, EmptyItemsAndNumbers)
{
    EXPECT_EQ(JSONItem().ToString(), u"{}"_s);
    JSONItem array;
    array.Append(qint32(-3));
    // 1 << 40 is 1099511627776, too large for 32 bits, so the expected text also shows that a
    // qint64 is not narrowed.
    array.Append(qint64(1) << 40);
    array.Append(0.1);
    array.Append(1e21);
    // JSON has no literal for infinity, so null stands in for it and the text stays valid.
    array.Append(std::numeric_limits<double>::infinity());
    EXPECT_EQ(array.ToString(), u"[-3,1099511627776,0.1,1e+21,null]"_s);
}

TEST(JSONItemRead, ParsesMembersInOrderAndLooksUpIgnoringCaseAsFallback)
{
    const JSONItem item(uR"( {"b":1, "a":[1,{"x":"y"}], "B":"two", "n":null, "f":false, "d":-1.5e2} )"_s);
    ASSERT_EQ(item.Count(), 6);
    EXPECT_EQ(item.Name(0), u"b"_s);
    EXPECT_EQ(item.Name(2), u"B"_s);
    // The exact spelling wins, which keeps "b" and "B" apart. "F" is found just because no member
    // has that spelling and "f" differs in case alone.
    EXPECT_EQ(item.Value(u"b"_s), QVariant(qint32(1)));
    EXPECT_EQ(item.Value(u"B"_s), QVariant(u"two"_s));
    EXPECT_TRUE(item.HasName(u"F"_s));
    EXPECT_FALSE(item.HasName(u"missing"_s));
    // A null member is present by name although its value is an invalid QVariant, so presence has
    // to be asked of HasName and not of isValid.
    EXPECT_TRUE(item.HasName(u"n"_s));
    EXPECT_FALSE(item.Value(u"n"_s).isValid());
    EXPECT_EQ(item.Value(u"d"_s), QVariant(-150.0));
    const JSONItem a = item.Child(u"a"_s);
    ASSERT_TRUE(a.IsArray());
    EXPECT_EQ(a.Count(), 2);
    EXPECT_EQ(a.ValueAt(0), QVariant(qint32(1)));
    EXPECT_EQ(a.Child(1).Value(u"x"_s), QVariant(u"y"_s));
    EXPECT_THROW((void)a.Child(0), JSONException);     // not an object
    // Index 2 is one past the end of a two-entry array, as index 6 is for the six members. A bad
    // index raises OutOfBoundsException; a value that is no item raises JSONException.
    EXPECT_THROW((void)a.Child(2), OutOfBoundsException);
    EXPECT_THROW((void)item.Name(6), OutOfBoundsException);
    EXPECT_THROW((void)item.Child(u"b"_s), JSONException);
}

TEST(JSONItemRead, EscapesAndSurrogates)
{
    const JSONItem item(uR"({"s":"\"\\\/\b\f\n\r\t\u00e9\ud83d\ude00","lone":"\udc00x"})"_s);
    EXPECT_EQ(item.Value(u"s"_s).toString(), u"\"\\/\b\f\n\r\t\u00e9\U0001F600"_s);
    EXPECT_EQ(item.Value(u"lone"_s).toString(), u"\uFFFDx"_s);
}

TEST(JSONItemRead, MalformedTextRaises)
{
    // The first row shows that a bare number, string or null is no item. The last adds a NUL after
    // a complete object: it counts as trailing text, not as the end of the input.
    const QString cases[] = {
        u""_s, u"   "_s, u"42"_s, u"\"x\""_s, u"null"_s,
        u"{"_s, u"{\"a\":1,}"_s, u"[1,]"_s, u"{\"a\" 1}"_s, u"{a:1}"_s, u"{'a':1}"_s,
        u"{\"a\":01}"_s, u"{\"a\":-}"_s, u"{\"a\":.5}"_s, u"{\"a\":1.}"_s, u"{\"a\":1e}"_s, u"{\"a\":+1}"_s,
        u"{\"a\":tru}"_s, u"{\"a\":nul}"_s, u"{\"a\":True}"_s,
        u"{\"a\":\"x\\q\"}"_s, u"{\"a\":\"\\u12\"}"_s, u"{\"a\":\"\\u12g4\"}"_s,
        u"{\"a\":\"raw\nline\"}"_s, u"{\"a\":\"unterminated}"_s,
        u"{} x"_s, u"[] []"_s, u"{\"a\":1}}"_s,
        u"{\"a\":1}"_s + QChar(0),
    };
    for (const QString& text : cases)
        EXPECT_TRUE(parseFails(text)) << text.toStdString();
}

TEST(JSONItemRead, AByteOrderMarkBeforeTheTextIsIgnored)
{
    const JSONItem item(u"\uFEFF\r\n{\"a\":[1]}"_s);
    EXPECT_EQ(item.Child(u"a"_s).ValueAt(0), QVariant(qint32(1)));
    for (const QString& text : {u" \uFEFF{}"_s, u"{\uFEFF}"_s, u"\uFEFF"_s})
        EXPECT_TRUE(parseFails(text)) << text.toStdString();
}

TEST(JSONItemRead, NestingBeyondTheLimitRaises)
{
    // The limit itself is still accepted and one level more is refused. The million brackets must
    // end in the same exception, not in an exhausted stack.
    const qsizetype limit = JSONItem::kMaxDepth;
    EXPECT_NO_THROW(JSONItem(QString(limit, u'[') + QString(limit, u']')));
    EXPECT_TRUE(parseFails(QString(limit + 1, u'[') + QString(limit + 1, u']')));
    EXPECT_TRUE(parseFails(QString(1000000, u'[')));
}

TEST(JSONItemRead, HugeNumbersGiveDoubles)
{
    // The first number is 2^63 - 1, the largest qint64. One more no longer fits and becomes a
    // double; -1e999 overflows to infinity and 1e-999 underflows to zero, neither being an error.
    const JSONItem item(uR"([9223372036854775807, 9223372036854775808, -1e999, 1e-999])"_s);
    EXPECT_EQ(item.ValueAt(0), QVariant(qint64(9223372036854775807LL)));
    // The type is compared directly because QVariant equality converts between numeric types and
    // would hide it.
    EXPECT_EQ(item.ValueAt(1).metaType(), QMetaType::fromType<double>());
    EXPECT_TRUE(std::isinf(item.ValueAt(2).toDouble()));
    EXPECT_EQ(item.ValueAt(3).toDouble(), 0.0);
}

TEST(JSONItem, MisuseRaises)
{
    JSONItem object;
    object.setValue(u"a"_s, 1);
    // The first write settles the kind, and the other kind's write then raises. Asking an array
    // for a name merely answers no.
    EXPECT_THROW(object.Append(2), JSONException);
    JSONItem array;
    array.Append(1);
    EXPECT_THROW(array.setValue(u"a"_s, 1), JSONException);
    EXPECT_FALSE(array.HasName(u"a"_s));
}

TEST(JSONItem, RoundTripKeepsTheText)
{
    const QString text = uR"({"id":"5","d":"a\/b\n\u0001","x":[{"k":[]},{},null,-0.5,true],"u":"\u00e9\u20ac"})"_s;
    EXPECT_EQ(JSONItem(text).ToString(),
              u"{\"id\":\"5\",\"d\":\"a\\/b\\n\\u0001\",\"x\":[{\"k\":[]},{},null,-0.5,true],\"u\":\"\u00e9\u20ac\"}"_s);
}

TEST(JSONItem, PythonReadsToStringAndAgreesOnParsing)
{
    if (!test::havePython())
        GTEST_SKIP() << "python3 not installed";
    JSONItem item;
    QString allControls;
    for (char16_t c = 0; c < 0x20; ++c)
        allControls.append(QChar(c));
    item.setValue(u"controls"_s, allControls);
    item.setValue(u"text"_s, u"a/b \"q\" \\ caf\u00e9 \u20ac \U0001F600"_s);
    item.setValue(u"n"_s, qint64(-12345678901LL));
    item.setValue(u"d"_s, 0.1);
    JSONItem list;
    list.Append(QVariant());
    list.Append(false);
    item.setValue(u"list"_s, list);
    // Python's strict reader takes the text and writes it back in its own
    // compact form; reading that back must give the same item.
    const QString script = uR"(
import json, sys
v = json.loads(sys.stdin.buffer.read().decode('utf-8'), strict=True)
assert list(v.keys()) == ['controls', 'text', 'n', 'd', 'list'], list(v.keys())
assert v['controls'] == ''.join(chr(c) for c in range(32))
assert v['text'] == 'a/b "q" \\ caf\u00e9 \u20ac \U0001F600'
sys.stdout.buffer.write(json.dumps(v, separators=(',', ':'), ensure_ascii=False).encode('utf-8'))
)"_s;
    QByteArray errors;
    // The script gets the item's UTF-8 text on standard input and answers on standard output, so
    // no encoding of the console takes part.
    const auto back = test::runPython(script, item.ToString().toUtf8(), &errors);
    ASSERT_TRUE(back.has_value()) << errors.toStdString();
    // Python leaves the slash unescaped, so its bytes differ from ToString's; both sides are
    // therefore compared after passing through ToString.
    const JSONItem reread(QString::fromUtf8(*back));
    EXPECT_EQ(reread.ToString(), item.ToString());
}
