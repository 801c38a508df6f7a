#include "alarmwidgets.h"

#include "bellicon.h"
#include "store/ctypedtime.h"

#include <QDateEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimeEdit>

using namespace Qt::StringLiterals;

QPushButton *makeButton(const QString &text, const QString &name, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    return button;
}

QLabel *bellLabel(QWidget *parent)
{
    auto *icon = new QLabel(parent);
    icon->setPixmap(bellPixmap(48));
    icon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    return icon;
}

QLabel *headingLabel(const QString &name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    QFont font = label->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.2);
    label->setFont(font);
    return label;
}

QPlainTextEdit *descriptionView(QWidget *parent)
{
    auto *description = new QPlainTextEdit(parent);
    description->setObjectName(u"description"_s);
    description->setReadOnly(true);
    description->setTabChangesFocus(true);
    return description;
}

QDateEdit *laterDateEdit(QWidget *parent)
{
    auto *date = new QDateEdit(parent);
    date->setObjectName(u"laterDate"_s);
    date->setCalendarPopup(true);
    return date;
}

namespace {

/// Gives the later time field the time its typed digits spell ("1919" is
/// 19:19; see CTypedTime), as the main program's time fields do.
class CLaterTimeTyping : public QObject
{
public:
    explicit CLaterTimeTyping(QTimeEdit *edit)
        : QObject(edit)
        , m_edit(edit)
    {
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

QTimeEdit *laterTimeEdit(QWidget *parent)
{
    auto *time = new QTimeEdit(parent);
    time->setObjectName(u"laterTime"_s);
    time->setDisplayFormat(u"HH:mm"_s);
    new CLaterTimeTyping(time);
    return time;
}
