#include "vault/VaultValues.h"

#include "foundation/LeadingNumber.h"
#include "preferences/App.h"
#include "preferences/KestinPreferences.h"
#include "web/Dictionary.h"
#include "web/HTMLEntities.h"
#include "web/JSONItem.h"

#include <limits>

namespace wg::VaultValues {

QString userAgent() { return QStringLiteral("Wyrmgate ( Riror Client v0.15.15 compatible )"); }

qint32 networkTimeout() { return App::kestinPreferences().NetworkGlobalTimeout(); }

qint32 leadingInt(const QString& text) { return LeadingNumber::whole32(text); }

bool isNumber(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float: return true;
    default: return false;
    }
}

qint32 intOf(const QVariant& value)
{
    if (isNumber(value)) {
        const double d = value.toDouble();
        if (d >= double(std::numeric_limits<qint32>::max()))
            return std::numeric_limits<qint32>::max();
        if (d <= double(std::numeric_limits<qint32>::min()))
            return std::numeric_limits<qint32>::min();
        return static_cast<qint32>(d);
    }
    if (value.typeId() == QMetaType::QString)
        return leadingInt(value.toString());
    return 0;
}

QString textOf(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return QString::number(value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return QString::number(value.toDouble(), 'g', 17);
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    default:
        return {};
    }
}

bool isTrue(const QVariant& value)
{
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (value.typeId() == QMetaType::QString)
        return value.toString().compare(u"true", Qt::CaseInsensitive) == 0;
    return false;
}

QString normalised(const QString& text) { return HTMLEntities::EscapeHTML(HTMLEntities::UnescapeHTML(text)); }

QString sqlDateTime(const std::optional<QDateTime>& date)
{
    if (!date || !date->isValid())
        return {};
    return date->toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace wg::VaultValues
