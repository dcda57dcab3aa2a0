// The writing half of TwoDayer: the table as 2DA text.
#include "formats/TwoDayer.h"

#include "foundation/Windows1252.h"
#include "platform/DialogService.h"
#include "platform/RuntimeException.h"
#include "platform/Services.h"
#include "platform/WholeFileSave.h"


#include <algorithm>
#include <cstring>
#include <string>

namespace wg {

namespace {

const QByteArrayView kStars("****");
const QByteArray kCrLf("\r\n");

// How a cell is written. The format has no escape: a quoted cell runs to the
// next double quote, a plain one to the next blank or tab, and a row ends at
// a line break. So a cell holding blanks or tabs (anywhere, leading and
// trailing ones too) is quoted, and a cell that could only read back as
// something else is refused: a line break, a quote at its start, or a quote
// together with a blank or tab.
enum class FieldForm { Plain, Quoted, Unwritable };

FieldForm fieldForm(QByteArrayView v)
{
    bool blank = false;
    bool quote = false;
    for (const char c : v) {
        if (c == ' ' || c == '\t')
            blank = true;
        else if (c == '"')
            quote = true;
        else if (c == '\r' || c == '\n')
            return FieldForm::Unwritable;
    }
    if (quote)
        return blank || v[0] == '"' ? FieldForm::Unwritable : FieldForm::Plain;
    return blank ? FieldForm::Quoted : FieldForm::Plain;
}

// A column name is written as it stands: the names line knows no quotes.
bool nameWritable(const QString& name)
{
    for (const QChar c : name) {
        if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n')
            return false;
    }
    return true;
}

QString shown(QByteArrayView utf8)
{
    QString text = QString::fromUtf8(utf8);
    if (text.size() > 40)
        text = text.left(40) + QStringLiteral("...");
    text.replace(u'\r', QStringLiteral("\\r")).replace(u'\n', QStringLiteral("\\n")).replace(u'\t', QStringLiteral("\\t"));
    return text;
}

[[noreturn]] void refuse(const QString& where, const QString& what)
{
    throw UnsupportedFormatException(
        QStringLiteral("The 2DA table cannot be saved: %1 holds %2, which a 2DA file cannot store (a line break, a double "
                       "quote at its start, or a double quote together with a blank or tab). Nothing was written.")
            .arg(where, what));
}

// The table was read as Windows-1252 and is written back so: a character the
// code page lacks is refused rather than re-encoding every untouched cell.
[[noreturn]] void refuseEncoding(const QString& where, const QString& what)
{
    throw UnsupportedFormatException(
        QStringLiteral("The 2DA table cannot be saved: %1 holds \"%2\", with characters the table's Windows-1252 text "
                       "cannot store. Nothing was written.")
            .arg(where, what));
}

// Assembles the text line by line in the target encoding, into one buffer or,
// for a file, in chunks onto the device, so a large table is not held twice.
class FieldWriter {
public:
    FieldWriter(TwoDayer::TextEncoding encoding, bool spaceMode, QIODevice* device = nullptr, qsizetype expected = 0)
        : m_encoding(encoding), m_space(spaceMode), m_device(device)
    {
        m_out.resize(device ? kChunk + 65536 : std::max<qsizetype>(expected, 4096));  // bytes stay untouched until used
    }

    bool lossless = true;
    bool unencodable = false;  ///< the last piece held a character Windows-1252 lacks
    // Windows-1252 output only: some text was not ASCII, and every such piece
    // was valid UTF-8 as well. Such a file would read back as UTF-8.
    bool nonAscii = false;
    bool invalidUtf8 = false;

    void raw(QByteArrayView bytes) { m_line.append(bytes.data(), static_cast<size_t>(bytes.size())); }

    // UTF-8 bytes in the target encoding.
    void text(QByteArrayView utf8)
    {
        if (m_encoding == TwoDayer::TextEncoding::Utf8 || isAscii(utf8)) {
            raw(utf8);
            return;
        }
        const QString s = QString::fromUtf8(utf8);
        if (!Windows1252::canEncode(s)) {
            lossless = false;
            unencodable = true;
        }
        const QByteArray encoded = Windows1252::encode(s);
        // Pieces of text lie between ASCII separators, so the whole file is
        // valid UTF-8 exactly when every piece is.
        nonAscii = true;
        if (!invalidUtf8 && !isValidUtf8(encoded))
            invalidUtf8 = true;
        raw(encoded);
    }

    // True when the text written so far reads back in the encoding it was
    // written in.
    [[nodiscard]] bool faithful() const
    {
        return lossless && (m_encoding == TwoDayer::TextEncoding::Utf8 || !nonAscii || invalidUtf8);
    }

    // One field, quoted when it holds blanks or tabs; the caller has refused
    // unwritable ones. Returns the characters counted for alignment, quotes
    // not counted.
    qint32 field(QByteArrayView utf8, FieldForm form)
    {
        if (form == FieldForm::Quoted) {
            raw("\"");
            text(utf8);
            raw("\"");
        } else {
            text(utf8);
        }
        return isAscii(utf8) ? static_cast<qint32>(utf8.size()) : utf16LengthOfUtf8(utf8);
    }

    // The separator after a field: a tab, or in Space mode blanks up to the
    // column's width plus 2, and always at least one so fields never merge.
    void separator(qint32 width, qint32 length)
    {
        if (!m_space) {
            raw("\t");
            return;
        }
        const qint64 pad = std::max<qint64>(qint64(width) - length + 2, 1);
        m_line.append(static_cast<size_t>(pad), ' ');
    }

    // Each line is assembled in a reused buffer and handed to the text as a whole.
    void lineEnd()
    {
        raw(kCrLf);
        flush();
    }

    // The whole text, or (writing to a device) nothing once the rest is written.
    [[nodiscard]] QByteArray result()
    {
        flush();
        if (m_device)
            drain();
        m_out.truncate(m_used);
        return std::move(m_out);
    }

private:
    static constexpr qsizetype kChunk = 1 << 20;

    void flush()
    {
        const auto n = static_cast<qsizetype>(m_line.size());
        if (m_used + n > m_out.size())
            m_out.resize(std::max(m_used + n, m_out.size() * 2));
        std::memcpy(m_out.data() + m_used, m_line.data(), m_line.size());
        m_used += n;
        m_line.clear();
        if (m_device && m_used >= kChunk)
            drain();
    }

    void drain()
    {
        if (m_device->write(m_out.constData(), m_used) != m_used)
            throw IOException(QStringLiteral("2DA text cannot be written: %1").arg(m_device->errorString()));
        m_used = 0;
    }

    TwoDayer::TextEncoding m_encoding;
    bool m_space;
    QIODevice* m_device;
    std::string m_line;
    QByteArray m_out;  ///< m_used bytes of it are text
    qsizetype m_used = 0;
};

bool named(const QString& name)
{
    return !name.isEmpty() && name != u"****";
}

} // namespace

QString TwoDayer::cellRefusal(const QString& text) const
{
    const QByteArray utf8 = text.toUtf8();
    if (!utf8.isEmpty() && fieldForm(utf8) == FieldForm::Unwritable)
        return QStringLiteral("a 2DA cell cannot hold %1 (a line break, a double quote at its start, or a double "
                              "quote together with a blank or tab)")
            .arg(shown(utf8));
    if (m_encoding == TextEncoding::Windows1252 && !Windows1252::canEncode(text))
        return QStringLiteral("the table's Windows-1252 text cannot hold %1").arg(shown(utf8));
    return QString();
}

QByteArray TwoDayer::WriteData(TextEncoding encoding, bool& lossless, QIODevice* device)
{
    fixColumns();
    const bool space = getColumnSeparator() == u"Space";
    // Room for the whole text up front: in Space mode every line is about the
    // sum of the field widths, in Tab mode the cells plus a separator each.
    qint64 expected = 4096;
    if (!device) {
        qint64 lineLength = 2;
        for (qint32 c = 0; c < m_columnCount; ++c)
            lineLength += space ? qint64(getColumnWidth(c)) + 3 : 1;
        expected += (space ? 0 : m_poolUsed) + qint64(m_rowCount) * lineLength + qint64(m_rowCount) * m_columnCount / 8;
    }
    FieldWriter out(encoding, space, device, static_cast<qsizetype>(std::min(expected, kMaxFileBytes)));

    // Names and defaults without cells under them are written too, so that a
    // column is never dropped by saving.
    const qint32 last = std::max({m_totalColumns, static_cast<qint32>(m_columnNames.size()) - 1,
                                  static_cast<qint32>(m_defaults.size()) - 1});
    qint32 lastNamed = -1;
    for (qint32 c = 0; c <= last; ++c) {
        if (named(getColumnName(c)))
            lastNamed = c;
    }

    out.text((m_strType + (space ? QStringLiteral(" V2.0") : QStringLiteral("\tV2.0"))).toUtf8());
    out.lineEnd();

    if (m_defaults.size() >= 2) {
        // An empty default before a later one is written as "" so the
        // defaults after it keep their columns.
        qint32 lastDefault = -1;
        for (qint32 c = 0; c <= last; ++c) {
            if (!getDefaultValue(c).isEmpty())
                lastDefault = c;
        }
        for (qint32 c = 0; c <= last; ++c) {
            const QByteArray d = getDefaultValue(c).toUtf8();
            qint32 length = 0;
            if (d.isEmpty()) {
                if (c < lastDefault)
                    out.raw("\"\"");
            } else {
                const FieldForm form = fieldForm(d);
                const QString where = QStringLiteral("the default of column %1 (\"%2\")").arg(c).arg(getColumnName(c));
                if (form == FieldForm::Unwritable)
                    refuse(where, shown(d));
                length = out.field(d, form);
                if (out.unencodable)
                    refuseEncoding(where, shown(d));
            }
            if (c != last)
                out.separator(getColumnWidth(c), length);
        }
    }
    out.lineEnd();

    for (qint32 c = 0; c <= last; ++c) {
        const QString name = getColumnName(c);
        if (c == 0) {
            // Column 0 goes unnamed: a names line that begins with a blank
            // names it "id" when the file is read again.
            out.separator(getColumnWidth(c), 0);
        } else if (named(name)) {
            // The names line knows no quotes: a name is written as it stands.
            if (!nameWritable(name)) {
                throw UnsupportedFormatException(
                    QStringLiteral("The 2DA table cannot be saved: the name of column %1 (\"%2\") holds a blank, tab or "
                                   "line break, which a 2DA names line cannot store. Nothing was written.")
                        .arg(c)
                        .arg(shown(name.toUtf8())));
            }
            out.text(name.toUtf8());
            if (out.unencodable)
                refuseEncoding(QStringLiteral("the name of column %1").arg(c), shown(name.toUtf8()));
            if (c != last)
                out.separator(getColumnWidth(c), static_cast<qint32>(name.size()));
        } else if (c < lastNamed) {
            // "****" holds the place of a nameless column, so the names after
            // it stay over their own cells.
            out.raw(kStars);
            out.separator(getColumnWidth(c), 4);
        }
    }

    for (qint32 r = 0; r < m_rowCount; ++r) {
        out.lineEnd();
        // Cells past the last named column are written up to the row's last
        // non-empty one, so extra cells survive and short rows stay short.
        qint32 rowLast = lastNamed;
        for (qint32 c = last; c > lastNamed; --c) {
            if (!cellBytes(r, c).isEmpty()) {
                rowLast = c;
                break;
            }
        }
        // An empty line would not count as a row at the end of the file.
        rowLast = std::max(rowLast, 0);
        for (qint32 c = 0; c <= rowLast; ++c) {
            QByteArrayView v = cellBytes(r, c);
            // "****" keeps the column count when the table is read back.
            if (v.isEmpty())
                v = kStars;
            const FieldForm form = fieldForm(v);
            const auto where = [&] {
                const QString column = getColumnName(c);
                return column.isEmpty() ? QStringLiteral("the cell in row %1, column %2").arg(r).arg(c)
                                        : QStringLiteral("the cell in row %1, column %2 (\"%3\")").arg(r).arg(c).arg(column);
            };
            if (form == FieldForm::Unwritable)
                refuse(where(), shown(v));
            const qint32 length = out.field(v, form);
            if (out.unencodable)
                refuseEncoding(where(), shown(v));
            if (c != rowLast)
                out.separator(getColumnWidth(c), length);
        }
    }
    lossless = out.faithful();
    return out.result();
}

QByteArray TwoDayer::encodedText()
{
    bool lossless = true;
    QByteArray bytes = WriteData(m_encoding, lossless, nullptr);
    if (!lossless)
        bytes = WriteData(TextEncoding::Utf8, lossless, nullptr);
    return bytes;
}

void TwoDayer::saveBytes(const QString& path, const QByteArray& bytes)
{
    if (const WholeFileSave::Result saved = WholeFileSave::save(path, bytes); !saved)
        throw IOException(QStringLiteral("2DA file %1 cannot be written: %2").arg(path, saved.message));
}

bool TwoDayer::writeFile(const QString& path, TextEncoding encoding)
{
    bool lossless = true;
    WholeFileSave::Result saved;
    try {
        // A cell the format cannot hold throws: the old file stays as it was.
        saved = WholeFileSave::save(path, [&](QIODevice& out) {
            (void)WriteData(encoding, lossless, &out);
            // The old file stays untouched; the caller writes again in UTF-8.
            return lossless ? QString() : QStringLiteral("not every text fits the encoding");
        });
    } catch (IOException& e) {
        e.Message = QStringLiteral("2DA file %1: %2").arg(path, e.Message);
        throw;
    }
    if (!lossless)
        return false;
    if (!saved)
        throw IOException(QStringLiteral("2DA file %1 cannot be written: %2").arg(path, saved.message));
    return true;
}

bool TwoDayer::Write(const FolderItem& file)
{
    if (file.isNull())
        return false;
    if (!writeFile(file.path(), m_encoding))
        (void)writeFile(file.path(), TextEncoding::Utf8);
    return true;
}

bool TwoDayer::Write()
{
    if (m_filenameStr.isEmpty())
        m_filenameStr = QStringLiteral("somename.2da");
    FileDialogRequest request;
    request.title = QStringLiteral("Save 2DA");
    request.suggestedName = m_filenameStr;
    request.filter = QStringLiteral("2DA tables (*.2da *.3da)");
    const std::optional<QString> chosen = Services::dialogs().chooseSaveFile(request);
    if (!chosen || chosen->isEmpty())
        return false;
    return Write(FolderItem(*chosen));
}

MemoryBlock TwoDayer::WriteMemBlock()
{
    return MemoryBlock(encodedText());
}

void TwoDayer::backuponlysave2DAFile(const FolderItem& file)
{
    if (file.isNull())
        return;
    fixColumns();
    const bool space = getColumnSeparator() == u"Space";
    const qint32 last = std::max(m_totalColumns, static_cast<qint32>(m_columnNames.size()) - 1);
    FieldWriter out(TextEncoding::Utf8, false);
    out.text((m_strType + QStringLiteral(" V2.0")).toUtf8());
    out.lineEnd();
    out.lineEnd();
    for (qint32 c = 0; c <= last; ++c) {
        const QString name = getColumnName(c);
        out.text(name.toUtf8());
        if (space) {
            const qint64 pad = qint64(getColumnWidth(c)) + 3 - name.size();
            out.raw(QByteArray(static_cast<qsizetype>(std::max<qint64>(pad, 1)), ' '));
        } else if (c != last) {
            out.raw("\t");
        }
    }
    out.lineEnd();
    for (qint32 r = 0; r < m_rowCount; ++r) {
        for (qint32 c = 0; c <= last; ++c) {
            QByteArrayView v = cellBytes(r, c);
            QByteArray cell = v.isEmpty() ? QByteArray(kStars.data(), kStars.size()) : QByteArray(v.data(), v.size());
            // The retired writer keeps its old habit of turning line breaks
            // into blanks and quoting whatever holds a blank.
            cell.replace('\r', ' ').replace('\n', ' ');
            const FieldForm form = fieldForm(cell);
            out.field(cell, form == FieldForm::Unwritable ? FieldForm::Quoted : form);
            if (c != last)
                out.raw("\t");
        }
        out.lineEnd();
    }
    saveBytes(file.path(), out.result());
}

} // namespace wg
