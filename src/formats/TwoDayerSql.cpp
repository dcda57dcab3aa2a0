// The MySQL script of a table, and the link to the game's dialog talk table
// that turns string-reference columns into readable text.
#include "formats/TwoDayer.h"

#include "preferences/App.h"
#include "preferences/KestinPreferences.h"
#include "formats/Dialogger.h"
#include "formats/SqlScript.h"
#include "foundation/KestinUtilities.h"
#include "platform/WholeFileSave.h"
#include "foundation/LeadingNumber.h"

#include <QSet>

#include <algorithm>
#include <limits>
#include <optional>

namespace wg {

namespace {

// A name from the file as a MySQL identifier: grave accents around it and
// inside it doubled, so no name can end the identifier early.
QString identifier(const QString& name)
{
    QString quoted = name;
    quoted.replace(u'`', QStringLiteral("``"));
    return u'`' + quoted + u'`';
}

QString literal(const QString& text) { return SqlScript::textLiteral(text); }

// Gives the key name that saveSQLFile uses for the row-number column and again in the UNIQUE KEY
// clause. The table name matches in any letter case, so "Feat" gives fe_feid; a table not listed
// gets "id".
QString idColumnFor(const QString& table)
{
    static const struct {
        const char16_t* table;
        const char16_t* key;
    } kKeys[] = {
        {u"classes", u"cl_clid"},     {u"feat", u"fe_feid"},     {u"racialsubtypes", u"sr_srid"},
        {u"racialtypes", u"rt_rtid"}, {u"skills", u"sk_skid"},
    };
    for (const auto& k : kKeys) {
        if (table.compare(QStringView(k.table), Qt::CaseInsensitive) == 0)
            return QString::fromUtf16(k.key);
    }
    return QStringLiteral("id");
}

// The cell's leading whole number ("269" and "269x" give 269); 0 when it has
// none or it lies outside int32.
qint32 leadingNumber(const QString& cell)
{
    // A number outside int32 differs from its clamped form: 3000000000 gives 0 here, viewOffset
    // answers 0 with an empty text, and the export then keeps the cell's own digits.
    const qint64 value = LeadingNumber::wholeOr0(cell, {.blanks = LeadingNumber::Blanks::SpacesAndTabs});
    return value == LeadingNumber::clamped(value) ? qint32(value) : 0;
}

} // namespace

// The name is lowered first, so the lists must stay in lower case. In saveSQLFile only "resref"
// and "resreflarge" change anything; the other kinds, like the empty one, end up as a varchar of
// the column's width.
QString TwoDayer::getColumnType(qint32 column) const
{
    const QString name = getColumnName(column).toLower();
    static const QStringList kResref = {
        QStringLiteral("altmessage"), QStringLiteral("convername"),      QStringLiteral("convernamelower"),
        QStringLiteral("name"),       QStringLiteral("namelower"),       QStringLiteral("namelowerplural"),
        QStringLiteral("nameplural"), QStringLiteral("string_ref"),      QStringLiteral("strref"),
        QStringLiteral("feat"),       QStringLiteral("namestringref"),
    };
    static const QStringList kResrefLarge = {QStringLiteral("description"), QStringLiteral("spelldesc"),
                                             QStringLiteral("descid")};
    if (kResref.contains(name))
        return QStringLiteral("resref");
    if (kResrefLarge.contains(name))
        return QStringLiteral("resreflarge");
    if (name == u"metamagic")
        return QStringLiteral("MetaMagic");
    if (name == u"targettype")
        return QStringLiteral("TargetType");
    return QString();
}

// Builds the whole script in memory and saves it in one step at the end. m_sqlError tells why a
// talk-table text was refused or the save failed, and a successful save empties it.
bool TwoDayer::saveSQLFile(const FolderItem& file)
{
    const QString table = KestinUtilities::GetBeforeLast(m_filenameStr, QStringLiteral("."), false, false);
    const QString key = idColumnFor(table);
    fixColumns();
    if (file.isNull())
        return false;

    // One entry per column that reaches the script, in table order. The row loop walks this list
    // again, which keeps each row's values in step with the definitions and names.
    struct Exported {
        qint32 column;
        bool id;
        QString kind;
    };
    std::vector<Exported> exported;
    QString definitions;
    QStringList names;
    // A database takes column names ignoring case, and a table's columns
    // (the id column among them) may repeat a name: a name already taken gets
    // the first free suffix "_2", "_3", ...
    QSet<QString> taken;
    // Names are compared case-folded but returned in their own letter case. After "Name", a column
    // "NAME" becomes "NAME_2", and a later one really called "name_2" becomes "name_2_2".
    const auto unique = [&taken](const QString& name) {
        QString candidate = name;
        for (qint32 n = 2; taken.contains(candidate.toCaseFolded()); ++n)
            candidate = name + QStringLiteral("_%1").arg(n);
        taken.insert(candidate.toCaseFolded());
        return candidate;
    };
    // m_totalColumns is the index of the last column, hence the inclusive bound.
    for (qint32 c = 0; c <= m_totalColumns; ++c) {
        const QString fileName = getColumnName(c);
        // Column 0 is an id column whatever its name, so it is never skipped below. Any other
        // column called "id" is treated alike: its own cells are ignored and the row number is
        // written.
        const bool id = c == 0 || fileName.compare(u"id", Qt::CaseInsensitive) == 0;
        if (!id && (fileName.isEmpty() || fileName == u"****"))
            continue;
        const QString kind = id ? QString() : getColumnType(c);
        exported.push_back(Exported{c, id, kind});
        // Column 0 comes while no name is taken, so it gets the key without a suffix. The UNIQUE
        // KEY clause depends on this, as it names the key directly.
        const QString name = unique(id ? key : fileName);
        // A resref column receives talk-table text in place of its number, so its size does not
        // come from getColumnWidth.
        if (id)
            definitions += identifier(name) + QStringLiteral(" int(11)  default NULL");
        else if (kind == u"resref")
            definitions += identifier(name) + QStringLiteral(" varchar(255) default NULL");
        else if (kind == u"resreflarge")
            definitions += identifier(name) + QStringLiteral(" text default NULL");
        else
            definitions += identifier(name) + QStringLiteral(" varchar(%1) default NULL").arg(getColumnWidth(c));
        // The last column needs its comma too, because the UNIQUE KEY clause follows it in the
        // same list.
        definitions += u',';
        names << identifier(name);
    }

    const QString head = QStringLiteral("CREATE TABLE ") + identifier(table) + QStringLiteral(" (\r\n") + definitions
        + QStringLiteral("\r\nUNIQUE KEY  (") + identifier(key) + QStringLiteral(")\r\n");
    QByteArray script = SqlScript::preamble() + head.toUtf8() + SqlScript::tableOptions();

    const QString insertHead = QStringLiteral("\r\nINSERT INTO ") + identifier(table) + QStringLiteral(" (")
        + names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (");
    // The talk-table texts of resref cells are looked up as one run: the
    // table's file is checked when it begins and per block read, not per cell.
    std::optional<DialoggerLookups> talkRun;
    const bool talkTexts = std::any_of(exported.begin(), exported.end(), [](const Exported& e) {
        return e.kind == u"resref" || e.kind == u"resreflarge";
    });
    // OpenTLK creates the object even when no talk table can be opened, so it can be dereferenced
    // here.
    if (talkTexts) {
        if (!m_dialogObject)
            OpenTLK();
        talkRun.emplace(*m_dialogObject);
    }
    // Skipped rows still use up their number: with row 1 labelled "Void", the ids run 0, 2, 3, so
    // an id stays the row's index in the table.
    for (qint32 r = 0; r <= m_totalLines; ++r) {
        const QString rowName = getRowName(r);
        if (rowName.compare(u"Padding", Qt::CaseInsensitive) == 0 || rowName.compare(u"Void", Qt::CaseInsensitive) == 0
            || rowName.compare(u"Voided", Qt::CaseInsensitive) == 0)
            continue;
        QStringList values;
        for (const Exported& e : exported) {
            if (e.id) {
                values << QStringLiteral("'%1'").arg(r);
                continue;
            }
            const QString cell = getValue(r, e.column, false);
            // Blank cells are stored as empty strings, not as the column's default NULL.
            if (cell.isEmpty() || cell == u"****") {
                values << QStringLiteral("''");
            } else if (e.kind == u"resref" || e.kind == u"resreflarge") {
                // A text the talk table refuses would be exported as its number.
                QString refused;
                const QString talk = viewOffset(leadingNumber(cell), &refused);
                // Leaving here, before anything is saved, keeps an existing file at that path as
                // it was. An empty text without a refusal only means that the cell is exported as
                // it stands.
                if (!refused.isEmpty()) {
                    m_sqlError = QStringLiteral("The SQL file was not written: ") + refused;
                    return false;
                }
                values << literal(talk.isEmpty() ? cell : talk);
            } else {
                values << literal(cell);
            }
        }
        const QString line = insertHead + values.join(QStringLiteral(", ")) + QStringLiteral(");");
        script += line.toUtf8();
    }
    const WholeFileSave::Result saved = WholeFileSave::save(file.path(), script);
    m_sqlError = saved ? QString() : QStringLiteral("The SQL file could not be written. ") + saved.message;
    return saved.ok;
}

// ---------------------------------------------------------------------------
// Talk-table link

void TwoDayer::OpenTLK()
{
    // Created before the path is checked, so callers may use the object after this call whatever
    // the outcome. As it is no longer null, viewOffset does not try to open the file again for
    // each reference.
    m_dialogObject = std::make_unique<Dialogger>();
    const QString stored = App::kestinPreferences().KestinGetPathDialogTLK();
    if (stored.isEmpty())
        return;
    const FolderItem file(KestinUtilities::ConvertStoredPathToRealPath(stored));
    if (file.Exists() && !file.Directory() && m_dialogObject->openTLKFile(file))
        m_intMaxTLKValue = m_dialogObject->Count();
}

// Returns the text, or an empty string in two cases: no text for this reference, with refusal left
// alone, or a talk table that reports an error, with refusal filled in. Callers that need no
// reason may pass null.
QString TwoDayer::viewOffset(qint32 reference, QString* refusal)
{
    if (reference <= 0)
        return QString();
    if (!m_dialogObject)
        OpenTLK();
    if (m_intMaxTLKValue <= 0 || reference > m_intMaxTLKValue)
        return QString();
    QString text;
    if (m_dialogObject->GetStringForIndex(Dialogger::ConvertOffset(reference, QString()), text))
        return text;
    // A failed lookup without an error message is not a refusal, so one absent entry does not stop
    // the export.
    if (refusal && !m_dialogObject->lastError().isEmpty())
        *refusal = QStringLiteral("the talk table %1 cannot be read: %2")
                       .arg(m_dialogObject->getCurrentTLKFilePath(), m_dialogObject->lastError());
    return QString();
}

} // namespace wg
