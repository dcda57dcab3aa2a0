#pragma once

#include "platform/FolderItem.h"

#include <QString>
#include <QStringList>

namespace wg {

// Runs a program for the user. A new object is made for every run, set up
// through its setters and started once. The privileged start runs the program
// with administrator rights (the desktop's pkexec agent asks for them), passes
// each parameter as its own argument and shows a failure to the user itself.
class Launcher {
public:
    // Keeps the earlier program when given no file.
    void setApplication(const FolderItem& application);
    // The parameters as given, empty items kept; the non-empty ones joined
    // with single blanks form the parameter text.
    void setParameters(const QStringList& parameters);
    // Starts the program with administrator rights and waits for it. A
    // dismissed prompt shows "User Cancelled it!", any other failure
    // "Unknown error! " and the reason. No program raises NilObjectException.
    void StartAuthenticated();

    [[nodiscard]] FolderItem application() const { return m_application; }
    [[nodiscard]] QString sParameters() const { return m_parameters; }
    [[nodiscard]] QStringList sParametersArray() const { return m_parametersArray; }
    // The authorization status of the last privileged start (0: none or cancelled).
    [[nodiscard]] int authErrorNumber() const { return m_authErrNum; }
    [[nodiscard]] QString authErrorDescription() const;

private:
    bool authorizationExecuteWithPrivileges();

    FolderItem m_application;
    QString m_parameters;
    QStringList m_parametersArray;
    bool m_parametersWereEscaped = false;
    int m_authErrNum = 0;
};

} // namespace wg
