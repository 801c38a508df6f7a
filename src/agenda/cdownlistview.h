#pragma once

#include "lists/clisthost.h"

#include <QWidget>

class CGenDatabase;
class QLabel;

/// The today pane below the project tree: a clock line above a list of the
/// day's agenda.
class CDownListView : public QWidget, public CListHost
{
    Q_OBJECT

public:
    explicit CDownListView(QWidget *parent = nullptr);
    ~CDownListView() override;

    /// The open data file's connection (not owned), null while none is open.
    void setDatabase(CGenDatabase *db) { m_db = db; }
    CGenDatabase *database() const { return m_db; }

    void RefreshCurrent() override;
    CRowStyleListCtrl *listControl() const override { return m_list; }
    QLabel *clockLine() const { return m_clock; }

private:
    QLabel *m_clock;
    CRowStyleListCtrl *m_list;
    CGenDatabase *m_db = nullptr;
};
