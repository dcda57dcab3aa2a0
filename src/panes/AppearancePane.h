#pragma once

#include "panes/RowFormPane.h"

#include <memory>

namespace Ui {
class AppearancePane;
}

namespace wg {

class CodeTable;

// The row form of "appearance.2da": 39 text fields, 8 tick boxes, 7 coded
// popups and the string reference with its custom-talk-table box and preview,
// on a tab panel of three tabs. Every edit is written into the row on display
// at once.
class AppearancePane : public RowFormPane {
    Q_OBJECT
public:
    explicit AppearancePane(QWidget* parent = nullptr);
    ~AppearancePane() override;

    // Sets the custom box and the preview from the string reference.
    void UpdateCustomTLKCheckBoxes();

    // The captions and codes of the popup shown in `control` (nullptr for others).
    [[nodiscard]] static const CodeTable* codesOf(const QString& control);

private:
    void STRING_REFField_LostFocus();
    void CBStringRefCustomTlk_Action();

    std::unique_ptr<Ui::AppearancePane> ui;
};

} // namespace wg
