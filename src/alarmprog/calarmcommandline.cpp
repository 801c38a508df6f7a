/*
 * Splits the joined arguments at the last space: "/my files/a.db 12" gives the path "/my
 * files/a.db" and the id 12; without a space everything is path.
 */
#include "calarmcommandline.h"

#include "store/cgenrecordset.h"

using namespace Qt::StringLiterals;

CAlarmCommandLine::CAlarmCommandLine(const QStringList &arguments)
    : m_text(arguments.join(u' '))
    , m_split(m_text.lastIndexOf(u' '))
{
}

QString CAlarmCommandLine::path() const
{
    return hasIdentifier() ? m_text.left(m_split) : m_text;
}

QString CAlarmCommandLine::idText() const
{
    return hasIdentifier() ? m_text.mid(m_split + 1) : QString();
}

int CAlarmCommandLine::id() const
{
    return CGenRecordSet::toInt(idText());
}
