/*
 * Points the service addresses at two local servers and empties the login preferences before a
 * test, then undoes the shared state afterwards in a set order. Windows go first, while the
 * servers they may use still exist, then the document controller is reset, the address overrides
 * are cleared and the temporary root is taken down. A test must pass each window it creates or
 * opens to keep(), since this list is what TearDown deletes.
 */
#pragma once

#include "documents/DocumentController.h"
#include "platform/ServiceAddresses.h"
#include "platform/Services.h"
#include "preferences/App.h"
#include "preferences/KestinPreferences.h"
#include "support/FakeUrlOpener.h"
#include "support/LocalHttpServer.h"
#include "support/ScriptedDialogService.h"
#include "support/TempRoot.h"
#include "vault/ProjectDownload.h"
#include "vault/ProjectItem.h"
#include "vault/StorageStandIn.h"
#include "vault/gui/VaultWindowClasses.h"
#include "vault/gui/WindDocPRJ.h"

#include <QPointer>

#include <gtest/gtest.h>

namespace wg {

// Project windows over a temporary root, with the vault API and the file
// storage on 127.0.0.1, scripted dialogs and a recording URL opener.
class WindDocPRJTest : public TempRootTest {
protected:
    void SetUp() override
    {
        TempRootTest::SetUp();
        registerVaultWindowClasses();
        ServiceAddresses::setOverride(ServiceAddress::VaultApi, api.url(QStringLiteral("/api/")).toString());
        ServiceAddresses::setOverride(ServiceAddress::FileStorage, storage.base(QStringLiteral("a")));
        ServiceAddresses::setOverride(ServiceAddress::FileStorageSecond, storage.base(QStringLiteral("b")));
        App::kestinPreferences().AuthenticationFieldLoginAPI(QString());
        App::kestinPreferences().AuthenticationFieldPasswordAPI(QString());
        dialogs().reset();
    }
    void TearDown() override
    {
        // QPointer turns null when its window is destroyed elsewhere, and deleting null does
        // nothing, so a window that closed itself or was kept twice is not deleted again.
        for (const QPointer<WindDocPRJ>& w : std::as_const(windows))
            delete w.data();
        DocumentController::reset();
        ServiceAddresses::clearOverrides();
        TempRootTest::TearDown();
    }

    static ScriptedDialogService& dialogs() { return ScriptedDialogService::installed(); }
    [[nodiscard]] QStringList messages() const
    {
        QStringList out;
        for (const ScriptedDialogService::Question& q : std::as_const(dialogs().asked))
            out.append(q.text);
        return out;
    }

    WindDocPRJ* keep(WindDocPRJ* w)
    {
        windows.append(w);
        return w;
    }
    // A window showing a new, empty project that is not marked edited.
    WindDocPRJ* windowWith(const std::shared_ptr<ProjectItem>& project)
    {
        WindDocPRJ* w = keep(new WindDocPRJ);
        w->setContents(project);
        // Clears the mark after the contents are set, so that a later mark comes from the test's
        // own steps.
        w->SetDocumentEdited(false);
        return w;
    }
    template <class T>
    static T* control(const WindDocPRJ* w, const QString& name)
    {
        // The search covers nested children, so controls on tab pages are found too. A missing
        // name is reported but null is still returned.
        T* c = w->findChild<T*>(name);
        EXPECT_NE(c, nullptr) << name.toStdString();
        return c;
    }

    LocalHttpServer api;
    test::StorageStandIn storage;
    QList<QPointer<WindDocPRJ>> windows;
};

} // namespace wg
