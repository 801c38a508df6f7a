// The list of all events in the list pane on a real data file: its order,
// columns and row colours, editing and creating through the event dialog,
// the user filter, the find text and its activation.
#include "../alarmprog/bellwickrun.h"
#include "agenda/callevents.h"
#include "agenda/ceventdialog.h"
#include "appstate/cappstate.h"
#include "eventdialogdriver.h"
#include "lists/cdataclient.h"
#include "lists/crowstylelistctrl.h"
#include "qstringprinter.h"
#include "scriptedprompt.h"
#include "shell/cmainlistview.h"
#include "core/cclock.h"
#include "store/ceventrecord.h"
#include "core/csettings.h"
#include "testdatafile.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Today for each test that doesn't move the clock. Fixture dates lie on both sides of it, so past,
// present and future rows all occur.
const QDate wednesday(2026, 12, 16);

/// The description pane's side of the chain: what it was asked to show.
class ShownDescriptions : public CDataClient
{
public:
    // Records the statement instead of running it and reports success, so a test can compare the
    // exact SQL that a selection produces.
    bool LoadWithFilter(const QString &statement) override
    {
        statements.append(statement);
        return true;
    }
    QStringList statements;
};

// Fills a fresh data file, shows the all-events mode in a real pane, and lets tests drive the mode
// directly and read back what the list control displays. Tests that write to the file behind the
// pane's back have to reload before they look at the list.
class AllEventsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The clock is fixed before the pane is filled, because the row colours are worked out
        // from it during the fill.
        CClock::setNow(QDateTime(wednesday, QTime(10, 30)));
        QSettings settings(CSettings::organisation(), CSettings::application());
        // Settings are stored outside the data file, so choices remembered by an earlier test or
        // run would otherwise change the dialog's defaults here.
        settings.remove(u"LAST"_s);
        settings.remove(u"LIST"_s);
        // The application state is shared by all tests, so each one points it at its own prompt.
        appState().prompt = &prompt;
        // The apostrophe in O'Neil is deliberate: it makes each statement built from a nickname
        // prove its quoting.
        file.exec(u"INSERT INTO tCollaborateur (ID, Nom, Initiales) VALUES"
                  u" (1, 'Default user', 'ME'), (2, 'Anne Smith', 'anne'), (3, 'Pat O''Neil', 'O''Neil')"_s);
        // The event "Future" links to this row through its Alarme value of 1. The moment is 15
        // minutes before that event's start at 10:00.
        file.exec(
            u"INSERT INTO tAlarme (ID, DateAlarme, Periode, Parametre) VALUES (1, '2026-12-20 09:45:00', 0, 15)"_s);
        // The three events at 08:00 go in as Zeta, Yoga, Alpha, the reverse of the expected order,
        // so a list that merely followed the insertion order would fail.
        addEvent(u"2026-12-15"_s, u"09:00"_s, 2, u"Late breakfast"_s, 2);
        // An empty time makes the event last all day, and it sorts ahead of the timed events of
        // the same day.
        addEvent(u"2026-12-16"_s, QString(), 2, u"Holiday"_s, 1, 0, u"Bring the card"_s);
        addEvent(u"2026-12-16"_s, u"08:00"_s, 3, u"Zeta"_s, 1);
        addEvent(u"2026-12-16"_s, u"08:00"_s, 1, u"Yoga"_s, 2);
        addEvent(u"2026-12-16"_s, u"08:00"_s, 1, u"Alpha"_s, 1);
        addEvent(u"2026-12-20"_s, u"10:00"_s, 2, u"Future"_s, 3, 1);
        // There is no user 9, so this event is stored but not listed: seven rows in the table give
        // six in the list.
        addEvent(u"2026-12-14"_s, u"10:00"_s, 2, u"Of a removed user"_s, 9);

        pane.Attach(nullptr, &descriptions);
        pane.resize(900, 500);
        pane.SetDatabase(&file.db);
        // The fixture borrows the mode from the pane and doesn't delete it.
        mode = dynamic_cast<CAllEventsMode *>(pane.mode(ListModeId::AllEvents));
        // A fatal failure in SetUp keeps the test body from running, so tests can use mode and
        // list without checking them.
        ASSERT_NE(mode, nullptr);
        ASSERT_TRUE(pane.ShowMode(ListModeId::AllEvents, 0));
        list = pane.listControl();
    }
    // The fixed moment outlives the fixture, so an invalid date-time is set to keep it from
    // reaching later tests.
    void TearDown() override { CClock::setNow(QDateTime()); }

    void addEvent(const QString &day, const QString &time, int priority, const QString &text, int user, int alarm = 0,
                  const QString &description = QString())
    {
        // Text and description are filled in by one call, so a marker such as %2 inside the text
        // isn't taken for the description's place. The later calls do scan the inserted text, so
        // neither string may contain a percent sign followed by a digit.
        file.exec(
            u"INSERT INTO tEvent (Event, Description, Importance, Qui, Quand, Alarme, Temps) "
            "VALUES (%1, %2, %3, %4, %5, %6, %7)"_s.arg(CGenDatabase::quote(text), CGenDatabase::quote(description))
                .arg(priority)
                .arg(user)
                .arg(CGenDatabase::quote(day))
                .arg(alarm)
                .arg(CGenDatabase::quote(time)));
    }
    int eventId(const QString &text)
    {
        // Ids are given out by the database, so tests find them by text. This needs texts that
        // occur once.
        return file.intValue(u"SELECT ID FROM tEvent WHERE Event = %1"_s.arg(CGenDatabase::quote(text)));
    }

    QStringList shownTexts() const
    {
        QStringList texts;
        // Reads column 5 of the control rather than the mode's rows, so the tests see what is
        // displayed.
        for (int row = 0; row < list->rowCount(); ++row)
            texts.append(list->cellText(row, 5));
        return texts;
    }
    // The whole text must match, and the result is -1 when no row shows it.
    int rowOf(const QString &text) const { return int(shownTexts().indexOf(text)); }
    QList<const CListRow *> rowObjects() const
    {
        // The addresses serve as identities: equal lists before and after an action mean that the
        // rows were kept, different ones that they were loaded again.
        QList<const CListRow *> objects;
        for (const auto &row : mode->rows())
            objects.append(row.get());
        return objects;
    }

    /// Double-clicks the row showing text and hands the dialog to act.
    bool editRow(const QString &text, const std::function<void(CEventDialog &)> &act)
    {
        ListHit hit{rowOf(text), 5, -1};
        // This can't be a fatal assertion, since those need a function that returns void.
        EXPECT_GE(hit.row, 0) << text.toStdString();
        // act runs while the double-click call is still in progress, so isEditing() can be true
        // inside act and false again once this returns.
        return withEventDialog([&] { mode->OnRowDoubleClick(hit); }, act);
    }

    // The pane holds pointers to the database and to the descriptions. Both are declared before it
    // and are therefore destroyed after it.
    TestDataFile file;
    ScriptedPrompt prompt;
    ShownDescriptions descriptions;
    CMainListView pane;
    CAllEventsMode *mode = nullptr;
    CRowStyleListCtrl *list = nullptr;
};

TEST_F(AllEventsTest, EveryEventIsListedByDateTimePriorityAndText)
{
    // Holiday has no time and precedes 08:00. Among the 08:00 events, priority 1 precedes 3, which
    // puts Zeta last, and the text then puts Alpha before Yoga.
    EXPECT_EQ(shownTexts(),
              (QStringList{u"Late breakfast"_s, u"Holiday"_s, u"Alpha"_s, u"Yoga"_s, u"Zeta"_s, u"Future"_s}));
    EXPECT_EQ(mode->Name(), u"AGENDA_ALL"_s);
    // Row numbers of the control are also used as indexes into the mode's rows, so the counts have
    // to agree.
    EXPECT_EQ(int(mode->rows().size()), list->rowCount());
    EXPECT_EQ(mode->rowCount(), list->rowCount());
}

TEST_F(AllEventsTest, ColumnsShowTheImagesDateTimeUserTextAndEnd)
{
    // The three ends cover the three ways the last column is written: the time alone when the end
    // is on the start day, the day alone when it has no time, and both when a timed end falls on
    // another day.
    file.exec(u"INSERT INTO tEventEnd (Event, Jour, Temps) VALUES (%1, '2026-12-15', '10:30'), "
              "(%2, '2026-12-18', ''), (%3, '2026-12-17', '07:00')"_s.arg(eventId(u"Late breakfast"_s))
                  .arg(eventId(u"Holiday"_s))
                  .arg(eventId(u"Yoga"_s)));
    // The ends were written directly to the file, so the list has to load again. An empty filter
    // sets no condition.
    ASSERT_TRUE(mode->LoadWithFilter(QString()));
    ASSERT_EQ(list->columnCount(), 7);
    const QStringList headers = {QString(), QString(), u"Date"_s, u"Time"_s, u"Who?"_s, u"Event"_s, u"Ends"_s};
    // The zeros for columns 2 and 6 are not compared. Those widths depend on the font, so further
    // down they are only required to exceed a sample text.
    const QList<int> widths = {30, 30, 0, 50, 50, 300, 0};
    for (int column = 0; column < 7; ++column) {
        EXPECT_EQ(list->headerText(column), headers[column]) << column;
        if (column != 2 && column != 6) {
            EXPECT_EQ(list->columnWidth(column), widths[column]) << column;
        }
    }
    EXPECT_GT(list->columnWidth(2), list->fontMetrics().horizontalAdvance(u"2026-12-16"_s));
    EXPECT_GT(list->columnWidth(6), list->fontMetrics().horizontalAdvance(u"2026-12-16 10:00"_s));
    // The first column has an empty header text and carries an image instead.
    EXPECT_EQ(list->model()->headerData(0, Qt::Horizontal, Qt::DecorationRole).isNull(), false);
    EXPECT_TRUE(list->gridLines());
    EXPECT_FALSE(list->header()->sectionsClickable());

    struct Case {
        QString text;
        QStringList cells; // columns 2 to 6
        int alarmImage;
        int background;
    };
    // Yesterday, today and a later day give backgrounds 5, 0 and 6. Future is the one case with an
    // alarm, and so the one with image 9 instead of 10.
    const Case cases[] = {
        {u"Late breakfast"_s, {u"2026-12-15"_s, u"09:00"_s, u"anne"_s, u"Late breakfast"_s, u"10:30"_s}, 10, 5},
        {u"Holiday"_s, {u"2026-12-16"_s, QString(), u"ME"_s, u"Holiday"_s, u"2026-12-18"_s}, 10, 0},
        {u"Yoga"_s, {u"2026-12-16"_s, u"08:00"_s, u"anne"_s, u"Yoga"_s, u"2026-12-17 07:00"_s}, 10, 0},
        {u"Future"_s, {u"2026-12-20"_s, u"10:00"_s, u"O'Neil"_s, u"Future"_s, QString()}, 9, 6},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const int row = rowOf(c.text);
        ASSERT_GE(row, 0);
        EXPECT_EQ(list->cellImage(row, 0), 12);
        EXPECT_EQ(list->cellText(row, 0), QString());
        EXPECT_EQ(list->cellImage(row, 1), c.alarmImage);
        // cells starts at column 2, hence the shift: column 6, the end, is cells[4].
        for (int column = 2; column <= 6; ++column)
            EXPECT_EQ(list->cellText(row, column), c.cells[column - 2]) << column;
        // Of the four style values, the background is the one that differs between these rows.
        EXPECT_EQ(list->rowStyle(row), (RowStyle{400, 0, c.background, false}));
    }
}

TEST_F(AllEventsTest, TheDayDecidesTheBackground)
{
    struct Case {
        QDate day;
        int background;
    };
    // The side of today decides, not the distance: 1 day and 400 days before today both give 5,
    // and the same distances after it give 6.
    const Case cases[] = {
        {wednesday.addDays(-400), 5}, {wednesday.addDays(-1), 5},  {wednesday, 0},
        {wednesday.addDays(1), 6},    {wednesday.addDays(400), 6},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CAllEventsMode::backgroundOf(c.day, wednesday), c.background) << c.day.toString().toStdString();

    // The colours follow the clock at each fill.
    CClock::setNow(QDateTime(wednesday.addDays(5), QTime(8, 0)));
    // Today is now 2026-12-21, so Holiday on the 16th and Future on the 20th are both past. The
    // rows take the new colour when they are filled again.
    ASSERT_TRUE(mode->Refresh(true));
    EXPECT_EQ(list->rowStyle(rowOf(u"Holiday"_s)).background, 5);
    EXPECT_EQ(list->rowStyle(rowOf(u"Future"_s)).background, 5);
}

TEST_F(AllEventsTest, ClickingAHeaderDoesNotSort)
{
    const QStringList before = shownTexts();
    for (int column = 0; column < list->columnCount(); ++column)
        mode->OnHeaderClick(column);
    // The handler was called directly above, and this sends a real click through the header. The
    // point lies 20 pixels inside the section, away from the border where a press would begin a
    // resize.
    QTest::mouseClick(list->header()->viewport(), Qt::LeftButton, {},
                      QPoint(list->header()->sectionViewportPosition(5) + 20, list->header()->height() / 2));
    EXPECT_EQ(shownTexts(), before);
}

TEST_F(AllEventsTest, SelectingARowShowsItsDescription)
{
    ListHit hit{rowOf(u"Holiday"_s), 3, -1};
    mode->OnRowSelected(hit);
    ASSERT_FALSE(descriptions.statements.isEmpty());
    // The last statement is compared, because filling the list may already have sent others.
    EXPECT_EQ(descriptions.statements.last(),
              u"SELECT tEvent.[ID], tEvent.[Description] FROM tEvent WHERE tEvent.[ID] = %1"_s.arg(
                  eventId(u"Holiday"_s)));
    ListHit click{rowOf(u"Zeta"_s), 5, -1};
    // A click on a cell has to lead to the description just as a selection does.
    mode->OnCellClick(click);
    EXPECT_TRUE(descriptions.statements.last().endsWith(u"= %1"_s.arg(eventId(u"Zeta"_s))));
}

TEST_F(AllEventsTest, ChangingTheDateReloadsAndMovesTheRow)
{
    // Late breakfast moves from the 15th to the 26th, so it goes from first to last and its
    // background from 5 to 6. A redraw in place could not give that order.
    ASSERT_TRUE(editRow(u"Late breakfast"_s, [&](CEventDialog &dialog) {
        EXPECT_TRUE(mode->isEditing());
        EventDialogControls controls(dialog);
        controls.date->setDate(wednesday.addDays(10));
        click(controls.ok);
    }));
    EXPECT_FALSE(mode->isEditing());
    EXPECT_EQ(shownTexts(),
              (QStringList{u"Holiday"_s, u"Alpha"_s, u"Yoga"_s, u"Zeta"_s, u"Future"_s, u"Late breakfast"_s}));
    // The row number is looked up again, since the reload moved the event.
    const int row = rowOf(u"Late breakfast"_s);
    EXPECT_EQ(list->cellText(row, 2), u"2026-12-26"_s);
    EXPECT_EQ(list->rowStyle(row).background, 6);
    EXPECT_EQ(file.value(u"SELECT Quand FROM tEvent WHERE Event = 'Late breakfast'"_s), u"2026-12-26"_s);
}

TEST_F(AllEventsTest, ChangingOnlyTheTextRedrawsTheRowInPlace)
{
    const QList<const CListRow *> before = rowObjects();
    // Taken before the edit, because the old text can't be found once the row has been renamed.
    const int row = rowOf(u"Zeta"_s);
    ASSERT_TRUE(editRow(u"Zeta"_s, [&](CEventDialog &dialog) {
        EventDialogControls controls(dialog);
        controls.eventText->setText(u"Zeta, moved to room 4"_s);
        click(controls.ok);
    }));
    // The same objects in the same order show that the list was not loaded again.
    EXPECT_EQ(rowObjects(), before);
    EXPECT_EQ(list->cellText(row, 5), u"Zeta, moved to room 4"_s);
    EXPECT_EQ(file.value(
                  u"SELECT Event FROM tEvent WHERE ID = %1"_s.arg(static_cast<const CEventRecord *>(before[row])->id)),
              u"Zeta, moved to room 4"_s);
}

TEST_F(AllEventsTest, OkKeepsWhatAnotherWriterStoredWhileTheDialogWasOpen)
{
    // A second connection to the same file plays the other writer.
    CDbError secondError;
    CGenDatabase second(&secondError);
    ASSERT_EQ(second.OpenDatabase(file.path()), 1);
    const int zeta = eventId(u"Zeta"_s);
    // The cases build on each other and must stay in this order: "Room 5" in the third expectation
    // was typed in the second case, and the text "Zeta meeting" in the second comes from the
    // first.
    const struct {
        const char *name;
        QString otherWrite;
        std::function<void(EventDialogControls &)> edit;
        QString expected; // Event|Description|Importance|Qui|Quand|Temps
    } cases[] = {
        {"description elsewhere, text here", u"UPDATE tEvent SET Description = 'Room 4'"_s,
         [](EventDialogControls &c) { c.eventText->setText(u"Zeta meeting"_s); },
         u"Zeta meeting|Room 4|3|1|2026-12-16|08:00"_s},
        {"time and priority elsewhere, description here", u"UPDATE tEvent SET Temps = '09:30', Importance = 1"_s,
         [](EventDialogControls &c) { c.description->setPlainText(u"Room 5"_s); },
         u"Zeta meeting|Room 5|1|1|2026-12-16|09:30"_s},
        {"text and user elsewhere, nothing here", u"UPDATE tEvent SET Event = 'Zeta review', Qui = 2"_s,
         [](EventDialogControls &) {}, u"Zeta review|Room 5|1|2|2026-12-16|09:30"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Earlier cases rename the event, so the text that identifies its row is read from the
        // file each time.
        const QString text = file.value(u"SELECT Event FROM tEvent WHERE ID = %1"_s.arg(zeta));
        ASSERT_TRUE(editRow(text, [&](CEventDialog &dialog) {
            // This write lands after the dialog has taken its values and before OK. If OK stored
            // all fields, it would put the old ones back over it.
            EXPECT_EQ(second.Execute(c.otherWrite + u" WHERE ID = %1"_s.arg(zeta)), 1);
            EventDialogControls controls(dialog);
            c.edit(controls);
            click(controls.ok);
        }));
        EXPECT_EQ(file.value(u"SELECT Event || '|' || Description || '|' || Importance || '|' || Qui || '|' || Quand "
                             "|| '|' || Temps FROM tEvent WHERE ID = %1"_s.arg(zeta)),
                  c.expected);
        // The list must show the stored text too, even in the last case, where the other writer
        // changed it and nothing was edited here.
        EXPECT_GE(rowOf(c.expected.section(u'|', 0, 0)), 0);
    }
}

TEST_F(AllEventsTest, OkLeavesTheAlarmAsTheAlarmWindowLeftIt)
{
    const struct {
        const char *name;
        QString script;   // what the alarm window does while the dialog is open
        QString expected; // Event|Alarme of the event, then the alarm's moment
    } cases[] = {
        // Still up: it has taken the alarm off the event; a link written back
        // would point at a row that the window deletes.
        {"window up", u"dump"_s, u"Future plans|0|2026-12-20 09:45:00"_s},
        {"set later", u"date 2026-12-21;time 07:00;click setLater"_s, u"Future plans|1|2026-12-21 07:00:00"_s},
    };
    const int future = eventId(u"Future"_s);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case changes both rows, so they are put back first. The refresh below then gives
        // the list the old text and the alarm link again.
        file.exec(u"UPDATE tEvent SET Event = 'Future', Alarme = 1 WHERE ID = %1"_s.arg(future));
        file.exec(u"UPDATE tAlarme SET DateAlarme = '2026-12-20 09:45:00' WHERE ID = 1"_s);
        ASSERT_TRUE(mode->Refresh(true));
        ASSERT_TRUE(editRow(u"Future"_s, [&](CEventDialog &dialog) {
            EventDialogControls controls(dialog);
            // The dialog opens with the alarm still linked, so it holds a link that the alarm
            // window is about to change.
            EXPECT_TRUE(controls.alarm->isChecked());
            // The alarm program works on the same file, for alarm 1, while the dialog is open.
            const BellwickResult shown = runBellwick({file.path(), u"1"_s}, c.script);
            EXPECT_TRUE(shown.messages.isEmpty()) << shown.messages.join(u'\n').toStdString();
            controls.eventText->setText(u"Future plans"_s);
            click(controls.ok);
        }));
        EXPECT_EQ(file.value(u"SELECT Event || '|' || Alarme FROM tEvent WHERE ID = %1"_s.arg(future)) + u'|'
                      + file.value(u"SELECT DateAlarme FROM tAlarme WHERE ID = 1"_s),
                  c.expected);
    }
}

TEST_F(AllEventsTest, CancelReloadsAndDeleteRemovesTheRow)
{
    const QList<const CListRow *> before = rowObjects();
    ASSERT_TRUE(editRow(u"Yoga"_s, [](CEventDialog &dialog) {
        EventDialogControls controls(dialog);
        controls.eventText->setText(u"Not kept"_s);
        click(controls.cancel);
    }));
    // The old row objects may be gone by now, so their addresses are compared but not followed.
    EXPECT_NE(rowObjects(), before);
    EXPECT_TRUE(shownTexts().contains(u"Yoga"_s));
    EXPECT_FALSE(mode->isEditing());

    ASSERT_TRUE(editRow(u"Yoga"_s, [](CEventDialog &dialog) { click(EventDialogControls(dialog).deleteButton); }));
    EXPECT_EQ(shownTexts(), (QStringList{u"Late breakfast"_s, u"Holiday"_s, u"Alpha"_s, u"Zeta"_s, u"Future"_s}));
    EXPECT_EQ(file.intValue(u"SELECT COUNT(*) FROM tEvent WHERE Event = 'Yoga'"_s), 0);
}

TEST_F(AllEventsTest, ANewEventIsCreatedForTodayAllDay)
{
    // WHO holds a position in the user list, not an id. Position 2 is O'Neil, whose id is 3.
    CSettings::writeInt(u"LAST"_s, u"WHO"_s, 2);
    ASSERT_TRUE(withEventDialog([&] { mode->OnEmptyDoubleClick(nullptr); },
                                [&](CEventDialog &dialog) {
                                    EXPECT_TRUE(mode->isEditing());
                                    EventDialogControls controls(dialog);
                                    // An event that isn't stored yet has nothing to delete.
                                    EXPECT_TRUE(controls.deleteButton->isHidden());
                                    EXPECT_EQ(controls.date->date(), wednesday);
                                    EXPECT_TRUE(controls.allDay->isChecked());
                                    controls.eventText->setText(u"Call O'Neil"_s);
                                    click(controls.ok);
                                }));
    EXPECT_FALSE(mode->isEditing());
    // The new event has no time, so it joins Holiday ahead of the 08:00 events of today.
    EXPECT_EQ(shownTexts(),
              (QStringList{u"Late breakfast"_s, u"Call O'Neil"_s, u"Holiday"_s, u"Alpha"_s, u"Yoga"_s, u"Zeta"_s,
                           u"Future"_s}));
    const int row = rowOf(u"Call O'Neil"_s);
    EXPECT_EQ(list->cellText(row, 4), u"O'Neil"_s);
    EXPECT_EQ(list->cellText(row, 3), QString());
    EXPECT_EQ(list->rowStyle(row).background, 0);

    ASSERT_TRUE(withEventDialog([&] { mode->OnEmptyDoubleClick(nullptr); },
                                [](CEventDialog &dialog) { click(EventDialogControls(dialog).cancel); }));
    // Six events from the fixture and the one created above: the cancelled dialog added none.
    EXPECT_EQ(list->rowCount(), 7);
}

TEST_F(AllEventsTest, ADoubleClickBelowTheRowsCreatesAnEvent)
{
    // The control has to be shown before the position of its last row is worth measuring.
    list->show();
    const int below = list->visualRect(list->model()->index(list->rowCount() - 1, 5)).bottom() + 20;
    // Otherwise the click would land outside the visible area and the test would prove nothing.
    ASSERT_LT(below, list->viewport()->height());
    ASSERT_TRUE(withEventDialog([&] { QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, QPoint(200, below)); },
                                [](CEventDialog &dialog) {
                                    EventDialogControls controls(dialog);
                                    controls.eventText->setText(u"From a double click"_s);
                                    click(controls.ok);
                                }));
    EXPECT_TRUE(shownTexts().contains(u"From a double click"_s));
}

TEST_F(AllEventsTest, TheUserFilterAndAConditionNarrowTheList)
{
    // The user filter holds a user id, and 2 is anne.
    appState().userFilter = 2;
    ASSERT_TRUE(mode->Refresh(true));
    EXPECT_EQ(shownTexts(), (QStringList{u"Late breakfast"_s, u"Yoga"_s}));
    // The condition is applied on top of the user filter: Alpha has priority 1 too, but belongs to
    // user 1.
    ASSERT_TRUE(mode->LoadWithFilter(u"tEvent.[Importance] = 1"_s));
    EXPECT_EQ(shownTexts(), QStringList{u"Yoga"_s});
    appState().userFilter = 0;
    // Zero lifts the user filter. Refresh keeps the condition, so both events of priority 1 are
    // listed rather than all six.
    ASSERT_TRUE(mode->Refresh(true));
    EXPECT_EQ(shownTexts(), (QStringList{u"Alpha"_s, u"Yoga"_s}));
}

TEST_F(AllEventsTest, TheFindTextMatchesTheTextOrTheDescription)
{
    struct Case {
        QString find;
        QStringList shown;
    };
    // "BREAK" shows that case is ignored, and "card" occurs in Holiday's description, not in its
    // text. Future is the one listed event without an "a".
    const Case cases[] = {
        {u"BREAK"_s, {u"Late breakfast"_s}},
        {u"card"_s, {u"Holiday"_s}},
        {u"a"_s, {u"Late breakfast"_s, u"Holiday"_s, u"Alpha"_s, u"Yoga"_s, u"Zeta"_s}},
        {u"nowhere"_s, {}},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(mode->Search(c.find));
        EXPECT_EQ(shownTexts(), c.shown) << c.find.toStdString();
    }
    // Loading with an empty filter also ends the last search, which had left no rows.
    ASSERT_TRUE(mode->LoadWithFilter(QString()));
    EXPECT_EQ(list->rowCount(), 6);
}

TEST_F(AllEventsTest, OnlyTheFirstActivationResetsTheFilter)
{
    // The pane's own mode was already activated in SetUp, so a new one is needed to see a first
    // activation. It is given by hand the database, list and host it works with, and it fills the
    // same list control.
    CAllEventsMode fresh;
    fresh.setDatabase(&file.db);
    fresh.setListControl(list);
    fresh.setHost(&pane);
    ASSERT_TRUE(fresh.LoadWithFilter(u"tEvent.[Importance] = 1"_s));
    ASSERT_TRUE(fresh.Activate());
    EXPECT_EQ(fresh.filter(), QString());
    EXPECT_EQ(list->rowCount(), 6);

    // The second activation must leave this condition in place, unlike the first.
    ASSERT_TRUE(fresh.LoadWithFilter(u"tEvent.[Importance] = 1"_s));
    ASSERT_TRUE(fresh.Activate());
    EXPECT_EQ(fresh.filter(), u"tEvent.[Importance] = 1"_s);
    EXPECT_EQ(shownTexts(), (QStringList{u"Alpha"_s, u"Yoga"_s}));

    // A later activation drops the find text.
    ASSERT_TRUE(fresh.Search(u"yoga"_s));
    EXPECT_EQ(list->rowCount(), 1);
    ASSERT_TRUE(fresh.Activate());
    EXPECT_TRUE(fresh.findText().isEmpty());
    // All six rows are back, so the condition on the priority no longer applies either.
    EXPECT_EQ(list->rowCount(), 6);
}

} // namespace
