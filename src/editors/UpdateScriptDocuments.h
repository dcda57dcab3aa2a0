#pragma once

#include "formats/UpdateScriptTarget.h"

#include <QPointer>

#include <memory>
#include <vector>

namespace wg {

class WindDoc2DA;

// Mode "Document" of the update-script interpreter over the program's
// document windows: opens reference tables through the document controller,
// finds open windows by file name and edits 2DA windows' tables, redrawing
// what changed and marking the document edited. The targets it hands out
// live as long as this object and do nothing once their window has closed.
// Main thread only.
class UpdateScriptDocuments final : public UpdateScriptHost {
public:
    UpdateScriptDocuments();
    ~UpdateScriptDocuments() override;
    UpdateScriptDocuments(const UpdateScriptDocuments&) = delete;
    UpdateScriptDocuments& operator=(const UpdateScriptDocuments&) = delete;

    void openDocument(const QString& path) override;
    UpdateScriptTarget* documentByName(const QString& name, bool detach, bool& found) override;

    // The target over one 2DA window (made on first request).
    [[nodiscard]] UpdateScriptTarget* targetFor(WindDoc2DA* window);

private:
    class Target;
    std::vector<std::unique_ptr<Target>> m_targets;
};

} // namespace wg
