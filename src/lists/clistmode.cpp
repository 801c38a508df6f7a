/*
 * Keeps one list of the pane in step with the data file: a mode's Fill reads row objects into
 * m_rows, and the list control draws from them. Reload replaces everything. The timed Refresh does
 * the least that will do: nothing when neither file nor day changed, then only the rows written
 * since the last read, and last a full read that is compared with the rows shown. List row i shows
 * m_rows[i] and m_rowCount counts the rows in the control, so all three must change together. The
 * write stamp and change mark are taken before a read and remembered only after it succeeded.
 */
#include "clistmode.h"

#include "clistheader.h"
#include "clisthost.h"
#include "core/cclock.h"
#include "store/cgendatabase.h"
#include "store/cgenrecordset.h"
#include "store/clistrow.h"
#include "core/csettings.h"

#include <QStringList>

#include <algorithm>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

constexpr int refreshPeriodSeconds = 5;

const QString layoutSection = u"LIST"_s;

QString widthKey(const QString &name, int column)
{
    return u"SIZE_%1_COL%2"_s.arg(name).arg(column);
}

QString orderKey(const QString &name)
{
    return u"POSITION_"_s + name;
}

} // namespace

CListMode::CListMode() = default;

CListMode::~CListMode()
{
    // Ends the token that the drawing callback in showRowsWhenRead() watches, so a list control
    // that outlives this mode no longer calls into it.
    m_alive.reset();
}

bool CListMode::LoadWithFilter(const QString &filter)
{
    // Must come before the reload, because the rows Fill reads obey the find text.
    m_findText.clear();
    return Reload(filter, true);
}

bool CListMode::Reset()
{
    m_extraCondition.clear();
    m_findText.clear();
    return LoadWithFilter(QString());
}

bool CListMode::Activate()
{
    if (!SetUpColumns())
        return false;
    return Reset();
}

bool CListMode::setModeIndex(int)
{
    return true;
}

bool CListMode::RunCommand(ListCommand)
{
    return false;
}

void CListMode::setDatabase(CGenDatabase *db)
{
    CDataClient::setDatabase(db);
    // The remembered stamp and mark belong to the previous connection and say nothing about the
    // new file.
    m_readValid = false;
    // A filter names rows of the file it was made for (a project of the todo
    // list, say): in the newly opened file it would show other rows.
    m_filter.clear();
}

void CListMode::setLastLoadTime(const QDateTime &moment)
{
    m_lastLoad = moment;
    m_periodStart = CClock::steadyMs();
}

bool CListMode::Reload(const QString &filter, bool show)
{
    setLastLoadTime(CClock::now());
    m_filter = filter;
    // Stays false when Fill fails or nothing is shown, so a later timed refresh reads again
    // instead of trusting an old stamp.
    m_readValid = false;
    // The control is emptied before m_rows, since it draws its rows on demand from the objects
    // about to be destroyed.
    if (show && m_list) {
        m_list->deleteAllRows();
        m_rowCount = 0;
    }
    m_rows.clear();
    // The stamp is taken before reading, so that a write that lands while the
    // rows are read is seen by the next timed refresh.
    const qint64 stamp = database() ? database()->writeStamp() : 0;
    const qint64 mark = database() ? changeMark() : 0;
    if (show && m_list)
        m_list->beginFill();
    const bool filled = Fill(filter, m_rows, show);
    if (show && m_list)
        m_list->endFill();
    if (!filled) {
        m_rows.clear();
        if (show && m_list) {
            m_list->deleteAllRows();
            m_rowCount = 0;
        }
        return false;
    }
    if (show)
        rememberRead(stamp, m_lastLoad.date(), mark);
    // The row the next client was loaded for may be gone, so it loads again with 0 as its
    // argument.
    if (nextClient())
        nextClient()->Notify(u"0"_s);
    return true;
}

bool CListMode::fillUndrawn(const QString &filter, RowList &rows)
{
    // Fill counts the rows it draws; reading without drawing must leave the
    // count of the rows on screen as it is.
    const int drawn = m_rowCount;
    const bool filled = Fill(filter, rows, false);
    m_rowCount = drawn;
    return filled;
}

bool CListMode::readRows(const QString &filter, const QString &condition, RowList &rows)
{
    // Fill takes the extra condition and the find text from the members, so they are exchanged for
    // the read and put back whether or not it succeeded.
    const QString shownCondition = m_extraCondition;
    const QString shownFindText = m_findText;
    m_extraCondition = condition;
    m_findText.clear();
    const bool read = fillUndrawn(filter, rows);
    m_extraCondition = shownCondition;
    m_findText = shownFindText;
    return read;
}

bool CListMode::Refresh(bool force)
{
    // Editing holds back a forced refresh as well as the timed one; a reload would destroy the row
    // objects that RowAt() hands out.
    if (m_editing || !m_list)
        return false;
    const QDateTime now = CClock::now();
    if (force) {
        setLastLoadTime(now);
        // The header may tell what the rows read show.
        const bool loaded = Reload(m_filter, true);
        updateHeader(m_filter);
        return loaded;
    }
    // Timed on the steady clock: a clock put back does not stop the refresh.
    if (m_periodStart && CClock::steadyMs() - *m_periodStart < refreshPeriodSeconds * 1000)
        return true;
    // Reached once 5,000 ms have passed or when no period has begun. The period restarts before
    // the read, so a read that fails is tried again after a full period and not on the next call.
    setLastLoadTime(now);
    if (!database())
        return false;
    const qint64 stamp = database()->writeStamp();
    // The day counts as well as the stamp: after midnight a file nobody wrote to can still need
    // new texts.
    if (m_readValid && stamp == m_readStamp && now.date() == m_readDay)
        return true;
    // Taken before the changed rows are read: a write landing in between is then read once more
    // next time instead of being missed.
    const qint64 mark = changeMark();
    // Rows that can be read on their own: only those written since are read.
    if (m_readValid && now.date() == m_readDay && refreshChangedRows(m_readMark)) {
        rememberRead(stamp, now.date(), mark);
        return true;
    }

    RowList fresh;
    // On failure the rows on screen and their remembered stamp stay as they were, so a later
    // refresh still sees the file as changed.
    if (!fillUndrawn(m_filter, fresh))
        return false;
    if (fresh.size() != m_rows.size()) {
        updateHeader(m_filter);
        // A reload empties the find text, which the rows just read obeyed.
        if (!m_findText.isEmpty())
            return LoadWithFilter(m_filter);
        showRows(std::move(fresh), stamp, now, mark);
        return true;
    }
    // Rows are paired by position, not by ID. When A, B, C has become B, C, D, the count is the
    // same and all three places are redrawn.
    for (std::size_t i = 0; i < fresh.size(); ++i) {
        CListRow &old = *m_rows[i];
        if (fresh[i]->Equals(old))
            continue;
        // A row not drawn yet is drawn from its row object once it is shown.
        if (m_list->isRowDrawn(old.index()))
            DrawRow(old.index(), fresh[i].get(), false);
        // The old object stays and takes over the new contents, so pointers obtained from RowAt()
        // remain valid through a refresh in place.
        old.CopyFrom(*fresh[i]);
    }
    rememberRead(stamp, now.date(), mark);
    return true;
}

void CListMode::showRows(RowList &&fresh, qint64 stamp, const QDateTime &readAt, qint64 mark)
{
    // The control is emptied before the old row objects are replaced, as in Reload.
    m_list->deleteAllRows();
    m_rowCount = 0;
    if (host())
        host()->clearRowStyles();
    m_rows = std::move(fresh);
    m_list->beginFill();
    // Has to be given m_rows itself, after the move: only rows in that vector are appended
    // undrawn.
    showRowsWhenRead(m_rows);
    m_list->endFill();
    rememberRead(stamp, readAt.date(), mark);
    if (nextClient())
        nextClient()->Notify(u"0"_s);
}

bool CListMode::RefreshChanges()
{
    m_lastLoad = QDateTime();
    // Without a period start the 5-second test in Refresh lets the call through. What was
    // remembered of the last read stays, so a file not written since is still not read.
    m_periodStart.reset();
    return Refresh(false);
}

bool CListMode::RefreshAfterTaskWrites(qint64 stampBefore)
{
    if (m_editing || !m_list || !database())
        return false;
    const QDateTime now = CClock::now();
    // The short way needs rows read at exactly stampBefore. Read at 40 with stampBefore 40, they
    // lack only the task writes that followed; with stampBefore 42, something else was written in
    // between, perhaps not tasks, and everything is reloaded.
    if (m_readValid && m_readStamp == stampBefore && now.date() == m_readDay) {
        const qint64 stamp = database()->writeStamp();
        const qint64 mark = changeMark();
        if (refreshWrittenTasks(m_readMark)) {
            rememberRead(stamp, now.date(), mark);
            return true;
        }
    }
    return Refresh(true);
}

bool CListMode::Search(const QString &text)
{
    m_findText = text.toLower();
    // Calls Reload because LoadWithFilter would empty the find text just set. The filter in force
    // is replaced by an empty one.
    return Reload(QString(), true);
}

CListRow *CListMode::RowAt(const ListHit &hit) const
{
    // The negative test comes first, since the cast would turn -1 into a huge index.
    if (hit.row < 0 || std::size_t(hit.row) >= m_rows.size())
        return nullptr;
    return m_rows[std::size_t(hit.row)].get();
}

void CListMode::saveColumnLayout() const
{
    // Without columns, the saved order would be overwritten by an empty text.
    if (!m_list || m_list->columnCount() == 0)
        return;
    const QString name = Name();
    for (int column = 0; column < m_list->columnCount(); ++column)
        CSettings::writeInt(layoutSection, widthKey(name, column), m_list->columnWidth(column));
    QStringList order;
    for (int column : m_list->columnOrder())
        order.append(QString::number(column));
    CSettings::writeString(layoutSection, orderKey(name), order.join(u';'));
}

void CListMode::applyColumnLayout()
{
    if (!m_list)
        return;
    const QString name = Name();
    const int count = m_list->columnCount();
    for (int column = 0; column < count; ++column) {
        const int width = CSettings::readInt(layoutSection, widthKey(name, column), m_list->columnWidth(column));
        // Only the low 16 bits of a saved width count: 65636 gives 100. With nothing saved, the
        // column keeps its present width.
        m_list->setColumnWidth(column, width & 0xFFFF);
    }
    // The order is stored as single-digit indexes separated by ";": any
    // other length is not a layout of these columns.
    const QString order = CSettings::readString(layoutSection, orderKey(name));
    // Three columns in the order 2, 0, 1 are stored as "2;0;1", which is 2 * 3 - 1 = 5 characters
    // long.
    if (count == 0 || order.size() != 2 * count - 1)
        return;
    QList<int> columns;
    // mid() runs to the end of the text: in "2;0;1", column 1 gets "0;1". This relies on toInt
    // taking the leading number and stopping at the separator.
    for (int column = 0; column < count; ++column)
        columns.append(CGenRecordSet::toInt(order.mid(2 * column)));
    m_list->setColumnOrder(columns);
}

bool CListMode::fillFromQuery(const QString &sql, RowList &rows, bool show, const RowFactory &makeRow,
                              const RowFilter &accept)
{
    // Zeroed before anything can fail, and also when nothing is drawn; fillUndrawn() puts the
    // count back for reads that leave the screen alone.
    m_rowCount = 0;
    if (!m_list || !database())
        return false;
    if (show && host())
        host()->clearRowStyles();
    if (!database()->OpenRecordset(m_rs, sql))
        return false;
    while (database()->Next(m_rs.get())) {
        std::unique_ptr<CListRow> row = makeRow();
        row->LoadRow(*m_rs);
        if (accept && !accept(*row))
            continue;
        // Counts accepted rows, not results: when the second of three is refused, the third gets
        // index 1. That keeps the index equal to the place in rows.
        row->setIndex(int(rows.size()));
        rows.push_back(std::move(row));
    }
    // The row objects hold what is shown; the rows read need not be kept.
    m_rs.reset();
    if (show)
        showRowsWhenRead(rows);
    return true;
}

bool CListMode::setUpColumnsFrom(const QList<ListColumn> &columns, CRowStyleListCtrl::ListStyles styles,
                                 bool applyLayout)
{
    if (!m_list)
        return false;
    if (host()) {
        host()->clearListStyles();
        host()->addListStyles(styles);
    } else {
        m_list->setListStyles(styles);
    }
    m_list->setEmptyText(QString());
    m_list->setWrappedLines(1);
    m_rows.clear();
    m_rowCount = 0;
    if (!m_list->deleteAllRows() || !m_list->deleteAllColumns())
        return false;
    for (const ListColumn &column : columns) {
        const int inserted = m_list->insertColumn(m_list->columnCount(), column.title, column.width, column.alignment);
        if (column.headerImage >= 0)
            m_list->setHeaderImage(inserted, column.headerImage);
    }
    // Comes after all columns are in, because the saved order is checked against their number.
    if (applyLayout)
        applyColumnLayout();
    return true;
}

int CListMode::placeRow(int index, bool insert, const QString &text, int image)
{
    if (!m_list)
        return -1;
    // Only an inserted row is counted. Rows appended undrawn were counted then and are later drawn
    // in place.
    if (insert) {
        const int row = m_list->insertRow(index, text, image);
        ++m_rowCount;
        return row;
    }
    m_list->setCellText(index, 0, text);
    m_list->setCellImage(index, 0, image);
    return index;
}

void CListMode::removeRows(QList<int> indexes)
{
    // The highest index goes first, so that removing a row does not shift those still to go: of 1
    // and 3, row 3 is taken out while 1 still names the same row. The indexes must be distinct, as
    // a repeated one would take the row that moved up.
    std::sort(indexes.begin(), indexes.end(), std::greater<int>());
    for (int index : std::as_const(indexes)) {
        if (index < 0 || std::size_t(index) >= m_rows.size())
            continue;
        m_rows.erase(m_rows.begin() + index);
        if (m_list)
            m_list->removeRow(index);
        --m_rowCount;
    }
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        m_rows[i]->setIndex(int(i));
}

void CListMode::showRowsWhenRead(const RowList &rows)
{
    if (!m_list)
        return;
    // The callback below finds its row in m_rows by index, so rows held in another vector have to
    // be drawn at once.
    if (&rows != &m_rows) {
        // Each inserting DrawRow raises m_rowCount, which is therefore the next free place on
        // every turn.
        for (const auto &row : rows)
            DrawRow(m_rowCount, row.get(), true);
        return;
    }
    // List row i shows rows()[i], as everywhere in a mode.
    m_rowCount += int(rows.size());
    // The callback holds the token weakly; a shared copy would keep it alive after the destructor
    // has let go of it.
    m_list->appendUndrawnRows(int(rows.size()), [this, alive = std::weak_ptr<bool>(m_alive)](int row) {
        if (!alive.expired())
            drawRowWhenRead(row);
    });
}

void CListMode::drawRowWhenRead(int index)
{
    // The index is tested because the call comes later, from the list, when m_rows may have
    // changed. The row already exists in the control, so it is drawn without insert.
    if (index >= 0 && std::size_t(index) < m_rows.size())
        DrawRow(index, m_rows[std::size_t(index)].get(), false);
}

void CListMode::setRowStyle(int index, const RowStyle &style)
{
    if (host())
        host()->setRowStyle(index, style);
}

void CListMode::updateHeader(const QString &text)
{
    if (owner())
        owner()->UpdateHeader(kind(), text);
}

void CListMode::rememberRead(qint64 stamp, const QDate &day, qint64 mark)
{
    m_readValid = true;
    m_readStamp = stamp;
    m_readDay = day;
    m_readMark = mark;
}

// The value returned here comes back as the argument of refreshChangedRows() at a later refresh,
// so a mode that reads changed rows on its own overrides both.
qint64 CListMode::changeMark()
{
    return -1;
}

bool CListMode::refreshChangedRows(qint64)
{
    // Sends Refresh on to reading the whole list, and RefreshAfterTaskWrites to a forced reload.
    return false;
}

bool CListMode::refreshWrittenTasks(qint64 mark)
{
    return refreshChangedRows(mark);
}

CEditingScope::CEditingScope(CListMode &mode)
    : m_mode(mode)
    , m_wasEditing(mode.isEditing())
{
    mode.setEditing(true);
}

CEditingScope::~CEditingScope()
{
    // Restores the earlier value instead of false, so that scopes can nest: an inner one that
    // found true leaves it true for the outer one.
    m_mode.setEditing(m_wasEditing);
}
