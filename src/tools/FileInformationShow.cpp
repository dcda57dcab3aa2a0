#include "tools/FileInformationShow.h"

#include "ui_FileInformationShow.h"

#include "foundation_gui/FileDropWell.h"

#include "formats/PKX.h"
#include "platform/EventYield.h"
#include "platform/FolderItem.h"
#include "platform/HandlerGuard.h"
#include "platform/gui/ControlAnchor.h"
#include "platform/gui/EditorText.h"
#include "platform/gui/EscapeCloses.h"
#include "platform/gui/MenuDispatch.h"
#include "platform/gui/WindowShortcuts.h"

#include <QCloseEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QScopeGuard>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace wg {

QPointer<FileInformationShow> FileInformationShow::s_instance;

FileInformationShow* FileInformationShow::instance() { return s_instance.data(); }

FileInformationShow* FileInformationShow::showSingle()
{
    if (s_instance.isNull())
        s_instance = new FileInformationShow();
    s_instance->show();
    s_instance->raise();
    s_instance->activateWindow();
    return s_instance.data();
}

FileInformationShow::FileInformationShow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint)
    , ui(std::make_unique<Ui::FileInformationShow>())
{
    ui->setupUi(this);
    EscapeCloses::install(this);
    ControlAnchor::anchor(ui->ButtonClose, Qt::RightEdge);
    ControlAnchor::anchor(ui->fieldFilesList, Qt::LeftEdge | Qt::RightEdge | Qt::TopEdge | Qt::BottomEdge);
    ImageWell1_Open();
    connectHandlers();
}

FileInformationShow::~FileInformationShow()
{
    if (s_instance == this)
        s_instance = nullptr;
}

void FileInformationShow::connectHandlers()
{
    connectHandler(ui->ButtonClose, &QPushButton::clicked, this, &FileInformationShow::ButtonClose_Action);
    MenuDispatch::bind(this, u"FileClose"_s, [this] { close(); });
    // It has no menu bar to carry the command's key.
    WindowShortcuts::install(this, {u"FileClose"_s});
}

void FileInformationShow::ImageWell1_Open()
{
    // Files and folders of every kind are taken.
    FileDropWell::install(ui->ImageWell1,
                          [this](const QMimeData& data) { runGuarded([&] { ImageWell1_DropObject(data); }); });
}

void FileInformationShow::ButtonClose_Action() { close(); }

void FileInformationShow::closeEvent(QCloseEvent* event)
{
    if (s_instance == this)
        s_instance = nullptr;
    // A drop at work finishes first; the window is released after it.
    if (m_dropping)
        m_closed = true;
    else
        deleteLater();
    QWidget::closeEvent(event);
}

void FileInformationShow::ImageWell1_DropObject(const QMimeData& data)
{
    QList<FolderItem> items;
    for (const QUrl& url : data.urls()) {
        if (url.isLocalFile())
            items.append(FolderItem(url.toLocalFile()));
    }
    IndexDroppedItems(items);
}

void FileInformationShow::IndexDroppedItems(const QList<FolderItem>& items)
{
    // A drop arriving while an earlier one is still being indexed is passed over.
    if (m_dropping)
        return;
    m_dropping = true;
    const auto done = qScopeGuard([this] {
        m_dropping = false;
        if (m_closed)
            deleteLater();
    });
    ui->fieldFilesList->clear();
    PKX manifest;
    for (const FolderItem& item : items) {
        if (item.Exists() && item.Directory()) {
            for (const FolderItem& child : item.Items()) {
                manifest.IndexFolderOrFile(child, QString(), QString());
                EventYield::yieldNow();
            }
        } else {
            manifest.IndexFolderOrFile(item, QString(), QString());
        }
        EventYield::yieldNow();
    }
    if (!m_closed)
        EditorText::setPlainText(*ui->fieldFilesList, manifest.PKXScript());
}

} // namespace wg
