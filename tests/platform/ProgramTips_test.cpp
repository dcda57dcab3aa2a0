// The program's code as written: every tooltip or what's-this text it sets,
// every tip a model answers, every tip Qt makes from a tool button's action,
// every window title it sets (directly, through a box, chooser, prompt or
// progress window, an icon text or a file path), every menu caption it makes
// and every message box text is either the program's own words or goes
// through the routine that shows outside text as written (PlainText for tips
// and captions, WindowTitle for titles, a box made plain for its text); a
// menu shows tips only from a file whose every tip is guarded. The argument itself is read, comments left out: a guard's name
// elsewhere on the line guards nothing. A new call that puts a name, a cell or
// a server's text there unguarded fails here.
#include "TestPaths.h"

#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>

#include <QScopeGuard>

#include <gtest/gtest.h>

namespace {

const QString kTipGuard = QStringLiteral("PlainText::toolTip");
const QString kTitleGuard = QStringLiteral("WindowTitle::literal");
const QString kCaptionGuard = QStringLiteral("PlainText::menuText");

// The code with every comment blanked (line ends kept, so offsets and line
// numbers stay): a guard's name or a call in a comment is no code.
QString withoutComments(const QString& text)
{
    QString code = text;
    qsizetype i = 0;
    const qsizetype n = code.size();
    auto blank = [&](qsizetype from, qsizetype to) {
        for (qsizetype k = from; k < to && k < n; ++k)
            if (code[k] != u'\n')
                code[k] = u' ';
    };
    while (i < n) {
        const QChar c = code[i];
        const QChar next = i + 1 < n ? code[i + 1] : QChar();
        if (c == u'/' && next == u'/') {
            const qsizetype end = code.indexOf(u'\n', i);
            blank(i, end < 0 ? n : end);
            i = end < 0 ? n : end;
        } else if (c == u'/' && next == u'*') {
            const qsizetype end = code.indexOf(QStringLiteral("*/"), i + 2);
            blank(i, end < 0 ? n : end + 2);
            i = end < 0 ? n : end + 2;
        } else if (c == u'R' && next == u'"' && (i == 0 || !(code[i - 1].isLetterOrNumber() || code[i - 1] == u'_'))) {
            // A raw string: R"delim( ... )delim".
            const qsizetype open = code.indexOf(u'(', i + 2);
            if (open < 0)
                return code;
            const QString close = u')' + code.mid(i + 2, open - i - 2) + u'"';
            const qsizetype end = code.indexOf(close, open);
            i = end < 0 ? n : end + close.size();
        } else if (c == u'"' || (c == u'\'' && !(i > 0 && code[i - 1].isLetterOrNumber() && next.isLetterOrNumber()))) {
            // A string or character literal (a ' between digits separates them).
            qsizetype k = i + 1;
            while (k < n && code[k] != c && code[k] != u'\n')
                k += code[k] == u'\\' ? 2 : 1;
            i = k + 1;
        } else {
            ++i;
        }
    }
    return code;
}

// Past the literal that starts at `i` (a string or a character).
qsizetype pastLiteral(const QString& code, qsizetype i)
{
    const QChar quote = code[i];
    qsizetype k = i + 1;
    while (k < code.size() && code[k] != quote && code[k] != u'\n')
        k += code[k] == u'\\' ? 2 : 1;
    return k;
}

// The top-level arguments of the call whose "(" is just before `open`.
QStringList argumentsAt(const QString& code, qsizetype open)
{
    QStringList out;
    int depth = 0;
    qsizetype from = open;
    for (qsizetype i = open; i < code.size(); ++i) {
        const QChar c = code[i];
        if (c == u'"' || c == u'\'') {
            i = pastLiteral(code, i);
        } else if (c == u'(' || c == u'[' || c == u'{') {
            ++depth;
        } else if (c == u')' || c == u']' || c == u'}') {
            if (depth-- == 0) {
                const QString last = code.mid(from, i - from).trimmed();
                if (!last.isEmpty() || !out.isEmpty())
                    out << last;
                return out;
            }
        } else if (c == u',' && depth == 0) {
            out << code.mid(from, i - from).trimmed();
            from = i + 1;
        } else if (c == u';' && depth == 0) {
            break;  // no closing parenthesis before the statement ends
        }
    }
    out << code.mid(from).trimmed();
    return out;
}

// Where the parenthesis opened at `open` closes, or -1.
qsizetype closingOf(const QString& text, qsizetype open)
{
    int depth = 0;
    for (qsizetype i = open; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'"' || c == u'\'')
            i = pastLiteral(text, i);
        else if (c == u'(')
            ++depth;
        else if (c == u')' && --depth == 0)
            return i;
    }
    return -1;
}

// Splits "condition ? a : b" at its top level; false when `text` is no conditional.
bool splitConditional(const QString& text, QString& yes, QString& no)
{
    int depth = 0;
    qsizetype question = -1;
    int nested = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'"' || c == u'\'') {
            i = pastLiteral(text, i);
        } else if (c == u'(' || c == u'[' || c == u'{') {
            ++depth;
        } else if (c == u')' || c == u']' || c == u'}') {
            --depth;
        } else if (depth == 0 && c == u'?') {
            if (question < 0)
                question = i;
            else
                ++nested;
        } else if (depth == 0 && c == u':' && question >= 0) {
            const bool scope = (i + 1 < text.size() && text[i + 1] == u':') || (i > 0 && text[i - 1] == u':');
            if (scope)
                continue;
            if (nested-- > 0)
                continue;
            yes = text.mid(question + 1, i - question - 1);
            no = text.mid(i + 1);
            return true;
        }
    }
    return false;
}

// A text the program writes itself: a literal, none, or literals joined.
bool isOwnWords(const QString& argument)
{
    static const QRegularExpression literal(QStringLiteral(
        R"(^(QString\(\)|QString\{\}|\{\}|QVariant\(\)|QVariant\{\}|QStringLiteral\("[^"]*"\)|u"[^"]*"_s|(\w+::)?tr\("[^"]*"\)|QLatin1String\("[^"]*"\)))"
        R"((\s*\+\s*(QStringLiteral\("[^"]*"\)|u"[^"]*"_s))*$)"));
    return literal.match(argument).hasMatch();
}

bool isSafe(const QString& code, const QString& expression, const QString& guard, int depth = 0);

// The rest of the statement from `from`, up to its ";" at the top level.
QString statementFrom(const QString& code, qsizetype from)
{
    int depth = 0;
    for (qsizetype i = from; i < code.size(); ++i) {
        const QChar c = code[i];
        if (c == u'"' || c == u'\'')
            i = pastLiteral(code, i);
        else if (c == u'(' || c == u'[' || c == u'{')
            ++depth;
        else if (c == u')' || c == u']' || c == u'}')
            --depth;
        else if (c == u';' && depth <= 0)
            return code.mid(from, i - from);
    }
    return code.mid(from);
}

// Every value the file gives the name `name` is safe, and it gives one.
bool namedSafe(const QString& code, const QString& name, const QString& guard, int depth)
{
    if (depth > 4)
        return false;
    const QString word = QRegularExpression::escape(name);
    // Appending to it or handing it out to be changed counts as unguarded.
    if (QRegularExpression(QStringLiteral(R"(\b%1\s*\+=)").arg(word)).match(code).hasMatch())
        return false;
    int values = 0;
    QRegularExpressionMatchIterator it =
        QRegularExpression(QStringLiteral(R"((?<![\w.>:])%1\s*=(?!=)|\b(QString|auto)\s+%1\s*[({])").arg(word)).globalMatch(code);
    while (it.hasNext()) {
        const QRegularExpressionMatch made = it.next();
        QString value;
        if (made.captured(0).endsWith(u'=')) {
            value = statementFrom(code, made.capturedEnd(0));
        } else {
            const QStringList arguments = argumentsAt(code, made.capturedEnd(0));
            if (arguments.size() != 1)
                return false;
            value = arguments.first();
        }
        if (!isSafe(code, value, guard, depth + 1))
            return false;
        ++values;
    }
    return values > 0;
}

// Whether `expression`, given where outside text would be taken as markup or
// a mark, is the program's own words, a call of `guard` around the whole of
// it, a conditional of such, or a name the file only ever gives such values.
bool isSafe(const QString& code, const QString& expression, const QString& guard, int depth)
{
    QString text = expression.trimmed();
    while (text.startsWith(u'(') && closingOf(text, 0) == text.size() - 1)
        text = text.mid(1, text.size() - 2).trimmed();
    if (text.isEmpty())
        return false;
    if (isOwnWords(text))
        return true;
    static const QRegularExpression moved(QStringLiteral(R"(^std::move\s*\()"));
    if (const QRegularExpressionMatch m = moved.match(text); m.hasMatch() && closingOf(text, m.capturedEnd(0) - 1) == text.size() - 1)
        return isSafe(code, text.mid(m.capturedEnd(0), text.size() - m.capturedEnd(0) - 1), guard, depth);
    QString yes;
    QString no;
    if (splitConditional(text, yes, no))
        return isSafe(code, yes, guard, depth) && isSafe(code, no, guard, depth);
    if (!guard.isEmpty()) {
        const QRegularExpression call(QStringLiteral(R"(^(wg::)?%1\s*\()").arg(QRegularExpression::escape(guard)));
        const QRegularExpressionMatch found = call.match(text);
        if (found.hasMatch() && closingOf(text, found.capturedEnd(0) - 1) == text.size() - 1)
            return true;
    }
    static const QRegularExpression name(QStringLiteral(R"(^[A-Za-z_]\w*$)"));
    if (name.match(text).hasMatch())
        return namedSafe(code, text, guard, depth);
    return false;
}

// One place where Qt takes a text as markup or reads a mark in it.
struct Site {
    enum Check {
        Arguments,  // the arguments at `checked` (-1: the last) must be safe
        TipsShown,  // a menu showing tips: "false", or the file gives tips and every one is safe
        Role,       // the value answered for the role must be safe
        Never,      // no use of it is safe
        ToolBar,    // the text of an action on a tool button
        Caption,    // a menu's or its item's caption (after an icon, if one comes first)
        Added,      // addAction/addMenu: a caption unless what is added is an action or menu
        Labels,     // a box's or prompt's label text: safe too when the file makes that box's labels plain
        SetText,    // setText: a caption on an action, a box's text on a message box, else no site
        Box,        // a message box made with a title (checked) and a text (safe, or the box made plain)
    };
    QRegularExpression call;
    Check check;
    QString guard;                // the routine that makes outside text safe there ("" for none)
    QList<int> checked = {-1};    // the arguments checked
    int fewest = 0;               // a call with fewer arguments takes no text there
    bool bareRoles = false;       // a site only in a file that names the roles without "Qt::"
};

// Names the program's sources give to Qt's dialogs and to the tip roles,
// gathered before the census reads the files one by one.
struct Gathered {
    QStringList dialogs;   // the program's own subclasses of Qt's boxes, choosers and prompts
    QStringList tipRoles;  // constants standing for the tip or what's-this role
};
Gathered& gathered()
{
    static Gathered names;
    return names;
}

// The tip roles as the code may name them: Qt's, spelt with or without the
// enumeration's name, and the constants gathered so far.
QString tipRolePattern()
{
    QString pattern = QStringLiteral(R"(Qt::(?:ItemDataRole::)?(?:ToolTipRole|WhatsThisRole)\b)");
    if (!gathered().tipRoles.isEmpty())
        pattern += QStringLiteral(R"(|\b(?:%1)\b)").arg(gathered().tipRoles.join(u'|'));
    return pattern;
}

// A type a role constant is declared with, before its name in "int kTip(Qt::ToolTipRole)".
const QString kRoleType = QStringLiteral(R"(\b(?:int|auto|unsigned|uint|short|long|qint\d*|quint\d*|(?:Qt::)?ItemDataRole)\s+)");

// Adds the file's subclasses of Qt's dialogs (and of the ones gathered so
// far) and its constants standing for a tip role (or for such a constant);
// true when it added any. Run over every file until none adds more.
bool gatherNames(const QString& code)
{
    static const QRegularExpression subclass(
        QStringLiteral(R"(\b(?:class|struct)\s+(?:\w+\s+)*?(\w+)\s*(?:final\s*)?:([^{;]*)\{)"));
    Gathered& names = gathered();
    bool added = false;
    for (bool more = true; more;) {
        more = false;
        const QRegularExpression base(
            QStringLiteral(R"(\b(QFileDialog|QMessageBox|QInputDialog|QProgressDialog%1)\b)")
                .arg(names.dialogs.isEmpty() ? QString() : u'|' + names.dialogs.join(u'|')));
        for (QRegularExpressionMatchIterator it = subclass.globalMatch(code); it.hasNext();) {
            const QRegularExpressionMatch found = it.next();
            const QString name = found.captured(1);
            if (base.match(found.captured(2)).hasMatch() && !names.dialogs.contains(name)) {
                names.dialogs << name;
                more = true;
            }
        }
        const QString value = QStringLiteral(R"(\s*(?:static_cast<int>\s*\(\s*|int\s*\(\s*)?(?:%1))").arg(tipRolePattern());
        const QRegularExpression roles[] = {
            QRegularExpression(QStringLiteral(R"(\b(\w+)\s*(?:=|\{))") + value),
            QRegularExpression(kRoleType + QStringLiteral(R"((\w+)\s*\()") + value),
        };
        for (const QRegularExpression& role : roles) {
            for (QRegularExpressionMatchIterator it = role.globalMatch(code); it.hasNext();) {
                const QString name = it.next().captured(1);
                if (name != u"role" && !names.tipRoles.contains(name)) {
                    names.tipRoles << name;
                    more = true;
                }
            }
        }
        added = added || more;
    }
    return added;
}

// How a construction of one of `types` is written: "T name(", "new T(",
// "std::make_unique<T>(", "QSharedPointer<T>::create(". The name made, where
// the first form gives one, is the first capture.
QString madePattern(const QString& types)
{
    return QStringLiteral(R"(\b(?:%1)\s+(\w+)\s*[({]|\bnew\s+(?:%1)\s*[({]|\b(?:std::)?make_(?:unique|shared)\s*<\s*(?:%1)\s*>\s*\(|\bQSharedPointer\s*<\s*(?:%1)\s*>\s*::\s*create\s*\()")
        .arg(types);
}

QList<Site> sites()
{
    const auto re = [](const char* pattern) { return QRegularExpression(QString::fromLatin1(pattern)); };
    static const QList<Site> fixed = {
        // Tooltips and what's-this texts: Qt shows one that looks like markup as rich text.
        {re(R"(\bset\w*(ToolTip|WhatsThis)\s*\()"), Site::Arguments, kTipGuard},
        {re(R"(\bQToolTip::showText\s*\()"), Site::Arguments, kTipGuard, {1}},
        // A menu that shows tips shows each item's text (a name) as its tip.
        {re(R"(\bsetToolTipsVisible\s*\()"), Site::TipsShown, kTipGuard},
        {re(R"(\bQt::(ItemDataRole::)?(ToolTipRole|WhatsThisRole)\b)"), Site::Role, kTipGuard},
        {re(R"((?<![\w:])(ToolTipRole|WhatsThisRole)\b)"), Site::Role, kTipGuard, {-1}, 0, true},
        // A role written as a number is a role the census cannot read.
        {re(R"(\brole\w*\s*[=!]=\s*\d|\d\s*[=!]=\s*\brole\w*\b|\bQt::ItemDataRole\s*[({]\s*\d|<\s*Qt::ItemDataRole\s*>\s*\(\s*\d)"),
         Site::Never, {}},
        // A tool button's tip is its action's text unless the action was given one.
        {re(R"(\baddAction\s*\(|\bnew\s+QAction\s*\(|\bsetDefaultAction\s*\()"), Site::ToolBar, kTipGuard},
        // Titles: a widget reads "[*]" in them as its modified mark.
        {re(R"(\bsetWindowTitle\s*\()"), Site::Arguments, kTitleGuard},
        {re(R"(\bsetWindowIconText\s*\()"), Site::Arguments, kTitleGuard},
        // The file's name becomes the title, its "[*]" read as the mark: WindowTitle::setNamed names a window.
        {re(R"(\bsetWindowFilePath\s*\()"), Site::Arguments, {}},
        // Under the widget: its own title replaces this one at its next change.
        {re(R"(\bwindowHandle\(\)\s*->\s*setTitle\s*\()"), Site::Arguments, {}},
        {QRegularExpression(madePattern(QStringLiteral("QMessageBox"))), Site::Box, kTitleGuard, {1}, 3},
        // Qt's ready-made boxes and prompts guess markup in their texts as well; the dialog service shows them plain.
        {re(R"(\bQMessageBox::(warning|information|critical|question|about)\s*\()"), Site::Arguments, {}, {1, 2}, 2},
        {re(R"(\bQInputDialog::get\w+\s*\()"), Site::Arguments, {}, {1, 2}, 2},
        {QRegularExpression(madePattern(QStringLiteral("QFileDialog")) + QStringLiteral(R"(|\bQFileDialog::get\w+\s*\()")),
         Site::Arguments, kTitleGuard, {1}, 2},
        {QRegularExpression(madePattern(QStringLiteral("QProgressDialog")) + QStringLiteral(R"(|\bQProgressDialog\s*\()")),
         Site::Arguments, {}, {0, 1}, 4},
        // Menu captions: Qt reads "&" as the access key, a tab as the shortcut column, a line end as a break.
        // A one-argument QAction or QMenu takes a caption unless the argument is its parent.
        {QRegularExpression(madePattern(QStringLiteral("QAction"))), Site::Caption, kCaptionGuard, {-1}, 1},
        {re(R"((->|\.)\s*setTitle\s*\()"), Site::Caption, kCaptionGuard, {-1}, 1},
        {QRegularExpression(madePattern(QStringLiteral("QMenu"))), Site::Caption, kCaptionGuard, {-1}, 1},
        {re(R"((\b\w+|\))\s*(->|\.)\s*setText\s*\()"), Site::SetText, kCaptionGuard, {-1}, 1},
        {re(R"(\bsetIconText\s*\()"), Site::Caption, kCaptionGuard, {-1}, 1},
        {re(R"(\b(addAction|addMenu|insertMenu)\s*\()"), Site::Added, kCaptionGuard},
        // A section's caption, the last argument (after a place and an icon where given).
        {re(R"(\b(addSection|insertSection)\s*\()"), Site::Arguments, kCaptionGuard, {-1}, 1},
        // What's-this texts and the labels of boxes and prompts guess markup as well.
        {re(R"(\bQWhatsThis::showText\s*\()"), Site::Arguments, kTipGuard, {1}},
        {re(R"((\w*)\s*(->|\.)?\s*\bset(LabelText|InformativeText|DetailedText)\s*\()"), Site::Labels, {}},
    };
    QList<Site> all = fixed;
    const Gathered& names = gathered();
    if (!names.dialogs.isEmpty())
        all.append({QRegularExpression(madePattern(names.dialogs.join(u'|'))), Site::Arguments, kTitleGuard, {1}, 2});
    if (!names.tipRoles.isEmpty()) {
        // each use of a constant, its own declaration left out
        const QString list = names.tipRoles.join(u'|');
        all.append({QRegularExpression(QStringLiteral(R"(\b(%1)\b(?!\s*(=|\{|\()\s*(static_cast|int\b|Qt::|%1)))").arg(list)),
                    Site::Role, kTipGuard});
    }
    return all;
}

// The start of the call whose argument list holds `at`, or -1.
qsizetype enclosingOpen(const QString& code, qsizetype at)
{
    int depth = 0;
    for (qsizetype i = at - 1; i >= 0; --i) {
        const QChar c = code[i];
        if (c == u')')
            ++depth;
        else if (c == u'(' && depth-- == 0)
            return i;
        else if ((c == u';' || c == u'{' || c == u'}') && depth == 0)
            return -1;
    }
    return -1;
}

// The value answered for a role named at [from, to): the argument before it in
// a call (setData(value, role)), else what the next return gives.
bool roleAnsweredSafely(const QString& code, qsizetype from, qsizetype to, const QString& guard)
{
    const QString before = code.left(from).trimmed();
    if (before.endsWith(QStringLiteral("!=")))
        return false;  // the tip's answer comes from a branch the census cannot see
    // a constant standing for the role: each use of the constant is a site of its own
    static const QRegularExpression defined(QStringLiteral(R"(\b\w+\s*(=|\{)\s*(static_cast<int>\s*\(|int\s*\()?\s*$)"));
    static const QRegularExpression declared(kRoleType + QStringLiteral(R"(\w+\s*\(\s*(static_cast<int>\s*\(|int\s*\()?\s*$)"));
    if (!before.endsWith(QStringLiteral("==")) && (defined.match(before).hasMatch() || declared.match(before).hasMatch()))
        return true;
    // The role as a whole argument of a call: the value is the argument before
    // it (setData(value, role)), or after it where one follows (setData(role, value)).
    if (const qsizetype open = enclosingOpen(code, from); open >= 0) {
        const QStringList arguments = argumentsAt(code, open + 1);
        const QString role = code.mid(from, to - from);
        const qsizetype index = arguments.indexOf(role);
        if (index >= 0 && index + 1 < arguments.size())
            return isSafe(code, arguments.at(index + 1), guard);
        if (index > 0)
            return isSafe(code, arguments.at(index - 1), guard);
    }
    static const QRegularExpression answer(QStringLiteral(R"(\breturn\b)"));
    const QRegularExpressionMatch found = answer.match(code, to);
    if (!found.hasMatch())
        return false;
    return isSafe(code, statementFrom(code, found.capturedEnd(0)), guard);
}

// Whether the code uses tool buttons, whose tips default to their actions' texts.
bool hasToolButtons(const QString& code)
{
    static const QRegularExpression tools(QStringLiteral(R"(\bQTool(Bar|Button)\b)"));
    return tools.match(code).hasMatch();
}

bool toolBarTextSafe(const QString& code, const QStringList& arguments)
{
    if (arguments.isEmpty())
        return true;
    QString text = arguments.first();
    if (text.contains(QStringLiteral("con")) && arguments.size() > 1)  // an icon first, then the text
        text = arguments.at(1);
    if (isOwnWords(text))
        return true;
    // An action made before and given a guarded tip of its own.
    static const QRegularExpression name(QStringLiteral(R"(^[A-Za-z_]\w*$)"));
    if (!name.match(text).hasMatch())
        return false;
    const QRegularExpression tip(
        QStringLiteral(R"(\b%1\s*(->|\.)\s*setToolTip\s*\()").arg(QRegularExpression::escape(text)));
    return tip.match(code).hasMatch();
}

// What the file declares `name` as: the declaration nearest before `at`, else the first after it.
enum class Declared { None, Pointer, Value };
Declared declaredAs(const QString& code, const QString& name, qsizetype at)
{
    const QRegularExpression declaration(
        QStringLiteral(R"((\b\w+\s*(<[^;(){}]*>)?)\s*(\*|&&?)?\s*(const\s*)?(\*)?\s*\b%1\s*(?=[=;,:)({\[]))")
            .arg(QRegularExpression::escape(name)));
    static const QStringList notTypes = {QStringLiteral("return"), QStringLiteral("else"),  QStringLiteral("delete"),
                                         QStringLiteral("case"),   QStringLiteral("throw"), QStringLiteral("new"),
                                         QStringLiteral("goto"),   QStringLiteral("co_return"), QStringLiteral("sizeof")};
    static const QRegularExpression smart(QStringLiteral(R"(^(QPointer|std::unique_ptr|unique_ptr|std::shared_ptr|shared_ptr|QScopedPointer|QSharedPointer)\b)"));
    Declared before = Declared::None;
    Declared after = Declared::None;
    for (QRegularExpressionMatchIterator it = declaration.globalMatch(code); it.hasNext();) {
        const QRegularExpressionMatch found = it.next();
        const QString type = found.captured(1).trimmed();
        if (notTypes.contains(type.section(u'<', 0, 0).trimmed()))
            continue;
        const bool pointer = found.captured(3).contains(u'*') || !found.captured(5).isEmpty() || smart.match(type).hasMatch();
        const Declared kind = pointer ? Declared::Pointer : Declared::Value;
        if (found.capturedStart(0) < at)
            before = kind;
        else if (after == Declared::None)
            after = kind;
    }
    return before != Declared::None ? before : after;
}

// An argument that is a widget or object pointer (a parent), not a text.
bool pointerArgument(const QString& code, const QString& argument, qsizetype at)
{
    const QString text = argument.trimmed();
    static const QRegularExpression given(QStringLiteral(R"(^(this|nullptr|NULL|0|&.*|new\s.*|ui\s*->\s*\w+|(\w+\s*(->|\.)\s*)*(parentWidget|window|nativeParentWidget|menuBar|viewport)\(\))$)"));
    if (given.match(text).hasMatch())
        return true;
    static const QRegularExpression name(QStringLiteral(R"(^[A-Za-z_]\w*$)"));
    if (!name.match(text).hasMatch())
        return false;
    switch (declaredAs(code, text, at)) {
    case Declared::Pointer:
        return true;
    case Declared::Value:
        return false;
    case Declared::None:
        break;
    }
    // declared elsewhere (a member): told by its name
    static const QRegularExpression widget(
        QStringLiteral(R"((^|_)([Ww]indow|[Ww]idget|[Pp]arent|[Mm]enu|[Bb]ar|[Dd]ialog|[Oo]wner|[Vv]iew|[Ff]rame|[Bb]utton)$|[a-z](Window|Widget|Parent|Menu|Bar|Dialog|Owner|View|Frame|Button)$)"));
    return widget.match(text).hasMatch();
}

// A caption: own words, PlainText::menuText around it, or a menu model's
// shown caption; a lone argument that is a parent gives no caption.
bool captionSafe(const QString& code, const QStringList& arguments, qsizetype at)
{
    if (arguments.isEmpty() || (arguments.size() == 1 && pointerArgument(code, arguments.first(), at)))
        return true;
    QString text = arguments.first();
    if (text.contains(QStringLiteral("con")) && arguments.size() > 2)  // an icon first, then the caption
        text = arguments.at(1);
    static const QRegularExpression shown(QStringLiteral(R"(^\w+\s*(->|\.)\s*shownCaption\(\)$)"));
    return shown.match(text.trimmed()).hasMatch() || isSafe(code, text, kCaptionGuard);
}

// What addAction or addMenu is given first: an action or menu made before
// (a pointer), else a caption, after an icon if one comes first.
bool addedSafe(const QString& code, const QStringList& arguments, qsizetype at)
{
    if (arguments.isEmpty())
        return true;
    QString first = arguments.first().trimmed();
    if (first.contains(QStringLiteral("con")) && arguments.size() > 1)
        return isSafe(code, arguments.at(1), kCaptionGuard);
    if (isOwnWords(first) || first.startsWith(QStringLiteral("new ")) || first.startsWith(u'&'))
        return true;
    static const QRegularExpression nameLike(QStringLiteral(R"(^[A-Za-z_][\w.>\-]*$)"));
    static const QRegularExpression lastWord(QStringLiteral(R"((\w+)$)"));
    static const QRegularExpression call(QStringLiteral(R"(^(?:[\w:]+\s*(?:->|\.|::)\s*)*(\w+)\s*\()"));
    const QString word = nameLike.match(first).hasMatch() ? QRegularExpression::escape(lastWord.match(first).captured(1)) : QString();
    if (!word.isEmpty()) {
        // a name declared as a pointer where it is used, or, declared nowhere
        // here (a member), one the file makes with new
        switch (declaredAs(code, lastWord.match(first).captured(1), at)) {
        case Declared::Pointer:
            return true;
        case Declared::Value:
            return isSafe(code, first, kCaptionGuard);
        case Declared::None:
            break;
        }
        const QRegularExpression made(QStringLiteral(R"(\b%1\s*=\s*(new\b|\w+\s*(->|\.)\s*addMenu\s*\())").arg(word));
        if (made.match(code).hasMatch())
            return true;
        return isSafe(code, first, kCaptionGuard);
    }
    const QRegularExpressionMatch made = call.match(first);
    if (made.hasMatch() && closingOf(first, made.capturedEnd(0) - 1) == first.size() - 1) {
        const QString function = made.captured(1);
        static const QRegularExpression objects(QStringLiteral(R"(^(menuAction|actionFor|action|menuFor|menu|menuOf|addMenu|defaultAction|toggleViewAction|undoAction|redoAction|\w*Action|\w*Menu)$)"));
        if (objects.match(function).hasMatch())
            return true;
        const QRegularExpression declared(QStringLiteral(R"(\b(QAction|QMenu|QWidgetAction)\s*\*\s*(\w+::)?%1\s*\()").arg(function));
        if (declared.match(code).hasMatch())
            return true;
    }
    return isSafe(code, first, kCaptionGuard);
}

// Whether the file gives tips and every tip it gives is safe: a menu that shows tips shows only those set on its items.
bool tipsGuarded(const QString& code)
{
    static const QRegularExpression tip(QStringLiteral(R"(\bsetToolTip\s*\()"));
    int tips = 0;
    for (QRegularExpressionMatchIterator it = tip.globalMatch(code); it.hasNext();) {
        const QStringList arguments = argumentsAt(code, it.next().capturedEnd(0));
        if (arguments.isEmpty() || !isSafe(code, arguments.last(), kTipGuard))
            return false;
        ++tips;
    }
    return tips > 0;
}

// The names the file declares or makes as one of `types` (a pointer, a reference or a value).
bool declaredAsOneOf(const QString& code, const QString& name, const QString& types, const QString& makers = QString())
{
    const QString word = QRegularExpression::escape(name);
    QString pattern = QStringLiteral(R"(\b(%1)\s*(\*\s*(const\s*)?|&\s*|\s+)%2\b|\bQPointer\s*<\s*(%1)\s*>\s*%2\b|\b%2\s*=\s*(new\s+(%1)\b|(std::)?make_(unique|shared)\s*<\s*(%1)\s*>))")
                          .arg(types, word);
    if (!makers.isEmpty())
        pattern += QStringLiteral(R"(|\b%1\s*=\s*[^;]*?\b(%2)\s*\()").arg(word, makers);
    return QRegularExpression(pattern).match(code).hasMatch();
}

const QString kActionMakers =
    QStringLiteral(R"(addAction|menuAction|addSection|insertSection|addSeparator|insertSeparator|defaultAction|toggleViewAction|\w*Action)");

QString messageBoxTypes()
{
    QStringList types{QStringLiteral("QMessageBox")};
    types += gathered().dialogs;
    return types.join(u'|');
}

// A message box's text: the program's own words, or a box the file shows plain.
bool boxTextSafe(const QString& code, const QString& box, const QString& text)
{
    if (isSafe(code, text, QString()))
        return true;
    if (box.isEmpty())
        return false;
    const QString word = QRegularExpression::escape(box);
    const bool plain = QRegularExpression(QStringLiteral(R"(\b%1\s*(->|\.)\s*setTextFormat\s*\(\s*Qt::PlainText\s*\)|\bplainLabels\s*\(\s*\*?\s*%1\s*\))").arg(word))
                           .match(code)
                           .hasMatch();
    const bool unmade = QRegularExpression(QStringLiteral(R"(\b%1\s*(->|\.)\s*setTextFormat\s*\(\s*(?!Qt::PlainText\s*\)))").arg(word))
                            .match(code)
                            .hasMatch();
    return plain && !unmade;
}

// The name a construction at `at` makes: "T name(" gives it, "name = new T(" too.
QString madeName(const QString& code, const QRegularExpressionMatch& found)
{
    if (!found.captured(1).isEmpty())
        return found.captured(1);
    static const QRegularExpression assigned(QStringLiteral(R"((\w+)\s*=\s*$)"));
    return assigned.match(code.left(found.capturedStart(0))).captured(1);
}

// setText on what the file holds as an action (a caption) or a message box (its text); anything else is no site here.
bool setTextSafe(const QString& code, const QRegularExpressionMatch& found, const QStringList& arguments)
{
    if (arguments.isEmpty())
        return true;
    QString receiver = found.captured(1);
    bool action = false;
    if (receiver == u")") {
        // a call's result: an action when the call is one that gives actions
        int depth = 0;
        qsizetype i = found.capturedStart(1);
        for (; i >= 0; --i) {
            if (code[i] == u')')
                ++depth;
            else if (code[i] == u'(' && --depth == 0)
                break;
        }
        static const QRegularExpression called(QStringLiteral(R"((\w+)\s*$)"));
        const QString function = i > 0 ? called.match(code.left(i)).captured(1) : QString();
        action = QRegularExpression(QStringLiteral(R"(^(%1)$)").arg(kActionMakers)).match(function).hasMatch();
        receiver.clear();
    } else {
        static const QRegularExpression named(QStringLiteral(R"([Aa]ction)"));
        action = named.match(receiver).hasMatch()
                 || declaredAsOneOf(code, receiver, QStringLiteral("QAction|QWidgetAction"), kActionMakers);
    }
    if (action)
        return captionSafe(code, arguments, found.capturedStart(0));
    if (!receiver.isEmpty() && declaredAsOneOf(code, receiver, messageBoxTypes()))
        return boxTextSafe(code, receiver, arguments.last());
    return true;
}

// Every switch over a role that names its cases by number.
QList<qsizetype> numberedRoleCases(const QString& code)
{
    QList<qsizetype> out;
    static const QRegularExpression overRole(QStringLiteral(R"(\bswitch\s*\(\s*role\w*\s*\)\s*\{)"));
    static const QRegularExpression numbered(QStringLiteral(R"(\bcase\s+\d)"));
    QRegularExpressionMatchIterator it = overRole.globalMatch(code);
    while (it.hasNext()) {
        const QRegularExpressionMatch found = it.next();
        int depth = 1;
        qsizetype end = found.capturedEnd(0);
        for (; end < code.size() && depth > 0; ++end) {
            if (code[end] == u'{')
                ++depth;
            else if (code[end] == u'}')
                --depth;
        }
        QRegularExpressionMatchIterator cases = numbered.globalMatch(code.left(end), found.capturedEnd(0));
        while (cases.hasNext())
            out << cases.next().capturedStart(0);
    }
    return out;
}

// The sites of `text` (a file's whole text) that take outside text unguarded,
// each as "line: code"; `count` is told how many sites were seen.
QStringList unguardedSites(const QString& text, int* count = nullptr)
{
    const QString code = withoutComments(text);
    const QStringList lines = text.split(u'\n');
    QStringList out;
    auto report = [&](qsizetype at) {
        const qsizetype line = code.left(at).count(u'\n');
        out << QStringLiteral("%1: %2").arg(line + 1).arg(lines.value(line).trimmed());
    };
    const bool tools = hasToolButtons(code);
    static const QRegularExpression usingRoles(
        QStringLiteral(R"(\busing\s+(enum\s+Qt::ItemDataRole\b|Qt::(ItemDataRole::)?(ToolTipRole|WhatsThisRole)\b|namespace\s+Qt\b))"));
    const bool bareRoles = usingRoles.match(code).hasMatch();
    for (const Site& site : sites()) {
        if (site.bareRoles && !bareRoles)
            continue;
        QRegularExpressionMatchIterator it = site.call.globalMatch(code);
        while (it.hasNext()) {
            const QRegularExpressionMatch found = it.next();
            if (site.check == Site::ToolBar && !tools)
                continue;
            if (count)
                ++*count;
            bool safe = true;
            const QStringList arguments = site.check == Site::Role || site.check == Site::Never
                                              ? QStringList()
                                              : argumentsAt(code, found.capturedEnd(0));
            switch (site.check) {
            case Site::Arguments:
                if (arguments.size() < site.fewest)
                    break;
                for (const int index : site.checked) {
                    const qsizetype at = index < 0 ? arguments.size() - 1 : index;
                    if (at >= 0 && at < arguments.size())
                        safe = safe && isSafe(code, arguments.at(at), site.guard);
                }
                break;
            case Site::TipsShown:
                safe = arguments == QStringList{QStringLiteral("false")} || tipsGuarded(code);
                break;
            case Site::SetText:
                safe = setTextSafe(code, found, arguments);
                break;
            case Site::Box:
                if (arguments.size() >= site.fewest)
                    safe = isSafe(code, arguments.at(1), site.guard) && boxTextSafe(code, madeName(code, found), arguments.at(2));
                break;
            case Site::Role:
                safe = roleAnsweredSafely(code, found.capturedStart(0), found.capturedEnd(0), site.guard);
                break;
            case Site::Never:
                safe = false;
                break;
            case Site::ToolBar:
                safe = toolBarTextSafe(code, arguments);
                break;
            case Site::Caption:
                safe = arguments.size() < site.fewest || captionSafe(code, arguments, found.capturedStart(0));
                break;
            case Site::Labels: {
                const QString box = QRegularExpression::escape(found.captured(1));
                safe = (!arguments.isEmpty() && isSafe(code, arguments.last(), site.guard))
                       || (!box.isEmpty()
                           && QRegularExpression(QStringLiteral(R"(\bplainLabels\s*\(\s*\*?\s*%1\s*\))").arg(box)).match(code).hasMatch());
                break;
            }
            case Site::Added:
                safe = addedSafe(code, arguments, found.capturedStart(0));
                break;
            }
            if (!safe)
                report(found.capturedStart(0));
        }
    }
    for (const qsizetype at : numberedRoleCases(code)) {
        if (count)
            ++*count;
        report(at);
    }
    return out;
}

} // namespace

// The census itself tells an unguarded site from a guarded one.
TEST(ProgramTips, TheCensusTellsUnguardedOutsideText)
{
    struct Case {
        const char* code;
        bool flagged;
    };
    const Case cases[] = {
        // A comment is no code: neither a site nor a guard.
        {"    return m_names[row];  // Qt::ToolTipRole", false},
        {"    if (role == Qt::ToolTipRole) return name;", true},
        {"    if (role == Qt::ToolTipRole) return PlainText::toolTip(name);", false},
        {"    if (role == Qt::ToolTipRole)\n        return name;", true},
        {"    if (role == Qt::ToolTipRole)\n        return PlainText::toolTip(name);", false},
        {"    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)\n        return name;", true},
        {"    if (role != Qt::ToolTipRole) return {};\n    return name;", true},
        {"    case Qt::WhatsThisRole:\n        return m_help.value(row);", true},
        {"    item->setData(entry.name, Qt::ToolTipRole);", true},
        {"    if (role == Qt::ItemDataRole::ToolTipRole) return name;", true},
        {"    if (role == Qt::ItemDataRole::ToolTipRole) return PlainText::toolTip(name);", false},
        {"    using enum Qt::ItemDataRole;\n    if (role == ToolTipRole) return name;", true},
        {"    using enum Qt::ItemDataRole;\n    if (role == ToolTipRole) return PlainText::toolTip(name);", false},
        // The role first, the value after it (the item views' own setData).
        {"    item->setData(Qt::ToolTipRole, name);", true},
        {"    item->setData(0, Qt::ToolTipRole, name);", true},
        {"    item->setData(Qt::ToolTipRole, PlainText::toolTip(name));\n    return name;", false},
        {"    model->setItemData(i, PlainText::toolTip(entry.name), Qt::ToolTipRole);", false},
        // A role written as a number.
        {"    if (role == 3) return name;", true},
        {"    if (3 == role) return PlainText::toolTip(name);", true},
        {"    return data(index, Qt::ItemDataRole(3));", true},
        {"    switch (role) {\n    case 0: return name;\n    case 3: return name;\n    }", true},
        {"    item->setToolTip(0, entry.name);", true},
        {"    item->setToolTip(0, PlainText::toolTip(entry.name));", false},
        {"    action->setWhatsThis(server.motd);", true},
        {"    tabs->setTabToolTip(1, file);", true},
        {"    QToolTip::showText(at, cell, this);", true},
        {"    QToolTip::showText(at, PlainText::toolTip(cell), this);", false},
        {"    label->setToolTip(QStringLiteral(\"Keys: Enter searches\"));", false},
        {"    label->setToolTip(tr(\"Keys: Enter searches\"));", false},
        {"    label->setToolTip(QString());", false},
        {"    label->setToolTip(PlainText::toolTip(text));", false},
        {"    label->setToolTip(\n        PlainText::toolTip(text));", false},
        {"    label->setToolTip(\n        text);", true},
        {"    label.setToolTip(made);", true},
        // The guard's name elsewhere on the line is no guard.
        {"    QString tip = name;\n    label->setToolTip(tip); // not PlainText:: here", true},
        {"    label->setToolTip(ok ? PlainText::toolTip(a) : name);", true},
        {"    label->setToolTip(ok ? PlainText::toolTip(a) : QString());", false},
        {"    label->setToolTip(PlainText::toolTip(a) + name);", true},
        {"    label->setToolTip(tr(\"Opened: %1\").arg(name));", true},
        {"    /* PlainText::toolTip */ label->setToolTip(name);", true},
        // Tips nobody sets: a menu that shows them, a tool button's action.
        {"    menu->setToolTipsVisible(true);", true},
        {"    menu->setToolTipsVisible(false);", false},
        // A menu may show tips where the file gives its tips, every one guarded.
        {"    menu->setToolTipsVisible(true);\n    action->setToolTip(PlainText::toolTip(PlainText::wholeCaption(name)));", false},
        {"    menu->setToolTipsVisible(true);\n    action->setToolTip(PlainText::toolTip(a));\n    other->setToolTip(name);", true},
        {"    menu->setToolTipsVisible(shown);", true},
        {"    auto* tools = new QToolBar(this);\n    tools->addAction(name);", true},
        {"    auto* tools = new QToolBar(this);\n    tools->addAction(icon, name);", true},
        {"    auto* tools = new QToolBar(this);\n    tools->addAction(tr(\"Open\"));", false},
        {"    QToolButton* button = new QToolButton;\n    auto* open = new QAction(name, button);\n    button->setDefaultAction(open);",
         true},
        {"    QToolButton* button = new QToolButton;\n    auto* open = new QAction(tr(\"Open\"), button);\n"
         "    open->setToolTip(PlainText::toolTip(name));\n    button->setDefaultAction(open);",
         false},
        {"    auto* name = new QAction(tr(\"Open\"), this);\n    menu->addAction(name);", false},  // no tool buttons here: a menu shows no tips
        // Menu captions.
        {"    auto* action = new QAction(suggestion, menu);", true},
        {"    auto* action = new QAction(PlainText::menuText(suggestion), menu);", false},
        {"    auto* none = new QAction(QObject::tr(\"No Suggestions\"), menu);", false},
        {"    auto* action = new QAction(icon, name, menu);", true},
        {"    action = new QAction(this);", false},
        {"    QAction open(name, &window);", true},
        {"    menu->setTitle(entry->shownCaption());", false},
        {"    menu->setTitle(folderName);", true},
        {"    menu->setTitle(PlainText::menuText(folderName) + tr(\" versions\"));", true},
        {"    menu->addAction(name);", true},
        {"    menu->addAction(name, this, &Window::go);", true},
        {"    menu->addAction(entry.displayName(), this, &Window::go);", true},
        {"    menu->addAction(PlainText::menuText(name), this, &Window::go);", false},
        {"    menu->addAction(tr(\"Open\"), this, &Window::go);", false},
        {"    menu->addAction(icon, name);", true},
        {"    menu->addAction(actionFor(child));", false},
        {"    QAction* open = makeOpen();\n    menu->addAction(open);", false},
        {"    menu->addMenu(name);", true},
        {"    menu->addMenu(PlainText::menuText(name));", false},
        {"    menu->addMenu(sub);\n    QMenu* sub = nullptr;", false},
        {"    menu->addMenu(built->menuFor(entry, this));", false},
        {"    auto* menu = new QMenu(name, window);", true},
        {"    auto* menu = new QMenu(PlainText::menuText(name), window);", false},
        {"    auto* menu = new QMenu(window);", false},
        {"    action->setText(name);", true},
        {"    action->setText(entry->shownCaption());", false},
        // setText on what the file holds as an action, however it names it.
        {"    QAction* open = menu->addAction(tr(\"Open\"));\n    open->setText(name);", true},
        {"    QAction* item = menu->addAction(tr(\"Open\"));\n    item->setText(name);", true},
        {"    auto* item = menu->addAction(tr(\"Open\"));\n    item->setText(name);", true},
        {"    QAction* open = menu->addAction(tr(\"Open\"));\n    open->setText(PlainText::menuText(name));", false},
        {"    auto* item = new QListWidgetItem(list);\n    item->setText(name);", false},
        {"    menu->menuAction()->setText(name);", true},
        {"    menu->addAction(tr(\"Open\"))->setText(name);", true},
        {"    QGuiApplication::clipboard()->setText(name);", false},
        // One-argument forms: a caption unless the argument is the parent.
        {"    auto* sub = new QMenu(folderName);", true},
        {"    auto* action = new QAction(name);", true},
        {"    QMenu sub(name);", true},
        {"    auto* sub = new QMenu(this);", false},
        {"    QAction open(parentWidget());", false},
        {"void Window::build(QWidget* host)\n{\n    auto* sub = new QMenu(host);", false},
        {"void Window::build(const QString& host)\n{\n    auto* sub = new QMenu(host);", true},
        // A section's caption.
        {"    menu->addSection(name);", true},
        {"    menu->addSection(icon, name);", true},
        {"    menu->insertSection(before, name);", true},
        {"    menu->addSection(tr(\"Versions\"));", false},
        {"    menu->addSection(PlainText::menuText(name));", false},
        // What addAction and addMenu are given: a pointer where it is used, not anywhere in the file.
        {"    for (const auto& file : files)\n        menu->addMenu(file);", true},
        {"    auto& name = names.first();\n    use(name);\n}\nvoid other(const QStringList& names)\n{\n"
         "    for (const QString& name : names)\n        menu->addAction(name);",
         true},
        {"    QMenu* name = built;\n}\nvoid other(const QStringList& names)\n{\n"
         "    for (const QString& name : names)\n        menu->addAction(name);",
         true},
        {"    for (QAction* act : acts)\n        menu->addAction(act);", false},
        {"    for (auto* act : acts)\n        menu->addAction(act);", false},
        {"    action->setIconText(name);", true},
        {"    label->setText(name);", false},  // a label is told plain by its format, not by the census of captions
        {"    QWhatsThis::showText(at, name);", true},
        {"    QWhatsThis::showText(at, PlainText::toolTip(name));", false},
        {"    progress.setLabelText(name);", true},
        {"    progress.setLabelText(tr(\"Reading\"));", false},
        {"    box.setInformativeText(reason);", true},
        {"    box.setDetailedText(log);", true},
        {"    dialog.setLabelText(request.message);\n    plainLabels(dialog);", false},
        {"    dialog.setLabelText(request.message);\n    plainLabels(other);", true},
        {"    box.setInformativeText(tr(\"Saved.\"));", false},
        {"    QString tip = PlainText::toolTip(name);\n    label->setToolTip(std::move(tip));", false},
        {"    QString tip = name;\n    label->setToolTip(std::move(tip));", true},
        // Titles.
        {"    setWindowTitle(name + QStringLiteral(\"[*]\"));", true},
        {"    setWindowTitle(DialogSubject::titleFor(parent, title));", true},
        {"    setWindowTitle(u\"Untitled[*]\"_s);", false},
        {"    setWindowTitle(WindowTitle::literal(title));", false},
        {"    setWindowTitle(WindowTitle::literal(a) + name);", true},
        {"    setWindowTitle(ok ? WindowTitle::literal(a) : name);", true},
        {"    setWindowTitle(PlainText::toolTip(name));", true},
        {"    QMessageBox box(icon, name, text);", true},
        {"    QMessageBox box(icon, WindowTitle::literal(name), QString(), QMessageBox::NoButton, parent);", false},
        {"    QMessageBox box(parent);", false},
        // A box's text guesses markup unless the file shows that box plain.
        {"    QMessageBox box(icon, tr(\"T\"), reason, QMessageBox::Ok, parent);", true},
        {"    QMessageBox box(icon, tr(\"T\"), reason, QMessageBox::Ok, parent);\n    box.setTextFormat(Qt::PlainText);", false},
        {"    QMessageBox box(icon, tr(\"T\"), tr(\"Saved.\"));", false},
        {"    auto* box = new QMessageBox(icon, tr(\"T\"), reason);\n    box->setTextFormat(Qt::PlainText);", false},
        {"    auto* box = new QMessageBox(icon, tr(\"T\"), reason);\n    box->setTextFormat(Qt::PlainText);\n"
         "    box->setTextFormat(Qt::AutoText);",
         true},
        {"    QMessageBox box(parent);\n    box.setText(reason);", true},
        {"    QMessageBox box(parent);\n    box.setTextFormat(Qt::PlainText);\n    box.setText(reason);", false},
        {"    QMessageBox box(parent);\n    box.setText(tr(\"Saved.\"));", false},
        {"    auto box = std::make_unique<QMessageBox>(this);\n    box->setText(reason);", true},
        {"    auto box = std::make_shared<QMessageBox>(QMessageBox::Warning, name, QString());", true},
        {"    auto* box = new QMessageBox(QMessageBox::Warning, title, QString());", true},
        {"    QMessageBox::warning(this, name, text);", true},
        {"    QMessageBox::warning(this, tr(\"Save\"), text);", true},
        {"    QMessageBox::warning(this, tr(\"Save\"), tr(\"Not saved.\"));", false},
        {"    QFileDialog dialog(parent, name);", true},
        {"    QFileDialog dialog(parent, WindowTitle::literal(name), start);", false},
        {"    QFileDialog dialog(parent);", false},
        {"    auto dialog = std::make_unique<QFileDialog>(parent, name);", true},
        {"    auto dialog = std::make_unique<QFileDialog>(parent, WindowTitle::literal(name));", false},
        {"    auto progress = QSharedPointer<QProgressDialog>::create(name, tr(\"Stop\"), 0, 100, this);", true},
        {"    path = QFileDialog::getExistingDirectory(parent, request.title, start);", true},
        {"    path = QFileDialog::getOpenFileName(parent, WindowTitle::literal(request.title), start);", false},
        {"    QProgressDialog progress(name, tr(\"Stop\"), 0, 100, this);", true},
        {"    QProgressDialog progress(tr(\"Reading\"), tr(\"Stop\"), 0, 100, this);", false},
        {"    auto* progress = new QProgressDialog(this);", false},
        {"    QInputDialog::getText(this, name, tr(\"New name:\"));", true},
        {"    QInputDialog::getText(this, tr(\"Rename\"), name);", true},
        {"    QInputDialog::getText(this, tr(\"Rename\"), tr(\"New name:\"));", false},
        {"    windowHandle()->setTitle(name);", true},
        {"    setWindowFilePath(path);", true},
        {"    setWindowFilePath(QString());", false},
        {"    setWindowIconText(name);", true},
        {"    setWindowIconText(WindowTitle::literal(name));", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const QStringList found = unguardedSites(QString::fromLatin1(c.code));
        EXPECT_EQ(!found.isEmpty(), c.flagged) << found.join(u'\n').toStdString();
    }
    // A name made safe earlier in the file passes; the same name made otherwise, or added to, does not.
    EXPECT_TRUE(unguardedSites(QStringLiteral("const QString tip = PlainText::toolTip(whole);\nlabel.setToolTip(tip);")).isEmpty());
    EXPECT_TRUE(unguardedSites(QStringLiteral("const QString tip = shown == whole ? QString() : PlainText::toolTip(whole);\n"
                                              "label.setToolTip(tip);"))
                    .isEmpty());
    EXPECT_FALSE(unguardedSites(QStringLiteral("const QString tip = whole;\nlabel.setToolTip(tip);")).isEmpty());
    EXPECT_FALSE(unguardedSites(QStringLiteral("QString tip = PlainText::toolTip(whole);\ntip += name;\nlabel.setToolTip(tip);")).isEmpty());
    EXPECT_FALSE(unguardedSites(QStringLiteral("QString tip = PlainText::toolTip(whole);\nif (x) tip = name;\nlabel.setToolTip(tip);"))
                     .isEmpty());
    EXPECT_FALSE(unguardedSites(QStringLiteral("void f(const QString& tip) { label.setToolTip(tip); }")).isEmpty());
    // The program's own dialog classes and its role constants are sites as well.
    gathered() = {};
    gatherNames(QStringLiteral("class SaveChooser : public QFileDialog {\n};\nconstexpr int kTipRole = Qt::ToolTipRole;"));
    EXPECT_EQ(gathered().dialogs, QStringList{QStringLiteral("SaveChooser")});
    EXPECT_EQ(gathered().tipRoles, QStringList{QStringLiteral("kTipRole")});
    EXPECT_FALSE(unguardedSites(QStringLiteral("    SaveChooser dialog(parent, name, start);")).isEmpty());
    EXPECT_TRUE(unguardedSites(QStringLiteral("    SaveChooser dialog(parent, WindowTitle::literal(name), start);")).isEmpty());
    EXPECT_FALSE(unguardedSites(QStringLiteral("    auto* dialog = new SaveChooser(parent, name);")).isEmpty());
    EXPECT_FALSE(unguardedSites(QStringLiteral("    if (role == kTipRole) return name;")).isEmpty());
    EXPECT_TRUE(unguardedSites(QStringLiteral("    if (role == kTipRole) return PlainText::toolTip(name);")).isEmpty());
    EXPECT_TRUE(unguardedSites(QStringLiteral("constexpr int kTipRole = Qt::ToolTipRole;")).isEmpty());
    gathered() = {};
    // A class marked final or exported, a second base, a subclass of a subclass;
    // a role constant made with parentheses, spelt with the enumeration, or made from another.
    const QString declarations = QStringLiteral(
        "class SaveChooser final : public QFileDialog {\n};\n"
        "class WG_EXPORT NoticeBox : public QMessageBox {\n};\n"
        "struct Picker : QObject, public QInputDialog {\n};\n"
        "class DeepChooser : public SaveChooser {\n};\n"
        "enum class Kind : int { A };\n"
        "const int kTip(Qt::ToolTipRole);\n"
        "constexpr auto kHelp = Qt::ItemDataRole::WhatsThisRole;\n"
        "const int kSame = kTip;\n"
        "    item->setData(Qt::ToolTipRole, PlainText::toolTip(name));\n");
    while (gatherNames(declarations)) {
    }
    EXPECT_EQ(gathered().dialogs, (QStringList{QStringLiteral("SaveChooser"), QStringLiteral("NoticeBox"), QStringLiteral("Picker"),
                                               QStringLiteral("DeepChooser")}));
    QStringList roles = gathered().tipRoles;
    roles.sort();
    EXPECT_EQ(roles.join(u' ').toStdString(), "kHelp kSame kTip");
    EXPECT_TRUE(unguardedSites(declarations).isEmpty()) << unguardedSites(declarations).join(u'\n').toStdString();
    const std::pair<const char*, bool> usesOfGathered[] = {
        {"    SaveChooser dialog(parent, name);", true},
        {"    DeepChooser dialog(parent, name);", true},
        {"    auto dialog = std::make_unique<SaveChooser>(parent, name);", true},
        {"    DeepChooser dialog(parent, WindowTitle::literal(name));", false},
        {"    NoticeBox box(parent);\n    box.setText(reason);", true},
        {"    if (role == kTip) return name;", true},
        {"    if (role == kSame) return name;", true},
        {"    if (role == kHelp) return PlainText::toolTip(name);", false},
    };
    for (const auto& [code, flagged] : usesOfGathered) {
        SCOPED_TRACE(code);
        EXPECT_EQ(!unguardedSites(QString::fromLatin1(code)).isEmpty(), flagged);
    }
    gathered() = {};
    // The line told is the one of the call, comments and strings before it kept in the count.
    const QStringList told = unguardedSites(QStringLiteral("/* a\ncomment */\nconst char* s = \"//\";\nlabel.setToolTip(name);"));
    EXPECT_EQ(told, QStringList{QStringLiteral("4: label.setToolTip(name);")});
}

TEST(ProgramTips, EveryTipAndTitleOfTheProgramShowsOutsideTextAsWritten)
{
    int files = 0;
    int sites = 0;
    gathered() = {};
    {
        QStringList codes;
        QDirIterator all(QStringLiteral(WG_SOURCE_DIR "/src"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                         QDirIterator::Subdirectories);
        while (all.hasNext()) {
            QFile file(all.next());
            if (file.open(QIODevice::ReadOnly))
                codes << withoutComments(QString::fromUtf8(file.readAll()));
        }
        // A subclass or constant of another file's subclass or constant is found on a later round.
        for (bool added = true; added;) {
            added = false;
            for (const QString& code : std::as_const(codes))
                added = gatherNames(code) || added;
        }
    }
    const auto forget = qScopeGuard([] { gathered() = {}; });
    QDirIterator it(QStringLiteral(WG_SOURCE_DIR "/src"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // The two routines themselves.
        if (path.contains(QStringLiteral("/platform/gui/PlainText.")) || path.contains(QStringLiteral("/platform/gui/WindowTitle.")))
            continue;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        const QString text = QString::fromUtf8(file.readAll());
        ++files;
        const QStringList bad = unguardedSites(text, &sites);
        EXPECT_TRUE(bad.isEmpty()) << path.mid(int(sizeof(WG_SOURCE_DIR))).toStdString() << ":\n"
                                   << bad.join(u'\n').toStdString();
    }
    EXPECT_GT(files, 100);
    EXPECT_GT(sites, 10);  // the census found the program's calls
}
