// "&Import iCalendar..." and "Export i&Calendar..." of the main window's
// File menu on a data file: the choice of what to export, the summary before
// an import and what the lists show afterwards.
#include "../print/reporttestdata.h"
#include "scriptedprompt.h"

#include "appstate/cappstate.h"
#include "appstate/commandids.h"
#include "lists/clistmode.h"
#include "shell/cframecommands.h"
#include "shell/cicalcommands.h"
#include "shell/cmainframe.h"
#include "shell/cmainlistview.h"
#include "lists/cmaintreeview.h"
#include "lists/cprojecttree.h"
#include "core/csettings.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QTreeWidgetItemIterator>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

namespace Id = CommandId;

// Drives iCalendar export and import through a real CMainFrame, with callbacks standing in for the
// file and confirmation dialogs. The fixture fills a data file with two projects, a task in each
// and one event, then builds the frame on an application state whose prompt records messages. A
// test opens the data file, runs a command by its id and compares the written file, the recorded
// questions and summaries, and the messages. contentOf reads a whole file and gives an empty array
// when it cannot be opened.
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The callbacks capture the fixture itself, so a test steers the next command by changing
// exportPath, importPath, exportEverything or confirmImport before running it.
class IcalCommands : public ::testing::Test
{
protected:
    IcalCommands()
    {
        // Emptied before the frame is built, so settings left by an earlier run cannot influence
        // it.
        QSettings(CSettings::organisation(), CSettings::application()).clear();
        CAppState &app = appState();
        app.prompt = &prompt;
        app.options.autoDeleteAgenda = 0;
        const int user = data.addUser(u"JD"_s);
        const int home = data.addProject(u"Home"_s);
        const int work = data.addProject(u"Work"_s);
        data.addTask(home, 1, u"Fix the tap"_s, {}, 2, user);
        data.addTask(work, 1, u"Write the report"_s, {}, 2, user);
        data.exec(u"INSERT INTO tEvent (Event, Description, Importance, Qui, Quand, Alarme, Temps) VALUES "
                  "('Dentist', '', 2, %1, '2030-06-12', 0, '10:00')"_s.arg(user));
        // The rows went in through the test's own connection, which is closed before the frame
        // opens the same file.
        data.db.CloseDatabase();
        frame = std::make_unique<CMainFrame>();
        CIcalCommands &commands = frame->icalCommands();
        commands.setPathChooser([this](QWidget *, const QString &suggested, bool forSaving) {
            // Records the kind of question and the suggested path, but the answer is the fixture's
            // path whatever was suggested.
            asked.append(u"%1 %2"_s.arg(forSaving ? u"save"_s : u"open"_s, suggested));
            return forSaving ? exportPath : importPath;
        });
        commands.setExportChooser([this](QWidget *, const QString &listName, bool *everything, bool *withLog) {
            shownName = listName;
            *everything = exportEverything;
            *withLog = false;
            // True stands for an accepted dialog.
            return true;
        });
        commands.setImportConfirmer([this](QWidget *, const QString &, const QString &summary) {
            summaries.append(summary);
            return confirmImport;
        });
    }

    ~IcalCommands() override
    {
        // Members are destroyed in reverse order of declaration, so without this reset the frame
        // would outlive the strings and lists declared after it, which its callbacks use.
        frame.reset();
        QSettings(CSettings::organisation(), CSettings::application()).clear();
    }

    ReportTestData data;
    ScriptedPrompt prompt;
    std::unique_ptr<CMainFrame> frame;
    QStringList asked;
    QStringList summaries;
    QString shownName;
    bool exportEverything = true;
    bool confirmImport = true;
    // The initialisers call data.dir(), so data has to stay declared above both paths.
    QString exportPath = data.dir() + u"/out.ics"_s;
    QString importPath = data.dir() + u"/in.ics"_s;
};

} // namespace

TEST_F(IcalCommands, FileMenuOffersBothWithAccessKeysOfTheirOwn)
{
    QStringList texts;
    QList<QChar> keys;
    for (const QAction *action : frame->menuBar()->actions().at(0)->menu()->actions()) {
        if (action->isSeparator())
            continue;
        texts.append(action->text());
        // The letter after the ampersand is the access key. Lower case makes "&Import" count as i
        // and "i&Calendar" as c.
        const qsizetype amp = action->text().indexOf(u'&');
        if (amp >= 0)
            keys.append(action->text().at(amp + 1).toLower());
    }
    EXPECT_TRUE(texts.contains(u"&Import iCalendar..."_s));
    EXPECT_TRUE(texts.contains(u"Export i&Calendar..."_s));
    // A count of one means no other entry of the menu claims the same letter.
    EXPECT_EQ(keys.count(u'i'), 1);
    EXPECT_EQ(keys.count(u'c'), 1);
    // Export stays disabled while no data file is open; the enabled state is checked again after
    // opening one and calling updateCommands.
    EXPECT_FALSE(frame->commands().action(Id::ExportIcal)->isEnabled());
    ASSERT_TRUE(frame->OpenDataFile(data.path()));
    frame->updateCommands();
    EXPECT_TRUE(frame->commands().action(Id::ExportIcal)->isEnabled());
    EXPECT_TRUE(frame->commands().action(Id::ImportIcal)->isEnabled());
}

TEST_F(IcalCommands, ExportOfTheListShownHoldsWhatItShows)
{
    ASSERT_TRUE(frame->OpenDataFile(data.path()));
    ASSERT_TRUE(frame->listPane()->ShowMode(ListModeId::Todo, 0));
    CListMode *todo = frame->listPane()->currentMode();
    ASSERT_TRUE(todo);
    ASSERT_TRUE(todo->Search(u"tap"_s));
    exportEverything = false;
    frame->commands().run(Id::ExportIcal);
    EXPECT_EQ(shownName, u"Todo"_s);
    // The suggestion lies in the data file's folder. The chooser still answered out.ics, which is
    // the file read next.
    EXPECT_EQ(asked, QStringList{u"save %1/test.ics"_s.arg(data.dir())});
    const QByteArray shown = contentOf(exportPath);
    EXPECT_TRUE(shown.contains("SUMMARY:Fix the tap")) << shown.constData();
    EXPECT_FALSE(shown.contains("SUMMARY:Write the report"));
    EXPECT_FALSE(shown.contains("SUMMARY:Dentist"));

    // The search is still in force, so the report task and the event can only come from the choice
    // to export everything. The run writes out.ics a second time.
    exportEverything = true;
    frame->commands().run(Id::ExportIcal);
    const QByteArray all = contentOf(exportPath);
    EXPECT_TRUE(all.contains("SUMMARY:Fix the tap"));
    EXPECT_TRUE(all.contains("SUMMARY:Write the report"));
    EXPECT_TRUE(all.contains("SUMMARY:Dentist"));
    EXPECT_TRUE(prompt.messages.isEmpty()) << prompt.messages.join(u'\n').toStdString();

    // Never over the data file itself.
    const QByteArray before = contentOf(data.path());
    exportPath = data.path();
    frame->commands().run(Id::ExportIcal);
    EXPECT_EQ(contentOf(data.path()), before);
    // The two successful exports showed no message, so the refusal is the first one.
    ASSERT_EQ(prompt.messages.size(), 1);
    EXPECT_TRUE(prompt.messages.at(0).contains(u"cannot replace the data file"_s))
        << prompt.messages.at(0).toStdString();
}

TEST_F(IcalCommands, ImportShowsWhatTheFileHoldsAndTheListsShowTheNewItems)
{
    QFile in(importPath);
    ASSERT_TRUE(in.open(QIODevice::WriteOnly));
    // The data file has only the projects Home and Work, so the category Garage makes the import
    // create a project.
    in.write("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:x\r\n"
             "BEGIN:VTODO\r\nUID:new-1\r\nDTSTAMP:20240101T000000Z\r\nSUMMARY:Imported task\r\n"
             "CATEGORIES:Garage\r\nEND:VTODO\r\n"
             "BEGIN:VEVENT\r\nUID:new-2\r\nDTSTAMP:20240101T000000Z\r\nDTSTART:20300613T090000\r\n"
             "SUMMARY:Imported event\r\nLOCATION:there\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    in.close();
    ASSERT_TRUE(frame->OpenDataFile(data.path()));

    // A declined import still reads the file, since the summary is built before the question is
    // put.
    confirmImport = false;
    frame->commands().run(Id::ImportIcal);
    EXPECT_EQ(summaries, QStringList{u"1 event, 1 task"_s});
    EXPECT_EQ(asked, QStringList{u"open %1"_s.arg(data.dir())});

    confirmImport = true;
    frame->commands().run(Id::ImportIcal);
    ASSERT_EQ(summaries.size(), 2);
    // The new project is in the tree.
    bool garage = false;
    // The iterator visits items at any depth and yields null after the last one, which ends the
    // loop.
    for (QTreeWidgetItemIterator it(frame->treePane()->tree()); *it; ++it)
        garage = garage || (*it)->text(0) == u"Garage"_s;
    EXPECT_TRUE(garage);
    ASSERT_EQ(prompt.messages.size(), 1);
    // Two added shows that the declined run stored nothing; otherwise new-1 and new-2 would count
    // as updated. The project Garage is not part of the count.
    EXPECT_TRUE(prompt.messages.at(0).startsWith(u"Imported: 2 added, 0 updated."_s))
        << prompt.messages.at(0).toStdString();

    // A file that cannot be read names its line and imports nothing.
    ASSERT_TRUE(in.open(QIODevice::WriteOnly));
    // Opening with WriteOnly truncates the file, so nothing of the former calendar remains.
    // DTSTART is on the fourth line, the number the message gives.
    in.write("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nDTSTART:tomorrow\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    in.close();
    frame->commands().run(Id::ImportIcal);
    // Still two summaries: reading fails before the confirmation is asked for.
    EXPECT_EQ(summaries.size(), 2);
    ASSERT_EQ(prompt.messages.size(), 2);
    EXPECT_EQ(prompt.messages.at(1),
              u"in.ics cannot be imported: line 4: DTSTART holds \"tomorrow\", which is not a date or time"_s);
}
