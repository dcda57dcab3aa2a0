/*
 * Builds the edit form for a skills row by pairing columns with the controls that show them and
 * the names of their handlers, then passing that list to bind. Two small helpers derive the names,
 * so the widgets in the ui form must follow the same pattern. The custom talk-table boxes and
 * previews are derived state, worked out again after a load and when the name or description field
 * loses focus.
 */
#include "panes/SkillsPane.h"

#include "panes/AbilityCodes.h"
#include "panes/PaneBinder.h"
#include "ui_SkillsPane.h"

namespace wg {

using namespace Qt::Literals::StringLiterals;

namespace {

// Column "Icon" gives control "IconField" and handler "IconField_TextChange".
PaneBinding text(const char* column, BindOptions options = {})
{
    const QString name = QString::fromLatin1(column);
    return {BindKind::Text, name, name + u"Field"_s, name + u"Field_TextChange"_s, nullptr, options};
}

// The control is passed apart from the column because the two can differ: "REMOVED" shows in
// "CBRemoved".
PaneBinding box(const char* column, const char* control)
{
    const QString name = QString::fromLatin1(control);
    return {BindKind::TickBox, QString::fromLatin1(column), name, name + u"_Action"_s};
}

} // namespace

SkillsPane::SkillsPane(QWidget* parent)
    : RowFormPane(parent)
    , ui(std::make_unique<Ui::SkillsPane>())
{
    ui->setupUi(this);
    // In the order rows are loaded: the row label, the fields, the boxes, the popup.
    bind({
        {BindKind::RowLabel, {}, u"RowField"_s, {}},
        text("Label", BindOption::RefreshGridRow),
        talkTableTriple(u"Name"_s, u"NameField"_s, u"CBNameCustomTlk"_s, [this] { NameField_LostFocus(); },
                        [this] { CBNameCustomTlk_Action(); }),
        talkTableTriple(u"Description"_s, u"DescriptionField"_s, u"CBDescCustomTlk"_s,
                        [this] { DescriptionField_LostFocus(); }, [this] { CBDescCustomTlk_Action(); }),
        text("Icon"),
        text("Category"),
        text("MaxCR"),
        text("Constant"),
        text("CosmopolitanFeat"),
        text("ToggleMode"),
        box("REMOVED", "CBRemoved"),
        box("Untrained", "CBUntrained"),
        box("ArmorCheckPenalty", "CBArmorCheckPenalty"),
        box("AllClassesCanUse", "CBAllClassesCanUse"),
        box("HostileSkill", "CBHostileSkill"),
        box("IsAnActiveSkill", "CBIsAnActiveSkill"),
        box("PlayerOnly", "CBPlayerOnly"),
        {BindKind::CodePopup, u"KeyAbility"_s, u"KeyAbilityPopup"_s, u"KeyAbilityPopup_Change"_s, &abilityCodes()},
    });
    binder().addRefresh([this] { UpdateCustomTLKCheckBoxes(); });
}

// Defined here, where Ui::SkillsPane is complete, because unique_ptr needs the full type to delete
// it.
SkillsPane::~SkillsPane() = default;

void SkillsPane::UpdateCustomTLKCheckBoxes()
{
    binder().updateTalkTables();
}

} // namespace wg
