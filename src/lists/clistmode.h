#pragma once

#include "cdataclient.h"
#include "crowstylelistctrl.h"
#include "listhit.h"
#include "rowstyle.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class CListRow;
class CProjectTree;

using RowList = std::vector<std::unique_ptr<CListRow>>;

/// Commands of the list pane's mode buttons and of the navigation menu
/// entries, passed to the mode they belong to.
enum class ListCommand {
    PreviousPeriod,
    Today,
    NextPeriod,
    TodoAll,
};

/// One column of a list as a mode sets it up.
struct ListColumn {
    QString title;
    int width = 100;
    Qt::Alignment alignment = Qt::AlignLeft;
    int headerImage = -1; // an image index: the header then shows the image alone
};

/// One list of the list pane: builds its query, fills the list control with
/// one row object per result row, refreshes itself on a timer without
/// flicker and keeps its column layout in the settings.
///
/// A mode implements the pure operations below. Fill normally is one call
/// of fillFromQuery, SetUpColumns one call of setUpColumnsFrom, and DrawRow
/// starts with placeRow and ends with setRowStyle.
class CListMode : public CDataClient
{
public:
    CListMode();
    ~CListMode() override;

    /// Empties the find text, then reloads with filter.
    bool LoadWithFilter(const QString &filter) override;
    virtual void OnCellClick(ListHit &hit) = 0;
    virtual void OnRowSelected(ListHit &hit) = 0;
    virtual void OnHeaderClick(int column) = 0;
    virtual void OnRowDoubleClick(ListHit &hit) = 0;
    /// A double click below the rows, or a command to create an item (hit is null).
    virtual void OnEmptyDoubleClick(ListHit *hit) = 0;
    /// Empties the extra condition and the find text, then loads with no filter.
    virtual bool Reset();
    /// Sets up the columns, then resets.
    virtual bool Activate();
    /// The list's name in the saved column layout ("TODO", "AGENDA_5", ...).
    virtual QString Name() const = 0;
    /// Sets the list styles, deletes every row and column, inserts the
    /// mode's columns and applies the saved layout; fails without a list
    /// control or when deleting fails.
    virtual bool SetUpColumns() = 0;
    /// Sets the row count to 0, runs the mode's query and appends one row
    /// object per result row to rows; with show each is drawn as a new row
    /// (DrawRow with insert). Without show the list control is not touched.
    virtual bool Fill(const QString &filter, RowList &rows, bool show) = 0;
    /// Writes row's cells and style into list row index: a new row with
    /// insert (the row count grows by one), otherwise in place.
    virtual void DrawRow(int index, CListRow *row, bool insert) = 0;
    virtual QString BuildQuery(const QString &filter, int variant) = 0;
    virtual QString DescriptionText(const ListHit &hit) = 0;

    /// Chooses what a mode with several variants shows (the agenda's day
    /// count, periodic todos or events); called by the pane before Activate.
    virtual bool setModeIndex(int index);
    /// Runs a command of the pane's buttons that belongs to this mode;
    /// false when the mode has no such command.
    virtual bool RunCommand(ListCommand command);

    /// A new connection: the next timed refresh reads again, and the filter
    /// of the previous file is dropped. A mode that overrides it calls this one.
    void setDatabase(CGenDatabase *db) override;

    /// Reloads the rows for filter; with show the list control is redrawn.
    bool Reload(const QString &filter, bool show);
    /// Reads into rows, without drawing them, the rows of filter with
    /// condition as the extra condition and no find text: the rows on screen,
    /// their count, the filter, the find text and the extra condition stay
    /// as they are.
    bool readRows(const QString &filter, const QString &condition, RowList &rows);
    /// Forced: reload now. Timed: at most every 5 seconds, and only when the
    /// data file was written or the day changed since the last read, redraw
    /// in place the rows that changed; when the number of rows changed, show
    /// the rows just read in full (reload when a find text is set).
    bool Refresh(bool force);
    /// The timed refresh, now: the rows that changed are redrawn in place and
    /// the selection stays, unless the number of rows changed.
    bool RefreshChanges();
    /// After this program wrote tasks only (a check box ticked in another
    /// list), the file having been at stampBefore until then: when the rows
    /// shown were read at that stamp, reads only the tasks written and
    /// changes the list only where they show; otherwise reloads.
    bool RefreshAfterTaskWrites(qint64 stampBefore);
    /// Shows only the rows whose text or description contains text.
    bool Search(const QString &text);
    /// The row object at the hit's row, null when there is none.
    CListRow *RowAt(const ListHit &hit) const;

    void saveColumnLayout() const;
    /// Applies the saved widths and order of Name() to the list control.
    void applyColumnLayout();

    CRowStyleListCtrl *listControl() const { return m_list; }
    void setListControl(CRowStyleListCtrl *list) { m_list = list; }
    QString filter() const { return m_filter; }
    QString extraCondition() const { return m_extraCondition; }
    void setExtraCondition(const QString &condition) { m_extraCondition = condition; }
    QString findText() const { return m_findText; }
    /// Sets the find text of the next load (kept in lower case) without loading.
    void setFindText(const QString &text) { m_findText = text.toLower(); }
    bool isEditing() const { return m_editing; }
    void setEditing(bool editing) { m_editing = editing; }
    const RowList &rows() const { return m_rows; }
    int rowCount() const { return m_rowCount; }
    QDateTime lastLoadTime() const { return m_lastLoad; }
    /// Restarts the 5-second period of the timed refresh now, the rows read at moment.
    void setLastLoadTime(const QDateTime &moment);

protected:
    using RowFactory = std::function<std::unique_ptr<CListRow>()>;
    using RowFilter = std::function<bool(const CListRow &)>;

    /// The usual Fill: runs sql and appends a row object made by makeRow for
    /// each result row that accept (when given) lets through.
    bool fillFromQuery(const QString &sql, RowList &rows, bool show, const RowFactory &makeRow,
                       const RowFilter &accept = {});
    /// The usual SetUpColumns: styles, columns and (with applyLayout) the saved layout.
    bool setUpColumnsFrom(const QList<ListColumn> &columns, CRowStyleListCtrl::ListStyles styles,
                          bool applyLayout = true);
    /// The usual start of DrawRow: with insert a new list row at index with
    /// the text and image of column 0, counted; otherwise column 0 of row
    /// index is rewritten in place. Returns the list row.
    int placeRow(int index, bool insert, const QString &text, int image = -1);
    /// Sets the style of list row index through the host, when there is one.
    void setRowStyle(int index, const RowStyle &style);
    /// Puts rows, just read, in the list control after the rows there; each
    /// is drawn only once the list reads it (shown on screen, say). Rows
    /// that are not this mode's own rows() are drawn at once.
    void showRowsWhenRead(const RowList &rows);
    /// Draws row index of rows() in place, as the list first reads it.
    virtual void drawRowWhenRead(int index);
    /// Takes the rows at indexes (in any order) out of the list and of
    /// rows(); the rows below move up.
    void removeRows(QList<int> indexes);
    /// Lets the owner show the header of this mode's kind for text.
    void updateHeader(const QString &text);

    /// A mark of the data file's writes that refreshChangedRows can read
    /// from, taken before the rows are read; -1 (the default) for none.
    virtual qint64 changeMark();
    /// Redraws in place the rows written since mark, reading only those;
    /// false when the whole list must be read again (the default), as when a
    /// row enters the list or changes its place in it.
    virtual bool refreshChangedRows(qint64 mark);
    /// As refreshChangedRows, where only tasks were written since mark; by
    /// default refreshChangedRows itself, for a list of tasks alone.
    virtual bool refreshWrittenTasks(qint64 mark);

    /// Rows drawn since the last clear; Fill and DrawRow keep it.
    int m_rowCount = 0;
    bool m_sortAscending = true;
    int m_sortColumn = -1;
    QString m_orderBy;
    QString m_findText;

private:
    void rememberRead(qint64 stamp, const QDate &day, qint64 mark);
    /// Fill without drawing: the count of the rows on screen stays as it is.
    bool fillUndrawn(const QString &filter, RowList &rows);
    /// Replaces the rows on screen by rows read at readAt with the file at
    /// stamp and mark, without reading them again.
    void showRows(RowList &&fresh, qint64 stamp, const QDateTime &readAt, qint64 mark);

    CRowStyleListCtrl *m_list = nullptr;
    QString m_filter;
    QString m_extraCondition;
    RowList m_rows;
    bool m_editing = false;
    QDateTime m_lastLoad;
    // When the period of the timed refresh began, on the steady clock.
    std::optional<qint64> m_periodStart;
    // What the rows on screen were read from: the data file's write stamp,
    // the day, which texts such as "today" depend on, and the change mark.
    bool m_readValid = false;
    qint64 m_readStamp = 0;
    QDate m_readDay;
    qint64 m_readMark = -1;
    // Held by the rows handed to the list undrawn: once this mode is gone, the
    // list no longer asks it to draw them.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

/// Sets a mode's editing flag while it lives, so that the timed refresh
/// waits while a dialog opened from the list is shown.
class CEditingScope
{
public:
    explicit CEditingScope(CListMode &mode);
    ~CEditingScope();

    CEditingScope(const CEditingScope &) = delete;
    CEditingScope &operator=(const CEditingScope &) = delete;

private:
    CListMode &m_mode;
    bool m_wasEditing;
};
