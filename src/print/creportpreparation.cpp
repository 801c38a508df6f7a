#include "print/creportpreparation.h"

#include "appstate/cappstate.h"
#include "lists/creportrowsource.h"
#include "store/cgendatabase.h"
#include "store/clistrow.h"
#include "store/cquery.h"
#include "store/ctransaction.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int lowestPriority = 3;

QByteArray insertStatement(const QString &table, const QStringList &columns)
{
    const QStringList marks(columns.size(), u"?"_s);
    return (u"INSERT INTO ["_s + table + u"] (["_s + columns.join(u"], ["_s) + u"]) VALUES ("_s
            + marks.join(u", "_s) + u')')
        .toUtf8();
}

} // namespace

CReportPreparation::CReportPreparation(CReportRowSource &source, const QString &workTable, const QStringList &columns)
    : m_source(source)
    , m_table(workTable)
    , m_columns(columns)
{
}

bool CReportPreparation::fill(const QString &filter, const RowValues &values, const QString &extraCondition)
{
    RowList rows;
    return m_source.readReportRows(filter, extraCondition, rows) && writeRows(rows, values);
}

bool CReportPreparation::writeRows(const RowList &rows, const RowValues &values)
{
    CGenDatabase *db = m_source.reportDatabase();
    if (!db)
        return false;
    return runInTransaction(*db, [&] {
        if (!db->DeleteWhere(m_table, QString()))
            return false;
        CQuery insert(*db, insertStatement(m_table, m_columns).constData());
        if (!insert.isValid())
            return false;
        // An empty text is stored as one, not as NULL.
        const QString empty = u""_s;
        int number = 0;
        for (const std::unique_ptr<CListRow> &row : rows) {
            const QStringList columns = values(*row, ++number);
            if (columns.isEmpty())
                continue;
            for (int i = 0; i < m_columns.size(); ++i) {
                if (i >= columns.size())
                    insert.bindNull(i + 1);
                else
                    insert.bind(i + 1, columns.at(i).isNull() ? empty : columns.at(i));
            }
            if (!insert.exec())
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
