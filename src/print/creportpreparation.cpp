#include "print/creportpreparation.h"

#include "appstate/cappstate.h"
#include "lists/clistmode.h"
#include "store/cgendatabase.h"
#include "store/cgenrecordset.h"
#include "store/clistrow.h"
#include "store/ctransaction.h"

namespace {

constexpr int lowestPriority = 3;

} // namespace

CReportPreparation::CReportPreparation(CListMode &mode, const QString &workTable, int firstColumn)
    : m_mode(mode)
    , m_table(workTable)
    , m_firstColumn(firstColumn)
{
}

CReportPreparation::~CReportPreparation() = default;

bool CReportPreparation::fill(const QString &filter, const RowValues &values, const QString &extraCondition,
                              const LoadHook &hook)
{
    const QString shownFilter = m_mode.filter();
    const QString shownFindText = m_mode.findText();
    const QString shownCondition = m_mode.extraCondition();

    m_mode.setExtraCondition(extraCondition);
    m_mode.setFindText(QString());
    if (hook)
        hook(true);
    const bool loaded = m_mode.Reload(filter, false);
    if (hook)
        hook(false);
    m_mode.setExtraCondition(shownCondition);

    const bool written = loaded && writeRows(values);

    // Also after a failed load: the row list is empty then, and the rows on
    // screen must have their row objects again.
    m_mode.setFindText(shownFindText);
    m_mode.Reload(shownFilter, true);
    return written;
}

bool CReportPreparation::writeRows(const RowValues &values)
{
    CGenDatabase *db = m_mode.database();
    if (!db)
        return false;
    return runInTransaction(*db, [&] {
        if (!db->DeleteWhere(m_table, QString()))
            return false;
        int number = 0;
        for (const std::unique_ptr<CListRow> &row : m_mode.rows()) {
            const QStringList columns = values(*row, ++number);
            if (columns.isEmpty())
                continue;
            if (!db->AddNewRow(m_rs, m_table))
                return false;
            for (int i = 0; i < columns.size(); ++i)
                m_rs->SetField(m_firstColumn + i, columns.at(i));
            if (!db->Update(m_rs.get()))
                return false;
        }
        return true;
    });
}

QString CReportPreparation::title(const QString &caption)
{
    return caption + appState().dataFilePath;
}

bool CReportPreparation::printsPriority(int priority)
{
    return priority < lowestPriority || appState().options.printLow != 0;
}
