/*
 * Runs a small task list on the real tTache table and notes what is asked of it, so that tests can
 * check calls as well as contents. Fill builds the query, has rows made and loaded from it and
 * keeps those that match the search text; DrawRow then puts a row into the list control. The event
 * methods only add a line to calls, while Fill, SetUpColumns and Reset count up. The column order
 * in BuildQuery and the field numbers in LoadRow belong together and must be changed together.
 */
#include "testlistmode.h"

#include "appstate/cappstate.h"
#include "store/cgendatabase.h"
#include "store/cgenrecordset.h"

using namespace Qt::StringLiterals;

bool TestTaskRow::Equals(const CListRow &other) const
{
    // The cast is not checked at run time, so only rows of this type may be compared or copied.
    // All the loaded fields count, even the description, which has no column of its own.
    const auto &row = static_cast<const TestTaskRow &>(other);
    return id == row.id && text == row.text && description == row.description && status == row.status;
}

void TestTaskRow::CopyFrom(const CListRow &other)
{
    const auto &row = static_cast<const TestTaskRow &>(other);
    id = row.id;
    text = row.text;
    description = row.description;
    status = row.status;
}

bool TestTaskRow::LoadRow(const CGenRecordSet &rs)
{
    id = rs.GetFieldInt(0);
    text = rs.GetField(1);
    description = rs.GetField(2);
    status = rs.GetFieldInt(3);
    return true;
}

bool TestTaskRow::SaveRow(CGenDatabase &db, bool &changed, bool)
{
    changed = false;
    return db.Execute(u"UPDATE tTache SET Tache = %1, Status = %2 WHERE ID = %3"_s.arg(CGenDatabase::quote(text))
                          .arg(status)
                          .arg(id));
}

TestTaskMode::TestTaskMode(const QString &name)
    : m_name(name)
{
}

void TestTaskMode::OnCellClick(ListHit &hit)
{
    calls.append(u"click(%1,%2)"_s.arg(hit.row).arg(hit.column));
}

void TestTaskMode::OnRowSelected(ListHit &hit)
{
    calls.append(u"selected(%1)"_s.arg(hit.row));
}

void TestTaskMode::OnHeaderClick(int column)
{
    calls.append(u"header(%1)"_s.arg(column));
}

void TestTaskMode::OnRowDoubleClick(ListHit &hit)
{
    calls.append(u"double(%1,%2)"_s.arg(hit.row).arg(hit.column));
}

void TestTaskMode::OnEmptyDoubleClick(ListHit *hit)
{
    calls.append(hit ? u"empty(%1)"_s.arg(hit->column) : u"empty()"_s);
}

bool TestTaskMode::SetUpColumns()
{
    ++columnSetUps;
    QList<ListColumn> list;
    // Widths grow by 10 per column, from 50 for column 0 to 110 for column 6, so each column can
    // be told by its width.
    for (int i = 0; i < columns; ++i)
        list.append(ListColumn{u"Column %1"_s.arg(i), 50 + 10 * i});
    return setUpColumnsFrom(list, CRowStyleListCtrl::HeaderDragDrop);
}

bool TestTaskMode::Fill(const QString &filter, RowList &rows, bool show)
{
    ++fills;
    return fillFromQuery(
        BuildQuery(filter, 0), rows, show, [] { return std::make_unique<TestTaskRow>(); },
        [this](const CListRow &row) {
            // The texts are turned to lower case but the search text is not, so it has to be in
            // lower case already to match.
            const auto &task = static_cast<const TestTaskRow &>(row);
            return m_findText.isEmpty() || task.text.toLower().contains(m_findText)
                || task.description.toLower().contains(m_findText);
        });
}

void TestTaskMode::DrawRow(int index, CListRow *row, bool insert)
{
    const auto *task = static_cast<const TestTaskRow *>(row);
    if (!insert)
        redrawn.append(index);
    // The control may put the row elsewhere than asked, so the calls after this use the returned
    // position and not index.
    const int at = placeRow(index, insert, QString::number(task->id), task->status == 1 ? 5 : 6);
    listControl()->setCellText(at, 1, task->text);
    setRowStyle(at, RowStyle{400, 0, 0, task->status != 1});
}

QString TestTaskMode::BuildQuery(const QString &filter, int)
{
    QString sql = u"SELECT tTache.ID, tTache.Tache, tTache.Description, tTache.Status FROM tTache"_s;
    if (!filter.isEmpty())
        sql += u" WHERE "_s + filter;
    return sql + u" ORDER BY tTache.ID"_s;
}

QString TestTaskMode::DescriptionText(const ListHit &hit)
{
    const auto *task = static_cast<const TestTaskRow *>(RowAt(hit));
    // A hit that belongs to no row gives an empty description.
    return task ? task->description : QString();
}

bool TestTaskMode::setModeIndex(int index)
{
    calls.append(u"index(%1)"_s.arg(index));
    return true;
}

bool TestTaskMode::RunCommand(ListCommand command)
{
    calls.append(u"command(%1)"_s.arg(int(command)));
    timerWorkSeen = appState().timerWork;
    return true;
}

bool TestTaskMode::Reset()
{
    // The count and the flag are taken before the base class does its work, so they show the state
    // at the time of the call.
    ++resets;
    timerWorkSeen = appState().timerWork;
    return CListMode::Reset();
}
