/*
 * Checks LanguageTable, a model of letter replacements (the cipher) and whole-word translations,
 * through its 2DA form and through direct calls. The file tests pass text through a TwoDayer into
 * the model with modelOf and back out with bytesOf, so the two helpers together make a full round
 * trip. Keys in the table decide where a row goes: a caret key sets a letter, a version or base
 * key sets a field, and the rest become word rows. Word rows and the word lookup are separate:
 * insertRow and setRowCells shape the row, and storeRow then brings the lookup into line with it.
 * The last tests run translate over small tables built by hand.
 */
#include "TwoDayerTestSupport.h"

#include "formats/LanguageTable.h"

#include <QFile>

namespace wg {
namespace {

using LanguageTableFile = TwoDayerTest;

// Reads 2DA text into a model the way a file is read.
LanguageTable modelOf(const QByteArray& text)
{
    TwoDayer table;
    // ASSERT_TRUE cannot be used in a function that returns a value, so a failed read is recorded
    // and the test goes on with whatever the table holds.
    EXPECT_TRUE(readText(table, text));
    LanguageTable model;
    model.load(table);
    return model;
}

QByteArray bytesOf(const LanguageTable& model)
{
    // The model hands over ownership of a fresh table; the named pointer keeps it alive while
    // writeText reads from it.
    const std::unique_ptr<TwoDayer> table = model.toTwoDayer();
    return writeText(*table);
}

// The table of the worked example: version 1, A → E, a → e, h → nothing,
// dog → hund, good day → vael dar.
LanguageTable workedExample()
{
    LanguageTable model;
    model.version = QStringLiteral("1");
    model.setCipher(QStringLiteral("A"), QStringLiteral("E"));
    model.setCipher(QStringLiteral("a"), QStringLiteral("e"));
    // An empty replacement is an entry of its own, not a missing one: it is written as **** and
    // reads back as "", while a letter without an entry reads back as itself.
    model.setCipher(QStringLiteral("h"), QString());
    // The returned index is what the next two calls need. storeRow comes last, since it puts the
    // row's finished cells into the word lookup.
    const qsizetype dog = model.insertRow(0, QStringLiteral("dog"));
    model.setRowCells(dog, QStringLiteral("dog"), QStringLiteral("hund"));
    model.storeRow(dog);
    const qsizetype day = model.insertRow(1, QStringLiteral("good day"));
    model.setRowCells(day, QStringLiteral("good day"), QStringLiteral("vael dar"));
    model.storeRow(day);
    return model;
}

TEST_F(LanguageTableFile, WorkedExampleByteForByte)
{
    // Row labels count on from 0 over all three groups: version, then cipher, then words. The
    // empty basedOn gets no row, cells holding a space are quoted, and no line end follows the
    // last row.
    EXPECT_EQ(show(bytesOf(workedExample())),
              show("2DA\tV2.0\r\n"
                   "\r\n"
                   "\tKey\tValue\r\n"
                   "0\t<VERSION>\t1\r\n"
                   "1\t^A\tE\r\n"
                   "2\t^a\te\r\n"
                   "3\t^h\t****\r\n"
                   "4\tdog\thund\r\n"
                   "5\t\"good day\"\t\"vael dar\""));
}

TEST_F(LanguageTableFile, WorkedExampleReadsBack)
{
    const LanguageTable model = modelOf(bytesOf(workedExample()));
    EXPECT_EQ(model.version, u"1");
    EXPECT_EQ(model.basedOn, u"");
    EXPECT_EQ(model.getCipher(QStringLiteral("A"), true), u"E");
    EXPECT_EQ(model.getCipher(QStringLiteral("a"), true), u"e");
    EXPECT_EQ(model.getCipher(QStringLiteral("h"), true), u"");
    // The letter b has no entry, so with true the letter itself comes back.
    EXPECT_EQ(model.getCipher(QStringLiteral("b"), true), u"b");
    ASSERT_EQ(model.rows().size(), 2);
    EXPECT_EQ(model.rows().at(1).source, u"good day");
    EXPECT_EQ(model.rows().at(1).translation, u"vael dar");
    EXPECT_EQ(model.rows().at(1).storedKey, u"good day");
    // The lookup ignores case, so the capitals find the entry stored for "good day".
    EXPECT_EQ(model.getWordLookup(QStringLiteral("GOOD DAY"), false), u"vael dar");
}

TEST_F(LanguageTableFile, SpaceSeparatorForm)
{
    // The separator is a setting outside the model, so it must be in place before the bytes are
    // written.
    useSeparator(QStringLiteral("Space"));
    LanguageTable model;
    model.basedOn = QStringLiteral("Elven");
    model.setCipher(QStringLiteral("x"), QStringLiteral("z"));
    const QByteArray bytes = bytesOf(model);
    EXPECT_TRUE(bytes.startsWith("2DA V2.0\r\n\r\n")) << show(bytes);
    // The separator applies to the whole file, header included: one tab left anywhere would mean
    // that some line ignored the setting.
    EXPECT_FALSE(bytes.contains('\t')) << show(bytes);
    const LanguageTable back = modelOf(bytes);
    EXPECT_EQ(back.basedOn, u"Elven");
    EXPECT_EQ(back.getCipher(QStringLiteral("x"), true), u"z");
}

TEST_F(LanguageTableFile, ReadingRules)
{
    struct Case {
        const char* what;
        QByteArray rows;  // after the header and name lines
        const char* letter;
        const char* replacement;  // getCipher(letter, true)
    };
    // The only character after the caret that counts is the first, so "^ab x" sets a and leaves b
    // alone. A replacement that is the same letter in either case means no change: after "^a e",
    // the row "^a A" takes the entry out and a gives "a" again.
    const Case cases[] = {
        {"later row wins", "0 ^a e\n1 ^a o\n", "a", "o"},
        {"^ab sets a", "0 ^ab x\n", "a", "x"},
        {"^ab leaves b", "0 ^ab x\n", "b", "b"},
        {"^a to A is ignored", "0 ^a A\n", "a", "a"},
        {"^a to A drops an earlier entry", "0 ^a e\n1 ^a A\n", "a", "a"},
        {"upper and lower apart", "0 ^A E\n1 ^a i\n", "A", "E"},
        {"empty replacement as stars", "0 ^h ****\n", "h", ""},
        {"tilde kept", "0 ^~ -\n", "~", "-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const LanguageTable model = modelOf("2DA V2.0\n\n Key Value\n" + c.rows);
        EXPECT_EQ(model.getCipher(QString::fromLatin1(c.letter), true), QString::fromUtf8(c.replacement));
        // A cipher row must not turn up as a word row too, or a save would write it twice.
        EXPECT_TRUE(model.rows().isEmpty());
    }
}

TEST_F(LanguageTableFile, CaretAloneStoresNothingAndIsNotWritten)
{
    // With no letter after the caret there is nothing to replace. The row becomes neither a cipher
    // entry nor a word row, so a save drops it and leaves just the header and the name line.
    const LanguageTable model = modelOf("2DA V2.0\n\n Key Value\n0 ^ x\n");
    EXPECT_EQ(model.cipherSize(), 0);
    EXPECT_TRUE(model.rows().isEmpty());
    EXPECT_EQ(show(bytesOf(model)), show("2DA\tV2.0\r\n\r\n\tKey\tValue"));
}

TEST_F(LanguageTableFile, VersionInLowerCaseIsWrittenInUpperCase)
{
    // Both keys are matched without regard to case; the spelling in the file is not kept, and the
    // rows are written in capitals with the version first.
    const LanguageTable model = modelOf("2DA V2.0\n\n Key Value\n0 <version> 3\n1 <BasedOn> Orcish\n");
    EXPECT_EQ(model.version, u"3");
    EXPECT_EQ(model.basedOn, u"Orcish");
    EXPECT_EQ(show(bytesOf(model)),
              show("2DA\tV2.0\r\n\r\n\tKey\tValue\r\n0\t<VERSION>\t3\r\n1\t<BASEDON>\tOrcish"));
}

TEST_F(LanguageTableFile, NoKeyColumnGivesWordRowsWithoutWords)
{
    // The caret has its meaning in the Key column alone. Without that column "^a" is a plain
    // translation, and its row has an empty word, which gets no place in the lookup.
    const LanguageTable model = modelOf("2DA V2.0\n\n Value\n0 ^a\n1 x\n");
    ASSERT_EQ(model.rows().size(), 2);
    EXPECT_EQ(model.rows().at(0).source, u"");
    EXPECT_EQ(model.rows().at(0).translation, u"^a");
    EXPECT_EQ(model.wordLookupSize(), 0);
    EXPECT_EQ(model.cipherSize(), 0);
}

TEST_F(LanguageTableFile, ColumnsFoundByNameInAnyOrder)
{
    // The first cell of each row is the value here, so reading by position would make "e" the key
    // and "^a" its translation.
    const LanguageTable model = modelOf("2DA V2.0\n\n VALUE KEY\n0 e ^a\n1 Hund dog\n");
    EXPECT_EQ(model.getCipher(QStringLiteral("a"), true), u"e");
    EXPECT_EQ(model.getWordLookup(QStringLiteral("dog"), false), u"Hund");
}

TEST_F(LanguageTableFile, EveryCipherEntryWrittenInCodeOrder)
{
    // Some rows lie outside the printable ASCII range, and the
    // punctuation above the vertical bar: all of it survives a save.
    const LanguageTable model = modelOf(QByteArray("2DA V2.0\n\n Key Value\n0 ^~ -\n1 ^} ]\n2 ^\xC3\xA9 e\n3 ^| !\n4 ^b p\n"));
    // The order is that of the character codes: b, |, }, ~ and then é, which is two bytes in
    // UTF-8. Row labels are given anew, so ^b moves from 4 to 0.
    EXPECT_EQ(show(bytesOf(model)), show("2DA\tV2.0\r\n\r\n\tKey\tValue\r\n"
                                         "0\t^b\tp\r\n"
                                         "1\t^|\t!\r\n"
                                         "2\t^}\t]\r\n"
                                         "3\t^~\t-\r\n"
                                         "4\t^\xC3\xA9\te"));
}

TEST_F(LanguageTableFile, WordRowsKeptInListOrder)
{
    // Orc and ORC stay two rows but share one lookup entry, where the later "gruk" wins. The row
    // with a starred key is kept with an empty word and stays out of the lookup, hence a size of
    // 1. The cipher row comes last in the input and is written first.
    const LanguageTable model = modelOf("2DA V2.0\n\n Key Value\n0 Orc grak\n1 ORC gruk\n2 **** lonely\n3 ^x y\n");
    ASSERT_EQ(model.rows().size(), 3);
    EXPECT_EQ(model.getWordLookup(QStringLiteral("orc"), false), u"gruk");
    EXPECT_EQ(model.wordLookupSize(), 1);
    EXPECT_EQ(show(bytesOf(model)), show("2DA\tV2.0\r\n\r\n\tKey\tValue\r\n"
                                         "0\t^x\ty\r\n"
                                         "1\tOrc\tgrak\r\n"
                                         "2\tORC\tgruk\r\n"
                                         "3\t****\tlonely"));
}

TEST_F(LanguageTableFile, FinalLineEndAddsNoRow)
{
    const LanguageTable model = modelOf("2DA V2.0\n\n Key Value\n0 dog hund\r\n");
    EXPECT_EQ(model.rows().size(), 1);
}

TEST_F(LanguageTableFile, ReadFileLeavesTheModelOnFailure)
{
    // The model starts filled, so a failed read that cleared it or loaded half a table would show
    // in the version or the row count below.
    LanguageTable model = workedExample();
    TwoDayer table;
    EXPECT_FALSE(model.readFile(root() + QStringLiteral("missing.2da"), table));
    const QString notATable = root() + QStringLiteral("kvr_lang_bad.2da");
    QFile file(notATable);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("hello\n");
    // Closing writes out the buffered text before readFile opens the same path.
    file.close();
    EXPECT_FALSE(model.readFile(notATable, table));
    EXPECT_EQ(model.version, u"1");
    EXPECT_EQ(model.rows().size(), 2);
}

TEST(LanguageTableCipher, SetAndGet)
{
    LanguageTable model;
    // An empty letter has nothing to stand for, so the call stores nothing.
    model.setCipher(QString(), QStringLiteral("x"));
    EXPECT_EQ(model.cipherSize(), 0);
    model.setCipher(QStringLiteral("A"), QStringLiteral("b"));
    EXPECT_EQ(model.getCipher(QStringLiteral("A"), true), u"b");
    EXPECT_EQ(model.getCipher(QStringLiteral("a"), true), u"a");
    EXPECT_EQ(model.getCipher(QStringLiteral("B"), false), u"");
    // For a longer text the first character is looked up: "Ab" gives the entry of A.
    EXPECT_EQ(model.getCipher(QStringLiteral("Ab"), true), u"b");
    // A replacement that differs from its letter in case alone removes the entry, just as it does
    // when read from a file.
    model.setCipher(QStringLiteral("A"), QStringLiteral("a"));
    EXPECT_EQ(model.cipherSize(), 0);
    model.setCipher(QStringLiteral("q"), QString());
    EXPECT_EQ(model.getCipher(QStringLiteral("q"), true), u"");
    // With false, an empty entry and a missing one both give ""; the call with true tells them
    // apart, since a missing entry would give "q".
    EXPECT_EQ(model.getCipher(QStringLiteral("q"), false), u"");
}

TEST(LanguageTableWords, RowEdits)
{
    LanguageTable model;
    const qsizetype first = model.insertRow(0, QStringLiteral("dog"));
    model.setRowCells(first, QStringLiteral("dog"), QStringLiteral("hund"));
    model.storeRow(first);
    EXPECT_EQ(model.getWordLookup(QStringLiteral("DOG"), false), u"hund");

    // dog → cat moves the entry
    model.setRowCells(first, QStringLiteral("cat"), QStringLiteral("hund"));
    // storeRow has to drop the entry the row held before as well as add the new one, or "dog"
    // would still translate after the row has become "cat".
    model.storeRow(first);
    EXPECT_FALSE(model.hasWordLookup(QStringLiteral("dog")));
    EXPECT_EQ(model.getWordLookup(QStringLiteral("cat"), false), u"hund");

    // a case-only change keeps the one entry and the row's spelling
    model.setRowCells(first, QStringLiteral("Cat"), QStringLiteral("katze"));
    model.storeRow(first);
    EXPECT_EQ(model.wordLookupSize(), 1);
    EXPECT_EQ(model.rows().at(0).source, u"Cat");

    // an emptied word removes the entry and stores nothing
    model.setRowCells(first, QString(), QStringLiteral("katze"));
    model.storeRow(first);
    EXPECT_EQ(model.wordLookupSize(), 0);
    // The row outlives its entry: an empty word takes it out of the lookup but not out of the
    // list.
    EXPECT_EQ(model.rows().size(), 1);

    // two rows sharing a word share one entry; renaming one removes it
    model.setRowCells(first, QStringLiteral("elf"), QStringLiteral("a"));
    model.storeRow(first);
    const qsizetype second = model.insertRow(1, QStringLiteral("ELF"));
    model.setRowCells(second, QStringLiteral("ELF"), QStringLiteral("b"));
    model.storeRow(second);
    EXPECT_EQ(model.getWordLookup(QStringLiteral("elf"), false), u"b");
    model.setRowCells(second, QStringLiteral("dwarf"), QStringLiteral("b"));
    model.storeRow(second);
    // The second row's store had taken over the shared entry, so renaming that row to "dwarf"
    // removes "elf" from the lookup, although the first row still reads "elf". The first row is
    // not stored again by itself.
    EXPECT_FALSE(model.hasWordLookup(QStringLiteral("elf")));
    EXPECT_EQ(model.rows().at(0).source, u"elf");
}

TEST(LanguageTableWords, CellsHoldNoTabOrLineEnd)
{
    LanguageTable model;
    // An index past the end is brought back to the end, so 5 in an empty list gives row 0. Tab,
    // carriage return and line feed each become one space, which is why the pair "\r\n" leaves
    // two.
    const qsizetype row = model.insertRow(5, QStringLiteral("a\tb\r\nc"));
    EXPECT_EQ(row, 0);
    EXPECT_EQ(model.rows().at(0).source, u"a b  c");
    model.setRowCells(row, QStringLiteral("x"), QStringLiteral("y\nz"));
    EXPECT_EQ(model.rows().at(0).translation, u"y z");
}

// The example table: a→e, e→i, h→g, l→r, o→u, H→G, L→r, 1→x; dog → Hund.
LanguageTable translationExample()
{
    LanguageTable model;
    // The first pair spells out its type and the brace lists after it take theirs from it. There
    // is no entry for E or O, which the all-capitals example relies on.
    for (const auto& [from, to] : {std::pair{"a", "e"}, {"e", "i"}, {"h", "g"}, {"l", "r"}, {"o", "u"}, {"H", "G"},
                                   {"L", "r"}, {"1", "x"}})
        model.setCipher(QString::fromLatin1(from), QString::fromLatin1(to));
    model.setWordLookup(QStringLiteral("dog"), QStringLiteral("Hund"));
    return model;
}

TEST(LanguageTableTranslate, WorkedExamples)
{
    const LanguageTable model = translationExample();
    struct Case {
        const char* input;
        const char* output;
    };
    // Case follows the input word: "HELLO" keeps E and O, which have no entry, and turns L→r into
    // R. Whole words are tried first, so "dog" uses its word entry while "doggy" goes letter by
    // letter. Digits belong to words, and one without small letters counts as capitals: "1" gives
    // "X", but "a1" gives "ex". Text after "<" or between stars is left as it is; a star also ends
    // what "<" opened, and an unclosed "<" runs to the end.
    const Case cases[] = {
        {"hello", "girru"},
        {"Hello", "Girru"},
        {"HELLO", "GERRO"},
        {"aLe", "eri"},
        {"dog", "hund"},
        {"DOG", "HUND"},
        {"Dog", "Hund"},
        {"doggy", "duggy"},
        {"a1", "ex"},
        {"1", "X"},
        {"hello < hello > world", "girru < hello > wurrd"},
        {"* ha * ha", "* ha * ge"},
        {"hello < ha * ha", "girru < ha * ge"},
        {"ha < ha", "ge < ha"},
        {"hello<1>", "girru<1>"},
        {"h\xC3\xA9llo", "g\xC3\xA9rru"},
        {"a>b", "e>b"},
        {"", ""},
        {"ha < hello world", "ge < hello world"},
        {"123", "X23"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(model.translate(QString::fromUtf8(c.input)).toStdString(), std::string(c.output));
    }
}

TEST(LanguageTableTranslate, EmptyTablesChangeNothing)
{
    const LanguageTable empty;
    // The text has brackets, stars, digits and capitals, so the marks and the case handling must
    // also leave it whole when there is nothing to look up.
    const QString text = QStringLiteral("Hello, World! <a> * 42 *");
    EXPECT_EQ(empty.translate(text), text);
}

TEST(LanguageTableTranslate, EmptyEntriesFallBack)
{
    LanguageTable model;
    model.setCipher(QStringLiteral("a"), QString());
    model.setCipher(QStringLiteral("b"), QStringLiteral("p"));
    model.setCipher(QStringLiteral("!"), QStringLiteral("?"));
    // The word "ab" is found but has nothing to offer, so its letters are tried: a has an empty
    // entry and stays, b becomes p. Unlike getCipher, which returns the empty text, translate does
    // not delete the letter.
    model.setWordLookup(QStringLiteral("ab"), QString());
    // an empty word translation and an empty cipher entry both leave letters as they are;
    // punctuation never enters a word, so its entry is never used
    EXPECT_EQ(model.translate(QStringLiteral("ab!")), u"ap!");
}

} // namespace
} // namespace wg
