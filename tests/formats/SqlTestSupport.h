#pragma once

// Reads the SQL scripts the exports write the way a server would, so tests
// can tell where each literal and statement really ends: with backslash
// escapes (MySQL's default mode) or without (NO_BACKSLASH_ESCAPES, standard
// SQL, other databases).
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <optional>

namespace wg::sqltest {

struct Statement {
    QString text;          ///< outside its literals, trimmed
    QStringList literals;  ///< each single-quoted value, decoded
};

inline QList<Statement> statements(const QString& script, bool backslashEscapes)
{
    QList<Statement> out;
    Statement current;
    const auto finish = [&] {
        current.text = current.text.trimmed();
        if (!current.text.isEmpty() || !current.literals.isEmpty())
            out << current;
        current = Statement{};
    };
    for (qsizetype i = 0; i < script.size(); ++i) {
        const QChar c = script.at(i);
        if (c == u'\'') {
            QString value;
            for (++i; i < script.size(); ++i) {
                const QChar d = script.at(i);
                if (backslashEscapes && d == u'\\' && i + 1 < script.size()) {
                    const QChar e = script.at(++i);
                    value += e == u'0' ? QChar(0) : e == u'n' ? QChar(10) : e == u'r' ? QChar(13)
                           : e == u't' ? QChar(9) : e == u'Z' ? QChar(26) : e;
                } else if (d == u'\'') {
                    if (i + 1 < script.size() && script.at(i + 1) == u'\'') {
                        value += u'\'';
                        ++i;
                    } else {
                        break;
                    }
                } else {
                    value += d;
                }
            }
            current.literals << value;
            current.text += QStringLiteral("?");
        } else if (c == u'`') {
            const qsizetype end = script.indexOf(u'`', i + 1);
            current.text += script.mid(i, end < 0 ? -1 : end - i + 1);
            i = end < 0 ? script.size() : end;
        } else if (c == u'-' && script.mid(i, 3) == u"-- ") {
            const qsizetype end = script.indexOf(u'\n', i);
            i = end < 0 ? script.size() : end;
        } else if (c == u';') {
            finish();
        } else {
            current.text += c;
        }
    }
    finish();
    return out;
}

// Runs the script with the sqlite3 program into a fresh database prepared by
// `setup`, then the query; its output, or nullopt when sqlite3 is not
// installed. Statements sqlite does not know (SET, MySQL table options) fail
// one by one and the rest goes on, as a careless import would.
inline std::optional<QString> sqliteRun(const QString& folder, const QString& setup, const QByteArray& script,
                                        const QString& query)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (program.isEmpty())
        return std::nullopt;
    const QString db = folder + QStringLiteral("/test.db");
    QFile::remove(db);
    const auto run = [&](const QByteArray& input) {
        QProcess p;
        p.start(program, {QStringLiteral("-batch"), db});
        p.write(input);
        p.closeWriteChannel();
        p.waitForFinished(60000);
        return QString::fromUtf8(p.readAllStandardOutput());
    };
    run(setup.toUtf8());
    run(script);
    return run(query.toUtf8());
}

} // namespace wg::sqltest
