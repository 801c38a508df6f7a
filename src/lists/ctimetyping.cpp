#include "ctimetyping.h"

#include "store/ctypedtime.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimeEdit>

namespace {

/// Watches the key presses of one time field.
class CTimeTyping : public QObject
{
public:
    explicit CTimeTyping(QTimeEdit *edit)
        : QObject(edit)
        , m_edit(edit)
    {
        // The keys reach the field's line, which has the focus, or the field.
        edit->installEventFilter(this);
        if (auto *line = edit->findChild<QLineEdit *>())
            line->installEventFilter(this);
    }

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress) {
            if (CTypedTime::endsTyping(event->type()))
                m_typed.reset();
            return false;
        }
        const auto *key = static_cast<QKeyEvent *>(event);
        if (!m_typed.takeKey(key->text(), !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))))
            return false;
        if (m_typed.time().isValid())
            m_edit->setTime(m_typed.time());
        return true;
    }

private:
    QTimeEdit *m_edit;
    CTypedTime m_typed;
};

} // namespace

void takeTypedTimes(QTimeEdit *edit)
{
    if (edit)
        new CTimeTyping(edit);
}
