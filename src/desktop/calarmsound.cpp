/*
 * Picks the sound file of an alarm and plays it with QSoundEffect. fileToPlay() applies the
 * options and falls back on builtInFile(); an empty path, its answer when the sound is off or no
 * chime is found, makes play() do nothing.
 */
#include "calarmsound.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSoundEffect>
#include <QStandardPaths>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

const QString chimeName = u"plenvo-alarm.wav"_s;

} // namespace

CAlarmSound::CAlarmSound(QObject *parent)
    : QObject(parent)
{
}

// Defined here because the unique_ptr needs the complete QSoundEffect type to delete it, and the
// header only declares that class.
CAlarmSound::~CAlarmSound() = default;

QString CAlarmSound::builtInFile()
{
    const QDir programs(QCoreApplication::applicationDirPath());
    for (const QString &candidate :
         {programs.filePath(chimeName), programs.filePath(u"../share/plenvo/"_s + chimeName)}) {
        if (QFileInfo::exists(candidate))
            return QDir::cleanPath(candidate);
    }
    return QStandardPaths::locate(QStandardPaths::GenericDataLocation, u"plenvo/"_s + chimeName);
}

QString CAlarmSound::fileToPlay(bool soundOn, const QString &chosenFile)
{
    if (!soundOn)
        return QString();
    // A chosen file that has gone falls back on the chime: the alarm still sounds.
    if (!chosenFile.isEmpty() && QFileInfo(chosenFile).isFile())
        return chosenFile;
    return builtInFile();
}

void CAlarmSound::play(const QString &file)
{
    if (file.isEmpty())
        return;
    // The effect must outlive this call to be heard, hence the member. Replacing it destroys the
    // one before, so a sound still playing is cut short.
    m_effect = std::make_unique<QSoundEffect>();
    m_effect->setSource(QUrl::fromLocalFile(file));
    m_effect->setVolume(1.0);
    m_effect->play();
}
