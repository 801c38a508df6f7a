#include "cautostartentry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace {

// A path as one argument of an Exec line: quoted, with the characters the
// desktop entry format reserves inside quotes escaped.
QString quotedArgument(const QString &path)
{
    QString quoted;
    for (const QChar c : path) {
        // Escaped once for the quotes, the escape once more for the value.
        if (c == u'\\')
            quoted += u"\\\\\\\\"_s;
        else if (c == u'"' || c == u'`' || c == u'$')
            quoted += u"\\\\"_s + c;
        else if (c == u'%')
            quoted += u"%%"_s;
        else
            quoted += c;
    }
    return u'"' + quoted + u'"';
}

} // namespace

QString CAutostartEntry::path()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u"/autostart/plenvo.desktop"_s;
}

bool CAutostartEntry::write(const QString &program)
{
    if (!QDir().mkpath(QFileInfo(path()).absolutePath()))
        return false;
    QSaveFile file(path());
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QString entry = u"[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Plenvo\n"
                          "Comment=Checks the alarms of Plenvo from the tray\n"
                          "Exec=%1 --tray\n"
                          "Icon=plenvo\n"
                          "Terminal=false\n"
                          "X-GNOME-Autostart-enabled=true\n"_s.arg(quotedArgument(program));
    file.write(entry.toUtf8());
    return file.commit();
}

bool CAutostartEntry::remove()
{
    return !exists() || QFile::remove(path());
}

bool CAutostartEntry::exists()
{
    return QFileInfo::exists(path());
}
