/*
 * Steps a priority by arrow click, key or wheel and shows it as an icon. Each of these inputs ends
 * in stepBy, which bounds the value and passes it to setPriority; there the icon is refreshed and
 * the signal sent, on a real change only. Smaller numbers are higher priorities, so moving up
 * means -1.
 */
#include "cpriorityupdown.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QStyleOptionFocusRect>
#include <QStylePainter>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

using namespace Qt::StringLiterals;

namespace {

constexpr int iconSize = 16;
constexpr int arrowWidth = 18;
constexpr int arrowHeight = 11;

} // namespace

CPriorityUpDown::CPriorityUpDown(QWidget *parent)
    : QWidget(parent)
    , m_icon(new QLabel(this))
{
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    auto *arrows = new QVBoxLayout;
    arrows->setContentsMargins(0, 0, 0, 0);
    arrows->setSpacing(0);
    arrows->addWidget(makeArrow(Qt::UpArrow, u"priorityUp"_s, -1));
    arrows->addWidget(makeArrow(Qt::DownArrow, u"priorityDown"_s, +1));

    m_icon->setObjectName(u"priorityIcon"_s);
    m_icon->setFixedSize(iconSize, iconSize);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(6);
    layout->addLayout(arrows);
    layout->addWidget(m_icon);
    // The starting value needs its icon set here, as setPriority(2) would return early.
    updateIcon();
}

QToolButton *CPriorityUpDown::makeArrow(Qt::ArrowType arrow, const QString &name, int change)
{
    auto *button = new QToolButton(this);
    button->setObjectName(name);
    button->setArrowType(arrow);
    // The arrows take no focus themselves; a click gives it to the whole widget, so the Up and
    // Down keys work next.
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedSize(arrowWidth, arrowHeight);
    connect(button, &QToolButton::clicked, this, [this, change] {
        setFocus(Qt::MouseFocusReason);
        stepBy(change);
    });
    return button;
}

void CPriorityUpDown::setPriority(int priority)
{
    // A step up from 1 or down from 3 stops here and sends no signal.
    if (priority == m_priority)
        return;
    m_priority = priority;
    updateIcon();
    emit priorityChanged(m_priority);
}

void CPriorityUpDown::stepBy(int change)
{
    // From 3, +1 gives 4, bounded back to 3; from 7, -1 gives 6, which also becomes 3.
    setPriority(qBound(highest, m_priority + change, lowest));
}

QString CPriorityUpDown::iconPath(int priority)
{
    switch (priority) {
    case 1:
        return u":/icons/priority/high.svg"_s;
    case 3:
        return u":/icons/priority/low.svg"_s;
    default:
        return u":/icons/priority/normal.svg"_s;
    }
}

void CPriorityUpDown::updateIcon()
{
    m_icon->setPixmap(QIcon(iconPath(m_priority)).pixmap(QSize(iconSize, iconSize), devicePixelRatioF()));
}

void CPriorityUpDown::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Up:
        stepBy(-1);
        break;
    case Qt::Key_Down:
        stepBy(+1);
        break;
    default:
        QWidget::keyPressEvent(event);
    }
}

void CPriorityUpDown::wheelEvent(QWheelEvent *event)
{
    const int delta = event->angleDelta().y();
    // A purely sideways scroll has no vertical part and is left for the parent widget.
    if (delta == 0) {
        event->ignore();
        return;
    }
    // Turning the wheel away from the user moves up, as the up arrow does.
    stepBy(delta > 0 ? -1 : +1);
    event->accept();
}

void CPriorityUpDown::paintEvent(QPaintEvent *)
{
    // The frame shows that the Up and Down keys act here.
    if (!hasFocus())
        return;
    QStylePainter painter(this);
    QStyleOptionFocusRect option;
    option.initFrom(this);
    painter.drawPrimitive(QStyle::PE_FrameFocusRect, option);
}
