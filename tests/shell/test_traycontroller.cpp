// The tray: closing the window leaves the program running where the desktop
// has a tray and the option asks for it, and ends it otherwise; the tray
// menu; the autostart entry of the option "Start at log-in".
#include "framefixture.h"

#include "shell/cmainlistview.h"
#include "shell/ctraycontroller.h"
#include "core/cautostartentry.h"
#include "core/cdesktopoptions.h"
#include "tools/cdesktopoptionsbox.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QProcess>
#include <QSystemTrayIcon>

using namespace Qt::StringLiterals;

namespace {

// Adds to the window fixture the state that outlives a frame: an environment variable, the
// autostart file and the application's quit flag.
class TrayTest : public MainFrameTest
{
protected:
    void TearDown() override
    {
        // These belong to the process or the disk, so the next test would inherit them if they
        // were not put back here.
        qunsetenv("PLENVO_SYSTEM_TRAY");
        QFile::remove(CAutostartEntry::path());
        QApplication::setQuitOnLastWindowClosed(true);
        MainFrameTest::TearDown();
    }

    // The variable decides whether the desktop counts as having a tray. Set it before the
    // controller or the options box is created.
    static void setTray(bool available) { qputenv("PLENVO_SYSTEM_TRAY", available ? "1" : "0"); }
    static void setOptions(bool keepChecking, bool startAtLogin)
    {
        // Reads before it writes, so that the options not named here keep their stored values. A
        // running controller learns of the change through applyOptions.
        CDesktopOptions options = CDesktopOptions::read();
        options.keepChecking = keepChecking;
        options.startAtLogin = startAtLogin;
        options.write();
    }
    static QAction *menuAction(const CTrayController &tray, const QString &name)
    {
        // Gives nullptr for an unknown name, which the callers do not check.
        return tray.menu()->findChild<QAction *>(name);
    }
};

TEST_F(TrayTest, ClosingTheWindowKeepsTheAlarmCheckWhereATrayIs)
{
    struct Case {
        bool tray;
        bool keepChecking;
        bool staysInTray;
    };
    // All four combinations: the program stays in the tray when both conditions hold and not
    // otherwise.
    const Case cases[] = {
        {true, true, true},
        {true, false, false},
        {false, true, false},
        {false, false, false},
    };
    rememberFile(newDataFile(u"home.plv"_s));
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "tray " << c.tray << ", keep checking " << c.keepChecking);
        setTray(c.tray);
        setOptions(c.keepChecking, false);
        startFrame();
        // The controller refers to the frame, so it lives for one pass and is gone before the next
        // startFrame.
        CTrayController tray(*frame);
        EXPECT_EQ(tray.isActive(), c.staysInTray);
        EXPECT_EQ(tray.trayIcon() != nullptr, c.staysInTray);
        // The quit flag is the reverse of staying: with a tray icon left, closing the last window
        // must not end the application.
        EXPECT_EQ(QApplication::quitOnLastWindowClosed(), !c.staysInTray);

        frame->close();
        EXPECT_FALSE(frame->isVisible());
        // The alarm check goes on with the window closed.
        EXPECT_TRUE(frame->database().IsOpen());
        // Waits for the timer, as it need not be running at the moment the window closes.
        EXPECT_TRUE(waitFor([&] { return frame->timer(CMainFrame::AlarmTimer).isActive(); }));
    }
}

TEST_F(TrayTest, TrayMenuOpensTheWindowAndTodaysAgenda)
{
    setTray(true);
    setOptions(true, false);
    rememberFile(newDataFile(u"home.plv"_s));
    startFrame();
    CTrayController tray(*frame);
    ASSERT_TRUE(tray.isActive());
    QStringList texts;
    for (const QAction *action : tray.menu()->actions()) {
        if (!action->isSeparator())
            texts.append(action->text());
    }
    EXPECT_EQ(texts, QStringList({u"&Open Plenvo"_s, u"&Agenda today"_s, u"&Quit"_s}));

    frame->close();
    ASSERT_FALSE(frame->isVisible());
    menuAction(tray, u"trayOpen"_s)->trigger();
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(frame->listPane()->currentModeId(), ListModeId::Todo);

    frame->close();
    menuAction(tray, u"trayAgenda"_s)->trigger();
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(frame->listPane()->currentModeId(), ListModeId::Agenda);
}

TEST_F(TrayTest, StartAtLoginWritesAndRemovesTheAutostartEntry)
{
    setTray(true);
    setOptions(true, true);
    makeFrame();
    CTrayController tray(*frame);
    const QString entry = CAutostartEntry::path();
    EXPECT_EQ(entry, qEnvironmentVariable("XDG_CONFIG_HOME") + u"/autostart/plenvo.desktop"_s);
    QFile file(entry);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    file.close();
    // The quotes keep a program path with spaces in one argument; --tray is the argument given at
    // log-in.
    EXPECT_TRUE(lines.contains(u"Exec=\"%1\" --tray"_s.arg(QApplication::applicationFilePath())))
        << lines.join(u'\n').toStdString();
    QProcess validate;
    validate.setProcessChannelMode(QProcess::MergedChannels);
    validate.start(u"desktop-file-validate"_s, {entry});
    // Also false when the validator cannot be started, so the test needs desktop-file-validate
    // installed.
    ASSERT_TRUE(validate.waitForFinished(30000));
    EXPECT_EQ(validate.exitCode(), 0) << validate.readAll().toStdString();

    setOptions(true, false);
    // setOptions just stores the new value. The entry is removed when the running controller
    // applies it.
    tray.applyOptions();
    EXPECT_FALSE(QFile::exists(entry));
}

TEST_F(TrayTest, DesktopOptionsSayWhatTheDesktopLacksAndStoreTheRest)
{
    // No session bus: no notification service either.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/plenvo-test-bus");
    for (const bool tray : {false, true}) {
        SCOPED_TRACE(tray);
        setTray(tray);
        setOptions(true, false);
        CDesktopOptionsBox box;
        auto *keepChecking = box.findChild<QCheckBox *>(u"keepChecking"_s);
        ASSERT_TRUE(keepChecking);
        EXPECT_EQ(keepChecking->isEnabled(), tray);
        // The stored value is true in both passes, yet the box shows it checked only where a tray
        // can carry it out.
        EXPECT_EQ(keepChecking->isChecked(), tray);
        // The box is never shown, so isVisible() would be false in any case. isVisibleTo asks
        // whether the label would appear along with the box.
        EXPECT_EQ(box.findChild<QLabel *>(u"noTray"_s)->isVisibleTo(&box), !tray);
        EXPECT_FALSE(box.findChild<QRadioButton *>(u"noticeNotification"_s)->isEnabled());
        EXPECT_TRUE(box.findChild<QRadioButton *>(u"noticeWindow"_s)->isChecked());

        box.findChild<QCheckBox *>(u"startAtLogin"_s)->setChecked(true);
        // The spaces around the path are typed on purpose: the stored path has to come back
        // without them.
        box.findChild<QLineEdit *>(u"alarmSoundFile"_s)->setText(u" /home/jo/bell.wav "_s);
        // Unchecked in both passes, starting from a stored true. With a tray, false is stored;
        // without one the disabled box is passed over and true remains.
        keepChecking->setChecked(false);
        box.store();
        const CDesktopOptions stored = CDesktopOptions::read();
        // Without a tray the option is kept for a desktop that has one.
        EXPECT_EQ(stored.keepChecking, !tray);
        EXPECT_TRUE(stored.startAtLogin);
        // The box shows the window choice as a fallback, but storing must not write that fallback
        // over the user's setting.
        EXPECT_EQ(stored.notice, int(CDesktopOptions::WindowAndNotification)) << "not changed where it cannot be";
        EXPECT_EQ(stored.soundFile, u"/home/jo/bell.wav"_s);
    }
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
}

} // namespace
