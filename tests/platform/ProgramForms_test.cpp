// The program's forms as written: every label shows its text as written, so
// a name, path or server's text put into it later is never taken for markup.
#include "TestPaths.h"

#include <QDirIterator>
#include <QFile>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace {
// The labels of one form that would guess whether their text is markup.
QStringList guessingLabels(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << path.toStdString();
        return {};
    }
    QStringList out;
    QXmlStreamReader xml(&file);
    QString label;     // the QLabel being read, empty outside one
    int depth = 0;     // of elements inside it
    bool hasFormat = false;
    const auto attribute = [&xml](const char* name) { return xml.attributes().value(QLatin1StringView(name)); };
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (label.isEmpty() && xml.name() == u"widget" && attribute("class") == u"QLabel") {
                label = attribute("name").toString();
                depth = 0;
                hasFormat = false;
                continue;
            }
            if (!label.isEmpty()) {
                ++depth;
                if (depth == 1 && xml.name() == u"property" && attribute("name") == u"textFormat")
                    hasFormat = true;
            }
        } else if (xml.isEndElement() && !label.isEmpty()) {
            if (depth-- == 0) {
                if (!hasFormat)
                    out << label;
                label.clear();
            }
        }
    }
    EXPECT_FALSE(xml.hasError()) << path.toStdString() << ": " << xml.errorString().toStdString();
    return out;
}
} // namespace

TEST(ProgramForms, EveryLabelSaysHowItShowsItsText)
{
    int forms = 0;
    for (const char* folder : {"app", "browser", "documents", "editors", "filesystem", "foundation_gui", "games", "gamesettings",
                               "installers", "launch", "panes", "platform", "preferences", "tools", "updater", "vault",
                               "web"}) {
        QDirIterator it(QStringLiteral(WG_SOURCE_DIR "/src/") + QLatin1String(folder), {QStringLiteral("*.ui")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            ++forms;
            const QStringList guessing = guessingLabels(path);
            EXPECT_TRUE(guessing.isEmpty()) << path.toStdString() << ": " << guessing.join(u' ').toStdString();
        }
    }
    EXPECT_GT(forms, 20);
}
