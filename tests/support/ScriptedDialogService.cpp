#include "support/ScriptedDialogService.h"

#include "platform/Services.h"

#include <QObject>

namespace wg {

QVariant ScriptedDialogService::next()
{
    if (m_answers.empty())
        return {};
    QVariant v = m_answers.front();
    m_answers.pop_front();
    return v;
}

void ScriptedDialogService::ask(const Question& question)
{
    asked.append(question);
    if (whenAsked)
        whenAsked(question);
}

void ScriptedDialogService::messageBox(const QString& message)
{
    Question question{QStringLiteral("message"), message, {}};
    question.icon = DialogIcon::Note;
    question.parent = DialogSubject::current();
    ask(question);
}

void ScriptedDialogService::failureBox(const QString& message, DialogIcon icon)
{
    Question question{QStringLiteral("message"), message, {}};
    question.icon = icon;
    question.parent = DialogSubject::current();
    ask(question);
}

bool ScriptedDialogService::askYesNo(const QString& message)
{
    Question question{QStringLiteral("yesno"), message, {}};
    question.parent = DialogSubject::current();
    ask(question);
    const QVariant v = next();
    return v.isValid() && v.toBool();
}

DialogButton ScriptedDialogService::showMessage(const MessageDialogRequest& request)
{
    Question question{QStringLiteral("show"), request.message, request.explanation};
    question.icon = request.icon;
    question.title = request.title;
    question.parent = DialogSubject::parentFor(request.parent);
    ask(question);
    const QVariant v = next();
    if (!v.isValid())
        return request.cancelCaption.isEmpty() ? DialogButton::Action : DialogButton::Cancel;
    return static_cast<DialogButton>(v.toInt());
}

#define WG_SCRIPTED_PATH(method, kind)                                             \
    std::optional<QString> ScriptedDialogService::method(const FileDialogRequest& request) \
    {                                                                              \
        Question question{QStringLiteral(kind), request.title, request.suggestedName, request.showHidden}; \
        question.startFolder = request.startFolder;                               \
        question.filter = request.filter;                                         \
        question.parent = DialogSubject::parentFor(request.parent);               \
        question.defaultExtension = request.defaultExtension;                     \
        question.knownExtensions = request.knownExtensions;                       \
        asked.append(question);                                                   \
        const QVariant v = next();                                                 \
        return v.isValid() ? std::optional<QString>(v.toString()) : std::nullopt; \
    }
WG_SCRIPTED_PATH(chooseOpenFile, "open")
WG_SCRIPTED_PATH(chooseSaveFile, "save")
WG_SCRIPTED_PATH(chooseFolder, "folder")
#undef WG_SCRIPTED_PATH

std::optional<QString> ScriptedDialogService::pickString(const PickStringRequest& request)
{
    asked.append({QStringLiteral("string"), request.message, request.title});
    const QVariant v = next();
    return v.isValid() ? std::optional<QString>(v.toString()) : std::nullopt;
}

std::optional<int> ScriptedDialogService::pickNumber(const PickNumberRequest& request)
{
    asked.append({QStringLiteral("number"), request.message, request.title});
    const QVariant v = next();
    return v.isValid() ? std::optional<int>(v.toInt()) : std::nullopt;
}

int ScriptedDialogService::runModal(QObject& form, const std::function<int()>&)
{
    asked.append({QStringLiteral("form"), form.property("windowTitle").toString(), form.objectName()});
    const QVariant v = next();
    if (!v.canConvert<FormScript>())
        return 0;
    const FormScript script = v.value<FormScript>();
    return script ? script(form) : 0;
}

bool ScriptedDialogService::pageSetup(QPrinter& printer)
{
    asked.append({QStringLiteral("pagesetup"), {}, {}});
    const QVariant v = next();
    if (printerSetup)
        printerSetup(printer);
    return v.isValid() && v.toBool();
}

bool ScriptedDialogService::printDialog(QPrinter& printer)
{
    asked.append({QStringLiteral("print"), {}, {}});
    const QVariant v = next();
    if (printerSetup)
        printerSetup(printer);
    return v.isValid() && v.toBool();
}

ScriptedDialogService& ScriptedDialogService::installed()
{
    return *static_cast<ScriptedDialogService*>(Services::installedDialogs());
}

} // namespace wg
