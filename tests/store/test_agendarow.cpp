// The agenda row: its cells, their texts, comparing and copying rows, and
// loading and saving the item of one cell.
#include "qstringprinter.h"
#include "store/cagendarow.h"
#include "core/cclock.h"
#include "store/ceventrecord.h"
#include "store/cgenrecordset.h"
#include "store/ctaskrow.h"
#include "testdatafile.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Sorting by ID ties a result position to a known event: position 0 is event 1, position 2 is
// event 3. The join turns the number in Qui into initials, and an event whose Qui matches no
// collaborator would drop out of the result.
const QString eventQuery = u"SELECT tEvent.[ID], tEvent.[Importance], tCollaborateur.[Initiales], tEvent.[Quand], "
                           "tEvent.[Event], tEvent.[Description], tEvent.[Alarme], tEvent.[Temps] FROM tEvent "
                           "INNER JOIN tCollaborateur ON tEvent.[Qui] = tCollaborateur.[ID] ORDER BY tEvent.[ID]"_s;

// The two nested inner joins return a task only when both its collaborator and its project exist,
// which is why SetUp inserts those rows as well.
const QString taskQuery =
    u"SELECT tTache.[ID], tTache.[Numero], tTache.[Status], tTache.[Importance], tCollaborateur.[Initiales], "
    "tTache.[Quand], tTache.[Tache], tProjet.[Nom], tTache.[Projet], tTache.[Description], tTache.[UpProjet], "
    "tTache.[Alarme] FROM tProjet INNER JOIN (tTache INNER JOIN tCollaborateur ON tTache.[Qui] = "
    "tCollaborateur.[ID]) ON tTache.[Projet] = tProjet.[ID] ORDER BY tTache.[ID]"_s;

/// Events 1 (all day), 2 (at 09:30, with an alarm) and 3 (at 09:30) and
/// task 1 of "AS" in project "House".
class AgendaRowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CClock::setNow(QDateTime(QDate(2026, 12, 16), QTime(10, 0)));
        file.exec(u"INSERT INTO tCollaborateur (ID, Nom, Initiales) VALUES (1, 'Ann', 'AS'), (2, 'Pat', 'O''Brien')"_s);
        file.exec(u"INSERT INTO tProjet (ID, Nom, MaxTaches, UpProjet) VALUES (1, 'House', 0, 0)"_s);
        // An empty Temps makes event 1 an all-day event. Event 3 belongs to collaborator 2, so its
        // texts carry the initials with the quote.
        file.exec(u"INSERT INTO tEvent (ID, Event, Description, Importance, Qui, Quand, Alarme, Temps) VALUES "
                  "(1, 'Birthday', '', 2, 1, '2026-12-16', 0, ''), (2, 'Dentist', '', 2, 1, '2026-12-16', 4, '09:30'), "
                  "(3, 'Call', '', 1, 2, '2026-12-17', 0, '09:30')"_s);
        file.exec(u"INSERT INTO tTache (ID, Numero, Tache, Description, Projet, Importance, Qui, Quand, Status, "
                  "UpProjet, Alarme) VALUES (1, '3', 'Paint the door', '', 1, 2, 1, '2026-12-16', 1, 1, 6)"_s);
    }
    void TearDown() override { CClock::setNow(QDateTime()); }

    /// Loads result row position of sql into cell column of row.
    void load(CAgendaRow &row, int kind, int column, const QString &sql, int position)
    {
        // Position counts from 0 and Next has to run once to reach the first row, hence position +
        // 1 calls. A failed ASSERT here leaves this helper only; the calling test goes on.
        std::unique_ptr<CGenRecordSet> rs;
        ASSERT_EQ(file.db.OpenRecordset(rs, sql), 1);
        for (int i = 0; i <= position; ++i)
            ASSERT_EQ(file.db.Next(rs.get()), 1);
        // Kind and column go first because LoadRow takes the target cell from them; a row without
        // a valid column refuses to load.
        row.setCellKindAndColumn(kind, column);
        ASSERT_TRUE(row.LoadRow(*rs));
    }

    // GoogleTest builds a new fixture object for each test, so rows saved or changed by one test
    // do not reach the next.
    TestDataFile file;
};

TEST_F(AgendaRowTest, CellTextsOfTasksAndEvents)
{
    // Cells of one row are filled independently: the second load must leave the event in cell 0
    // alone.
    CAgendaRow events;
    load(events, CAgendaRow::EventCells, 0, eventQuery, 0);
    load(events, CAgendaRow::EventCells, 3, eventQuery, 1);
    CAgendaRow tasks;
    load(tasks, CAgendaRow::TaskCells, 6, taskQuery, 0);

    struct Case {
        CAgendaRow *row;
        int column;
        QString display;
        QString print;
        bool alarm;
        int id;
    };
    // On screen the initials and the time follow the title, while in print the time comes first
    // and the initials are left out. Event 1 has no time and shows its bare title. The alarm flag
    // follows the stored number: 4 and 6 give true, 0 gives false. An empty cell and the columns
    // -1 and 7 give empty texts and id 0.
    const QList<Case> cases = {
        {&events, 0, u"Birthday"_s, u"Birthday"_s, false, 1},
        {&events, 3, u"Dentist (AS - 09:30)"_s, u"(09:30) Dentist"_s, true, 2},
        {&events, 1, QString(), QString(), false, 0},
        {&tasks, 6, u"Paint the door (AS - House)"_s, u"Paint the door (House)"_s, true, 1},
        {&tasks, -1, QString(), QString(), false, 0},
        {&tasks, 7, QString(), QString(), false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.column);
        EXPECT_EQ(c.row->displayText(c.column), c.display);
        EXPECT_EQ(c.row->printText(c.column), c.print);
        EXPECT_EQ(c.row->hasAlarm(c.column), c.alarm);
        EXPECT_EQ(c.row->itemId(c.column), c.id);
        EXPECT_EQ(c.row->item(c.column) != nullptr, c.id != 0);
    }
    // The typed accessors answer null when the cell holds an item of the other kind, so a caller
    // can use them to tell tasks from events.
    EXPECT_NE(tasks.task(6), nullptr);
    EXPECT_EQ(tasks.event(6), nullptr);
    EXPECT_EQ(events.task(3), nullptr);
    EXPECT_EQ(events.event(3)->time, u"09:30"_s);
}

TEST_F(AgendaRowTest, ColumnsOutsideTheSevenCellsChangeNothing)
{
    CAgendaRow row;
    row.setCellKindAndColumn(CAgendaRow::EventCells, 2);
    // A refused column must also discard the kind passed with it: TaskCells is valid by itself,
    // yet the row stays on EventCells and column 2.
    for (int column : {-1, 7, 100}) {
        row.setCellKindAndColumn(CAgendaRow::TaskCells, column);
        EXPECT_EQ(row.cellKind, CAgendaRow::EventCells);
        EXPECT_EQ(row.currentColumn, 2);
    }
    CAgendaRow fresh;
    EXPECT_EQ(fresh.rowKind, -1);
    EXPECT_EQ(fresh.cellKind, 0);
    EXPECT_EQ(fresh.currentColumn, -1);
    std::unique_ptr<CGenRecordSet> rs;
    // The recordset stands on a real event, so LoadRow can fail only for want of a column, which
    // is still -1.
    ASSERT_EQ(file.db.OpenFirst(rs, eventQuery), 1);
    EXPECT_FALSE(fresh.LoadRow(*rs));
    // Starts as true to show that SaveRow resets the flag even when it has nothing to save.
    bool changed = true;
    EXPECT_FALSE(fresh.SaveRow(file.db, changed, false));
    EXPECT_FALSE(changed);
}

TEST_F(AgendaRowTest, LoadingACellAgainReplacesItsItem)
{
    CAgendaRow row;
    load(row, CAgendaRow::EventCells, 4, eventQuery, 0);
    load(row, CAgendaRow::EventCells, 4, eventQuery, 2);
    EXPECT_EQ(row.itemId(4), 3);
    EXPECT_EQ(row.displayText(4), u"Call (O'Brien - 09:30)"_s);
}

TEST_F(AgendaRowTest, EqualsComparesTimeKindAndEveryCell)
{
    auto make = [this] {
        auto row = std::make_unique<CAgendaRow>();
        row->timeText = u"09:00"_s;
        row->rowKind = CAgendaRow::HourRow;
        load(*row, CAgendaRow::EventCells, 1, eventQuery, 1);
        return row;
    };
    const auto base = make();
    // The two rows hold separate event objects, so this passes only if Equals compares the
    // contents of the items and not their pointers.
    EXPECT_TRUE(make()->Equals(*base));

    struct Case {
        const char *name;
        std::function<void(CAgendaRow &)> change;
    };
    const QList<Case> cases = {
        {"time text", [](CAgendaRow &r) { r.timeText = u"10:00"_s; }},
        {"row kind", [](CAgendaRow &r) { r.rowKind = CAgendaRow::HourRowShaded; }},
        {"another cell filled", [this](CAgendaRow &r) { load(r, CAgendaRow::EventCells, 5, eventQuery, 0); }},
        {"the event changed", [](CAgendaRow &r) { r.event(1)->eventText = u"Doctor"_s; }},
        {"moved to another cell",
         [this](CAgendaRow &r) {
             // Builds a row with the same time text, kind and event, but with the event in cell 2
             // instead of 1, so that the position alone has to make the rows differ.
             CAgendaRow other;
             other.timeText = r.timeText;
             other.rowKind = r.rowKind;
             load(other, CAgendaRow::EventCells, 2, eventQuery, 1);
             r.CopyFrom(other);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto changed = make();
        c.change(*changed);
        // Compared both ways, since a cell filled in just one of the rows must be noticed
        // whichever side it is on.
        EXPECT_FALSE(changed->Equals(*base));
        EXPECT_FALSE(base->Equals(*changed));
    }
    // The display text is not compared: it is made when the row is drawn.
    auto drawn = make();
    drawn->displayText(1);
    EXPECT_TRUE(drawn->Equals(*base));
}

TEST_F(AgendaRowTest, CopyFromMakesItsOwnItems)
{
    CAgendaRow source;
    source.timeText = u"11:00"_s;
    source.rowKind = CAgendaRow::TaskRow;
    load(source, CAgendaRow::TaskCells, 2, taskQuery, 0);
    source.displayText(2);

    CAgendaRow copy;
    // The target starts with an event in cell 0, which the source leaves empty. CopyFrom therefore
    // has to clear cells as well as fill them.
    load(copy, CAgendaRow::EventCells, 0, eventQuery, 0);
    copy.CopyFrom(source);
    EXPECT_TRUE(copy.Equals(source));
    EXPECT_EQ(copy.item(0), nullptr);
    EXPECT_EQ(copy.cellKind, CAgendaRow::TaskCells);
    EXPECT_EQ(copy.currentColumn, 2);
    ASSERT_NE(copy.task(2), nullptr);
    EXPECT_NE(copy.task(2), source.task(2));
    // Changing the source after the copy shows that the task is not shared: the copy keeps its
    // text and still builds its display text from it.
    source.task(2)->taskText = u"Changed"_s;
    EXPECT_EQ(copy.task(2)->taskText, u"Paint the door"_s);
    EXPECT_EQ(copy.displayText(2), u"Paint the door (AS - House)"_s);
}

TEST_F(AgendaRowTest, SaveWritesTheItemOfTheCurrentColumn)
{
    CAgendaRow row;
    load(row, CAgendaRow::EventCells, 1, eventQuery, 0);
    load(row, CAgendaRow::EventCells, 3, eventQuery, 1);
    row.event(1)->eventText = u"Party"_s;
    row.event(3)->eventText = u"Not saved"_s;
    // The second load left the current column at 3. Without going back to 1, the save would
    // concern event 2 instead of event 1.
    row.setCellKindAndColumn(CAgendaRow::EventCells, 1);
    bool changed = true;
    ASSERT_TRUE(row.SaveRow(file.db, changed, false)) << file.error.message().toStdString();
    EXPECT_FALSE(changed);
    EXPECT_EQ(file.value(u"SELECT Event FROM tEvent WHERE ID = 1"_s), u"Party"_s);
    EXPECT_EQ(file.value(u"SELECT Event FROM tEvent WHERE ID = 2"_s), u"Dentist"_s);

    // Cell 5 was never loaded, so there is no item to write and the save reports false.
    row.setCellKindAndColumn(CAgendaRow::EventCells, 5);
    EXPECT_FALSE(row.SaveRow(file.db, changed, false));
}

TEST_F(AgendaRowTest, EventSaveFindsAUserWhoseNicknameHasAQuote)
{
    CEventRecord event;
    event.nickname = u"O'Brien"_s;
    event.eventText = u"Lunch"_s;
    event.date = QDateTime(QDate(2026, 12, 18), QTime(0, 0));
    event.time = u"12:30"_s;
    bool changed = false;
    // With true as the last argument the record is inserted, not updated. The nickname is looked
    // up to fill Qui, here 2, and the new id, 4 after the three events of SetUp, is put back into
    // the record.
    ASSERT_TRUE(event.SaveRow(file.db, changed, true)) << file.error.message().toStdString();
    EXPECT_EQ(event.id, 4);
    EXPECT_EQ(file.value(u"SELECT Qui || '|' || Quand || '|' || Temps || '|' || Event FROM tEvent WHERE ID = 4"_s),
              u"2|2026-12-18|12:30|Lunch"_s);

    CEventRecord stranger;
    // Pasted unescaped between quotes in a query, this text would turn into a condition that is
    // true for every collaborator, and the save would find a user. Taken as a plain name it
    // matches nobody, so the save fails and the count stays at 4.
    stranger.nickname = u"x' OR '1'='1"_s;
    EXPECT_FALSE(stranger.SaveRow(file.db, changed, true));
    EXPECT_EQ(file.intValue(u"SELECT COUNT(*) FROM tEvent"_s), 4);
}

} // namespace
