/*
 * Accompanies the window of many alarms with a sound and one desktop notification, and passes the
 * notification's actions back to the window. start() and update() both play the sound and rebuild
 * the notification from the window's present list, which is why the list has to be filled before
 * them.
 */
#include "calarmlistannouncement.h"

#include "calarmannouncement.h"
#include "calarmdlg.h"
#include "calarmlistdlg.h"

#include "core/cclock.h"
#include "core/cdesktopoptions.h"

using namespace Qt::StringLiterals;

CAlarmListAnnouncement::CAlarmListAnnouncement(CAlarmListDlg &dialog, const CDesktopOptions &options)
    : m_dialog(dialog)
    , m_soundFile(CAlarmSound::fileToPlay(options.sound, options.soundFile))
    , m_wantsNotification(options.notice != CDesktopOptions::WindowOnly)
{
    connect(&m_notification, &CNotificationClient::actionInvoked, this, &CAlarmListAnnouncement::onAction);
    // However the window ends, the notification goes too, so it offers no actions for alarms
    // already answered.
    connect(&dialog, &QDialog::finished, this, [this] { m_notification.close(); });
}

CAlarmListAnnouncement::~CAlarmListAnnouncement()
{
    m_notification.close();
}

void CAlarmListAnnouncement::start()
{
    m_dialog.setProperty("alarmSound", m_soundFile);
    m_sound.play(m_soundFile);
    showNotification();
}

void CAlarmListAnnouncement::update()
{
    m_sound.play(m_soundFile);
    showNotification();
}

void CAlarmListAnnouncement::showNotification()
{
    if (!m_wantsNotification || m_dialog.alarms().isEmpty() || !CNotificationClient::serviceAvailable())
        return;
    const QList<CAlarmListDlg::Alarm> &alarms = m_dialog.alarms();
    QStringList lines;
    // Sixteen characters keep the minutes and drop the seconds: "2024-05-02 08:15:00" becomes
    // "2024-05-02 08:15".
    for (qsizetype i = 0; i < alarms.size() && i < mostNamed; ++i)
        lines.append(alarms.at(i).alarmTime.left(16) + u' ' + alarms.at(i).title);
    // With 11 alarms, 8 are named and the last line reads "and 3 more".
    if (alarms.size() > mostNamed)
        lines.append(u"and %1 more"_s.arg(alarms.size() - mostNamed));
    // Shown again, the notification replaces the one shown before.
    m_notification.show(u"%1 alarms"_s.arg(alarms.size()), lines.join(u'\n').toHtmlEscaped(),
                        {u"default"_s, u"Open"_s, u"ok"_s, u"OK"_s, u"later"_s, u"Later"_s});
}

void CAlarmListAnnouncement::onAction(const QString &key)
{
    if (key == u"ok"_s) {
        m_dialog.reject();
    } else if (key == u"later"_s) {
        m_dialog.setAllLaterAt(
            CAlarmDlg::quickLaterMoment({u"", u"", CAlarmAnnouncement::laterMinutes}, CClock::now()));
    } else {
        // Any other key, "default" among them, brings the window forward and answers nothing.
        m_dialog.show();
        m_dialog.raise();
        m_dialog.activateWindow();
    }
}
