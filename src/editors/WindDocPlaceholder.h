#pragma once

#include "documents/DocumentWindow.h"

#include <memory>

namespace Ui {
class WindDocPlaceholder;
}

namespace wg {

// Stands in for a document window that this version cannot show yet: it
// names the file and its kind, reads nothing and never writes the file.
class WindDocPlaceholder : public DocumentWindow {
    Q_OBJECT
public:
    explicit WindDocPlaceholder(const QString& kindName, QWidget* parent = nullptr);
    ~WindDocPlaceholder() override;

    [[nodiscard]] QString message() const;

protected:
    [[nodiscard]] bool Event_LoadDocument(const QString& file) override;
    [[nodiscard]] bool Event_SaveDocument(const QString& file) override;

private:
    std::unique_ptr<Ui::WindDocPlaceholder> ui;
    QString m_kindName;
};

} // namespace wg
