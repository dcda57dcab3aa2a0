#pragma once

#include "editors/TextDocumentWindow.h"

#include <memory>

namespace Ui {
class WindDocNSS;
}

namespace wg {

class SyntaxHighlightEditField;

// The NWScript source window: the plain-text window's behaviour with a
// syntax-colouring field ("Data/Definitions/NWScript.xml") that takes tabs and
// does not wrap, and the Edit menu's Script Update Syntax, which rewrites the
// source with the replacements of "Data/ReplaceAll.xml", in order.
class WindDocNSS : public TextDocumentWindow {
    Q_OBJECT
public:
    explicit WindDocNSS(QWidget* parent = nullptr);
    ~WindDocNSS() override;

    [[nodiscard]] SyntaxHighlightEditField* FldText() const;

    // True when the pattern file was processed to its end; false when it is
    // missing, unreadable, not a "SearchDefinition" file, or a pattern is
    // rejected (the patterns before it stay applied). Nothing is shown.
    bool _EditScriptUpdateSyntax_Action();
    void ReplaceValues(const QString& find, const QString& replacement, bool caseSensitive, bool replaceAll);

protected:
    void Open() override;

private:
    void connectHandlers();

    std::unique_ptr<Ui::WindDocNSS> ui;
};

} // namespace wg
