#pragma once

#include "panes/RowFormPane.h"

#include <memory>

namespace Ui {
class FeatPane;
}

namespace wg {

struct PaneBinding;

// The row form of "feat.2da": 63 columns over a header row and three tabs
// (Main, Feat Requirements, Stat Requirements). The name and description are
// talk-table references read as "FEAT" and "DESCRIPTION" and written as
// "Feat" and "Description"; eleven feat references preview the referenced
// row's label and jump to it with their "Go" buttons; the two skill
// references preview a skill's name; six coded popups keep unlisted codes as
// stored; the twelve statistics take at most two digits.
class FeatPane : public RowFormPane {
    Q_OBJECT
public:
    explicit FeatPane(QWidget* parent = nullptr);
    ~FeatPane() override;

    // Sets the custom boxes and previews of the name and the description.
    void UpdateCustomTLKCheckBoxes();
    // "Copy Label": the label as shown becomes the script constant.
    void BevelButton1_Action();

    // The thirty skill names a skill reference shows, by number.
    [[nodiscard]] static const QStringList& skillNames();

private:
    void FeatField_LostFocus() { UpdateCustomTLKCheckBoxes(); }
    void DescriptionField_LostFocus() { UpdateCustomTLKCheckBoxes(); }
    void CBFeatCustomTlk_Action();
    void CBDescCustomTlk_Action();
    void toggleReference(const QString& field, const QString& box);

    std::unique_ptr<Ui::FeatPane> ui;
};

} // namespace wg
