#include "panes/ClassClsFeatPane.h"

#include "ui_ClassClsFeatPane.h"

namespace wg {

using namespace Qt::Literals::StringLiterals;

ClassClsFeatPane::ClassClsFeatPane(QWidget* parent)
    : RowFormPane(parent)
    , ui(std::make_unique<Ui::ClassClsFeatPane>())
{
    ui->setupUi(this);
    bind({
        {BindKind::RowLabel, {}, u"RowField"_s, {}},
        {BindKind::Text, u"FeatLabel"_s, u"FeatLabelField"_s, u"FeatLabelField_TextChange"_s, nullptr,
         BindOption::RefreshGridRow},
        {BindKind::Text, u"FeatIndex"_s, u"FeatIndexField"_s, u"FeatIndexField_TextChange"_s},
        {BindKind::Text, u"List"_s, u"ListField"_s, u"ListField_TextChange"_s},
        {BindKind::Text, u"GrantedOnLevel"_s, u"GrantedOnLevelField"_s, u"GrantedOnLevelField_TextChange"_s},
        {BindKind::Text, u"OnMenu"_s, u"OnMenuField"_s, u"OnMenuField_TextChange"_s},
    });
}

ClassClsFeatPane::~ClassClsFeatPane() = default;

} // namespace wg
