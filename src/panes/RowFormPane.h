#pragma once

#include "editors/ContainerPane.h"
#include "panes/PaneBinding.h"
#include "panes/PaneCells.h"

namespace wg {

class PaneBinder;

// The base of the row forms built on a binding table: the pane's cells are the
// row on display of its table, its writes go through Save2daValue, and
// LoadDataRows hands the filling to the pane's binder. A derived pane sets up
// its form and calls bind() once with its table; bind() also makes the form's
// one-line captions fit (CaptionFit).
class RowFormPane : public ContainerPane, protected PaneCells {
    Q_OBJECT
public:
    explicit RowFormPane(QWidget* parent = nullptr);
    ~RowFormPane() override;

    // Does nothing without a table; otherwise shows `row` (also a row outside
    // the table: every control then reads empty).
    void LoadDataRows(qint32 row) override;

    [[nodiscard]] PaneBinder& binder() const { return *m_binder; }

protected:
    void bind(QList<PaneBinding> table);

    bool& loadingFlag() override { return bLoading; }
    [[nodiscard]] QString cell(const QString& column) const override;
    [[nodiscard]] QString rowLabel() const override;
    [[nodiscard]] bool hasColumn(const QString& column) const override;
    void writeText(const QString& column, const QString& value) override;
    void writeFlag(const QString& column, bool value) override;
    void refreshGridRow() override;
    void toggleTalkTable(QLineEdit* field, bool custom) override;
    void updateTalkTable(QLineEdit* field, QCheckBox* box, QLabel* preview) override;
    [[nodiscard]] QString cellOfRow(qint32 row, const QString& column, bool starsAsEmpty) const override;
    void showRow(qint32 row) override;

    // A talk-table triple that writes its column at every change, at focus-out
    // and again after a click of its box. `lostFocus` and `boxAction` are the
    // pane's members, named after the field and the box ("NameField_LostFocus",
    // "CBNameCustomTlk_Action"); the box's member runs before the write.
    [[nodiscard]] static PaneBinding talkTableTriple(const QString& column, const QString& field, const QString& box,
                                                     std::function<void()> lostFocus, std::function<void()> boxAction);
    // The box's work: converts the reference in `field` to the box's state;
    // nothing while loading.
    void toggleReference(const QString& field, const QString& box);

private:
    PaneBinder* m_binder = nullptr;  // child of this pane
};

} // namespace wg
