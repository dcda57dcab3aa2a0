#include "editors/SyntaxHighlightEditField.h"

#include "formats/HighlightDefinition.h"
#include "platform/ErrorSink.h"
#include "platform/HandlerGuard.h"
#include "platform/RuntimeException.h"
#include "platform/FolderItem.h"
#include "platform/Services.h"
#include "platform/SpecialFolders.h"
#include "platform/gui/EditorText.h"
#include "platform/gui/SpellCheckHighlighter.h"

#include <QScopeGuard>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QThread>

namespace wg {

// The colours of the last finished pass as display formats of each block.
class FieldColours final : public QSyntaxHighlighter {
public:
    explicit FieldColours(QTextDocument* document) : QSyntaxHighlighter(document) {}

    void setColours(std::vector<quint32> colours)
    {
        m_colours = std::move(colours);
        rehighlight();
    }
    [[nodiscard]] qint64 colourAt(qsizetype position) const
    {
        return position >= 0 && size_t(position) < m_colours.size() ? qint64(m_colours[size_t(position)]) : -1;
    }
    void setSpellCheck(SpellCheckHighlighter* spell)
    {
        m_spell = spell;
        rehighlight();
    }

protected:
    void highlightBlock(const QString& text) override
    {
        if (m_colours.empty())
            return;
        // The pass saw the text as it was when it began; typing since then
        // shifts its colours until the next pass.
        const qsizetype base = currentBlock().position();
        qsizetype i = 0;
        while (i < text.size() && size_t(base + i) < m_colours.size()) {
            const quint32 rgb = m_colours[size_t(base + i)];
            qsizetype j = i + 1;
            while (j < text.size() && size_t(base + j) < m_colours.size() && m_colours[size_t(base + j)] == rgb)
                ++j;
            setFormat(int(i), int(j - i), QColor::fromRgb(rgb));
            i = j;
        }
        // Misspellings are underlined here, on top of the colours, since a
        // second highlighter on the document would replace these formats.
        if (m_spell && m_spell->checker()) {
            for (const SpellWord& word : SpellCheckHighlighter::misspeltWords(*m_spell->checker(), text, int(base),
                                                                              m_spell->rangeFilter()))
                setFormat(word.start, word.length, SpellCheckHighlighter::underlined(format(word.start)));
        }
    }

private:
    std::vector<quint32> m_colours;
    QPointer<SpellCheckHighlighter> m_spell;
};

struct SyntaxHighlightEditField::Pass {
    QString text;
    std::vector<quint32> colours;
    std::atomic<bool> cancelled{false};
    bool completed = false;
    std::exception_ptr error;
    qint64 elapsedMs = 0;
};

namespace {

// Colours one text into a colour per character; false when cancelled.
bool colourText(HighlightDefinition& definition, const QString& text, std::vector<quint32>& colours,
                const std::atomic<bool>* cancelled)
{
    colours.assign(size_t(text.size()), definition.DefaultColor());
    HighlightSink sink;
    sink.setColor = [&](qsizetype start, qsizetype length, quint32 rgb) {
        const qsizetype end = std::min<qsizetype>(start + length, text.size());
        for (qsizetype i = std::max<qsizetype>(0, start); i < end; ++i)
            colours[size_t(i)] = rgb;
    };
    if (cancelled)
        sink.cancelled = [cancelled] { return cancelled->load(std::memory_order_relaxed); };
    return definition.highlight(text, sink);
}

} // namespace

std::unique_ptr<HighlightDefinition> SyntaxHighlightEditField::loadDefinition(const QString& fileName)
{
    const FolderItem file = FolderItem(SpecialFolders::ApplicationFolder())
                                .Child(QStringLiteral("Data"))
                                .Child(QStringLiteral("Definitions"))
                                .Child(fileName);
    if (file.isNull() || !file.Exists())
        return nullptr;
    auto definition = std::make_unique<HighlightDefinition>();
    if (!definition->loadFromXml(file))
        return nullptr;
    return definition;
}

SyntaxHighlightEditField::SyntaxHighlightEditField(QWidget* parent)
    : RawPlainTextEdit(parent), m_keyListener(new QTimer(this)), m_colours(new FieldColours(document()))
{
    m_keyListener->setSingleShot(true);
    m_keyListener->setInterval(200);
    connectHandler(m_keyListener, &QTimer::timeout, this, &SyntaxHighlightEditField::startThreadedHighlight);
    connectHandler(this, &QPlainTextEdit::textChanged, this, &SyntaxHighlightEditField::Event_TextChange);
}

SyntaxHighlightEditField::~SyntaxHighlightEditField() { stopWorker(); }

void SyntaxHighlightEditField::closeEvent(QCloseEvent* event)
{
    m_keyListener->stop();
    stopWorker();
    RawPlainTextEdit::closeEvent(event);
}

void SyntaxHighlightEditField::stopWorker()
{
    if (m_pass)
        m_pass->cancelled = true;
    if (m_highlighter) {
        m_highlighter->wait();
        delete m_highlighter;
        m_highlighter = nullptr;
    }
    m_pass.reset();
}

bool SyntaxHighlightEditField::isPassRunning() const { return m_highlighter && !m_highlighter->isFinished(); }

void SyntaxHighlightEditField::setSyntax(std::unique_ptr<HighlightDefinition> definition)
{
    if (!definition)
        return;
    stopWorker();
    _Syntax = std::move(definition);
    m_spellColours = spellCheckedColours(*_Syntax);
    startThreadedHighlight();
}

std::set<quint32> SyntaxHighlightEditField::spellCheckedColours(const HighlightDefinition& definition)
{
    // The definitions name their contexts; comments and string literals are
    // the ones that say so. A colour that other text shares is left out, so
    // that code is never checked.
    std::set<quint32> checked;
    std::set<quint32> other{definition.DefaultColor()};
    const std::function<void(const HighlightContext&)> visit = [&](const HighlightContext& context) {
        const QString& name = context.Name();
        if (name.contains(QLatin1String("comment"), Qt::CaseInsensitive)
            || name.contains(QLatin1String("string"), Qt::CaseInsensitive))
            checked.insert(context.HighlightColor());
        else
            other.insert(context.HighlightColor());
        for (const auto& sub : context.subContexts())
            visit(*sub);
    };
    for (const auto& context : definition.contexts())
        visit(*context);
    for (const quint32 rgb : other)
        checked.erase(rgb);
    return checked;
}

void SyntaxHighlightEditField::setSpellChecking(bool on, std::shared_ptr<const SpellChecker> checker)
{
    SpellCheckHighlighter* spell = nullptr;
    if (on) {
        spell = enableSpellCheckingWithOwnUnderline(this, std::move(checker));
        if (spell) {
            spell->setRangeFilter([this](int position, int length) {
                for (int i = position; i < position + length; ++i) {
                    const qint64 rgb = colourAt(i);
                    if (rgb < 0 || !m_spellColours.count(quint32(rgb)))
                        return false;
                }
                return length > 0;
            });
        }
    } else {
        disableSpellChecking(this);
    }
    m_showingColours = true;
    const auto done = qScopeGuard([this] { m_showingColours = false; });
    const bool modified = document()->isModified();
    m_colours->setSpellCheck(spell);
    document()->setModified(modified);
}

bool SyntaxHighlightEditField::isSpellChecking() const { return isSpellCheckingEnabled(this); }

void SyntaxHighlightEditField::Event_TextChange()
{
    if (m_showingColours)
        return;
    m_keyListener->start();
    emit TextChange();
}

void SyntaxHighlightEditField::showColours(std::vector<quint32> colours)
{
    m_showingColours = true;
    const auto done = qScopeGuard([this] { m_showingColours = false; });
    const bool modified = document()->isModified();
    m_colours->setColours(std::move(colours));
    document()->setModified(modified);
}

qint64 SyntaxHighlightEditField::colourAt(qsizetype position) const { return m_colours->colourAt(position); }

void SyntaxHighlightEditField::highlight()
{
    if (boolPauseHighlighting || !_Syntax)
        return;
    stopWorker();
    ++m_passesStarted;
    QElapsedTimer clock;
    clock.start();
    std::vector<quint32> colours;
    colourText(*_Syntax, EditorText::of(*this), colours, nullptr);
    showColours(std::move(colours));
    emit HighlightingDone(clock.elapsed());
}

void SyntaxHighlightEditField::startThreadedHighlight()
{
    stopWorker();
    if (boolPauseHighlighting || !_Syntax)
        return;
    ++m_passesStarted;
    auto pass = std::make_shared<Pass>();
    pass->text = EditorText::of(*this);
    m_pass = pass;
    HighlightDefinition* definition = _Syntax.get();
    m_highlighter = QThread::create([definition, pass] {
        QElapsedTimer clock;
        clock.start();
        try {
            pass->completed = colourText(*definition, pass->text, pass->colours, &pass->cancelled);
        } catch (...) {
            // An error crosses to the GUI thread, which reports it.
            pass->error = std::current_exception();
        }
        pass->elapsedMs = clock.elapsed();
    });
    const QPointer<SyntaxHighlightEditField> self(this);
    connect(m_highlighter, &QThread::finished, this, [self, pass] {
        if (self)
            self->finishPass(pass);
    }, Qt::QueuedConnection);
    m_highlighter->start(QThread::LowPriority);
}

void SyntaxHighlightEditField::finishPass(const std::shared_ptr<Pass>& pass)
{
    if (pass != m_pass || pass->cancelled)
        return;
    if (m_highlighter) {
        m_highlighter->wait();
        delete m_highlighter;
        m_highlighter = nullptr;
    }
    m_pass.reset();
    if (pass->error) {
        try {
            std::rethrow_exception(pass->error);
        } catch (const RuntimeException& e) {
            Services::errorSink().report(e);
        } catch (const std::exception& e) {
            Services::errorSink().report(RuntimeException(QString::fromLocal8Bit(e.what())));
        }
        return;
    }
    if (!pass->completed)
        return;
    showColours(std::move(pass->colours));
    emit HighlightingDone(pass->elapsedMs);
}

} // namespace wg
