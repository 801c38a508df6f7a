#pragma once

#include <QString>

/// The user's settings of the main program, stored by QSettings under the
/// organisation "Local AppWizard-Generated Applications" and the application
/// "Plenvo"; keys are a section and a value name.
class CSettings
{
public:
    static QString organisation();
    static QString application();

    static bool contains(const QString &section, const QString &key);
    static int readInt(const QString &section, const QString &key, int defaultValue);
    static QString readString(const QString &section, const QString &key, const QString &defaultValue = QString());
    static void writeInt(const QString &section, const QString &key, int value);
    static void writeString(const QString &section, const QString &key, const QString &value);
};
