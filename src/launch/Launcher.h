#pragma once

#include "games/GameInstallLayout.h"
#include "platform/FolderItem.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace wg {

// Runs a program for the user. A new object is made for every run, set up
// through its setters and started once. The privileged start runs the program
// with administrator rights (the desktop's pkexec agent asks for them), passes
// each parameter as its own argument and shows a failure to the user itself.
// The plain start hands the program and its non-empty parameters, each as one
// argument, to the process runner and returns at once: no shell ever sees the
// parameter text, which is kept for display only.
class Launcher {
public:
    // Keeps the earlier program when given no file.
    void setApplication(const FolderItem& application);
    // Keeps the earlier folder when given no folder; the text form takes only
    // an existing folder.
    void setStartingDirectory(const FolderItem& folder);
    void setStartingDirectory(const QString& path);
    // "NAME=value" items set on top of the inherited environment of the
    // plain start ("WINEPREFIX=..." for a game run through Wine).
    void setEnvironment(const QStringList& environment) { m_environment = environment; }
    [[nodiscard]] QStringList environment() const { return m_environment; }
    // The program, working folder (when it names one), arguments and
    // environment of a detected installation's start.
    void setStart(const GameInstallLayout::Start& start);
    // The core mask and the process it is meant for; kept for the caller,
    // which applies the mask once the process runs.
    void setCoreAffinity(qint32 mask, const QString& executableName);
    void setCoreAffinity(const QString& mask, const QString& executableName);
    // With debugging on, Start opens its command line and result as the
    // unsaved text document "startcommand.txt".
    void setDebugging(bool on) { m_doDebugging = on; }
    void setKeepResultsInSameWindow(bool on) { bKeepInSameWindow = on; }
    // The parameters as given, empty items kept; the non-empty ones joined
    // with single blanks form the parameter text.
    void setParameters(const QStringList& parameters);
    // Appends the non-empty items to both the text and the list.
    void addParameters(const QStringList& parameters);
    // As setParameters/addParameters, but an item holding a blank appears in
    // double quotes in the text (the list keeps it as given).
    void setParametersEscaped(const QStringList& parameters);
    void addParametersEscaped(const QStringList& parameters);
    // Starts the program detached, in the starting folder when one is set. A
    // missing program shows "Start app does not exist" and leaves sResult as it
    // was; a program that cannot be started leaves a message in sResult.
    void Start();
    // Does nothing.
    void AuthStart() {}
    // Does nothing; false.
    [[nodiscard]] bool LaunchAuth() { return false; }
    // Starts the program with administrator rights and waits for it. A
    // dismissed prompt shows "User Cancelled it!", any other failure
    // "Unknown error! " and the reason. No program raises NilObjectException.
    void StartAuthenticated();

    [[nodiscard]] FolderItem application() const { return m_application; }
    [[nodiscard]] QString sParameters() const { return m_parameters; }
    [[nodiscard]] QStringList sParametersArray() const { return m_parametersArray; }
    [[nodiscard]] bool parametersWereEscaped() const { return m_parametersWereEscaped; }
    [[nodiscard]] FolderItem startingDirectory() const { return m_startingDirectory; }
    [[nodiscard]] QString sCoreAffinity() const { return m_coreAffinity; }
    [[nodiscard]] QString sAffinityExecutableName() const { return m_affinityExecutableName; }
    [[nodiscard]] bool doDebugging() const { return m_doDebugging; }
    // The arguments the plain start passes: the non-empty parameters.
    [[nodiscard]] QStringList startArguments() const;
    // The command line of the plain start as text (display only).
    [[nodiscard]] QString commandLine() const;
    // The text of the debugging document: the command line, CR LF, sResult.
    [[nodiscard]] QString debugDocumentText() const;
    // Opens the debugging document (type, text, name). This library has no
    // windows, so the application installs one; without it none opens.
    using DocumentOpener = std::function<void(const QString&, const QString&, const QString&)>;
    static void setDebugDocumentOpener(DocumentOpener opener);
    // The process id of the last plain start, 0 when none started.
    [[nodiscard]] qint64 processId() const { return m_processId; }
    // The authorization status of the last privileged start (0: none or cancelled).
    [[nodiscard]] int authErrorNumber() const { return m_authErrNum; }
    [[nodiscard]] QString authErrorDescription() const;

    // The result of the last plain start: empty when the program started.
    QString sResult;
    bool bKeepInSameWindow = false;

private:
    bool authorizationExecuteWithPrivileges();
    void appendParameters(const QStringList& parameters, bool escaped);

    static DocumentOpener s_debugDocumentOpener;

    FolderItem m_application;
    FolderItem m_startingDirectory;
    QStringList m_environment;
    QString m_coreAffinity;
    QString m_affinityExecutableName;
    bool m_doDebugging = false;
    qint64 m_processId = 0;
    QString m_parameters;
    QStringList m_parametersArray;
    bool m_parametersWereEscaped = false;
    int m_authErrNum = 0;
    QString m_authRefusal;  ///< pkexec's first line when it refused the last privileged start
};

} // namespace wg
