// What a dialog is about and what it is titled: a handler of a document's
// window, or of anything in it, asks about that window, whichever window is
// active; one of an unnamed window keeps the subject already in force; a
// dialog about a document names it, after the dialog's own title.
#include "platform/DialogService.h"
#include "platform/HandlerGuard.h"

#include <QDialog>
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace wg;

namespace {

struct Asked {
    QObject* subject = nullptr;
    QString title;         ///< of a dialog without a title of its own
    QString promptTitle;   ///< of a prompt titled "Pad to Number"
};

// Clicks a button whose handler belongs to `receiver`, with `outer` as the
// subject in force, and notes what the handler's dialogs would be about.
Asked askFromHandler(QPushButton& button, QObject* receiver, QObject* outer)
{
    Asked asked;
    const auto connection = connectHandler(&button, &QPushButton::clicked, receiver, [&asked](QObject*) {
        asked.subject = DialogSubject::current();
        asked.title = DialogSubject::titleFor(nullptr, QString());
        asked.promptTitle = DialogSubject::titleFor(nullptr, QStringLiteral("Pad to Number"));
    });
    std::optional<DialogSubject> inForce;
    if (outer)
        inForce.emplace(outer);
    button.click();
    QObject::disconnect(connection);
    return asked;
}

TEST(DialogSubject, HandlersOfADocumentAskAboutItAndItsNameTitlesTheirDialogs)
{
    QWidget document;
    DialogSubject::setName(&document, QStringLiteral("t.2da"));
    auto* documentButton = new QPushButton(&document);
    auto* pane = new QWidget(&document);
    auto* paneButton = new QPushButton(pane);
    auto* form = new QDialog(&document);  // a form the document shows
    auto* formButton = new QPushButton(form);
    QWidget tool;  // a window that names no document
    auto* toolButton = new QPushButton(&tool);
    const QString dash = QStringLiteral(" \u2014 ");

    struct Case {
        const char* name;
        QPushButton* button;
        QObject* receiver;
        QObject* outer;
        QObject* subject;
        QString title;
    };
    const Case cases[] = {
        {"the document's own handler", documentButton, &document, nullptr, &document, QStringLiteral("t.2da")},
        {"the document's, with another window's subject in force", documentButton, &document, &tool, &document,
         QStringLiteral("t.2da")},
        {"a pane's handler inside the document", paneButton, pane, nullptr, pane, QStringLiteral("t.2da")},
        {"a handler of the document's form", formButton, form, nullptr, form, QStringLiteral("t.2da")},
        {"an unnamed window's, the document's subject in force", toolButton, &tool, &document, &document,
         QStringLiteral("t.2da")},
        {"an unnamed window's, no subject", toolButton, &tool, nullptr, nullptr, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Asked asked = askFromHandler(*c.button, c.receiver, c.outer);
        EXPECT_EQ(asked.subject, c.subject);
        EXPECT_EQ(asked.title, c.title);
        EXPECT_EQ(asked.promptTitle, c.title.isEmpty() ? QStringLiteral("Pad to Number")
                                                       : QStringLiteral("Pad to Number") + dash + c.title);
    }
    EXPECT_EQ(DialogSubject::current(), nullptr) << "a handler's subject outlived it";

    // Renamed (a Save As): the new name; unnamed: no name at all.
    DialogSubject::setName(&document, QStringLiteral("t-copy.2da"));
    EXPECT_EQ(askFromHandler(*documentButton, &document, nullptr).title, QStringLiteral("t-copy.2da"));
    DialogSubject::setName(&document, QString());
    const Asked unnamed = askFromHandler(*documentButton, &document, nullptr);
    EXPECT_EQ(unnamed.subject, nullptr);
    EXPECT_EQ(unnamed.promptTitle, QStringLiteral("Pad to Number"));
}

// A dialog asked about another window than the subject is titled after that one.
TEST(DialogSubject, AnExplicitParentTitlesAfterItsOwnDocument)
{
    QWidget front;
    DialogSubject::setName(&front, QStringLiteral("notes.txt"));
    QWidget behind;
    DialogSubject::setName(&behind, QStringLiteral("demo.mod"));
    const DialogSubject subject(&front);
    EXPECT_EQ(DialogSubject::titleFor(&behind, QString()), QStringLiteral("demo.mod"));
    EXPECT_EQ(DialogSubject::titleFor(&behind, QStringLiteral("demo.mod")), QStringLiteral("demo.mod"));
    EXPECT_EQ(DialogSubject::titleFor(nullptr, QStringLiteral("Resolve Duplicates")),
              QStringLiteral("Resolve Duplicates \u2014 notes.txt"));
}

} // namespace
