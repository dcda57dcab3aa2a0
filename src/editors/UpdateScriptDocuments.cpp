#include "editors/UpdateScriptDocuments.h"

#include "documents/DocumentController.h"
#include "editors/WindDoc2DA.h"
#include "formats/TwoDayer.h"

namespace wg {

namespace {

// A plain decimal row or column number ("12", blanks around allowed); -1 otherwise.
qint32 plainIndex(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return -1;
    for (const QChar c : trimmed) {
        if (c < u'0' || c > u'9')
            return -1;
    }
    bool ok = false;
    const qint32 value = trimmed.toInt(&ok);
    return ok ? value : -1;
}

} // namespace

class UpdateScriptDocuments::Target final : public UpdateScriptTarget {
public:
    explicit Target(WindDoc2DA* window) : m_window(window) {}

    [[nodiscard]] WindDoc2DA* window() const { return m_window.data(); }

    void setValue(const QString& row, const QString& column, const QString& value) override
    {
        if (table())
            m_window->setValue(row, column, value);
    }
    void PadToRow(const QString& row) override
    {
        TwoDayer* t = table();
        if (!t || t->getRowId(row) >= 0)
            return;
        const qint32 n = plainIndex(row);
        if (n >= 0)
            m_window->PadToRow(n);
    }
    void PadToRow(qint32 row) override
    {
        if (table())
            m_window->PadToRow(row);
    }
    QString getValue(const QString& row, const QString& column) override
    {
        TwoDayer* t = table();
        if (!t)
            return QString();
        qint32 r = t->getRowId(row);
        if (r < 0)
            r = plainIndex(row);
        qint32 c = t->getColumnId(column);
        if (c < 0)
            c = plainIndex(column);
        if (r < 0 || c < 0 || r >= t->getTotalRows() || c >= t->storeColumnCount())
            return QString();
        return t->getValue(r, c, false);
    }
    void VoidRows(qint32 first, qint32 last) override
    {
        if (table())
            m_window->VoidRows(first, last);
    }
    qint32 AppendRow() override
    {
        TwoDayer* t = table();
        if (!t)
            return -1;
        const qint32 row = t->AppendRow();
        m_window->reloadRow(row);
        m_window->SetDocumentEdited(true);
        return row;
    }
    void addColumn(const QString& name) override
    {
        TwoDayer* t = table();
        if (!t)
            return;
        const qint32 before = t->getTotalColumns();
        t->addColumn(name);
        if (t->getTotalColumns() != before) {
            m_window->Display2DA();
            m_window->SetDocumentEdited(true);
        }
    }
    void fillColumn(const QString& column, const QString& value) override
    {
        TwoDayer* t = table();
        if (!t)
            return;
        bool changed = false;
        for (qint32 r = 0; r < t->getTotalRows(); ++r) {
            if (t->getValue(r, column, false) != value) {
                t->setValue(r, column, value, false);
                changed = true;
            }
        }
        if (changed) {
            m_window->Display2DA();
            m_window->SetDocumentEdited(true);
        }
    }
    void fixLineNumbers() override
    {
        TwoDayer* t = table();
        if (!t)
            return;
        bool changed = false;
        for (qint32 r = 0; r < t->getTotalRows(); ++r) {
            const QString label = QString::number(r);
            if (t->getValue(r, 0, false) != label) {
                t->setValue(r, 0, label, false);
                changed = true;
            }
        }
        if (changed) {
            m_window->Display2DA();
            m_window->SetDocumentEdited(true);
        }
    }

    qint32 columnCount() override
    {
        TwoDayer* t = table();
        return t ? t->getTotalColumns() : 0;
    }
    bool hasColumnName(const QString& name) override
    {
        TwoDayer* t = table();
        return t && t->getColumnId(name) >= 0;
    }
    qint32 rowCount() override
    {
        TwoDayer* t = table();
        return t ? t->getTotalRows() : 0;
    }
    bool hasRowLabel(const QString& label) override
    {
        TwoDayer* t = table();
        return t && t->getRowId(label) >= 0;
    }
    QString cellRefusal(const QString& value) override
    {
        TwoDayer* t = table();
        return t ? t->cellRefusal(value) : QString();
    }
    TwoDayer::StoreShape storeShapeAfter(qint64 rows, qint64 columns) override
    {
        TwoDayer* t = table();
        return t ? t->storeShapeAfter(rows, columns) : TwoDayer::StoreShape();
    }

private:
    [[nodiscard]] TwoDayer* table() const { return m_window ? m_window->Base2DA.get() : nullptr; }

    QPointer<WindDoc2DA> m_window;
};

UpdateScriptDocuments::UpdateScriptDocuments() = default;

UpdateScriptDocuments::~UpdateScriptDocuments() = default;

void UpdateScriptDocuments::openDocument(const QString& path) { DocumentController::OpenDocument(path); }

UpdateScriptTarget* UpdateScriptDocuments::documentByName(const QString& name, bool detach, bool& found)
{
    DocumentWindow* window = DocumentController::getDocumentByName(name);
    found = window != nullptr;
    if (!window)
        return nullptr;
    if (detach)
        window->OrphanDocument();
    auto* table = qobject_cast<WindDoc2DA*>(window);
    return table ? targetFor(table) : nullptr;
}

UpdateScriptTarget* UpdateScriptDocuments::targetFor(WindDoc2DA* window)
{
    for (const auto& target : m_targets) {
        if (target->window() == window)
            return target.get();
    }
    m_targets.push_back(std::make_unique<Target>(window));
    return m_targets.back().get();
}

} // namespace wg
