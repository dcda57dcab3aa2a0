#include "games/SteamKeyValues.h"

#include <QFile>

#include <vector>

using namespace Qt::StringLiterals;

namespace wg {

namespace {

struct Token {
    enum class Type { String, Open, Close, Condition, End, Error } type = Type::End;
    QString text; ///< the string, or the error's reason
    int line = 1;
};

class Tokenizer {
public:
    explicit Tokenizer(QByteArrayView text) : m_text(text) {}

    Token next()
    {
        skipBlanks();
        Token token;
        token.line = m_line;
        if (m_pos >= m_text.size())
            return token;
        const char c = m_text.at(m_pos);
        if (c == '{' || c == '}') {
            ++m_pos;
            token.type = c == '{' ? Token::Type::Open : Token::Type::Close;
            return token;
        }
        if (c == '"')
            return quoted(token);
        if (c == '[') {
            const qsizetype end = m_text.indexOf(']', m_pos);
            const qsizetype newline = m_text.indexOf('\n', m_pos);
            if (end < 0 || (newline >= 0 && newline < end)) {
                token.type = Token::Type::Error;
                token.text = u"a condition opened with \"[\" is not closed"_s;
                return token;
            }
            m_pos = end + 1;
            token.type = Token::Type::Condition;
            return token;
        }
        const qsizetype start = m_pos;
        while (m_pos < m_text.size() && !isBlank(m_text.at(m_pos)) && !isSpecial(m_text.at(m_pos)))
            ++m_pos;
        token.type = Token::Type::String;
        token.text = QString::fromUtf8(m_text.sliced(start, m_pos - start));
        return token;
    }

private:
    static bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }
    static bool isSpecial(char c) { return c == '{' || c == '}' || c == '"'; }

    void skipBlanks()
    {
        while (m_pos < m_text.size()) {
            const char c = m_text.at(m_pos);
            if (c == '\n') {
                ++m_line;
                ++m_pos;
            } else if (isBlank(c)) {
                ++m_pos;
            } else if (c == '/' && m_pos + 1 < m_text.size() && m_text.at(m_pos + 1) == '/') {
                while (m_pos < m_text.size() && m_text.at(m_pos) != '\n')
                    ++m_pos;
            } else {
                break;
            }
        }
    }

    Token quoted(Token token)
    {
        QByteArray bytes;
        for (++m_pos; m_pos < m_text.size(); ++m_pos) {
            char c = m_text.at(m_pos);
            if (c == '"') {
                ++m_pos;
                token.type = Token::Type::String;
                token.text = QString::fromUtf8(bytes);
                return token;
            }
            if (c == '\n')
                ++m_line;
            if (c == '\\' && m_pos + 1 < m_text.size()) {
                const char escaped = m_text.at(m_pos + 1);
                switch (escaped) {
                case '\\': case '"': c = escaped; ++m_pos; break;
                case 'n': c = '\n'; ++m_pos; break;
                case 't': c = '\t'; ++m_pos; break;
                default: break; // any other backslash stays as written
                }
            }
            bytes.append(c);
        }
        token.type = Token::Type::Error;
        token.text = u"a quoted text is not closed"_s;
        return token;
    }

    QByteArrayView m_text;
    qsizetype m_pos = 0;
    int m_line = 1;
};

} // namespace

const SteamKeyValues::Node* SteamKeyValues::Node::child(QStringView name) const
{
    for (const Node& node : children)
        if (node.key.compare(name, Qt::CaseInsensitive) == 0)
            return &node;
    return nullptr;
}

QString SteamKeyValues::Node::text(QStringView name) const
{
    for (const Node& node : children)
        if (!node.section && node.key.compare(name, Qt::CaseInsensitive) == 0)
            return node.value;
    return {};
}

SteamKeyValues::Result SteamKeyValues::parse(QByteArrayView text)
{
    Result result;
    result.root.section = true;
    const auto fail = [&result](int line, const QString& why) {
        result.root = Node();
        result.root.section = true;
        result.error = u"line %1: %2"_s.arg(line).arg(why);
        return result;
    };
    if (text.size() > kMaxFileBytes)
        return fail(1, u"%1 bytes are more than the %2 a library file may hold"_s.arg(text.size()).arg(kMaxFileBytes));
    if (text.startsWith("\xEF\xBB\xBF"))
        text = text.sliced(3);

    // The open sections, innermost last. Entries are only ever added to the
    // innermost one, so the pointers into its parents' lists stay valid.
    std::vector<Node*> open{&result.root};
    qsizetype entries = 0;
    Tokenizer tokens(text);
    for (;;) {
        Token token = tokens.next();
        if (token.type == Token::Type::Error)
            return fail(token.line, token.text);
        if (token.type == Token::Type::Condition)
            continue;
        if (token.type == Token::Type::End) {
            if (open.size() > 1)
                return fail(token.line, u"the section \"%1\" is not closed"_s.arg(open.back()->key));
            return result;
        }
        if (token.type == Token::Type::Close) {
            if (open.size() == 1)
                return fail(token.line, u"\"}\" closes no section"_s);
            open.pop_back();
            continue;
        }
        if (token.type == Token::Type::Open)
            return fail(token.line, u"\"{\" has no key before it"_s);

        if (++entries > kMaxEntries)
            return fail(token.line, u"more than %1 entries"_s.arg(kMaxEntries));
        Node node;
        node.key = token.text;
        Token after = tokens.next();
        while (after.type == Token::Type::Condition)
            after = tokens.next();
        if (after.type == Token::Type::Error)
            return fail(after.line, after.text);
        if (after.type == Token::Type::String) {
            node.value = after.text;
            open.back()->children.append(std::move(node));
        } else if (after.type == Token::Type::Open) {
            if (static_cast<int>(open.size()) > kMaxDepth)
                return fail(after.line, u"sections nested deeper than %1"_s.arg(kMaxDepth));
            node.section = true;
            open.back()->children.append(std::move(node));
            open.push_back(&open.back()->children.last());
        } else {
            return fail(after.line, u"the key \"%1\" has no value"_s.arg(node.key.left(80)));
        }
    }
}

SteamKeyValues::Result SteamKeyValues::read(const QString& path)
{
    QFile file(path);
    Result result;
    result.root.section = true;
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = u"%1: %2"_s.arg(path, file.errorString());
        return result;
    }
    // One byte over the cap tells a file that is too large from one that fits.
    const QByteArray bytes = file.read(kMaxFileBytes + 1);
    if (bytes.size() > kMaxFileBytes) {
        result.error = u"%1: larger than the %2 bytes a library file may hold"_s.arg(path).arg(kMaxFileBytes);
        return result;
    }
    result = parse(bytes);
    if (!result.ok())
        result.error = path + u", "_s + result.error;
    return result;
}

} // namespace wg
