#include "support/ScriptedDialogService.h"

#include "platform/Services.h"

#include <QObject>
#include <QWidget>

namespace wg {

QVariant ScriptedDialogService::next()
{
    if (m_answers.empty())
        return {};
    QVariant v = m_answers.front();
    m_answers.pop_front();
    return v;
}

namespace {
// The window a dialog about `object` is shown on, as the real service finds it.
QObject* windowOf(QObject* object)
{
    if (auto* widget = qobject_cast<QWidget*>(object))
        return widget->window();
    return object;
}

// A message's or prompt's parent and title, as the real service gives them.
void about(ScriptedDialogService::Question& question, QObject* requested, const QString& ownTitle)
{
    question.parent = windowOf(DialogSubject::parentFor(requested));
    question.title = DialogSubject::titleFor(requested, ownTitle);
}
} // namespace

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
    about(question, nullptr, {});
    ask(question);
}

void ScriptedDialogService::failureBox(const QString& message, DialogIcon icon)
{
    Question question{QStringLiteral("message"), message, {}};
    question.icon = icon;
    about(question, nullptr, {});
    ask(question);
}

bool ScriptedDialogService::askYesNo(const QString& message)
{
    Question question{QStringLiteral("yesno"), message, {}};
    question.icon = DialogIcon::Question;
    about(question, nullptr, {});
    ask(question);
    const QVariant v = next();
    return v.isValid() && v.toBool();
}

DialogButton ScriptedDialogService::showMessage(const MessageDialogRequest& request)
{
    Question question{QStringLiteral("show"), request.message, request.explanation};
    question.icon = request.icon;
    about(question, request.parent, request.title);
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
        question.parent = windowOf(DialogSubject::parentFor(request.parent));     \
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
    Question question{QStringLiteral("string"), request.message, request.title};
    about(question, request.parent, request.title);
    asked.append(question);
    const QVariant v = next();
    return v.isValid() ? std::optional<QString>(v.toString()) : std::nullopt;
}

std::optional<int> ScriptedDialogService::pickNumber(const PickNumberRequest& request)
{
    Question question{QStringLiteral("number"), request.message, request.title};
    about(question, request.parent, request.title);
    asked.append(question);
    const QVariant v = next();
    return v.isValid() ? std::optional<int>(v.toInt()) : std::nullopt;
}

int ScriptedDialogService::runModal(QObject& form, const std::function<int()>&)
{
    Question question{QStringLiteral("form"), form.property("windowTitle").toString(), form.objectName()};
    question.title = question.text;
    auto* widget = qobject_cast<QWidget*>(&form);
    question.parent = widget && widget->parentWidget() ? widget->parentWidget()->window() : nullptr;
    asked.append(question);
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
