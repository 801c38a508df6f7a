#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QSoundEffect;

/// The sound of an alarm: the WAV file the options name, or Plenvo's own
/// chime installed with the programs.
class CAlarmSound : public QObject
{
public:
    explicit CAlarmSound(QObject *parent = nullptr);
    ~CAlarmSound() override;

    /// Plenvo's own chime: "plenvo-alarm.wav" beside the programs or in the
    /// installed data folder; empty when it is not found.
    static QString builtInFile();
    /// The file an alarm plays with these options: empty for none.
    static QString fileToPlay(bool soundOn, const QString &chosenFile);

    /// Starts playing file (a WAV file); the sound plays while the program
    /// runs its event loop.
    void play(const QString &file);

private:
    std::unique_ptr<QSoundEffect> m_effect;
};
