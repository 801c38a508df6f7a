#include "calarmannouncement.h"

#include "calarmdlg.h"

#include "core/cclock.h"
#include "core/cdesktopoptions.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QProcess>

using namespace Qt::StringLiterals;

CAlarmAnnouncement::CAlarmAnnouncement(CAlarmDlg &dialog, const CDesktopOptions &options)
    : m_dialog(dialog)
    , m_soundFile(CAlarmSound::fileToPlay(options.sound, options.soundFile))
    , m_wantsNotification(options.notice != CDesktopOptions::WindowOnly)
    , m_window(options.notice != CDesktopOptions::NotificationOnly)
{
    connect(&m_notification, &CNotificationClient::actionInvoked, this, &CAlarmAnnouncement::onAction);
    connect(&m_notification, &CNotificationClient::closed, this, &CAlarmAnnouncement::onClosed);
    // Answered in the window: the notification has nothing left to say.
    connect(&dialog, &QDialog::finished, this, [this] { m_notification.close(); });
}

CAlarmAnnouncement::~CAlarmAnnouncement()
{
    m_notification.close();
}

void CAlarmAnnouncement::start()
{
    // The tests that drive the window read which sound it played.
    m_dialog.setProperty("alarmSound", m_soundFile);
    m_sound.play(m_soundFile);

    if (m_wantsNotification && CNotificationClient::serviceAvailable()) {
        // Keys and labels alternate in this flat list; onAction() gets the key back.
        QStringList actions{u"default"_s, u"Open"_s, u"ok"_s, u"OK"_s};
        if (m_dialog.kind() == CAlarmDlg::Task)
            actions << u"done"_s << u"Done"_s;
        actions << u"later"_s << u"Later"_s;
        // Sixteen characters drop the seconds: "2024-05-02 09:30:00" becomes "2024-05-02 09:30".
        QString body = m_dialog.alarmTimeText().left(16);
        if (!m_dialog.descriptionText().isEmpty())
            body += u'\n' + m_dialog.descriptionText();
        m_notified = m_notification.show(m_dialog.itemText(), body.toHtmlEscaped(), actions);
    }
    if (!m_notified)
        m_window = true;
}

void CAlarmAnnouncement::onAction(const QString &key)
{
    if (key == u"ok"_s) {
        m_dialog.reject();
    } else if (key == u"done"_s && m_dialog.kind() == CAlarmDlg::Task) {
        m_dialog.markTaskDone();
    } else if (key == u"later"_s) {
        m_dialog.setLaterAt(CAlarmDlg::quickLaterMoment({u"", u"", laterMinutes}, CClock::now()));
    } else {
        // "Open": the notification has done its work; the main program shows
        // the item, and this window stays to answer the alarm.
        m_notification.close();
        openInMainProgram();
        m_window = true;
        m_dialog.show();
        m_dialog.raise();
        m_dialog.activateWindow();
    }
}

void CAlarmAnnouncement::openInMainProgram() const
{
    // The main program beside this one hands the request to the Plenvo running for the user.
    const QString item =
        (m_dialog.kind() == CAlarmDlg::Task ? u"task:"_s : u"event:"_s) + QString::number(m_dialog.itemId());
    QProcess::startDetached(QDir(QCoreApplication::applicationDirPath()).filePath(u"plenvo"_s),
                            {u"--show-item"_s, item, m_dialog.dataFilePath()});
}

void CAlarmAnnouncement::onClosed(int reason)
{
    m_notified = false;
    if (m_dialog.isVisible() || m_dialog.result() != 0)
        return;
    // Dismissed by the user: acknowledged, as the window's close button
    // does. Gone otherwise: the window takes over.
    if (reason == CNotificationClient::Dismissed) {
        m_dialog.reject();
        return;
    }
    m_window = true;
    m_dialog.show();
}
