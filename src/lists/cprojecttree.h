#pragma once

#include "cdataclient.h"

#include <QHash>
#include <QIcon>
#include <QPersistentModelIndex>
#include <QTreeWidget>

#include <memory>
#include <vector>

class CGenDatabase;

/// The tasks of the projects the tree filters, as the todo list keeps them:
/// the tree asks before it removes projects. The tree's next client provides it.
class CProjectTasks
{
public:
    virtual ~CProjectTasks() = default;

    /// True when the projects projectIds may be removed: they hold no
    /// periodic todo and no task but the marked ones, which are removed
    /// after the user agreed.
    virtual bool MayRemoveProjects(const QList<int> &projectIds) = 0;
    /// Removes the tasks marked for removal, after the user agreed.
    virtual void RemoveMarkedTasks() = 0;
};

/// The tree of projects and sub-projects of tProjet. Selecting a project
/// makes it the application's current project and tells the next client
/// (the todo list of the main window) which tasks to show; projects are
/// added, renamed and removed here. The main window, the task dialog and the
/// periodic dialog each have one.
class CProjectTree : public QTreeWidget
{
    Q_OBJECT

public:
    /// Images of the tree items.
    enum Image { TopImage = 0, SubImage = 1 };

    explicit CProjectTree(QWidget *parent = nullptr);
    ~CProjectTree() override;

    /// Stores the table and the name, parent and order fields the tree is
    /// built from ("tProjet", "Nom", "UpProjet", "Nom").
    void Init(const QString &table, const QString &nameField, const QString &parentField, const QString &orderField);

    /// The tree's data client: LoadWithFilter(condition) rebuilds the tree
    /// from the projects meeting condition; its next client is told the
    /// project filter of every selection.
    CDataClient &client() { return m_client; }
    void setDatabase(CGenDatabase *db) { m_client.setDatabase(db); }
    CGenDatabase *database() const { return m_client.database(); }
    /// Rebuilds the whole tree. Fails, leaving the tree as it was, when the
    /// projects cannot be read.
    bool LoadWithFilter(const QString &condition) { return m_client.LoadWithFilter(condition); }
    /// Builds the tree unless it has been built; afterwards does nothing.
    bool EnsureBuilt();
    bool needsBuilding() const { return m_needsBuilding; }

    /// Selects the project's item, which makes it the current project. False
    /// when the tree does not show the project.
    bool SelectProject(int id);
    /// The project's name, empty when the tree does not show it.
    QString ProjectName(int id) const;
    /// The names from the top project down to the project, separated by
    /// "\", at most 50 characters: a longer path shows "..." and its end.
    QString PathText(int id) const;
    /// The top project above the project (a top project's own ID), 0 when
    /// the tree does not show it.
    int TopProjectOf(int id) const;

    /// Adds a top project, or a sub-project of the current project, named
    /// name ("New project" when empty, and then its label is edited at once)
    /// and selects it.
    void AddProject(bool topLevel, const QString &name);
    /// Stores name (cut to 50 characters) as the current project's name.
    bool RenameCurrent(const QString &name);
    /// Removes the current project and everything below it, after the todo
    /// list has checked that they hold no task and no periodic todo and the
    /// user has agreed.
    void RemoveCurrent();
    /// Lets the todo list remove its tasks marked for removal.
    void RemoveMarkedTasks();
    /// Lets the todo list create a task in the current project.
    void NewTask();

    /// format ("tTache.Projet = %d") filled with id; unless leaf, followed by
    /// " OR " and the filter of each sub-project, down the whole branch.
    QString ProjectFilter(const QString &format, int id, bool leaf) const;
    /// Project id and every project below it, down the whole branch.
    QList<int> BranchIds(int id) const;

    /// The project selected last (after a rebuild, the first top project
    /// when none was selected before), 0 for none.
    int currentProject() const { return m_currentProject; }
    int currentTopProject() const { return m_currentTopProject; }

signals:
    /// The application's current project changed: id was selected, or the
    /// tree was rebuilt (id 0) and nothing is selected.
    void currentProjectChanged(int id);
    /// Project id was renamed: its path text and those below it changed.
    void projectRenamed(int id);

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    /// With the focus and no current item, the whole view shows the focus.
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    class ProjectItem;
    struct Node {
        int id = 0;
        int parentId = 0;
        int topId = 0;
        QString name;
        QString path;
        ProjectItem *item = nullptr;
        bool leaf = true;
        std::vector<Node *> children; // in the order they were added
    };

    class Client : public CDataClient
    {
    public:
        explicit Client(CProjectTree &tree)
            : m_tree(tree)
        {
        }
        bool LoadWithFilter(const QString &condition) override;
        std::unique_ptr<CGenRecordSet> &recordset() { return m_rs; }

    private:
        CProjectTree &m_tree;
    };
    friend class Client;

    bool build(const QString &condition);
    void finishLabelEditing();
    QString projectQuery(const QString &condition) const;
    /// A node for project id under parent (none for a top project) with its
    /// item; a top project's item goes to tops when given, else into the tree.
    Node *addNode(int id, Node *parent, const QString &name, QList<QTreeWidgetItem *> *tops = nullptr);
    Node *findNode(int id) const;
    Node *nodeOf(const QTreeWidgetItem *item) const;
    void clearNodes();
    void onCurrentItemChanged(QTreeWidgetItem *current);
    void projectSelected(QTreeWidgetItem *item);
    bool rename(Node *node, const QString &name);
    void rebuildPaths(Node *node);
    void showPopupMenu(QTreeWidgetItem *item);
    /// The project filter the todo list shows for a selected project.
    QString selectionFilter(int id) const;

    Client m_client;
    QIcon m_topIcon;
    QIcon m_subIcon;
    bool m_needsBuilding = true;
    QString m_table;
    QString m_nameField;
    QString m_parentField;
    QString m_orderField;
    int m_currentProject = 0;
    int m_currentTopProject = 0;
    // Owned nodes in the order they were added; the look-ups go through the index.
    std::vector<std::unique_ptr<Node>> m_nodes;
    QHash<int, Node *> m_index;
    // The item whose label is edited.
    QPersistentModelIndex m_editedIndex;

    class LabelDelegate;
};
