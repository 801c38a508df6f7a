/*
 * Shows the periodic rules of one kind as a list and turns clicks into sorting, editing and
 * creating rules. A load goes through Fill(), which runs the text of BuildQuery() and makes one
 * CPeriodicRecord per row, and DrawRow() puts each into its cells. m_shownKind decides the query,
 * the headings and the content of the last two columns, so these must be changed together. Editing
 * and creating share runDialog() and then save the rule and copy its occurrences inside one
 * recorded change.
 */
#include "cperiodicmode.h"

#include "appstate/cappstate.h"
#include "lists/listimages.h"
#include "periodic/cperiodicdialog.h"
#include "store/cgendatabase.h"
#include "store/cperiodicrecord.h"
#include "store/crecordedchange.h"
#include "store/periodiccopy.h"
#include "store/rowsaving.h"

#include <QStringList>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Lower bound in pixels; periodicityWidth() widens it when the list's font needs more.
constexpr int periodicityColumnWidth = 110;

/// The ORDER BY text of each column, ascending and descending. "%s" stands
/// for the column that the shown kind puts there.
struct OrderTexts {
    QString ascending;
    QString descending;
};

// Indexed by Column, so the entries must stay in the order of that enum. Only the first term is
// reversed by DESC; the others stay ascending, so rules with equal first terms keep the same order
// both ways. The kind column sorts by periodicity because the query already holds a single kind.
const std::array<OrderTexts, 6> orderTexts = {{
    {u"tPeriodique.Periodicite, tPeriodique.Param2, tPeriodique.Param1, tPeriodique.Heure, tPeriodique.Tache"_s,
     u"tPeriodique.Periodicite DESC, tPeriodique.Param2, tPeriodique.Param1, tPeriodique.Heure, tPeriodique.Tache"_s},
    {u"tPeriodique.Alarme, tPeriodique.Periodicite, tPeriodique.Param2, tPeriodique.Param1, tPeriodique.Heure, "
     "tPeriodique.Tache"_s,
     u"tPeriodique.Alarme DESC, tPeriodique.Periodicite, tPeriodique.Param2, tPeriodique.Param1, tPeriodique.Heure, "
     "tPeriodique.Tache"_s},
    {u"tPeriodique.Periodicite, tPeriodique.Param2, tPeriodique.Param1, tPeriodique.Heure, tPeriodique.Tache"_s,
     u"tPeriodique.Periodicite DESC, tPeriodique.Param2, tPeriodique.Param1, tPeriodique.Heure, tPeriodique.Tache"_s},
    {u"tCollaborateur.Initiales, tPeriodique.Periodicite, tPeriodique.Param2, tPeriodique.Param1, "
     "tPeriodique.Heure, tPeriodique.Tache"_s,
     u"tCollaborateur.Initiales DESC, tPeriodique.Periodicite, tPeriodique.Param2, tPeriodique.Param1, "
     "tPeriodique.Heure, tPeriodique.Tache"_s},
    {u"%s, tPeriodique.Periodicite, tPeriodique.Param2, tPeriodique.Param1"_s,
     u"%s DESC, tPeriodique.Periodicite, tPeriodique.Param2, tPeriodique.Param1"_s},
    {u"%s, tPeriodique.Periodicite, tPeriodique.Param2, tPeriodique.Param1, tPeriodique.Heure"_s,
     u"%s DESC, tPeriodique.Periodicite, tPeriodique.Param2, tPeriodique.Param1, tPeriodique.Heure"_s},
}};

const QString &orderText(int column, bool ascending)
{
    // The index is not checked here: callers pass KindColumn or a column that OnHeaderClick() has
    // let through.
    const OrderTexts &texts = orderTexts[std::size_t(column)];
    return ascending ? texts.ascending : texts.descending;
}

} // namespace

CPeriodicMode::CPeriodicMode()
{
    // These three fields belong together: orderPart() picks the replacement for "%s" by
    // m_sortColumn but finds it in m_orderBy.
    m_sortColumn = KindColumn;
    m_sortAscending = true;
    m_orderBy = orderText(KindColumn, true);
}

CPeriodicMode::~CPeriodicMode() = default;

void CPeriodicMode::OnCellClick(ListHit &)
{
}

void CPeriodicMode::OnRowSelected(ListHit &hit)
{
    // The cast holds because Fill() creates each row as a CPeriodicRecord.
    const auto *record = static_cast<const CPeriodicRecord *>(RowAt(hit));
    if (record && nextClient())
        nextClient()->Notify(QString::number(record->id));
}

void CPeriodicMode::OnHeaderClick(int column)
{
    // Any other number would index outside orderTexts.
    if (column < KindColumn || column > FifthColumn)
        return;
    // A new column starts ascending, the current one turns round. Two clicks on "Who?" sort by
    // initials and then by initials descending; a click on "Alarm" after that is ascending again.
    if (column != m_sortColumn) {
        m_sortColumn = column;
        m_sortAscending = true;
    } else {
        m_sortAscending = !m_sortAscending;
    }
    m_orderBy = orderText(column, m_sortAscending);
    Refresh(true);
}

bool CPeriodicMode::runDialog(CPeriodicRecord *record)
{
    // Declared before the dialog, so it is released only after the dialog is destroyed.
    const CEditingScope editing(*this);
    CPeriodicDialog dialog(record, database(), listControl());
    return dialog.exec() == QDialog::Accepted;
}

void CPeriodicMode::OnRowDoubleClick(ListHit &hit)
{
    auto *record = static_cast<CPeriodicRecord *>(RowAt(hit));
    if (!record || !database())
        return;
    // The dialog shows the rule as stored now, and its OK writes only what
    // was changed in it: the last copy date above all, which the copy moves.
    if (!record->reload(*database())) {
        // record is not used after this call, since loading builds new row objects.
        LoadWithFilter(filter());
        return;
    }
    // Taken after reload() and before the dialog, so that the differences saveEdits() finds are
    // the user's alone and not changes stored earlier by someone else.
    CPeriodicRecord before;
    before.CopyFrom(*record);
    if (!runDialog(record)) {
        // Cancel, or the rule was deleted.
        LoadWithFilter(filter());
        return;
    }
    // The occurrences copied for the changed rule belong to the same step.
    const CRecordedChange step(*database(), u"Edit periodic item"_s);
    // Filled by saveEdits() but not consulted: the copy and the redraw follow every successful
    // return.
    bool changed = false;
    if (!saveEdits(*database(), *record, before, changed)) {
        // A file another program holds keeps the rows shown, which are what
        // it holds; a row deleted meanwhile goes with a reload.
        if (!database()->lastFailureWasBusy())
            LoadWithFilter(filter());
        return;
    }
    // The copy comes first because it moves the last copy date in the file; reload() then brings
    // that date into the row object. Only this row is redrawn, at its present index, so it is not
    // sorted anew here.
    copyPeriodicItems(*database());
    record->reload(*database());
    DrawRow(record->index(), record, false);
}

void CPeriodicMode::OnEmptyDoubleClick(ListHit *)
{
    if (!database())
        return;
    // A new rule starts with the kind on show and the current project. The object lives only in
    // this call; the list gets its own from the load at the end.
    CPeriodicRecord record(m_shownKind, appState().currentProject);
    if (!runDialog(&record))
        return;
    const CRecordedChange step(*database(), u"New periodic item"_s);
    bool changed = false;
    if (!record.SaveRow(*database(), changed, true))
        return;
    // Copied before the list reads the rules, so that the new rule's row
    // object holds the last copy date the copy moved.
    copyPeriodicItems(*database());
    updateHeader(QString());
    LoadWithFilter(filter());
}

QString CPeriodicMode::Name() const
{
    // setModeIndex() accepts only the two kinds, so the empty name is a mere fallback.
    switch (m_shownKind) {
    case CPeriodicRecord::Todo:
        return u"PERIODIC_TODO"_s;
    case CPeriodicRecord::Event:
        return u"PERIODIC_EVENT"_s;
    default:
        return QString();
    }
}

bool CPeriodicMode::SetUpColumns()
{
    // Must come before periodicityWidth(), which uses the list control unchecked.
    if (!listControl())
        return false;
    updateHeader(QString());
    const bool todos = m_shownKind == CPeriodicRecord::Todo;
    const QList<ListColumn> columns = {
        {u"Todo or event"_s, 30, Qt::AlignLeft, ListImage::Note},
        {u"Alarm"_s, 30, Qt::AlignLeft, ListImage::AlarmHeader},
        {u"Periodicity"_s, periodicityWidth()},
        {u"Who?"_s, 50},
        todos ? ListColumn{u"Task"_s, 300} : ListColumn{u"Time"_s, 70},
        todos ? ListColumn{u"Project"_s, 100} : ListColumn{u"Event"_s, 300},
    };
    listControl()->setHeaderClickable(true);
    return setUpColumnsFrom(columns, CRowStyleListCtrl::HeaderDragDrop);
}

int CPeriodicMode::periodicityWidth() const
{
    // At least the longest periodicity text in the list's font.
    const int longest = listControl()->fontMetrics().horizontalAdvance(u"Yearly: 30, September"_s) + 16;
    // The 16 pixels are room around the text. A text 128 pixels wide gives 144; one of 80 gives
    // 96, so the minimum of 110 applies.
    return std::max(periodicityColumnWidth, longest);
}

bool CPeriodicMode::Fill(const QString &filter, RowList &rows, bool show)
{
    return fillFromQuery(BuildQuery(filter, 0), rows, show, [] { return std::make_unique<CPeriodicRecord>(); });
}

void CPeriodicMode::DrawRow(int index, CListRow *row, bool insert)
{
    // The icon follows the record's own kind, while the last two cells follow the shown kind.
    // Cells are written at the row number placeRow() returns, not at index, and a negative one
    // means there is no row to fill.
    const auto *record = static_cast<const CPeriodicRecord *>(row);
    const int at = placeRow(index, insert, QString(),
                            record->kind == CPeriodicRecord::Todo ? ListImage::TodoRule : ListImage::EventRule);
    if (at < 0)
        return;
    CRowStyleListCtrl *list = listControl();
    const bool todos = m_shownKind == CPeriodicRecord::Todo;
    list->setCellImage(at, AlarmColumn, record->alarmFlag ? ListImage::Alarm : ListImage::NoAlarm);
    list->setCellText(at, PeriodicityColumn, record->periodicityDisplay);
    list->setCellText(at, WhoColumn, record->nickname);
    list->setCellText(at, FourthColumn, todos ? record->displayText : record->time);
    list->setCellText(at, FifthColumn, todos ? record->projectName : record->displayText);
    // The text colour index is the priority: 1 red, 2 navy, 3 grey.
    setRowStyle(at, RowStyle{400, record->priority, 0, false});
}

QString CPeriodicMode::orderPart() const
{
    const bool todos = m_shownKind == CPeriodicRecord::Todo;
    QString order = m_orderBy;
    if (m_sortColumn == FourthColumn) {
        order.replace(u"%s"_s, todos ? u"tPeriodique.Tache"_s : u"tPeriodique.Heure"_s);
    } else if (m_sortColumn == FifthColumn) {
        if (todos)
            order = order.append(u", tPeriodique.Tache"_s).replace(u"%s"_s, u"tProjet.Nom"_s);
        else
            order.replace(u"%s"_s, u"tPeriodique.Tache"_s);
    }
    return u" ORDER BY "_s + order;
}

QString CPeriodicMode::BuildQuery(const QString &, int)
{
    QString userCondition;
    // A user filter of 0 means all users. With events shown and user 3 the conditions read
    // "(tPeriodique.Type = 1) AND (tPeriodique.[Qui] = 3)".
    if (appState().userFilter != 0)
        userCondition = u" AND (tPeriodique.[Qui] = %1)"_s.arg(appState().userFilter);
    return CPeriodicRecord::selectText(m_shownKind) + u" WHERE (tPeriodique.Type = %1)"_s.arg(m_shownKind)
        + userCondition + u' ' + orderPart();
}

QString CPeriodicMode::DescriptionText(const ListHit &)
{
    return QString();
}

bool CPeriodicMode::setModeIndex(int index)
{
    // An unknown index leaves the shown kind as it was. A valid one only stores the kind; headings
    // and rows change when they are next set up and loaded.
    if (index != CPeriodicRecord::Todo && index != CPeriodicRecord::Event)
        return false;
    m_shownKind = index;
    return true;
}
