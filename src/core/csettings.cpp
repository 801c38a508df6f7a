/*
 * Reads and writes single values of the user's settings. Each access builds a short-lived
 * QSettings object from the same two names, so there is no state to share, and keyOf() joins
 * section and key the same way for reading and writing.
 */
#include "csettings.h"

#include "leadingint.h"

#include <QSettings>

using namespace Qt::StringLiterals;

namespace {

QString keyOf(const QString &section, const QString &key)
{
    return section + u'/' + key;
}

} // namespace

QString CSettings::organisation()
{
    // Part of where QSettings stores the values: under another name, those saved earlier are no
    // longer found.
    return u"Local AppWizard-Generated Applications"_s;
}

QString CSettings::application()
{
    return u"Plenvo"_s;
}

bool CSettings::contains(const QString &section, const QString &key)
{
    return QSettings(organisation(), application()).contains(keyOf(section, key));
}

int CSettings::readInt(const QString &section, const QString &key, int defaultValue)
{
    const QSettings settings(organisation(), application());
    const QVariant value = settings.value(keyOf(section, key));
    // The default stands in for a missing key, not for bad text: a stored "12abc" reads as 12 and
    // "abc" as 0.
    if (!value.isValid())
        return defaultValue;
    return leadingInt(value.toString());
}

QString CSettings::readString(const QString &section, const QString &key, const QString &defaultValue)
{
    const QSettings settings(organisation(), application());
    return settings.value(keyOf(section, key), defaultValue).toString();
}

void CSettings::writeInt(const QString &section, const QString &key, int value)
{
    QSettings settings(organisation(), application());
    settings.setValue(keyOf(section, key), value);
}

void CSettings::writeString(const QString &section, const QString &key, const QString &value)
{
    QSettings settings(organisation(), application());
    settings.setValue(keyOf(section, key), value);
}
