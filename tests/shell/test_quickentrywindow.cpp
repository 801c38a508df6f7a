// The quick entry field of the main window driven by keys: the live preview,
// the coloured parts, Enter storing the item as one undo step and showing it
// selected, the question before a new project, Esc.
#include "qstringprinter.h"
#include "quickentryfile.h"
#include "scriptedprompt.h"
#include "wholetables.h"

#include "appstate/cappstate.h"
#include "appstate/commandids.h"
#include "lists/clistmode.h"
#include "lists/cmaintreeview.h"
#include "lists/cprojecttree.h"
#include "lists/crowstylelistctrl.h"
#include "shell/cframecommands.h"
#include "shell/cmainframe.h"
#include "shell/cmainlistview.h"
#include "shell/cquickentryfield.h"
#include "store/cbackupstore.h"
#include "core/cclock.h"
#include "store/ceventrecord.h"
#include "store/cperiodicrecord.h"
#include "core/csettings.h"
#include "store/ctaskrow.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QFile>
#include <QLineEdit>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

namespace Id = CommandId;

// Runs a real main window on a prepared data file and drives its quick entry field with key
// events, then checks the result in the list, the preview and the database tables. Each test gets
// a fresh file, cleared settings, a fixed clock and a scripted prompt in place of dialogs. The
// usual path is type(), which focuses the field and enters a line, then Return, then a comparison
// of selectedId() with count() or of two wholeTables() snapshots. The clock must be fixed before
// the window exists, because the expected previews contain dates.
class QuickEntryWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CClock::setNow(QuickEntryFile::now());
        // Clearing comes before the file name is written below, otherwise the entry that leads the
        // window to the test file would be lost.
        QSettings(CSettings::organisation(), CSettings::application()).clear();
        QFile::remove(CAppState::exampleFilePath());
        QDir(CBackupStore::backupsRoot()).removeRecursively();
        // The fixture gives up its own connection before the window opens the same file.
        data.db.CloseDatabase();
        CSettings::writeString(u"Dossiel"_s, u"Filename"_s, data.path());
        // Set before the window is built, so that a question asked during start already reaches
        // the scripted prompt.
        appState().prompt = &prompt;
        frame = std::make_unique<CMainFrame>();
        frame->show();
        (void)QTest::qWaitFor([&] { return !frame->timer(CMainFrame::StartupTimer).isActive(); }, 3000);
        // The wait above drops its result, so a start that took too long shows up here. A failed
        // assertion in SetUp skips the test body, but TearDown still runs.
        ASSERT_TRUE(appState().fileOpen);
        ASSERT_EQ(frame->database().path(), data.path());
    }
    void TearDown() override
    {
        // The window goes first, while the clock is still fixed and the prompt and data file still
        // exist. Settings it may write on closing are then removed by the clear below.
        frame.reset();
        CClock::setNow(QDateTime());
        QSettings(CSettings::organisation(), CSettings::application()).clear();
    }

    CMainListView &pane() const { return *frame->listPane(); }
    QLineEdit &edit() const { return *pane().quickEntry()->lineEdit(); }
    /// The id of the item of the list's selected row, 0 for none.
    int selectedId() const
    {
        const int row = pane().listControl()->currentIndex().row();
        const CListMode *mode = pane().currentMode();
        // The current index has row -1 when nothing is current, and the list may have no mode, so
        // both are ruled out before indexing.
        if (!mode || row < 0 || row >= int(mode->rows().size()))
            return 0;
        const CListRow *item = mode->rows()[std::size_t(row)].get();
        // Rows share one base type, and the ID sits in each record type, so the cast that succeeds
        // decides which ID is returned.
        if (const auto *task = dynamic_cast<const CTaskRow *>(item))
            return task->id;
        if (const auto *event = dynamic_cast<const CEventRecord *>(item))
            return event->id;
        if (const auto *rule = dynamic_cast<const CPeriodicRecord *>(item))
            return rule->id;
        return 0;
    }
    // Gives the highest ID in the table, not the number of rows: right after a store that is the
    // new item's ID. An empty table gives -1, which never equals the 0 of selectedId(), so
    // comparing the two cannot pass when nothing was stored.
    int count(const QString &table) const { return int(frame->database().MaxValue(table, u"ID"_s)); }
    void type(const QString &line)
    {
        frame->commands().run(Id::QuickEntry);
        // A failure here leaves only this helper; the calling test goes on.
        ASSERT_TRUE(edit().hasFocus());
        // Text left by an earlier refused line is dropped. A test that wants to extend the line
        // sends further keys itself.
        edit().clear();
        QTest::keyClicks(&edit(), line);
    }

    QuickEntryFile data;
    ScriptedPrompt prompt;
    std::unique_ptr<CMainFrame> frame;
};

TEST_F(QuickEntryWindow, EnterStoresTheLineAsOneStepAndSelectsTheItem)
{
    // Both repeating lines land in the same table and mode; only the index tells them apart, 0 for
    // the weekly one without a time and 1 for the one at 9:30.
    const struct {
        const char16_t *line;
        ListModeId mode;
        int index;
        const char16_t *table;
    } cases[] = {
        {u"Fix the tap fri #Work/Kitchen !1 remind 7:30", ListModeId::Todo, 0, u"tTache"},
        {u"meet Anna at 3pm on thu remind 30m", ListModeId::AllEvents, 0, u"tEvent"},
        {u"Water the plants every week on sat #Home/Garden", ListModeId::Periodic, 0, u"tPeriodique"},
        {u"Team meeting every mon at 9:30", ListModeId::Periodic, 1, u"tPeriodique"},
    };
    for (const auto &c : cases) {
        const QString line = QString::fromUtf16(c.line);
        SCOPED_TRACE(line.toStdString());
        // Another list than the one of the item is shown.
        frame->commands().run(c.mode == ListModeId::Todo ? Id::ViewLog : Id::ViewTodo);
        const QStringList before = wholeTables(frame->database());
        type(line);
        // A second parser, loaded from the same database and given the same time, supplies the
        // expected reading, so the field is checked against the parser and not against fixed
        // texts.
        CQuickEntryParser parser;
        ASSERT_TRUE(parser.load(frame->database()));
        const QuickEntryParse expected = parser.parse(line, QuickEntryFile::now());
        EXPECT_EQ(pane().quickEntry()->previewText(), expected.summary);
        EXPECT_EQ(pane().quickEntry()->highlighted(), expected.spans);
        // Without this, two empty span lists would count as a match.
        EXPECT_FALSE(expected.spans.isEmpty());

        QTest::keyClick(&edit(), Qt::Key_Return);
        const int id = count(QString::fromUtf16(c.table));
        EXPECT_EQ(edit().text(), QString());
        EXPECT_EQ(pane().currentModeId(), c.mode);
        EXPECT_EQ(pane().modeIndex(), c.index);
        EXPECT_EQ(selectedId(), id);
        const QStringList after = wholeTables(frame->database());
        EXPECT_NE(after, before);

        QAction *undo = frame->commands().action(Id::Undo);
        EXPECT_EQ(undo->text(), u"Und&o Quick entry\tCtrl+Z"_s);
        // A single undo must bring back every table; a store split over two steps would leave a
        // difference.
        frame->commands().run(Id::Undo);
        EXPECT_EQ(wholeTables(frame->database()), before);
        // The redo also leaves the item in place, so the next case starts from a file that holds
        // it.
        frame->commands().run(Id::Redo);
        EXPECT_EQ(wholeTables(frame->database()), after);
    }
    EXPECT_TRUE(prompt.questions.isEmpty());
    EXPECT_TRUE(prompt.messages.isEmpty()) << prompt.messages.join(u'\n').toStdString();
}

TEST_F(QuickEntryWindow, ShortcutGoesToTheFieldAndEscLeavesIt)
{
    frame->activateWindow();
    // Focus starts in the list, so that finding it in the field proves the shortcut moved it.
    pane().listControl()->setFocus();
    QTest::keyClick(frame.get(), Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(edit().hasFocus());
    QTest::keyClicks(&edit(), u"Buy milk tomorrow"_s);
    // The fixed clock stands at Monday 4 January, which makes tomorrow Tue 5 Jan.
    EXPECT_EQ(pane().quickEntry()->previewText(), u"Task in Home, due Tue 5 Jan"_s);
    QTest::keyClick(&edit(), Qt::Key_Escape);
    EXPECT_TRUE(pane().listControl()->hasFocus());
    // Leaving loses nothing typed.
    EXPECT_EQ(edit().text(), u"Buy milk tomorrow"_s);
    EXPECT_EQ(count(u"tTache"_s), -1);
}

TEST_F(QuickEntryWindow, RefusedLineStaysWithItsReasonAndStoresNothing)
{
    const QStringList before = wholeTables(frame->database());
    auto *preview = pane().findChild<QLabel *>(u"quickEntryPreview"_s);
    ASSERT_NE(preview, nullptr);
    type(u"Lunch tomorrow"_s);
    // Taken while the line still reads as valid, before the second day is added.
    const QColor readable = preview->palette().color(QPalette::WindowText);
    QTest::keyClicks(&edit(), u" fri"_s);
    EXPECT_EQ(pane().quickEntry()->previewText(), u"The line has two days: \"tomorrow\" and \"fri\"."_s);
    // The reason stands out from a reading.
    EXPECT_NE(preview->palette().color(QPalette::WindowText), readable);
    QTest::keyClick(&edit(), Qt::Key_Return);
    EXPECT_EQ(edit().text(), u"Lunch tomorrow fri"_s);
    EXPECT_EQ(wholeTables(frame->database()), before);
    EXPECT_FALSE(frame->commands().action(Id::Undo)->isEnabled());
}

TEST_F(QuickEntryWindow, NewProjectIsMadeOnlyWhenConfirmed)
{
    const QStringList before = wholeTables(frame->database());
    type(u"Paint the shed sat #Home/Shed"_s);
    EXPECT_EQ(pane().quickEntry()->previewText(), u"Task in new project Home/Shed, due Sat 9 Jan"_s);
    prompt.answers = {false};
    QTest::keyClick(&edit(), Qt::Key_Return);
    ASSERT_EQ(prompt.questions.size(), 1);
    EXPECT_EQ(prompt.questions.first(),
              u"There is no project \"Home/Shed\". Make it and store \"Paint the shed\" in it?"_s);
    EXPECT_EQ(wholeTables(frame->database()), before);
    // The refused line stays in the field, so the next Return asks again without retyping.
    EXPECT_EQ(edit().text(), u"Paint the shed sat #Home/Shed"_s);

    prompt.answers = {true};
    QTest::keyClick(&edit(), Qt::Key_Return);
    EXPECT_EQ(edit().text(), QString());
    // The new project has the highest ID, and the tree names it by its last part alone.
    const int shed = count(u"tProjet"_s);
    EXPECT_EQ(frame->treePane()->tree()->ProjectName(shed), u"Shed"_s);
    EXPECT_EQ(pane().currentModeId(), ListModeId::Todo);
    EXPECT_EQ(selectedId(), count(u"tTache"_s));
}

TEST_F(QuickEntryWindow, TaskWithoutProjectGoesToTheSelectedProject)
{
    ASSERT_TRUE(frame->treePane()->tree()->SelectProject(2));
    type(u"Descale the kettle"_s);
    EXPECT_EQ(pane().quickEntry()->previewText(), u"Task in Home/Garden"_s);
    // Another project selected since: Enter shows the new reading first.
    ASSERT_TRUE(frame->treePane()->tree()->SelectProject(4));
    // This Return only refreshes the preview from project 2 to project 4; the next one stores.
    QTest::keyClick(&edit(), Qt::Key_Return);
    EXPECT_EQ(pane().quickEntry()->previewText(), u"Task in Work/Kitchen"_s);
    EXPECT_EQ(count(u"tTache"_s), -1);
    QTest::keyClick(&edit(), Qt::Key_Return);
    // The table was empty, so the highest project value is that of the one new task.
    EXPECT_EQ(frame->database().MaxValue(u"tTache"_s, u"Projet"_s), 4);
    EXPECT_EQ(selectedId(), count(u"tTache"_s));
}

TEST_F(QuickEntryWindow, ItemOfAnotherUserThanTheFilteredOneIsShown)
{
    auto *users = frame->findChild<QComboBox *>(u"userFilter"_s);
    ASSERT_NE(users, nullptr);
    users->setCurrentIndex(users->findText(u"sam"_s));
    // Qt emits activated only for a user's choice, not for setCurrentIndex, so the test emits it.
    emit users->activated(users->currentIndex());
    ASSERT_EQ(appState().userFilter, 2);

    const struct {
        const char16_t *line;
        const char16_t *table;
    } cases[] = {{u"Buy milk tomorrow @jo", u"tTache"}, {u"meet Anna at 3pm on thu @jo", u"tEvent"}};
    for (const auto &c : cases) {
        // Storing an item for jo resets the filter to All, so each case has to choose sam again.
        users->setCurrentIndex(users->findText(u"sam"_s));
        emit users->activated(users->currentIndex());
        type(QString::fromUtf16(c.line));
        QTest::keyClick(&edit(), Qt::Key_Return);
        EXPECT_EQ(selectedId(), count(QString::fromUtf16(c.table))) << QString::fromUtf16(c.line).toStdString();
        EXPECT_EQ(appState().userFilter, 0);
        EXPECT_EQ(users->currentText(), u"All"_s);
    }
}

} // namespace
