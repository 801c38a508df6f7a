#pragma once

#include "quickentry/cquickentryparser.h"
#include "quickentry/quickentrystore.h"

#include <QWidget>

class CGenDatabase;
class QLabel;
class QLineEdit;

/// The quick entry field of the list pane: one line typed in the grammar of
/// CQuickEntryParser, with what it would store (or why it cannot) shown
/// live below it and its recognised parts coloured. Enter stores the item
/// as one undo step, a new project only after the user confirms it; Esc
/// leaves the field.
class CQuickEntryField : public QWidget
{
    Q_OBJECT

public:
    explicit CQuickEntryField(QWidget *parent = nullptr);

    void setDatabase(CGenDatabase *db);
    /// Reads the projects and users again and gives the line the focus.
    void activate();

    QLineEdit *lineEdit() const { return m_edit; }
    QString previewText() const;
    /// The parts of the line coloured now.
    QList<QuickEntrySpan> highlighted() const { return m_parse.spans; }

signals:
    /// An item was stored.
    void stored(const QuickEntryStored &item);
    /// Esc was pressed in the field.
    void left();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void reload();
    void reparse();
    void highlight();
    void store();

    CGenDatabase *m_db = nullptr;
    CQuickEntryParser m_parser;
    QuickEntryParse m_parse;
    QLineEdit *m_edit = nullptr;
    QLabel *m_preview = nullptr;
};
