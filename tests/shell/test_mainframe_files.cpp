// Start-up work and the data file commands of the main window.
#include "damagedfile.h"
#include "framefixture.h"

#include "appstate/cappstate.h"
#include "appstate/commandids.h"
#include "shell/cframecommands.h"
#include "shell/cmainlistview.h"
#include "shell/cshortcutbar.h"
#include "store/cbackupstore.h"
#include "store/cgendatabase.h"
#include "core/csettings.h"
#include "testdatafile.h"
#include "tools/ctexteditview.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>

namespace {

namespace Id = CommandId;

// Stored under Dossiel/Filename, this value makes a start open nothing and create nothing. A file
// that cannot be opened leaves the same value behind.
const QString noFile = QStringLiteral("%%nofile");
const QString exampleQuestion = QStringLiteral("Do you want Plenvo to create an example file? ");

// Gives an empty array for a file that cannot be opened as well as for an empty one. A missing
// file thus compares equal before and after, so callers that care about its existence check that
// separately.
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Checks that state, title, panes, timers and commands agree that nothing is open. FileOpen and
// NewFile must stay enabled, since they are the user's way out of this state. The checks are
// EXPECT, so one run reports every part that disagrees.
void expectNoFileOpen(CMainFrame &frame)
{
    EXPECT_FALSE(appState().fileOpen);
    EXPECT_FALSE(appState().timerWork);
    EXPECT_EQ(frame.windowTitle(), QStringLiteral("Plenvo"));
    EXPECT_FALSE(frame.shortcutBar()->isEnabled());
    EXPECT_FALSE(frame.treeSplitter()->isEnabled());
    EXPECT_FALSE(frame.listSplitter()->isEnabled());
    EXPECT_FALSE(frame.descriptionPane()->isEnabled());
    EXPECT_FALSE(frame.timer(CMainFrame::AlarmTimer).isActive());
    EXPECT_FALSE(frame.timer(CMainFrame::ErrorTimer).isActive());
    EXPECT_TRUE(frame.commands().action(Id::FileOpen)->isEnabled());
    EXPECT_TRUE(frame.commands().action(Id::NewFile)->isEnabled());
    EXPECT_FALSE(frame.commands().action(Id::ViewLog)->isEnabled());
}

void expectFileOpen(CMainFrame &frame, const QString &path)
{
    EXPECT_TRUE(appState().fileOpen);
    EXPECT_TRUE(appState().timerWork);
    EXPECT_EQ(appState().dataFilePath, path);
    EXPECT_EQ(frame.windowTitle(), QStringLiteral("Plenvo - ") + path);
    EXPECT_EQ(CSettings::readString(QStringLiteral("Dossiel"), QStringLiteral("Filename")), path);
    EXPECT_TRUE(frame.database().IsOpen());
    EXPECT_EQ(frame.database().path(), path);
    EXPECT_TRUE(frame.shortcutBar()->isEnabled());
    EXPECT_TRUE(frame.listSplitter()->isEnabled());
    EXPECT_EQ(frame.listPane()->currentModeId(), ListModeId::Todo);
    EXPECT_TRUE(frame.timer(CMainFrame::AlarmTimer).isActive());
    EXPECT_TRUE(frame.timer(CMainFrame::ErrorTimer).isActive());
}

} // namespace

TEST_F(MainFrameTest, FirstStartCreatesAndOpensTheExampleFile)
{
    // The filter is planted both in the settings and in the running state, because creating the
    // example file has to reset both. The default of -1 in the later readInt tells a missing
    // setting from a stored 0.
    CSettings::writeInt(QStringLiteral("Options"), QStringLiteral("Qui"), 4);
    appState().userFilter = 4;
    startFrame();
    const QString example = CAppState::exampleFilePath();
    expectFileOpen(*frame, example);
    EXPECT_EQ(dataFileVersion(example), QStringLiteral("01.06.00"));
    EXPECT_TRUE(prompt.questions.isEmpty()) << "the example file is made without asking";
    EXPECT_TRUE(prompt.messages.isEmpty()) << prompt.messages.join(u'|').toStdString();
    EXPECT_EQ(appState().userFilter, 0);
    EXPECT_EQ(CSettings::readInt(QStringLiteral("Options"), QStringLiteral("Qui"), -1), 0);
    EXPECT_EQ(frame->shortcutBar()->selectedFolder(), 1);
    EXPECT_EQ(frame->shortcutBar()->folderName(1), QStringLiteral("Todo"));

    const int width = frame->mainSplitter()->width();
    const int height = frame->mainSplitter()->height();
    const QList<int> columns = frame->mainSplitter()->sizes();
    // Wide enough for the bar's folder titles in the system font, 50 at least.
    EXPECT_EQ(columns.at(0), std::max(50, frame->shortcutBar()->sizeHint().width()));
    EXPECT_GE(columns.at(0), frame->shortcutBar()->folderButton(2)->sizeHint().width()) << "Periodic is not cut";
    // The tree column takes 200 pixels, or half the width when that is less: 640 gives min(320,
    // 200) = 200, while 300 would give 150.
    EXPECT_EQ(columns.at(1), std::min(width / 2, 200));
    EXPECT_EQ(frame->treeSplitter()->sizes().at(0), 200);
    // The multiplication must come before the integer division: a height of 503 gives 2012 / 5 =
    // 402, whereas 4 / 5 on its own would be 0.
    EXPECT_EQ(frame->listSplitter()->sizes().at(0), height * 4 / 5);
    EXPECT_GE(frame->width(), 640) << "a usable default size";
}

TEST_F(MainFrameTest, FirstStartKeepsAnExampleFileAlreadyThere)
{
    const QString example = CAppState::exampleFilePath();
    ASSERT_TRUE(QFile::copy(newDataFile(QStringLiteral("earlier.plv")), example));
    // QFile::copy hands the permissions of the source on to the copy. The owner's write permission
    // is set here so that the INSERT below cannot fail on it.
    QFile::setPermissions(example, QFile::ReadOwner | QFile::WriteOwner);
    {
        // The error object is declared first because the database gets its address and must not
        // outlive it. The block ends both before the frame opens the same file.
        CDbError error;
        CGenDatabase db(&error);
        ASSERT_TRUE(db.OpenDatabase(example));
        // This row is the marker. A newly made example would not hold it, so finding it afterwards
        // proves that the existing file was opened and not replaced.
        ASSERT_TRUE(db.Execute(QStringLiteral("INSERT INTO tProjet (Nom, UpProjet) VALUES ('Kept', 0)")));
    }
    startFrame();
    expectFileOpen(*frame, example);
    EXPECT_EQ(frame->database().CountRows(QStringLiteral("SELECT ID FROM tProjet WHERE Nom = 'Kept'")), 1);
}

TEST_F(MainFrameTest, RememberedFileIsOpened)
{
    const QString path = newDataFile(QStringLiteral("work.plv"));
    rememberFile(path);
    startFrame();
    expectFileOpen(*frame, path);
    // The example belongs to a start without any remembered file, so opening a remembered one must
    // not create it.
    EXPECT_FALSE(QFile::exists(CAppState::exampleFilePath()));
    EXPECT_EQ(frame->timer(CMainFrame::AlarmTimer).interval(), 1000);
    EXPECT_EQ(frame->timer(CMainFrame::ErrorTimer).interval(), 1000);
}

TEST_F(MainFrameTest, OpeningAFileRemovesWhatAKilledRestoreLeftBesideIt)
{
    const QString path = newDataFile(QStringLiteral("work.plv"));
    // The hidden copy of a restore whose program was killed, named after its process.
    QProcess ended;
    ended.start(QStringLiteral("true"), QStringList());
    ASSERT_TRUE(ended.waitForStarted());
    // The id has to be read between the two waits: QProcess reports 0 once the process has
    // finished. Waiting for the end afterwards ensures that the name below belongs to a process
    // that is gone.
    const qint64 pid = ended.processId();
    ASSERT_TRUE(ended.waitForFinished());
    const QFileInfo info(path);
    // For process 4321 this gives ".work.plv.partial-4321" in the folder of the data file.
    const QString left = info.absolutePath() + QStringLiteral("/.work.plv.partial-") + QString::number(pid);
    QFile copy(left);
    ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
    copy.write("half a copy");
    copy.close();
    rememberFile(path);
    startFrame();
    expectFileOpen(*frame, path);
    EXPECT_FALSE(QFile::exists(left));
}

TEST_F(MainFrameTest, NoFileStartsWithEverythingDisabled)
{
    rememberFile(noFile);
    startFrame();
    expectNoFileOpen(*frame);
    // A stored "no file" differs from a missing setting: the former is a choice and must not lead
    // to an example file.
    EXPECT_FALSE(QFile::exists(CAppState::exampleFilePath()));
    EXPECT_TRUE(prompt.messages.isEmpty());
    EXPECT_EQ(setting(QStringLiteral("Dossiel"), QStringLiteral("Filename")), noFile);
}

TEST_F(MainFrameTest, FileThatCannotBeOpenedIsReportedForgottenAndLeftAlone)
{
    const QString garbage = dir.filePath(QStringLiteral("notes.plv"));
    {
        QFile file(garbage);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("These are not the tables you are looking for.\n").repeated(100));
    }
    const QString damaged = newDataFile(QStringLiteral("damaged.plv"));
    {
        QFile file(damaged);
        // ReadWrite keeps the existing content, while WriteOnly alone would truncate the file and
        // leave nothing to damage.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // The first 4096 bytes, which hold the SQLite header, stay intact, so the file still
        // passes for a database and is found damaged rather than foreign. Bytes 4096 to 12287 are
        // overwritten.
        file.seek(4096);
        file.write(QByteArray(8192, '\x5a'));
    }
    const QString missing = dir.filePath(QStringLiteral("gone.plv"));

    // The three files fail in different ways: one is no database, one is a damaged database and
    // one does not exist. The first and last are reported with a message, the damaged one with a
    // question alone.
    for (const QString &path : {garbage, damaged, missing}) {
        SCOPED_TRACE(path.toStdString());
        prompt.messages.clear();
        prompt.questions.clear();
        const QByteArray before = contentOf(path);
        rememberFile(path);
        startFrame();
        // The damaged file is offered a rebuild, which the script declines.
        EXPECT_EQ(prompt.questions.size(), path == damaged ? 1 : 0);
        EXPECT_EQ(prompt.messages,
                  path == damaged ? QStringList() : QStringList{QStringLiteral("Cannot open: ") + path});
        EXPECT_EQ(setting(QStringLiteral("Dossiel"), QStringLiteral("Filename")), noFile);
        expectNoFileOpen(*frame);
        EXPECT_EQ(contentOf(path), before);
        // Trying to open the missing file must not create it, which a plain SQLite open would do.
        EXPECT_EQ(QFile::exists(path), path != missing);
    }
}

TEST_F(MainFrameTest, DamagedFileIsRebuiltFromItsReadableRowsWhenTheUserAgrees)
{
    // Each text holds 80 repeated characters, so 3000 tasks take more than 240,000 bytes and
    // spread over many pages. Losing one leaf then costs a small part of the rows.
    constexpr int tasks = 3000;
    const QString path = newDataFile(QStringLiteral("broken.plv"));
    {
        CDbError error;
        CGenDatabase db(&error);
        ASSERT_TRUE(db.OpenDatabase(path));
        ASSERT_TRUE(
            db.Execute(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                                      "INSERT INTO tTache (ID, Numero, Tache, Projet, Qui, Status, UpProjet, Quand) "
                                      "SELECT i, i, printf('Task %d %.80c', i, 'x'), 1, 1, 1, 1, '2026-05-01' FROM n")
                           .arg(tasks)));
    }
    // A leaf of tasks is overwritten with zeros, as by a write that never reached the disk.
    ASSERT_TRUE(
        damagePage(path, leafPageOf(path, QStringLiteral("tTache")), [](QByteArray &page) { page.fill('\0'); }));
    // The rest of the test depends on the check noticing the damage; without that no rebuild would
    // be offered.
    ASSERT_NE(integrityOf(path), QStringLiteral("ok"));
    const QByteArray damagedBytes = contentOf(path);
    const QString backups = CBackupStore(path, 0).folder();
    // Recognises a kept copy by its bytes, so the test does not depend on how such copies are
    // named. Hidden files are searched too.
    auto keptCopies = [&] {
        QStringList copies;
        for (const QFileInfo &kept : QDir(backups).entryInfoList(QDir::Files | QDir::Hidden)) {
            if (contentOf(kept.filePath()) == damagedBytes)
                copies.append(kept.filePath());
        }
        return copies;
    };

    // The refusal has to come first. It must leave the file byte for byte as it was, so the second
    // round starts from the same damage; after a rebuild there would be nothing left to ask about.
    for (const bool rebuild : {false, true}) {
        SCOPED_TRACE(rebuild ? "Yes" : "No");
        // Emptied in each round, so that a copy found later was made in that round.
        QDir(backups).removeRecursively();
        prompt.questions.clear();
        prompt.messages.clear();
        prompt.answers = {rebuild};
        // Needed in both rounds, because refusing the rebuild replaces the remembered path with
        // the "no file" value.
        rememberFile(path);
        startFrame();
        ASSERT_EQ(prompt.questions.size(), 1) << prompt.questions.join(u'|').toStdString();
        EXPECT_TRUE(prompt.questions.at(0).startsWith(QStringLiteral("The data file ") + path
                                                      + QStringLiteral(" is damaged. ")))
            << prompt.questions.at(0).toStdString();
        EXPECT_FALSE(prompt.questions.at(0).contains(u'\n')) << "one sentence: the engine's words are in the details";
        ASSERT_EQ(prompt.details.size(), 1);
        EXPECT_FALSE(prompt.details.at(0).isEmpty());
        EXPECT_FALSE(prompt.details.at(0).contains(u'\n' + QStringLiteral("Page")))
            << "only the first line of what the check found";
        // The head of the loop clears the questions and messages but not the details. Without this
        // line the second round would count two of them.
        prompt.details.clear();
        if (!rebuild) {
            expectNoFileOpen(*frame);
            EXPECT_TRUE(prompt.messages.isEmpty()) << prompt.messages.join(u'|').toStdString();
            EXPECT_EQ(setting(QStringLiteral("Dossiel"), QStringLiteral("Filename")), noFile);
            EXPECT_EQ(contentOf(path), damagedBytes) << "byte for byte as it was";
            EXPECT_TRUE(keptCopies().isEmpty());
            continue;
        }
        expectFileOpen(*frame, path);
        EXPECT_EQ(integrityOf(path), QStringLiteral("ok"));
        const QStringList copies = keptCopies();
        ASSERT_EQ(copies.size(), 1) << "the damaged file is kept in the folder of the backups";
        ASSERT_EQ(prompt.messages.size(), 1);
        EXPECT_TRUE(prompt.messages.at(0).contains(copies.at(0))) << prompt.messages.at(0).toStdString();
        // The rows of the zeroed page are lost; those before and after it are there.
        CGenDatabase &db = frame->database();
        // Fewer than 3000 rows shows that the zeroed page really cost some, and more than 1500
        // that the rebuild saved the bulk. The count of tasks 1 and 3000 below shows that reading
        // went on past the gap.
        const int left = db.CountRows(QStringLiteral("SELECT ID FROM tTache"));
        EXPECT_GT(left, tasks / 2);
        EXPECT_LT(left, tasks);
        EXPECT_EQ(db.CountRows(QStringLiteral("SELECT ID FROM tTache WHERE ID IN (1, %1)").arg(tasks)), 2);
    }
}

TEST_F(MainFrameTest, OpenCancelledKeepsTheCurrentFile)
{
    const QString path = newDataFile(QStringLiteral("current.plv"));
    rememberFile(path);
    startFrame();
    // An empty name is what a cancelled file dialog returns.
    dialogs.answers = {QString()};
    frame->commands().action(Id::FileOpen)->trigger();
    // The list holds one entry per dialog, so this also checks that exactly one dialog appeared.
    EXPECT_EQ(dialogs.timerWorkSeen, QList<bool>{false}) << "no refresh under the dialog";
    expectFileOpen(*frame, path);
}

TEST_F(MainFrameTest, OpenChoosesAnotherFile)
{
    const QString first = newDataFile(QStringLiteral("first.plv"));
    const QString second = newDataFile(QStringLiteral("second.plv"));
    rememberFile(first);
    startFrame();
    // Project ids have a meaning within one data file only, so ids left over from the first file
    // could select an unrelated project in the second.
    appState().currentProject = 5;
    appState().currentParentProject = 2;
    dialogs.answers = {second};
    frame->commands().action(Id::FileOpen)->trigger();
    expectFileOpen(*frame, second);
    EXPECT_EQ(appState().currentProject, 0) << "no project of the first file stays selected";
    EXPECT_EQ(appState().currentParentProject, 0);

    // And from no file at all.
    rememberFile(noFile);
    startFrame();
    dialogs.answers = {first};
    frame->commands().action(Id::FileOpen)->trigger();
    expectFileOpen(*frame, first);
}

TEST_F(MainFrameTest, NewFileTypedWithoutExtensionGetsPlv)
{
    rememberFile(newDataFile(QStringLiteral("current.plv")));
    startFrame();
    // Planted after the start, so that it is the new file and not the opening of the current one
    // that has to reset the filter.
    CSettings::writeInt(QStringLiteral("Options"), QStringLiteral("Qui"), 3);
    appState().userFilter = 3;
    dialogs.answers = {dir.filePath(QStringLiteral("plans"))};
    frame->commands().action(Id::NewFile)->trigger();

    const QString created = dir.filePath(QStringLiteral("plans.plv"));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("plans"))));
    // Equal bytes show that neither the opening nor any example content changed the fresh copy of
    // the template.
    EXPECT_EQ(contentOf(created), contentOf(templatePath()));
    expectFileOpen(*frame, created);
    EXPECT_EQ(prompt.questions, QStringList{exampleQuestion});
    EXPECT_EQ(appState().userFilter, 0);
    EXPECT_EQ(CSettings::readInt(QStringLiteral("Options"), QStringLiteral("Qui"), -1), 0);
}

TEST_F(MainFrameTest, NewFileThatCannotBeCreatedLeavesTheCurrentFileOpen)
{
    const QString current = newDataFile(QStringLiteral("current.plv"));
    rememberFile(current);
    startFrame();
    // A folder that does not exist makes the creation fail even for a user who may write
    // everywhere.
    const QString target = dir.filePath(QStringLiteral("no-such-folder/plans.plv"));
    dialogs.answers = {target};
    frame->commands().action(Id::NewFile)->trigger();
    EXPECT_EQ(prompt.messages, QStringList{QStringLiteral("Cannot create file: ") + target});
    EXPECT_TRUE(prompt.questions.isEmpty());
    expectFileOpen(*frame, current);
}

TEST_F(MainFrameTest, NewFileThatCannotBeOpenedIsNoSuccess)
{
    // A template that is no data file: the copy is made but cannot be opened.
    QFile bogus(dir.filePath(QStringLiteral("plenvo.plh")));
    ASSERT_TRUE(bogus.open(QIODevice::WriteOnly));
    bogus.write(QByteArray(4096, 'x'));
    bogus.close();
    rememberFile(noFile);
    startFrame();
    // The template is looked for in programDir, so the new file becomes a copy of the bogus one.
    appState().programDir = dir.path();
    const QString target = dir.filePath(QStringLiteral("plans.plv"));
    EXPECT_FALSE(frame->NewDataFile(target, false));
    EXPECT_EQ(prompt.messages, QStringList{QStringLiteral("Cannot open: ") + target});
    EXPECT_TRUE(prompt.questions.isEmpty()) << "no example content for a file that is not open";
    expectNoFileOpen(*frame);
}

TEST_F(MainFrameTest, VersionCheckIsOfferedBeforeTheFileOpensWhenDue)
{
    const QString path = newDataFile(QStringLiteral("work.plv"));
    rememberFile(path);
    appState().options.autoDownload = 1;
    QString offered;
    // Starts as true, so the check below fails if the dialog never appeared.
    bool fileOpenWhileOffered = true;
    QTimer closer;
    // The modal dialog keeps startFrame from returning, so it can be examined and closed only from
    // within its own event loop. The timer fires there every 20 ms until it finds a modal window.
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (QWidget *dialog = QApplication::activeModalWidget()) {
            offered = QString::fromLatin1(dialog->metaObject()->className());
            fileOpenWhileOffered = appState().fileOpen;
            dialog->close();
        }
    });
    closer.start(20);
    startFrame();
    closer.stop();
    EXPECT_EQ(offered, QStringLiteral("CDownloadDialog"));
    EXPECT_FALSE(fileOpenWhileOffered);
    expectFileOpen(*frame, path);
    EXPECT_FALSE(setting(QStringLiteral("DOWNLOAD"), QStringLiteral("DATE")).isEmpty()) << "counted as checked";
}
