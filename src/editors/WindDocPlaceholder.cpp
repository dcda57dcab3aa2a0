/*
 * Shows a message in place of a document whose kind has no window, naming the kind at first and
 * the file as well once loaded. A load only checks that the file can be opened, and a save is
 * refused.
 */
#include "editors/WindDocPlaceholder.h"

#include "ui_WindDocPlaceholder.h"

#include "platform/DialogService.h"
#include "platform/FileRead.h"
#include "platform/Services.h"

#include <QFileInfo>

#include <unistd.h>

namespace wg {

WindDocPlaceholder::WindDocPlaceholder(const QString& kindName, QWidget* parent)
    : DocumentWindow(parent), ui(std::make_unique<Ui::WindDocPlaceholder>()), m_kindName(kindName)
{
    ui->setupUi(this);
    ui->StaticMessage->setText(QStringLiteral("Documents of the kind ") + m_kindName
                               + QStringLiteral(" are not yet supported."));
}

WindDocPlaceholder::~WindDocPlaceholder() = default;

QString WindDocPlaceholder::message() const { return ui->StaticMessage->text(); }

bool WindDocPlaceholder::Event_LoadDocument(const QString& file)
{
    // It reads nothing, yet stands for the file: one that is not there, or is
    // no file the user may open, is told as every window tells it.
    QString why;
    // The descriptor belongs to this function and is closed at once, as opening alone answers the
    // question; on failure, why carries the reason into the message.
    if (const int fd = FileRead::openRegular(file, &why); fd < 0) {
        Services::dialogs().failureBox(FileRead::unreadableMessage(file, why));
        return true;
    } else {
        ::close(fd);
    }
    // Only the file's name is shown, without its folder.
    ui->StaticMessage->setText(QStringLiteral("\"") + QFileInfo(file).fileName()
                               + QStringLiteral("\" is a document of the kind ") + m_kindName
                               + QStringLiteral(", which is not yet supported."));
    return false;
}

bool WindDocPlaceholder::Event_SaveDocument(const QString&)
{
    Services::dialogs().failureBox(QStringLiteral("Documents of the kind ") + m_kindName
                                   + QStringLiteral(" cannot be saved yet."));
    // True means failure, as in Event_LoadDocument, so the save isn't taken as done.
    return true;
}

} // namespace wg
