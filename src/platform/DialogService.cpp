/*
 * Decides which window a dialog is about and how it is titled, and supplies the default and
 * dialog-free answers of the service. One static pointer holds the current subject; each scope
 * saves the previous value and puts it back, so scopes must end in reverse order. Names live on
 * the windows as dynamic properties and are found by climbing the parents.
 */
#include "platform/DialogService.h"

#include <QDebug>
#include <QFileInfo>
#include <QPointer>
#include <QVariant>

namespace wg {

namespace {
// QPointer: a window deleted inside its own scope (a close that deletes it) reads as none.
QPointer<QObject>& subjectWindow()
{
    static QPointer<QObject> window;
    return window;
}
} // namespace

DialogSubject::DialogSubject(QObject* window) : m_previous(subjectWindow())
{
    subjectWindow() = window;
}

DialogSubject::~DialogSubject() { subjectWindow() = m_previous; }

QObject* DialogSubject::current() { return subjectWindow().data(); }

QObject* DialogSubject::parentFor(QObject* requested) { return requested ? requested : current(); }

namespace {
constexpr char kSubjectName[] = "wgDialogSubjectName";
} // namespace

void DialogSubject::setName(QObject* window, const QString& name)
{
    // An invalid QVariant removes the dynamic property, so nameOf() then climbs on to a named
    // parent.
    if (window)
        window->setProperty(kSubjectName, name.isEmpty() ? QVariant() : QVariant(name));
}

QString DialogSubject::nameOf(const QObject* object)
{
    for (const QObject* at = object; at; at = at->parent()) {
        const QString name = at->property(kSubjectName).toString();
        if (!name.isEmpty())
            return name;
    }
    return {};
}

QString DialogSubject::titleFor(QObject* requested, const QString& own)
{
    const QString name = nameOf(parentFor(requested));
    // A dialog whose own title is already the name keeps it, rather than showing it twice.
    if (name.isEmpty() || own == name)
        return own;
    return own.isEmpty() ? name : own + QStringLiteral(" \u2014 ") + name;
}

// Returns the receiver itself, not its named ancestor; titleFor() finds the name by climbing from
// it.
QObject* DialogSubject::forHandlerOf(QObject* receiver)
{
    return nameOf(receiver).isEmpty() ? current() : receiver;
}

bool DialogService::pageSetup(QPrinter&) { return false; }
bool DialogService::printDialog(QPrinter&) { return false; }
void DialogService::failureBox(const QString& message, DialogIcon icon)
{
    MessageDialogRequest request;
    request.message = message;
    request.icon = icon;
    (void)showMessage(request);
}

void DialogService::fileFailureBox(const QString& path, const QString& message, DialogIcon icon)
{
    // Goes through the virtual failureBox(), so a service that overrides it shows file failures
    // its own way too.
    failureBox(namingFile(path, message), icon);
}

QString namingFile(const QString& path, const QString& message)
{
    if (path.isEmpty())
        return message;
    const QString name = QFileInfo(path).fileName();
    // Every string contains the empty one: without the isEmpty() test a path ending in "/" would
    // count as named and be left out.
    if (message.contains(path) || (!name.isEmpty() && message.contains(name)))
        return message;
    return path + QStringLiteral(": ") + message;
}

// An empty `exec` gives 0.
int DialogService::runModal(QObject&, const std::function<int()>& exec) { return exec ? exec() : 0; }

void NullDialogService::messageBox(const QString& message)
{
    qInfo().noquote() << message;
}

bool NullDialogService::askYesNo(const QString& message)
{
    qInfo().noquote() << message << "(answered No: no dialogs available)";
    return false;
}

DialogButton NullDialogService::showMessage(const MessageDialogRequest& request)
{
    qInfo().noquote() << request.message << request.explanation;
    // Without a cancel caption the action button is the answer, even when an alternate is offered.
    return request.cancelCaption.isEmpty() ? DialogButton::Action : DialogButton::Cancel;
}

std::optional<QString> NullDialogService::chooseOpenFile(const FileDialogRequest&) { return std::nullopt; }
std::optional<QString> NullDialogService::chooseSaveFile(const FileDialogRequest&) { return std::nullopt; }
std::optional<QString> NullDialogService::chooseFolder(const FileDialogRequest&) { return std::nullopt; }
std::optional<QString> NullDialogService::pickString(const PickStringRequest&) { return std::nullopt; }
std::optional<int> NullDialogService::pickNumber(const PickNumberRequest&) { return std::nullopt; }

} // namespace wg
