/*
 * Holds one code and message pair, which set() overwrites and get() hands out.
 */
#include "cdberror.h"

void CDbError::set(int code, const QString &message)
{
    m_code = code;
    m_message = message;
}

int CDbError::get(QString *message, int size) const
{
    if (message && size > 0)
        *message = m_message.left(size - 1);
    return m_code;
}
