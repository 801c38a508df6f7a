/*
 * Builds and presets single widgets for the alarm windows; each belongs to the parent passed in,
 * which deletes it, while layout, values and signals stay with the caller.
 */
#include "alarmwidgets.h"

#include "bellicon.h"
#include "store/ctypedtime.h"

#include <QDateEdit>
#include <QKeyEvent>
#include <QLabel>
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
    // Top alignment keeps the bell level with the first line when the layout stretches the label
    // taller.
    icon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    return icon;
}

QLabel *headingLabel(const QString &name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    QFont font = label->font();
    font.setBold(true);
    // Scales the label's own point size, so 10 points become 12 and the heading follows the
    // application's font.
    font.setPointSizeF(font.pointSizeF() * 1.2);
    label->setFont(font);
    return label;
}

QPlainTextEdit *descriptionView(QWidget *parent)
{
    auto *description = new QPlainTextEdit(parent);
    description->setObjectName(u"description"_s);
    description->setReadOnly(true);
    // Tab stays free for moving the focus on through the window.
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

QTimeEdit *laterTimeEdit(QWidget *parent)
{
    auto *time = new QTimeEdit(parent);
    time->setObjectName(u"laterTime"_s);
    // The fixed format overrides the locale's, so five past two in the afternoon shows as 14:05.
    time->setDisplayFormat(u"HH:mm"_s);
    // Typed digits give the time they spell, as in the main program.
    new CTimeTypingFilter<QTimeEdit, QKeyEvent>(time);
    return time;
}
