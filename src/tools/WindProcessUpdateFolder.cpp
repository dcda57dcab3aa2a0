#include "tools/WindProcessUpdateFolder.h"

#include "ui_WindProcessUpdateFolder.h"

#include "documents/frmProgress.h"
#include "formats/Dialogger.h"
#include "formats/NWNAssembler.h"
#include "foundation/KestinFileAccessors.h"
#include "foundation/KestinUtilities.h"
#include "foundation_gui/KestinUIFunctions.h"
#include "platform/DialogService.h"
#include "platform/EventYield.h"
#include "platform/HandlerGuard.h"
#include "platform/RuntimeException.h"
#include "platform/Services.h"
#include "platform/UrlOpener.h"
#include "platform/gui/EscapeCloses.h"
#include "preferences/App.h"
#include "preferences/KestinPreferences.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QShowEvent>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace wg {

QPointer<WindProcessUpdateFolder> WindProcessUpdateFolder::s_instance;

WindProcessUpdateFolder* WindProcessUpdateFolder::instance() { return s_instance.data(); }

WindProcessUpdateFolder* WindProcessUpdateFolder::showSingle()
{
    if (s_instance.isNull())
        s_instance = new WindProcessUpdateFolder();
    s_instance->show();
    s_instance->raise();
    s_instance->activateWindow();
    return s_instance.data();
}

WindProcessUpdateFolder::WindProcessUpdateFolder(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint)
    , ui(std::make_unique<Ui::WindProcessUpdateFolder>())
{
    ui->setupUi(this);
    EscapeCloses::install(this);
    setAttribute(Qt::WA_DeleteOnClose);
    ui->ProgressWorking->setVisible(false);
    ui->EditCustomTLKName->setVisible(false);
    connectHandlers();
}

WindProcessUpdateFolder::~WindProcessUpdateFolder() = default;

void WindProcessUpdateFolder::connectHandlers()
{
    using W = WindProcessUpdateFolder;
    connectHandler(ui->EditFolderSource, &QLineEdit::textChanged, this, &W::EditFolderSource_TextChange);
    connectHandler(ui->ButtonSourceFolder, &QPushButton::clicked, this, &W::ButtonSourceFolder_Action);
    connectHandler(ui->ButtonOutputFolder1, &QPushButton::clicked, this, &W::ButtonOutputFolder1_Action);
    connectHandler(ui->ButtonSourceFolder1, &QPushButton::clicked, this, &W::ButtonSourceFolder1_Action);
    connectHandler(ui->ButtonSourceFolder11, &QPushButton::clicked, this, &W::ButtonSourceFolder11_Action);
    connectHandler(ui->CBCustomTLK, &QCheckBox::clicked, this, &W::CBCustomTLK_Action);
    connectHandler(ui->FileLister1, &FileLister::CellAction, this, &W::FileLister1_CellAction);
    connectHandler(ui->PhasePopupMenu, &QComboBox::currentIndexChanged, this, &W::PhasePopupMenu_Change);
    connectHandler(ui->BtnAssembleContent, &QPushButton::clicked, this, &W::BtnAssembleContent_Action);
}

void WindProcessUpdateFolder::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_opened) {
        m_opened = true;
        runGuarded([this] { Event_Open(); });
    }
}

FolderItem WindProcessUpdateFolder::resolveField(const QString& text)
{
    const QString real = KestinUtilities::ConvertStoredPathToRealPath(text);
    if (!real.startsWith(u'/'))
        return {};
    return FolderItem(real);
}

void WindProcessUpdateFolder::Event_Open()
{
    const QScopedValueRollback loading(bLoading, true);
    KestinPreferences& prefs = App::kestinPreferences();
    if (ui->EditFolderSource->text().isEmpty())
        ui->EditFolderSource->setText(prefs.KestinGetFolderInput());
    if (ui->EditFolderOutput->text().isEmpty())
        ui->EditFolderOutput->setText(prefs.KestinGetFolderOutput());
    const FolderItem source = resolveField(ui->EditFolderSource->text());
    const FolderItem output = resolveField(ui->EditFolderOutput->text());
    // Made when missing; one that cannot be made says why.
    for (const auto& [folder, kind] : {std::pair{source, QStringLiteral("source")}, std::pair{output, QStringLiteral("output")}}) {
        if (folder.isNull())
            continue;
        if (const QString why = folder.MakeFolder(); !why.isEmpty())
            Services::dialogs().failureBox(QStringLiteral("The %1 folder %2 could not be made: %3")
                                               .arg(kind, QDir::toNativeSeparators(folder.path()), why));
    }
    // A folder just created is listed now that it exists.
    EditFolderSource_TextChange();
    ui->EditCustomTLKName->setText(prefs.KestinGetCustomTLKName());
    ui->PhasePopupMenu->setCurrentIndex(
        KestinUIFunctions::IndexOfPopupRow(ui->PhasePopupMenu, prefs.KestinGetDevelopmentPhase(), false, false));
}

void WindProcessUpdateFolder::EditFolderSource_TextChange()
{
    const FolderItem folder = resolveField(ui->EditFolderSource->text());
    if (folder.isNull() || !folder.Exists()) {
        ui->FileLister1->ClearFiles();
        return;
    }
    ui->FileLister1->listfiles(folder, -1);
}

void WindProcessUpdateFolder::ButtonSourceFolder_Action()
{
    ui->EditFolderSource->setText(KestinFileAccessors::selectFolder(ui->EditFolderSource->text(),
                                                                    QStringLiteral("Select Source Folder"),
                                                                    QStringLiteral("Select Folder With All The Content To Merge")));
}

void WindProcessUpdateFolder::ButtonOutputFolder1_Action()
{
    ui->EditFolderOutput->setText(KestinFileAccessors::selectFolder(ui->EditFolderOutput->text(),
                                                                    QStringLiteral("Select Output Folder"),
                                                                    QStringLiteral("Select Folder To Which Content Will Be Saved")));
}

void WindProcessUpdateFolder::showFolder(const QString& text)
{
    const FolderItem folder = resolveField(text);
    if (!folder.isNull() && folder.Directory())
        Services::urlOpener().openFolder(folder.path());
}

void WindProcessUpdateFolder::ButtonSourceFolder1_Action() { showFolder(ui->EditFolderSource->text()); }
void WindProcessUpdateFolder::ButtonSourceFolder11_Action() { showFolder(ui->EditFolderOutput->text()); }

void WindProcessUpdateFolder::CBCustomTLK_Action() { ui->EditCustomTLKName->setVisible(ui->CBCustomTLK->isChecked()); }

void WindProcessUpdateFolder::FileLister1_CellAction(int row, int column)
{
    if (column != 1)
        return;
    FileLister* list = ui->FileLister1;
    const bool ticked = list->CellCheck(row, 1);
    const FolderItem entry(list->Cell(row, 2));
    const QString name = entry.Name();
    FolderItem renamed = entry;
    if (ticked && name.startsWith(u'-'))
        renamed = entry.Parent().Child(name.mid(1));
    else if (!ticked && !name.startsWith(u'-'))
        renamed = entry.Parent().Child(u'-' + name);
    if (renamed == entry || renamed.isNull())
        return;
    // A rename that is not made is told, and the box shows again what the
    // disk holds: the run takes the entry by its name, not by the box.
    QString why;
    if (const QFileInfo there(renamed.path()); there.exists() || there.isSymLink())
        why = QStringLiteral("\"%1\" is there already").arg(renamed.Name());
    else if (::rename(QFile::encodeName(entry.path()).constData(), QFile::encodeName(renamed.path()).constData()) != 0)
        why = QString::fromLocal8Bit(std::strerror(errno));
    if (!why.isEmpty()) {
        list->setCellCheck(row, 1, !ticked);
        Services::dialogs().failureBox(QStringLiteral("\"%1\" could not be switched %2: %3.")
                                           .arg(name, ticked ? QStringLiteral("on") : QStringLiteral("off"), why));
        return;
    }
    list->setCell(row, 2, FolderItem(renamed.path()).NativePath());
}

void WindProcessUpdateFolder::PhasePopupMenu_Change()
{
    if (bLoading)
        return;
    App::kestinPreferences().KestinSetDevelopmentPhase(ui->PhasePopupMenu->currentText());
}

void WindProcessUpdateFolder::BtnAssembleContent_Action()
{
    ui->BtnAssembleContent->setEnabled(false);
    // Enabled again also when the run fails.
    const QPointer<WindProcessUpdateFolder> self(this);
    const auto enable = qScopeGuard([self] {
        if (self)
            self->ui->BtnAssembleContent->setEnabled(true);
    });
    AssembleContent(ui->EditFolderSource->text(), ui->EditFolderOutput->text());
}

std::optional<QString> WindProcessUpdateFolder::refusal(const FolderItem& source, const FolderItem& output)
{
    if (output.isNull())
        throw NilObjectException(QStringLiteral("The output folder field names no folder"));
    if (!output.Name().toLower().contains(u"output"))
        return QStringLiteral("Output Folder Must Have the Word 'Output' In It's Name To Make Sure Nothing is "
                              "Accidentally Deleted");
    if (source.isNull())
        return std::nullopt;
    const auto real = [](const FolderItem& item) {
        const QString canonical = QFileInfo(item.path()).canonicalFilePath();
        return (canonical.isEmpty() ? item.path() : canonical) + u'/';
    };
    const QString from = real(source);
    const QString to = real(output);
    if (from.startsWith(to) || to.startsWith(from))
        return QStringLiteral("The Output Folder Must Not Be, Hold Or Lie In The Source Folder, Because Its Contents "
                              "Will Be Deleted");
    return std::nullopt;
}

void WindProcessUpdateFolder::OpenTlkFile()
{
    if (DialogObject)
        return;
    // A custom table starts empty here; the game's table is opened by the
    // assembler, by its one rule, which tells one it cannot read.
    if (ui->CBCustomTLK->isChecked()) {
        DialogObject = std::make_unique<Dialogger>();
        DialogObject->initTLKFile();
    }
}

void WindProcessUpdateFolder::AssembleContent(const QString& source, const QString& output)
{
    const FolderItem sourceFolder = resolveField(source);
    const FolderItem outputFolder = resolveField(output);
    if (const std::optional<QString> refused = refusal(sourceFolder, outputFolder)) {
        Services::dialogs().failureBox(*refused);
        return;
    }
    KestinUtilities::EmptyFolder(outputFolder);
    DialogObject.reset();
    OpenTlkFile();

    ProgressBarAdapter bar(ui->ProgressWorking);
    const QPointer<WindProcessUpdateFolder> self(this);
    NWNAssembler assembler;
    assembler.setFolderInput(sourceFolder);
    assembler.setDevelopmentPhase(ui->PhasePopupMenu->currentText());
    assembler.setFolderOutPut(outputFolder);
    if (DialogObject)
        assembler.setDialogger(DialogObject.get());
    if (ui->CBCustomTLK->isChecked())
        assembler.setCustomTalk(ui->EditCustomTLKName->text());
    assembler.setFolderTlk(outputFolder);
    assembler.setProgressBar(&bar);
    assembler.setResultMessageTextField([self](const QString& text) {
        if (!self)
            return;
        self->ui->StaticStatusMessages->setText(text);
        self->ui->StaticStatusMessages->setVisible(true);
        self->ui->StaticStatusMessages->repaint();
        self->ui->ProgressWorking->repaint();
    });
    assembler.setYield([] { EventYield::yieldNow(); });
    assembler.Assemble();
    if (!self)
        return;
    if (!DialogObject)
        DialogObject = assembler.takeDialogger();
    ui->ProgressWorking->setVisible(false);
    // A run that left something out never passes for complete: the list of
    // what it left out was shown at its end.
    const qsizetype left = assembler.skipped().size();
    if (assembler.stopped()) {
        ui->StaticStatusMessages->setText(QStringLiteral("Stopped: the output folder's disk is full"));
        return;
    }
    ui->StaticStatusMessages->setText(left == 0 ? QStringLiteral("Complete")
                                      : left == 1 ? QStringLiteral("Finished, with 1 item left out")
                                                  : QStringLiteral("Finished, with %1 items left out").arg(left));
    if (outputFolder.Directory())
        Services::urlOpener().openFolder(outputFolder.path());
}

} // namespace wg
