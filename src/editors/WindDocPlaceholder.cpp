#include "editors/WindDocPlaceholder.h"

#include "ui_WindDocPlaceholder.h"

#include "platform/DialogService.h"
#include "platform/Services.h"

#include <QFileInfo>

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
    ui->StaticMessage->setText(QStringLiteral("\"") + QFileInfo(file).fileName()
                               + QStringLiteral("\" is a document of the kind ") + m_kindName
                               + QStringLiteral(", which is not yet supported."));
    return false;
}

bool WindDocPlaceholder::Event_SaveDocument(const QString&)
{
    Services::dialogs().failureBox(QStringLiteral("Documents of the kind ") + m_kindName
                                   + QStringLiteral(" cannot be saved yet."));
    return true;
}

} // namespace wg
