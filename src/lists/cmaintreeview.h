#pragma once

#include <QWidget>

class CGenDatabase;

/// The project tree pane of the main window, above the today pane. Its
/// content fills it edge to edge (layout()).
class CMainTreeView : public QWidget
{
    Q_OBJECT

public:
    explicit CMainTreeView(QWidget *parent = nullptr);
    ~CMainTreeView() override;

    /// The open data file's connection (not owned), null while none is open.
    void setDatabase(CGenDatabase *db) { m_db = db; }
    CGenDatabase *database() const { return m_db; }

private:
    CGenDatabase *m_db = nullptr;
};
