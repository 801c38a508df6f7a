/*
 * Drives the list of periodic rules through real widgets and checks both what the pane shows and
 * what is stored in the database. Most tests add rules, call show() to run the opening work and
 * fill the pane, then click headers or rows and answer the rule dialog. The opening work and the
 * dialog's OK both copy due occurrences into tTache or tEvent, so a test must count on copies made
 * before its own action. The expected dates take 2001-03-05, a Monday, as today. The last test
 * repeats the creation of a rule through a whole main frame and its commands.
 */
#include "periodic/cperiodicdialog.h"
#include "periodic/cperiodicmode.h"
#include "periodicfixture.h"
#include "shell/cmainlistview.h"
#include "lists/cusercombo.h"
#include "qstringprinter.h"
#include "shell/cframecommands.h"
#include "shell/cmainframe.h"
#include "appstate/commandids.h"
#include "appstate/cappstate.h"
#include "store/copeningwork.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

constexpr int textColumn = 4;

/// A data client standing for the description pane: it records what it is told to show.
class RecordingDescription : public CDataClient
{
public:
    bool LoadWithFilter(const QString &filter) override
    {
        // Filters pile up in call order, so a test looks at the last one to learn what the latest
        // selection asked for.
        shown.append(filter);
        return true;
    }
    QStringList shown;
};

// Keeps one pane per test, since SetUp runs anew for each. Within a test the pane is reused, so
// the sort order and the database rows carry over from one loop pass to the next unless the pass
// resets them.
class PeriodicListTest : public PeriodicFixture
{
protected:
    void SetUp() override
    {
        PeriodicFixture::SetUp();
        // The size matters to the mouse helpers: with only a few rows, 400 pixels leave empty
        // space under them for doubleClickBelowRows to hit.
        pane.resize(900, 400);
        pane.Attach(nullptr, &description);
        pane.show();
    }

    /// Opens the data file in the pane as the window does and shows the
    /// rules of kind.
    void show(int kind)
    {
        // This writes to the file: occurrences already due are copied and the rules' last copy
        // dates move on before the list is read. Calling show() twice in a test therefore runs the
        // copying twice.
        runOpeningWork(file.db, appState().options.housekeeping());
        pane.SetDatabase(&file.db);
        // A failed ASSERT here leaves show() only, and the calling test carries on with its next
        // statement.
        ASSERT_TRUE(pane.ShowMode(ListModeId::Periodic, kind));
    }

    // The cast is unchecked, so it relies on the pane keeping a CPeriodicMode under
    // ListModeId::Periodic.
    CPeriodicMode *mode() { return static_cast<CPeriodicMode *>(pane.mode(ListModeId::Periodic)); }
    CRowStyleListCtrl *list() { return pane.listControl(); }

    // Reads the cells in displayed order, so joining the texts of one-letter rules gives the sort
    // order as a short string such as "bcda".
    QStringList columnTexts(int column)
    {
        QStringList texts;
        for (int row = 0; row < list()->rowCount(); ++row)
            texts.append(list()->cellText(row, column));
        return texts;
    }
    QStringList headers()
    {
        QStringList texts;
        for (int column = 0; column < list()->columnCount(); ++column)
            texts.append(list()->headerText(column));
        return texts;
    }

    void doubleClickRow(int row)
    {
        // visualRect gives viewport coordinates, which is why the click is sent to the viewport
        // and not to the list. The column only has to lie inside the row, so the same helper suits
        // both kinds.
        const QRect cell = list()->visualRect(list()->model()->index(row, textColumn));
        QTest::mouseDClick(list()->viewport(), Qt::LeftButton, {}, cell.center());
    }
    void doubleClickBelowRows()
    {
        // Aims 5 pixels above the bottom edge of the viewport. The rows must not reach that far
        // down, or the click would edit a rule instead of making a new one.
        QTest::mouseDClick(list()->viewport(), Qt::LeftButton, {}, QPoint(200, list()->viewport()->height() - 5));
    }

    // Declared before the pane so that it is destroyed after it, because the pane was handed its
    // address in SetUp.
    RecordingDescription description;
    CMainListView pane;
};

TEST_F(PeriodicListTest, EachKindShowsItsColumnsAndRows)
{
    // Weekdays count from 0 for Monday, so param1 = 3 is shown as Thursday.
    addRule({.kind = 0,
             .project = 2,
             .priority = 1,
             .text = u"Weekly chores"_s,
             .user = 3,
             .alarm = 1,
             .periodicity = 1,
             .param1 = 3,
             .daysBefore = 6});
    // For a yearly rule param1 is the day as written and param2 the month counted from 0, so 14
    // and 1 give 14 February. The user is left at the default, which the list shows as AB.
    addRule({.kind = 1,
             .project = 0,
             .priority = 3,
             .text = u"Birthday"_s,
             .periodicity = 3,
             .param1 = 14,
             .param2 = 1,
             .time = u"09:15"_s,
             .daysBefore = 60});
    const struct {
        int kind;
        const char16_t *name;
        const char16_t *icon;
        QStringList headers;
        QStringList cells;
        int kindImage, alarmImage, colour;
    } cases[] = {
        {0,
         u"PERIODIC_TODO",
         u"periodic-todo",
         {u"Todo or event"_s, u"Alarm"_s, u"Periodicity"_s, u"Who?"_s, u"Task"_s, u"Project"_s},
         {u""_s, u""_s, u"Weekly: Thurday"_s, u"ZZ"_s, u"Weekly chores"_s, u"Garden"_s},
         14,
         9,
         1},
        {1,
         u"PERIODIC_EVENT",
         u"periodic-event",
         {u"Todo or event"_s, u"Alarm"_s, u"Periodicity"_s, u"Who?"_s, u"Time"_s, u"Event"_s},
         {u""_s, u""_s, u"Yearly: 14, February"_s, u"AB"_s, u"09:15"_s, u"Birthday"_s},
         15,
         10,
         3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        show(c.kind);
        EXPECT_EQ(mode()->Name(), QString::fromUtf16(c.name));
        EXPECT_EQ(pane.findChild<QLabel *>(u"modeIcon"_s)->property("iconName").toString(), QString::fromUtf16(c.icon));
        EXPECT_EQ(headers(), c.headers);
        // Both rules are in the file on each pass, so a single row also proves that the other kind
        // is filtered out.
        ASSERT_EQ(list()->rowCount(), 1);
        QStringList cells;
        for (int column = 0; column < list()->columnCount(); ++column)
            cells.append(list()->cellText(0, column));
        EXPECT_EQ(cells, c.cells);
        EXPECT_EQ(list()->cellImage(0, 0), c.kindImage);
        EXPECT_EQ(list()->cellImage(0, 1), c.alarmImage);
        EXPECT_EQ(list()->rowStyle(0), (RowStyle{400, c.colour, 0, false}));
    }
}

TEST_F(PeriodicListTest, ListedRules)
{
    addRule({.kind = 0, .project = 2, .text = u"Todo of AB"_s});
    addRule({.kind = 0, .project = 99, .text = u"Todo of a removed project"_s});
    addRule({.kind = 0, .project = 1, .text = u"Todo of ZZ"_s, .user = 3});
    addRule({.kind = 0, .project = 1, .text = u"Todo of a removed user"_s, .user = 77});
    addRule({.kind = 1, .project = 99, .text = u"Event of AB"_s});
    addRule({.kind = 1, .project = 0, .text = u"Event of ZZ"_s, .user = 3});
    const struct {
        int kind;
        int userFilter;
        QStringList texts;
    } cases[] = {
        {0, 0, {u"Todo of AB"_s, u"Todo of ZZ"_s}},
        {0, 3, {u"Todo of ZZ"_s}},
        {1, 0, {u"Event of AB"_s, u"Event of ZZ"_s}},
        {1, 1, {u"Event of AB"_s}},
    };
    for (const auto &c : cases) {
        appState().userFilter = c.userFilter;
        show(c.kind);
        EXPECT_EQ(columnTexts(c.kind == 0 ? 4 : 5), c.texts) << c.kind << " " << c.userFilter;
    }
}

TEST_F(PeriodicListTest, HeaderClicksSortTodos)
{
    addRule({.project = 2, .text = u"b"_s, .user = 3, .periodicity = 0});
    addRule({.project = 3, .text = u"c"_s, .user = 1, .periodicity = 1, .param1 = 0});
    addRule({.project = 1, .text = u"a"_s, .user = 4, .periodicity = 3, .param1 = 14, .param2 = 1});
    addRule({.project = 2, .text = u"d"_s, .user = 2, .alarm = 1, .periodicity = 2, .param1 = 5});
    show(0);
    // The first order is by periodicity: b is daily (0), c weekly (1), d monthly (2) and a yearly
    // (3).
    EXPECT_EQ(columnTexts(textColumn).join(u""), u"bcda"_s);
    // The clicks build on each other, so their order matters: a new column starts ascending and a
    // second click on it reverses it. Ties keep ascending periodicity even when reversed: project
    // descending gives c, a, then b before d, both in Garden. Likewise d, the only rule with an
    // alarm, moves from last to first while b, c, a stay in place.
    const struct {
        int column;
        const char16_t *order;
    } clicks[] = {
        {2, u"bcda"},                                           // Periodicity ascending is the first order
        {2, u"adcb"}, {3, u"cdab"},                             // Who? AB, ABC, ZY, ZZ
        {3, u"badc"}, {4, u"abcd"}, {4, u"dcba"}, {5, u"bdac"}, // Project: Garden (daily, monthly), Home, Work
        {5, u"cabd"}, {1, u"bcad"}, {1, u"dbca"}, {0, u"bcda"}, {0, u"adcb"},
    };
    for (const auto &click : clicks) {
        list()->headerClicked(click.column);
        EXPECT_EQ(columnTexts(textColumn).join(u""), QString::fromUtf16(click.order)) << click.column;
    }
}

TEST_F(PeriodicListTest, HeaderClicksSortEvents)
{
    addRule({.kind = 1, .text = u"x"_s, .periodicity = 0, .time = u"18:00"_s});
    addRule({.kind = 1, .text = u"z"_s, .periodicity = 0, .time = u"08:00"_s});
    addRule({.kind = 1, .text = u"y"_s, .periodicity = 1, .param1 = 2});
    show(1);
    // Periodicity comes first and time breaks the tie: z at 08:00 precedes x at 18:00, both daily,
    // and the weekly y comes last although it has no time.
    EXPECT_EQ(columnTexts(5).join(u""), u"zxy"_s);
    const struct {
        int column;
        const char16_t *order;
    } clicks[] = {
        {4, u"yzx"}, // Time: all day first
        {4, u"xzy"},
        {5, u"xyz"},
        {5, u"zyx"},
    };
    for (const auto &click : clicks) {
        list()->headerClicked(click.column);
        EXPECT_EQ(columnTexts(5).join(u""), QString::fromUtf16(click.order)) << click.column;
    }
}

TEST_F(PeriodicListTest, SelectingARuleShowsItsDescription)
{
    addRule({.text = u"First"_s});
    const int second = addRule({.text = u"Second"_s});
    show(0);
    list()->selectRow(1);
    // Stops the test here if nothing was recorded, since last() must not be called on an empty
    // list.
    ASSERT_FALSE(description.shown.isEmpty());
    EXPECT_EQ(description.shown.last(),
              u"SELECT tPeriodique.[ID], tPeriodique.[Description] FROM tPeriodique WHERE tPeriodique.[ID] = %1"_s.arg(
                  second));
}

TEST_F(PeriodicListTest, NewRuleIsSavedListedAndCopiedAtOnce)
{
    const struct {
        int kind;
        bool byCommand; // the New periodic command rather than a double click below the rows
        const char16_t *rule;
        const char16_t *copiedQuery;
        const char16_t *copied;
    } cases[] = {
        // A todo rule goes to the current project; an event rule has none.
        {0, false, u"0 2 4", u"SELECT Tache || ' ' || Quand || ' ' || Projet || ' ' || Qui FROM tTache",
         u"Feed the cat 2001-03-06 2 4"},
        {1, true, u"1 0 4", u"SELECT Event || ' ' || Quand || ' ' || Temps || ' ' || Qui FROM tEvent",
         u"Feed the cat 2001-03-06 09:30 4"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        appState().currentProject = 2;
        show(c.kind);
        withDialog(
            [&](CPeriodicDialog &dialog) {
                EXPECT_TRUE(mode()->isEditing());
                control<QLineEdit>(dialog, u"text"_s)->setText(u"Feed the cat"_s);
                // The combo follows the order of the user names, not their ids: AB (1), ABC (2),
                // ZY (4), ZZ (3). Index 2 is therefore ZY, stored as 4 in the expected rows.
                control<CUserCombo>(dialog, u"user"_s)->setCurrentIndex(2);
                // A new event lasts all day until it is given a time; a todo has none.
                QTest::mouseClick(control<QCheckBox>(dialog, u"allDay"_s), Qt::LeftButton);
                control<QTimeEdit>(dialog, u"time"_s)->setTime(QTime(9, 30));
                QTest::mouseClick(control<QPushButton>(dialog, u"ok"_s), Qt::LeftButton);
            },
            [&] {
                // The first lambda acts on the dialog that this one opens. The command is stood in
                // for by a direct call to the mode, while the other route sends a real mouse
                // event.
                if (c.byCommand)
                    mode()->OnEmptyDoubleClick(nullptr);
                else
                    doubleClickBelowRows();
            });
        EXPECT_FALSE(mode()->isEditing());
        EXPECT_EQ(column(u"SELECT Type || ' ' || ProjetID || ' ' || Qui FROM tPeriodique"_s),
                  QString::fromUtf16(c.rule));
        EXPECT_EQ(columnTexts(c.kind == 0 ? 4 : 5), QStringList{u"Feed the cat"_s});
        // A daily rule created today falls due tomorrow, one day ahead: copied at once.
        EXPECT_EQ(column(QString::fromUtf16(c.copiedQuery)), QString::fromUtf16(c.copied));
        // Without this the next pass would read two rules from tPeriodique. The copied task may
        // stay, because the second pass looks in tEvent.
        file.exec(u"DELETE FROM tPeriodique"_s);
    }
}

TEST_F(PeriodicListTest, EditedRuleIsSavedAndCopiedAtOnce)
{
    addRule({.text = u"Daily"_s, .periodicity = 0, .daysBefore = 1, .last = QDate(2001, 3, 5)});
    show(0);
    // Opening the file made tomorrow's task.
    ASSERT_EQ(column(u"SELECT Quand FROM tTache"_s), u"2001-03-06"_s);
    withDialog(
        [&](CPeriodicDialog &dialog) {
            EXPECT_TRUE(mode()->isEditing());
            control<QLineEdit>(dialog, u"daysBefore"_s)->setText(u"3"_s);
            control<QLineEdit>(dialog, u"text"_s)->setText(u"Daily check"_s);
            QTest::mouseClick(control<QPushButton>(dialog, u"ok"_s), Qt::LeftButton);
        },
        [&] { doubleClickRow(0); });
    EXPECT_FALSE(mode()->isEditing());
    EXPECT_EQ(columnTexts(textColumn), QStringList{u"Daily check"_s});
    // Three days ahead of 2001-03-05 reaches 2001-03-08. The copy of the 6th exists already, so
    // saving adds only the 7th and 8th and moves the last copy date to the 8th.
    EXPECT_EQ(column(u"SELECT Tache || ' ' || JourAvantCopie || ' ' || DateDerniereCopie FROM tPeriodique"_s),
              u"Daily check 3 2001-03-08"_s);
    EXPECT_EQ(column(u"SELECT Quand FROM tTache ORDER BY Quand"_s), u"2001-03-06,2001-03-07,2001-03-08"_s);
}

TEST_F(PeriodicListTest, OkOnAnUnchangedRuleCopiesNoOccurrenceTwice)
{
    const struct {
        bool fromFile; // the rule was in the file; otherwise it is made in the dialog first
        const char16_t *name;
    } cases[] = {{true, u"rule of the file"}, {false, u"rule made in the list"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.name).toStdString());
        appState().currentProject = 2;
        // Last copied on the 5th and one day ahead, so show() makes the task of the 6th. The other
        // case gets the same task when OK is pressed on the new rule, and both then go through the
        // same checks.
        if (c.fromFile)
            addRule({.text = u"Water"_s, .periodicity = 0, .daysBefore = 1, .last = QDate(2001, 3, 5)});
        show(0);
        if (!c.fromFile) {
            withDialog(
                [&](CPeriodicDialog &dialog) {
                    control<QLineEdit>(dialog, u"text"_s)->setText(u"Water"_s);
                    QTest::mouseClick(control<QPushButton>(dialog, u"ok"_s), Qt::LeftButton);
                },
                [&] { doubleClickBelowRows(); });
        }
        ASSERT_EQ(column(u"SELECT Quand FROM tTache"_s), u"2001-03-06"_s);
        // Pressed twice because the second dialog opens on what the first one saved. The last copy
        // date has to survive each save, or the task of the 6th would be made again.
        for (int ok = 0; ok < 2; ++ok) {
            withDialog([&](CPeriodicDialog
                               &dialog) { QTest::mouseClick(control<QPushButton>(dialog, u"ok"_s), Qt::LeftButton); },
                       [&] { doubleClickRow(0); });
        }
        EXPECT_EQ(column(u"SELECT Quand FROM tTache"_s), u"2001-03-06"_s);
        EXPECT_EQ(column(u"SELECT DateDerniereCopie FROM tPeriodique"_s), u"2001-03-06"_s);
        // Both tables are emptied so that the next pass starts with no rule and its own first task
        // is the only one counted.
        file.exec(u"DELETE FROM tPeriodique"_s);
        file.exec(u"DELETE FROM tTache"_s);
    }
}

TEST_F(PeriodicListTest, OkKeepsWhatAnotherProgramChangedWhileTheDialogWasOpen)
{
    for (int kind : {0, 1}) {
        SCOPED_TRACE(kind);
        // param1 = 4 is Friday and 2001-03-09 is the Friday of the current week. The next one, the
        // 16th, lies beyond both one and two days ahead, so no copying interferes with this test.
        addRule({.kind = kind,
                 .text = u"Water"_s,
                 .periodicity = 1,
                 .param1 = 4,
                 .daysBefore = 1,
                 .last = QDate(2001, 3, 9)});
        show(kind);
        CDbError otherError;
        // A second connection to the same file plays the other program, so its changes reach the
        // dialog's side only through the database.
        CGenDatabase other(&otherError);
        ASSERT_EQ(other.OpenDatabase(file.path()), 1);
        withDialog(
            [&](CPeriodicDialog &dialog) {
                // Another program renames the rule and changes its description while
                // the dialog is open; here only the days before copying change.
                ASSERT_EQ(other.Execute(u"UPDATE tPeriodique SET Tache = 'Water the roses', "
                                        "Description = 'Rain water', Prio = 1"_s),
                          1);
                control<QLineEdit>(dialog, u"daysBefore"_s)->setText(u"2"_s);
                QTest::mouseClick(control<QPushButton>(dialog, u"ok"_s), Qt::LeftButton);
            },
            [&] { doubleClickRow(0); });
        // Only the 2 comes from the dialog. The other three values were written while it was open,
        // so they survive only if OK saves the fields the user changed and not the whole rule as
        // it was loaded.
        EXPECT_EQ(column(u"SELECT Tache || '|' || Description || '|' || Prio || '|' || JourAvantCopie FROM "
                         "tPeriodique"_s),
                  u"Water the roses|Rain water|1|2"_s);
        // The list shows what is stored.
        EXPECT_EQ(list()->cellText(0, kind == 0 ? 4 : 5), u"Water the roses"_s);
        file.exec(u"DELETE FROM tPeriodique"_s);
    }
}

TEST_F(PeriodicListTest, CancelWritesNothingAndDeleteEmptiesTheRowAtOnce)
{
    addRule({.text = u"Kept"_s, .periodicity = 1, .param1 = 4});
    addRule({.text = u"Removed"_s, .periodicity = 2, .param1 = 9});
    show(0);
    const QString before = column(u"SELECT group_concat(Tache || Periodicite || Param1 || JourAvantCopie) "
                                  "FROM tPeriodique"_s);
    // Row 1 is the monthly rule, since the weekly one sorts before it. The 9 typed here must be
    // lost on cancel, which the comparison with the text taken beforehand shows.
    withDialog(
        [&](CPeriodicDialog &dialog) {
            control<QLineEdit>(dialog, u"daysBefore"_s)->setText(u"9"_s);
            QTest::mouseClick(control<QPushButton>(dialog, u"cancel"_s), Qt::LeftButton);
        },
        [&] { doubleClickRow(1); });
    EXPECT_EQ(column(u"SELECT group_concat(Tache || Periodicite || Param1 || JourAvantCopie) FROM tPeriodique"_s),
              before);
    EXPECT_EQ(columnTexts(textColumn), (QStringList{u"Kept"_s, u"Removed"_s}));

    withDialog(
        [&](CPeriodicDialog &dialog) { QTest::mouseClick(control<QPushButton>(dialog, u"delete"_s), Qt::LeftButton); },
        [&] { doubleClickRow(1); });
    // Read without another show(), so the list itself must have dropped the row when the dialog
    // closed.
    EXPECT_EQ(columnTexts(textColumn), QStringList{u"Kept"_s});
    EXPECT_EQ(column(u"SELECT Tache FROM tPeriodique"_s), u"Kept"_s);
    EXPECT_FALSE(mode()->isEditing());
}

TEST_F(PeriodicListTest, OpeningTheFileCopiesDueOccurrencesOnce)
{
    addRule({.text = u"Daily"_s, .last = QDate(2001, 2, 23)});
    addRule(
        {.kind = 1, .text = u"Weekly"_s, .periodicity = 1, .param1 = 0, .daysBefore = 6, .last = QDate(2001, 2, 26)});
    runOpeningWork(file.db, appState().options.housekeeping());
    // The daily rule is copied from 24 February, the day after its last copy, up to 6 March, one
    // day ahead: 5 days in February and 6 in March make 11.
    EXPECT_EQ(file.intValue(u"SELECT COUNT(*) FROM tTache"_s), 11);
    // The weekly rule falls on Mondays. After 26 February comes 5 March, and looking 6 days ahead
    // ends on the 11th, just short of the next Monday, the 12th, so one event is made.
    EXPECT_EQ(column(u"SELECT Quand FROM tEvent"_s), u"2001-03-05"_s);
    // The second run finds the last copy dates already moved forward and must add nothing.
    runOpeningWork(file.db, appState().options.housekeeping());
    EXPECT_EQ(file.intValue(u"SELECT COUNT(*) FROM tTache"_s), 11);
    EXPECT_EQ(file.intValue(u"SELECT COUNT(*) FROM tEvent"_s), 1);
}

TEST_F(PeriodicListTest, SortAndKindSurviveOtherLists)
{
    addRule({.text = u"a"_s, .user = 3});
    addRule({.text = u"b"_s, .user = 1});
    show(0);
    // Sorting by user puts b (AB) before a (ZZ). The pane is then switched with ShowMode alone, so
    // the database is not set again and the chosen order must outlast the visit to the events.
    list()->headerClicked(3);
    ASSERT_EQ(columnTexts(textColumn).join(u""), u"ba"_s);
    ASSERT_TRUE(pane.ShowMode(ListModeId::Periodic, 1));
    EXPECT_EQ(mode()->shownKind(), 1);
    ASSERT_TRUE(pane.ShowMode(ListModeId::Periodic, 0));
    EXPECT_EQ(columnTexts(textColumn).join(u""), u"ba"_s);
    // Kinds other than 0 and 1 are refused with false.
    EXPECT_FALSE(pane.ShowMode(ListModeId::Periodic, 2));
}

TEST_F(PeriodicListTest, NewPeriodicCommandCreatesARuleOfTheShownKind)
{
    CMainFrame frame;
    ASSERT_TRUE(frame.OpenDataFile(file.path()));
    CFrameCommands &commands = frame.commands();

    // In the todo list the command does nothing.
    QWidget *unexpected = nullptr;
    // Queued before the command runs, because a modal dialog would block run() in its own event
    // loop. The timer would then fire inside that loop and close the dialog, so the test fails
    // instead of hanging.
    QTimer::singleShot(0, [&] {
        unexpected = QApplication::activeModalWidget();
        if (unexpected)
            unexpected->close();
    });
    commands.run(CommandId::NewPeriodic);
    // When no dialog appears the timer has not fired yet. It is run here, before the check and
    // while the variable it captures by reference is still alive.
    QCoreApplication::processEvents();
    EXPECT_EQ(unexpected, nullptr);

    // The new rule takes its kind from the list in view, so after this switch the dialog must open
    // with the event kind chosen and store Type 1.
    commands.run(CommandId::ViewPeriodicEvent);
    withDialog(
        [&](CPeriodicDialog &dialog) {
            EXPECT_TRUE(control<QRadioButton>(dialog, u"kindEvent"_s)->isChecked());
            control<QLineEdit>(dialog, u"text"_s)->setText(u"Choir"_s);
            QTest::mouseClick(control<QPushButton>(dialog, u"ok"_s), Qt::LeftButton);
        },
        [&] { commands.run(CommandId::NewPeriodic); });
    EXPECT_EQ(column(u"SELECT Type || ' ' || Tache FROM tPeriodique"_s), u"1 Choir"_s);
    EXPECT_EQ(frame.listPane()->listControl()->cellText(0, 5), u"Choir"_s);
}

} // namespace
