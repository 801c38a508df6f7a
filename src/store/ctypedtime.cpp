/*
 * Collects typed characters and reads them as a time of day. A key goes through takeKey to type,
 * which keeps or rejects each character; time then splits the text into hours and minutes, at the
 * colon or before the last two digits.
 */
#include "ctypedtime.h"

namespace {

int number(QStringView digits)
{
    int value = 0;
    for (const QChar c : digits)
        value = value * 10 + c.digitValue();
    return value;
}

} // namespace

bool CTypedTime::type(QChar c)
{
    const int digit = c.digitValue();
    if (digit < 0 && c != u':')
        return false;
    if (isComplete())
        m_typed.clear();
    // A colon needs one or two digits before it and comes once: "19:" is taken, "193:" is not.
    if (digit < 0 && (m_typed.isEmpty() || m_typed.contains(u':') || m_typed.size() > 2))
        return false;
    // Digits of other scripts are stored as 0 to 9.
    m_typed.append(digit < 0 ? c : QChar(u'0' + digit));
    return true;
}

bool CTypedTime::isComplete() const
{
    const qsizetype colon = m_typed.indexOf(u':');
    return colon < 0 ? m_typed.size() >= 4 : m_typed.size() - colon - 1 >= 2;
}

QTime CTypedTime::time() const
{
    QStringView hours = m_typed;
    QStringView minutes;
    if (const qsizetype colon = m_typed.indexOf(u':'); colon >= 0) {
        hours = QStringView(m_typed).left(colon);
        minutes = QStringView(m_typed).mid(colon + 1);
    } else if (m_typed.size() >= 3) {
        // "930" is 09:30, "1919" 19:19.
        hours = QStringView(m_typed).left(m_typed.size() - 2);
        minutes = QStringView(m_typed).right(2);
    }
    if (hours.isEmpty() || hours.size() > 2)
        return QTime();
    const int hour = number(hours);
    const int minute = number(minutes);
    // Missing minutes count as 0, so "7" gives 07:00; "193" reads as 1:93 and is invalid until
    // "1930".
    return hour < 24 && minute < 60 ? QTime(hour, minute) : QTime();
}

bool CTypedTime::takeKey(const QString &text, bool plain)
{
    if (plain && text.size() == 1 && type(text.front()))
        return true;
    reset();
    return false;
}

bool CTypedTime::endsTyping(QEvent::Type type)
{
    return type == QEvent::FocusIn || type == QEvent::MouseButtonPress || type == QEvent::Wheel;
}
