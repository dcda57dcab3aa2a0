#pragma once

// Shared set-up of the archive, KEY and talk-table window tests.
#include "ArchiveBytes.h"
#include "TestPaths.h"
#include "documents/DocumentTestSupport.h"

#include "archives/ArchiveGameLink.h"
#include "archives/gui/ArchiveWindowClasses.h"
#include "archives/gui/ResourceListModel.h"
#include "archives/gui/ResourceWindow.h"
#include "archives/gui/frmResolveDuplicates.h"
#include "formats/Dialogger.h"
#include "foundation_gui/ListBoxWPaste.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>

namespace wg::test {

inline quint16 typeOf(const char* extension)
{
    return quint16(ArchiveGameLink::resourceTypeForExtension(QString::fromLatin1(extension)));
}

inline QString realData(const QString& relative) { return QStringLiteral(WG_REALDATA_DIR "/") + relative; }

// An image file's bytes in a format Qt writes ("BMP", "JPG").
inline QByteArray imageBytes(const char* format)
{
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Ticks the dialog's rows whose file names are given, then presses a button.
inline ScriptedDialogService::FormScript tickAndPress(QStringList names, QString button)
{
    return [names, button](QObject& form) {
        auto* dialog = qobject_cast<frmResolveDuplicates*>(&form);
        if (!dialog)
            return 0;
        ListBoxWPaste* list = dialog->list();
        for (int row = 0; row < list->ListCount(); ++row)
            if (names.contains(list->Cell(row, 2)))
                dialog->DocData_CellClick(row);
        if (auto* b = dialog->findChild<QPushButton*>(button))
            b->click();
        return dialog->result();
    };
}

class ArchiveWindowTest : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        registerArchiveWindowClasses();
    }
    // A talk table under the root whose entries 1.. hold the texts (entry 0 is "Bad Strref").
    QString talkTable(const QString& relative, const QStringList& texts)
    {
        Dialogger d;
        d.initTLKFile();
        for (qsizetype i = 0; i < texts.size(); ++i)
            d.saveStringValueToDictionary(qint32(i + 1), texts[i], false);
        const QString path = root() + relative;
        QDir().mkpath(QFileInfo(path).absolutePath());
        EXPECT_TRUE(d.WriteTLKFile(FolderItem(path)));
        return path;
    }
    template <class W>
    W* open(const QString& file)
    {
        DocumentController::OpenDocument(file);
        return qobject_cast<W*>(DocumentController::CurrentDocument());
    }
    QString folder(const QString& relative)
    {
        QDir().mkpath(root() + relative);
        return root() + relative;
    }
    static QStringList names(const ResourceListModel& model)
    {
        QStringList out;
        for (int i = 0; i < model.count(); ++i)
            out.append(model.row(i).key);
        return out;
    }
    static QList<int> selected(ListBoxWPaste* list)
    {
        QList<int> rows;
        for (const QModelIndex& index : list->selectionModel()->selectedRows())
            rows.append(index.row());
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    static void select(ListBoxWPaste* list, const QList<int>& rows)
    {
        list->selectionModel()->clearSelection();
        for (int row : rows)
            list->setSelected(row, true);
    }
    // Every row selected and Export pressed, the folder chooser answered with out.
    void exportEveryRow(ResourceWindow* window, const QString& out)
    {
        window->resourceList()->selectAll();
        dialogs().reset();
        dialogs().answer(out);
        auto* exportButton = window->findChild<QPushButton*>(QStringLiteral("Button_Export"));
        exportButton->setEnabled(true);
        exportButton->click();
    }
    // The files a drag of the selected rows hands over; the texts it tells
    // afterwards are in dialogs() (a drop's data is not held up by a dialog).
    QStringList draggedFiles(ResourceWindow* window)
    {
        dialogs().reset();
        std::unique_ptr<QMimeData> data(window->DocData_DragRow());
        QStringList files;
        if (!data)
            return files;
        for (const QUrl& url : data->urls())
            files.append(url.toLocalFile());
        QCoreApplication::sendPostedEvents();
        return files;
    }
    static QMimeData* urlsOf(const QStringList& paths)
    {
        auto* data = new QMimeData;
        QList<QUrl> urls;
        for (const QString& path : paths)
            urls.append(QUrl::fromLocalFile(path));
        data->setUrls(urls);
        return data;
    }
};

} // namespace wg::test
