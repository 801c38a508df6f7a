#pragma once

#include <QString>

class QDateEdit;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimeEdit;
class QWidget;

// The pieces the alarm window and the alarm list window share.

/// A push button that tests and dialog scripts find by name.
QPushButton *makeButton(const QString &text, const QString &name, QWidget *parent);
/// The bell at the top left of an alarm window.
QLabel *bellLabel(QWidget *parent);
/// A label in bold, a fifth larger than the window's text.
QLabel *headingLabel(const QString &name, QWidget *parent);
/// The read-only description of the alarm's item.
QPlainTextEdit *descriptionView(QWidget *parent);
/// The date and time fields of a new alarm moment.
QDateEdit *laterDateEdit(QWidget *parent);
QTimeEdit *laterTimeEdit(QWidget *parent);
