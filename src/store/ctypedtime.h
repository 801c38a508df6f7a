#pragma once

#include <QEvent>
#include <QObject>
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

/// Gives a time field (Edit, a QTimeEdit) the time its typed digits spell,
/// watching the key presses (KeyEvent, QKeyEvent) of the field and of its
/// line, which has the focus. Made with new on the field, which owns it.
/// A template so that this layer needs no widgets.
template<typename Edit, typename KeyEvent>
class CTimeTypingFilter : public QObject
{
public:
    explicit CTimeTypingFilter(Edit *edit)
        : QObject(edit)
        , m_edit(edit)
    {
        edit->installEventFilter(this);
        if (QObject *line = edit->focusProxy())
            line->installEventFilter(this);
    }

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress) {
            if (CTypedTime::endsTyping(event->type()))
                m_typed.reset();
            return false;
        }
        const auto *key = static_cast<const KeyEvent *>(event);
        const bool plain = !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        if (!m_typed.takeKey(key->text(), plain))
            return false;
        if (m_typed.time().isValid())
            m_edit->setTime(m_typed.time());
        return true;
    }

private:
    Edit *m_edit;
    CTypedTime m_typed;
};
