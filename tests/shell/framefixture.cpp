/*
 * Gives each test of the main window clean settings, scripted answers and a window with simple
 * list modes. A test first prepares its files, settings and answers, then builds and shows the
 * window, since the start-up work reads them.
 */
#include "framefixture.h"

#include "../lists/testlistmode.h"
#include "appstate/cappstate.h"
#include "shell/cmainlistview.h"
#include "core/cclock.h"
#include "store/cgenrecordset.h"
#include "core/csettings.h"
#include "testdatafile.h"

#include <QCoreApplication>
#include <QFile>
#include <QSettings>
#include <QTest>

QString dataFileVersion(const QString &path)
{
    // Declared before the database, which holds a pointer to it, and so destroyed after it.
    CDbError error;
    CGenDatabase db(&error);
    std::unique_ptr<CGenRecordSet> rs;
    if (!db.OpenDatabase(path) || !db.OpenFirst(rs, QStringLiteral("SELECT strVersion FROM tVersion")))
        return QString();
    return rs->GetField(0);
}

QString ScriptedFileDialogs::askNewFile(QWidget *, const QString &)
{
    return next();
}

QString ScriptedFileDialogs::askExistingFile(QWidget *, const QString &)
{
    return next();
}

QString ScriptedFileDialogs::next()
{
    // Noted before answering, so the list has one entry per dialog, even when no answer is left
    // and an empty path is returned.
    timerWorkSeen.append(appState().timerWork);
    return answers.isEmpty() ? QString() : answers.takeFirst();
}

void MainFrameTest::SetUp()
{
    QSettings(CSettings::organisation(), CSettings::application()).clear();
    QFile::remove(CAppState::exampleFilePath());
    appState().prompt = &prompt;
}

void MainFrameTest::TearDown()
{
    // The window goes first, before the settings are cleared and before the members it points to,
    // such as the dialogs, are destroyed.
    frame.reset();
    CClock::setNow(QDateTime());
    QSettings(CSettings::organisation(), CSettings::application()).clear();
    QFile::remove(CAppState::exampleFilePath());
}

CMainFrame &MainFrameTest::makeFrame()
{
    // Without this, make_unique would build the new window while the old one still exists.
    frame.reset();
    frame = std::make_unique<CMainFrame>();
    // The position of a name is the ListModeId it is set for, so the order matters.
    const char *names[] = {"AGENDA_1", "TODO", "LOG", "AGENDA_ALL", "PERIODIC_TODO"};
    for (std::size_t mode = 0; mode < std::size(names); ++mode)
        frame->listPane()->setMode(ListModeId(mode), std::make_unique<TestTaskMode>(QString::fromLatin1(names[mode])));
    frame->setFileDialogs(&dialogs);
    return *frame;
}

void MainFrameTest::start()
{
    frame->show();
    EXPECT_TRUE(
        waitFor([this] { return !frame->timer(CMainFrame::StartupTimer).isActive() && frame->openingSettled(); }));
}

CMainFrame &MainFrameTest::startFrame()
{
    makeFrame();
    start();
    return *frame;
}

QString MainFrameTest::newDataFile(const QString &name)
{
    const QString path = dir.filePath(name);
    // QFile::copy() does not overwrite, so an earlier file of that name has to go.
    QFile::remove(path);
    EXPECT_TRUE(QFile::copy(templatePath(), path));
    // A copy takes over the permissions of the template, which may be read-only.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return path;
}

void MainFrameTest::rememberFile(const QString &path)
{
    CSettings::writeString(QStringLiteral("Dossiel"), QStringLiteral("Filename"), path);
}

QString MainFrameTest::setting(const QString &section, const QString &key)
{
    return CSettings::readString(section, key);
}

bool MainFrameTest::waitFor(const std::function<bool()> &done, int timeoutMs)
{
    return QTest::qWaitFor(done, timeoutMs);
}
