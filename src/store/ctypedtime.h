#pragma once

#include <QEvent>
#include <QString>
#include <QTime>

/// A time of day as a user types it into a time field, one character after
/// the other: "1919" and "19:19" give 19:19, "930" 09:30, "7" 07:00. The
/// time fields take their value from it instead of typing into one section
/// of the field, where "1919" typed over a selection gave back the old time.
class CTypedTime
{
public:
    /// Takes one typed character: false, and nothing taken, for one that
    /// belongs to no time. A character after a complete time starts anew.
    bool type(QChar c);
    void reset() { m_typed.clear(); }
    /// Takes the text of a pressed key: true when it was part of a time (the
    /// field then shows time() when valid); any other key starts anew.
    /// plain: the key was pressed without Ctrl, Alt or Meta.
    bool takeKey(const QString &text, bool plain);
    /// Whether an event of type ends what was typed: the focus came, the
    /// mouse was pressed or turned.
    static bool endsTyping(QEvent::Type type);
    /// The time typed so far, invalid while the characters give none.
    QTime time() const;
    QString typed() const { return m_typed; }

private:
    bool isComplete() const;

    QString m_typed;
};
