/*
 * Loads and stores the desktop options through CSettings, with the member initialisers of a fresh
 * object as the defaults. The switches are kept as integers, and a nonzero value reads as true.
 */
#include "cdesktopoptions.h"

#include "csettings.h"

using namespace Qt::StringLiterals;

namespace {

const QString section = u"Desktop"_s;

} // namespace

CDesktopOptions CDesktopOptions::read()
{
    const CDesktopOptions defaults;
    CDesktopOptions options;
    options.keepChecking = CSettings::readInt(section, u"KeepChecking"_s, defaults.keepChecking) != 0;
    options.startAtLogin = CSettings::readInt(section, u"StartAtLogin"_s, defaults.startAtLogin) != 0;
    options.notice = CSettings::readInt(section, u"AlarmNotice"_s, defaults.notice);
    // A number outside the enum, such as 3, falls back to the default 0, so callers get only the
    // three known kinds of notice from read().
    if (options.notice < WindowAndNotification || options.notice > NotificationOnly)
        options.notice = defaults.notice;
    options.sound = CSettings::readInt(section, u"AlarmSound"_s, defaults.sound) != 0;
    options.soundFile = CSettings::readString(section, u"AlarmSoundFile"_s);
    return options;
}

void CDesktopOptions::write() const
{
    CSettings::writeInt(section, u"KeepChecking"_s, keepChecking);
    CSettings::writeInt(section, u"StartAtLogin"_s, startAtLogin);
    CSettings::writeInt(section, u"AlarmNotice"_s, notice);
    CSettings::writeInt(section, u"AlarmSound"_s, sound);
    CSettings::writeString(section, u"AlarmSoundFile"_s, soundFile);
}
