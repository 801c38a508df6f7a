/*
 * Shows the desktop options in a group box and writes them back when asked. The constructor first
 * finds out whether the desktop has a tray and a notification service, disables the controls that
 * depend on a missing one, and only then sets the controls from the stored options. Nothing is
 * saved until store() runs; it looks at which controls are enabled to decide which stored values
 * to leave alone, so the enabled state set in the constructor matters for saving too.
 */
#include "cdesktopoptionsbox.h"

#include "desktopsupport.h"

#include "desktop/cnotificationclient.h"
#include "core/cdesktopoptions.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using namespace Qt::StringLiterals;

CDesktopOptionsBox::CDesktopOptionsBox(QWidget *parent)
    : QGroupBox(u"Desktop..."_s, parent)
    , m_keepChecking(new QCheckBox(u"&Keep checking alarms when the window is closed"_s, this))
    , m_startAtLogin(new QCheckBox(u"Start at log-&in"_s, this))
    , m_both(new QRadioButton(u"Window and noti&fication"_s, this))
    , m_window(new QRadioButton(u"&Window"_s, this))
    , m_notification(new QRadioButton(u"&Notification"_s, this))
    , m_sound(new QCheckBox(u"Pla&y a sound"_s, this))
    , m_soundFile(new QLineEdit(this))
    , m_chooseSound(new QPushButton(u"&Browse..."_s, this))
{
    setObjectName(u"desktopOptions"_s);
    m_keepChecking->setObjectName(u"keepChecking"_s);
    m_startAtLogin->setObjectName(u"startAtLogin"_s);
    m_both->setObjectName(u"noticeBoth"_s);
    m_window->setObjectName(u"noticeWindow"_s);
    m_notification->setObjectName(u"noticeNotification"_s);
    m_sound->setObjectName(u"alarmSound"_s);
    m_soundFile->setObjectName(u"alarmSoundFile"_s);
    m_soundFile->setPlaceholderText(u"Plenvo's own chime"_s);
    m_soundFile->setClearButtonEnabled(true);
    m_chooseSound->setObjectName(u"chooseSound"_s);

    const bool tray = systemTrayAvailable();
    auto *noTray = new QLabel(u"This desktop has no tray: closing the window ends Plenvo."_s, this);
    noTray->setObjectName(u"noTray"_s);
    noTray->setIndent(24);
    // With a tray the label is not put into the layout below, so it has to be hidden: otherwise it
    // would appear at the box's top left corner, over the other controls.
    noTray->setVisible(!tray);
    m_keepChecking->setEnabled(tray);
    const bool notifications = CNotificationClient::serviceAvailable();
    if (!notifications) {
        m_both->setEnabled(false);
        m_notification->setEnabled(false);
        m_both->setToolTip(u"This desktop shows no notifications"_s);
        m_notification->setToolTip(m_both->toolTip());
    }

    // The button ids are the CDesktopOptions values themselves, so the stored notice leads
    // straight to its button further down.
    auto *notice = new QButtonGroup(this);
    notice->addButton(m_both, CDesktopOptions::WindowAndNotification);
    notice->addButton(m_window, CDesktopOptions::WindowOnly);
    notice->addButton(m_notification, CDesktopOptions::NotificationOnly);

    auto *noticeRow = new QHBoxLayout;
    noticeRow->addWidget(new QLabel(u"Announce alarms by:"_s, this));
    noticeRow->addWidget(m_both);
    noticeRow->addWidget(m_window);
    noticeRow->addWidget(m_notification);
    noticeRow->addStretch();
    auto *soundRow = new QHBoxLayout;
    soundRow->addWidget(m_sound);
    soundRow->addWidget(m_soundFile, 1);
    soundRow->addWidget(m_chooseSound);

    auto *layout = new QGridLayout(this);
    layout->addWidget(m_keepChecking, 0, 0);
    if (!tray)
        layout->addWidget(noTray, 1, 0);
    layout->addWidget(m_startAtLogin, 2, 0);
    layout->addLayout(noticeRow, 3, 0);
    layout->addLayout(soundRow, 4, 0);

    const CDesktopOptions options = CDesktopOptions::read();
    // Without a tray the box is shown unticked even if the stored option is on. That display is
    // not saved, since store() skips the disabled box.
    m_keepChecking->setChecked(options.keepChecking && tray);
    m_startAtLogin->setChecked(options.startAtLogin);
    // Without notifications "Window" is shown, whatever is stored. A stored number that matches no
    // button leaves all three unticked, which store() then reads as WindowOnly.
    const int shown = notifications ? options.notice : int(CDesktopOptions::WindowOnly);
    if (QAbstractButton *button = notice->button(shown))
        button->setChecked(true);
    m_sound->setChecked(options.sound);
    m_soundFile->setText(options.soundFile);
    // Called directly because the signal is connected only afterwards, so the ticking above has
    // not reached it.
    updateSoundControls();

    connect(m_sound, &QCheckBox::toggled, this, &CDesktopOptionsBox::updateSoundControls);
    connect(m_chooseSound, &QPushButton::clicked, this, &CDesktopOptionsBox::chooseSoundFile);
}

// Only the enabled state changes: the path stays in the field while the sound is off, and store()
// saves it in that case too.
void CDesktopOptionsBox::updateSoundControls()
{
    m_soundFile->setEnabled(m_sound->isChecked());
    m_chooseSound->setEnabled(m_sound->isChecked());
}

void CDesktopOptionsBox::chooseSoundFile()
{
    // The file dialog opens in the folder of the present sound: "/sounds/bell.wav" starts it in
    // "/sounds". When it is cancelled the path comes back empty and the field keeps its text.
    const QString start = m_soundFile->text().isEmpty() ? QString() : QFileInfo(m_soundFile->text()).absolutePath();
    const QString path = QFileDialog::getOpenFileName(this, u"Alarm sound"_s, start, u"WAV sounds (*.wav)"_s);
    if (!path.isEmpty())
        m_soundFile->setText(path);
}

void CDesktopOptionsBox::store() const
{
    // Begins with the stored options, not with fresh ones, so that the values skipped below are
    // written back unchanged.
    CDesktopOptions options = CDesktopOptions::read();
    // Without a tray the option cannot be changed here: it is kept for a desktop that has one.
    if (m_keepChecking->isEnabled())
        options.keepChecking = m_keepChecking->isChecked();
    options.startAtLogin = m_startAtLogin->isChecked();
    if (m_both->isEnabled()) {
        options.notice = m_both->isChecked() ? CDesktopOptions::WindowAndNotification
            : m_notification->isChecked()    ? CDesktopOptions::NotificationOnly
                                             : CDesktopOptions::WindowOnly;
    }
    options.sound = m_sound->isChecked();
    // A field holding only blanks is stored as empty, the same as a cleared one.
    options.soundFile = m_soundFile->text().trimmed();
    options.write();
}
