#pragma once

#include "panes/RowFormPane.h"

#include <array>
#include <memory>

namespace Ui {
class SummonPane;
}

namespace wg {

// The row form of the summon tables (every "summon_" table): the label, four
// coded popups, six resource references, five script and effect names and
// the two numbers of the leveled method. The Method shown decides which
// resource references can be edited and whether the leveled group shows.
class SummonPane : public RowFormPane {
    Q_OBJECT
public:
    // What the Method shown allows; widget-free so it can be checked alone.
    struct MethodEffect {
        std::array<bool, 6> resRefEnabled{};  ///< ResRef_1Field to ResRef_6Field
        bool leveledShown = false;            ///< the "Leveled Steps" group
        friend bool operator==(const MethodEffect&, const MethodEffect&) = default;
    };
    // The Method rule: by the popup's shown text, compared ignoring case.
    [[nodiscard]] static MethodEffect methodEffect(const QString& shown);

    explicit SummonPane(QWidget* parent = nullptr);
    ~SummonPane() override;

private:
    void MethodPopupMenu_Change();
    void applyMethodRule();

    std::unique_ptr<Ui::SummonPane> ui;
};

} // namespace wg
