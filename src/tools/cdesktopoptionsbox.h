#pragma once

#include <QGroupBox>

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

/// The options of the desktop in the options dialog: the tray, the start at
/// log-in, how alarms are announced and their sound.
class CDesktopOptionsBox : public QGroupBox
{
public:
    explicit CDesktopOptionsBox(QWidget *parent = nullptr);

    /// Writes the options shown (CDesktopOptions).
    void store() const;

private:
    void chooseSoundFile();
    void updateSoundControls();

    QCheckBox *m_keepChecking;
    QCheckBox *m_startAtLogin;
    QRadioButton *m_both;
    QRadioButton *m_window;
    QRadioButton *m_notification;
    QCheckBox *m_sound;
    QLineEdit *m_soundFile;
    QPushButton *m_chooseSound;
};
