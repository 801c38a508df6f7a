#pragma once

#include <QWidget>

class CGenDatabase;
class CProjectTree;
class QLabel;

/// The project tree pane of the main window, above the today pane: the
/// caption "Project" and the project tree below it.
class CMainTreeView : public QWidget
{
    Q_OBJECT

public:
    explicit CMainTreeView(QWidget *parent = nullptr);
    ~CMainTreeView() override;

    CProjectTree *tree() const { return m_tree; }

    /// Gives the tree the open data file's connection (not owned) and
    /// rebuilds it; null while no file is open.
    void setDatabase(CGenDatabase *db);
    CGenDatabase *database() const { return m_db; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeTree();

    CGenDatabase *m_db = nullptr;
    QLabel *m_caption = nullptr;
    CProjectTree *m_tree = nullptr;
};
