#include "cprojecttree.h"

#include "appstate/cappstate.h"
#include "appstate/ccommandtable.h"
#include "appstate/commandids.h"
#include "lists/clistmode.h"
#include "store/cgendatabase.h"
#include "store/cgenrecordset.h"
#include "store/cprompt.h"
#include "store/crecordedchange.h"
#include "store/ctransaction.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QStyledItemDelegate>

#include <unordered_map>

using namespace Qt::StringLiterals;

namespace {

namespace Id = CommandId;

const QString newProjectName = u"New project"_s;
const QString askRemoveProject = u"You are going to delete some project. Do you want to continue?"_s;

// The longest project name and the longest path text shown.
constexpr int nameLength = 50;
constexpr int pathLength = 50;
const QString pathEllipsis = u"..."_s;
const QChar pathSeparator = u'\\';

// The entries of the "&New" popup of the main window's "&File" menu; 0 is
// a separator line.
const int newMenuEntries[] = {Id::NewFile,  0, Id::NewProject, Id::NewSubProject, 0, Id::NewTask, 0,
                              Id::NewEvent, 0, Id::NewPeriodic};

QString cutName(const QString &name)
{
    return name.left(nameLength);
}

} // namespace

// A project's item keeps its ID, its path (the tooltip) and its image
// itself: an item's own values are a list it searches for each, and set one
// by one they would each be announced to the view.
class CProjectTree::ProjectItem : public QTreeWidgetItem
{
public:
    ProjectItem(int id, const QString &name, const QString &path, const QIcon &icon)
        : QTreeWidgetItem(QStringList{name}, UserType)
        , m_id(id)
        , m_path(path)
        , m_icon(icon)
    {
        setFlags(flags() | Qt::ItemIsEditable);
    }

    QVariant data(int column, int role) const override
    {
        if (column == 0 && role == Qt::UserRole)
            return m_id;
        if (column == 0 && role == Qt::ToolTipRole)
            return m_path;
        if (column == 0 && role == Qt::DecorationRole)
            return m_icon;
        return QTreeWidgetItem::data(column, role);
    }

    int id() const { return m_id; }
    void setPath(const QString &path) { m_path = path; }

private:
    int m_id;
    QString m_path;
    QIcon m_icon;
};

// The label editor commits through the tree's renaming, never into the item:
// the item then shows exactly the name that was stored.
class CProjectTree::LabelDelegate : public QStyledItemDelegate
{
public:
    explicit LabelDelegate(CProjectTree *tree)
        : QStyledItemDelegate(tree)
        , m_tree(tree)
    {
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        m_tree->m_editedIndex = index;
        QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto *line = qobject_cast<QLineEdit *>(editor)) {
            line->setMaxLength(nameLength);
            line->setObjectName(u"projectNameEditor"_s);
        }
        return editor;
    }

    void setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &index) const override
    {
        auto *line = qobject_cast<QLineEdit *>(editor);
        // The editor may commit after another project was clicked: the
        // edited project is renamed, whichever is current now.
        Node *node = m_tree->findNode(index.data(Qt::UserRole).toInt());
        const QString name = line ? line->text() : QString();
        // The name is stored as typed; an emptied or blank label keeps the
        // project's name.
        if (node && !name.trimmed().isEmpty())
            m_tree->rename(node, name);
    }

private:
    CProjectTree *m_tree;
};

CProjectTree::CProjectTree(QWidget *parent)
    : QTreeWidget(parent)
    , m_client(*this)
    , m_topIcon(u":/icons/tree/top.svg"_s)
    , m_subIcon(u":/icons/tree/sub.svg"_s)
{
    setObjectName(u"projectTree"_s);
    setColumnCount(1);
    header()->hide();
    setRootIsDecorated(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    setItemDelegate(new LabelDelegate(this));
    setIconSize(QSize(16, 16));
    setUniformRowHeights(true);
    // Long names scroll sideways rather than being cut short.
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    connect(this, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *current) { onCurrentItemChanged(current); });
}

CProjectTree::~CProjectTree() = default;

void CProjectTree::Init(const QString &table, const QString &nameField, const QString &parentField,
                        const QString &orderField)
{
    m_table = table;
    m_nameField = nameField;
    m_parentField = parentField;
    m_orderField = orderField;
}

bool CProjectTree::Client::LoadWithFilter(const QString &condition)
{
    const bool built = m_tree.build(condition);
    // Nothing is selected after a rebuild.
    emit m_tree.currentProjectChanged(0);
    return built;
}

bool CProjectTree::EnsureBuilt()
{
    if (!m_needsBuilding)
        return true;
    m_needsBuilding = false;
    return LoadWithFilter(QString());
}

QString CProjectTree::projectQuery(const QString &condition) const
{
    // Every project, with whether it is a top project (parent 0); one whose
    // parent field is empty is neither and is not shown.
    QString sql =
        u"SELECT %1.[ID], %1.[%2], %1.[%3], %1.[%3] = 0 FROM %1 WHERE %1.[%3] IS NOT NULL"_s.arg(m_table, m_nameField,
                                                                                                 m_parentField);
    if (!condition.isEmpty())
        sql += u" AND "_s + condition;
    if (!m_orderField.isEmpty())
        sql += u" ORDER BY %1.[%2]"_s.arg(m_table, m_orderField);
    return sql;
}

bool CProjectTree::build(const QString &condition)
{
    CGenDatabase *db = database();
    if (!db)
        return false;
    finishLabelEditing();
    std::unique_ptr<CGenRecordSet> &rs = m_client.recordset();
    if (!db->OpenRecordset(rs, projectQuery(condition)))
        return false;

    // The tree is rebuilt without telling anyone: nothing is selected afterwards.
    const QSignalBlocker blocker(this);
    setUpdatesEnabled(false);
    clear();
    clearNodes();
    appState().currentProject = 0;
    appState().currentParentProject = 0;
    m_nodes.reserve(std::size_t(rs->rowCount()));
    m_index.reserve(rs->rowCount());

    // The items are put together outside the tree and go into it at once at
    // the end: an item in the tree tells the view of every value set. The
    // top projects come in name order, and so do the sub-projects of each
    // parent. A sub-project read before its parent is placed once the
    // parent is; one whose parent is never found (or lies in a loop of
    // parents) is not shown.
    QList<QTreeWidgetItem *> tops;
    std::unordered_map<int, std::vector<std::pair<int, QString>>> byParent;
    while (db->Next(rs.get())) {
        if (rs->GetFieldInt(3) == 1)
            addNode(rs->GetFieldInt(0), nullptr, rs->GetField(1), &tops);
        else
            byParent[rs->GetFieldInt(2)].emplace_back(rs->GetFieldInt(0), rs->GetField(1));
    }
    rs.reset();
    const int firstTop = m_nodes.empty() ? 0 : m_nodes.front()->id;
    std::vector<Node *> pending;
    for (const auto &node : m_nodes)
        pending.push_back(node.get());
    while (!pending.empty()) {
        Node *parent = pending.back();
        pending.pop_back();
        const auto children = byParent.find(parent->id);
        if (children == byParent.end())
            continue;
        for (const auto &[id, name] : children->second) {
            if (Node *child = addNode(id, parent, name))
                pending.push_back(child);
        }
    }
    addTopLevelItems(tops);
    m_needsBuilding = false;
    // The current project survives the rebuild; when it is gone (or there
    // was none) the first top project takes its place.
    if (!findNode(m_currentProject))
        m_currentProject = firstTop;
    m_currentTopProject = TopProjectOf(m_currentProject);
    // No item is current either: otherwise the view makes its first item
    // current when it next gets the focus, and that would select a project.
    setCurrentIndex(QModelIndex());
    setUpdatesEnabled(true);
    return true;
}

void CProjectTree::finishLabelEditing()
{
    // What was typed is stored before the items go.
    if (QWidget *editor = m_editedIndex.isValid() ? indexWidget(m_editedIndex) : nullptr) {
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
    m_editedIndex = QPersistentModelIndex();
}

CProjectTree::Node *CProjectTree::addNode(int id, Node *parent, const QString &name, QList<QTreeWidgetItem *> *tops)
{
    if (id <= 0 || m_index.contains(id))
        return nullptr;
    auto node = std::make_unique<Node>();
    node->id = id;
    node->name = name;
    node->parentId = parent ? parent->id : 0;
    node->topId = parent ? parent->topId : id;
    node->path = parent ? PathText(parent->id) + pathSeparator + name : name;
    // Filled in before it joins its parent, which may be in the tree already.
    node->item = new ProjectItem(id, name, node->path, parent ? m_subIcon : m_topIcon);
    if (parent) {
        parent->item->addChild(node->item);
        parent->leaf = false;
        parent->children.push_back(node.get());
    } else if (tops) {
        tops->append(node->item);
    } else {
        addTopLevelItem(node->item);
    }
    Node *added = node.get();
    m_index.insert(id, added);
    m_nodes.push_back(std::move(node));
    return added;
}

CProjectTree::Node *CProjectTree::findNode(int id) const
{
    return m_index.value(id, nullptr);
}

CProjectTree::Node *CProjectTree::nodeOf(const QTreeWidgetItem *item) const
{
    if (!item || item->type() != QTreeWidgetItem::UserType)
        return nullptr;
    return findNode(static_cast<const ProjectItem *>(item)->id());
}

void CProjectTree::clearNodes()
{
    m_index.clear();
    m_nodes.clear();
}

bool CProjectTree::SelectProject(int id)
{
    Node *node = findNode(id);
    if (!node)
        return false;
    scrollToItem(node->item);
    if (currentItem() == node->item) {
        // Selecting the selected project again still makes it current.
        node->item->setSelected(true);
        projectSelected(node->item);
    } else {
        setCurrentItem(node->item);
    }
    return true;
}

QString CProjectTree::ProjectName(int id) const
{
    const Node *node = findNode(id);
    return node ? node->name : QString();
}

QString CProjectTree::PathText(int id) const
{
    const Node *node = findNode(id);
    if (!node)
        return QString();
    const QString &path = node->path;
    if (path.size() <= pathLength)
        return path;
    const int earliest = int(path.size()) - (pathLength - int(pathEllipsis.size()));
    const int separator = int(path.indexOf(pathSeparator, earliest));
    QString end = path.mid(separator >= 0 ? separator : earliest);
    if (!end.startsWith(pathEllipsis))
        end.prepend(pathEllipsis);
    return end.left(pathLength);
}

int CProjectTree::TopProjectOf(int id) const
{
    const Node *node = findNode(id);
    return node ? node->topId : 0;
}

QString CProjectTree::ProjectFilter(const QString &format, int id, bool leaf) const
{
    QString filter = QString(format).replace(u"%d"_s, QString::number(id));
    if (leaf)
        return filter;
    if (const Node *node = findNode(id)) {
        for (const Node *child : node->children)
            filter += u" OR "_s + ProjectFilter(format, child->id, child->leaf);
    }
    return filter;
}

QList<int> CProjectTree::BranchIds(int id) const
{
    QList<int> ids{id};
    for (qsizetype i = 0; i < ids.size(); ++i) {
        if (const Node *node = findNode(ids.at(i))) {
            for (const Node *child : node->children)
                ids.append(child->id);
        }
    }
    return ids;
}

QString CProjectTree::selectionFilter(int id) const
{
    const QString format = u"tTache.Projet = %d"_s;
    if (appState().options.allSub)
        return ProjectFilter(format, id, false);
    return ProjectFilter(format, id, true);
}

void CProjectTree::onCurrentItemChanged(QTreeWidgetItem *current)
{
    if (current)
        projectSelected(current);
}

void CProjectTree::projectSelected(QTreeWidgetItem *item)
{
    const Node *node = nodeOf(item);
    m_currentProject = node ? node->id : 0;
    m_currentTopProject = node ? node->topId : 0;
    if (CDataClient *next = m_client.nextClient())
        next->Notify(selectionFilter(m_currentProject));
    appState().currentProject = m_currentProject;
    appState().currentParentProject = m_currentTopProject;
    emit currentProjectChanged(m_currentProject);
}

void CProjectTree::AddProject(bool topLevel, const QString &name)
{
    CGenDatabase *db = database();
    Node *parent = topLevel ? nullptr : findNode(m_currentProject);
    if (!db || (!topLevel && !parent))
        return;
    const QString stored = name.isEmpty() ? newProjectName : cutName(name);

    int id = 0;
    const CRecordedChange step(*db, topLevel ? u"New project"_s : u"New sub-project"_s);
    const bool added = runInTransaction(*db, [&] {
        std::unique_ptr<CGenRecordSet> rs;
        if (!db->AddNewRow(rs, m_table))
            return false;
        rs->SetField(1, stored);
        // Numbers are written out: a top project is found by its parent 0.
        rs->SetFieldInt(2, 0);
        rs->SetFieldInt(3, parent ? parent->id : 0);
        if (!db->Update(rs.get()))
            return false;
        id = int(db->MaxValue(m_table, u"ID"_s));
        return id > 0;
    });
    if (!added)
        return;

    Node *node = addNode(id, parent, stored);
    if (!node)
        return;
    if (parent)
        parent->item->setExpanded(true);
    SelectProject(id);
    if (name.isEmpty())
        editItem(node->item);
}

bool CProjectTree::RenameCurrent(const QString &name)
{
    Node *node = findNode(m_currentProject);
    return node && rename(node, name);
}

bool CProjectTree::rename(Node *node, const QString &name)
{
    CGenDatabase *db = database();
    if (!db)
        return false;
    const QString stored = cutName(name);
    // A label may be committed while the tree is being built, which reads
    // through the client's recordset.
    std::unique_ptr<CGenRecordSet> rs;
    if (!db->OpenFirst(rs, u"SELECT * FROM %1 WHERE %1.[ID] = ?"_s.arg(m_table), {node->id}) || !db->Edit(rs.get()))
        return false;
    rs->SetField(1, stored);
    if (const CRecordedChange step(*db, u"Rename project"_s); !db->Update(rs.get()))
        return false;

    node->item->setText(0, stored);
    node->name = stored;
    rebuildPaths(node);
    emit projectRenamed(node->id);
    return true;
}

void CProjectTree::rebuildPaths(Node *node)
{
    node->path = node->parentId ? PathText(node->parentId) + pathSeparator + node->name : node->name;
    node->item->setPath(node->path);
    for (Node *child : node->children)
        rebuildPaths(child);
}

void CProjectTree::RemoveCurrent()
{
    const Node *node = findNode(m_currentProject);
    CGenDatabase *db = database();
    // Only the todo list can tell whether the projects still hold tasks.
    auto *todo = dynamic_cast<CProjectTasks *>(m_client.nextClient());
    if (!node || !db || !todo)
        return;
    const int id = node->id;
    const int selectAfterwards = node->parentId ? node->parentId : node->topId;

    const QList<int> branch = BranchIds(id);
    if (!todo->MayRemoveProjects(branch))
        return;
    if (!appState().prompt->askYesNo(askRemoveProject))
        return;
    if (const CRecordedChange step(*db, u"Remove project"_s);
        !db->Execute(u"DELETE FROM "_s + m_table + u" WHERE ID IN ("_s + CGenDatabase::placeholders(branch.size())
                         + u')',
                     CGenDatabase::idValues(branch)))
        return;
    LoadWithFilter(QString());
    SelectProject(selectAfterwards);
}

void CProjectTree::RemoveMarkedTasks()
{
    if (auto *todo = dynamic_cast<CProjectTasks *>(m_client.nextClient()))
        todo->RemoveMarkedTasks();
}

void CProjectTree::NewTask()
{
    if (auto *mode = dynamic_cast<CListMode *>(m_client.nextClient()))
        mode->OnEmptyDoubleClick(nullptr);
}

void CProjectTree::paintEvent(QPaintEvent *event)
{
    QTreeWidget::paintEvent(event);
    // No item is made current on purpose (that would select a project), so
    // the style draws no item's focus: the view draws its own.
    if (!hasFocus() || currentIndex().isValid())
        return;
    QPainter painter(viewport());
    painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
    painter.drawRect(viewport()->rect().adjusted(1, 1, -1, -1));
}

void CProjectTree::focusInEvent(QFocusEvent *event)
{
    QTreeWidget::focusInEvent(event);
    viewport()->update();
}

void CProjectTree::focusOutEvent(QFocusEvent *event)
{
    QTreeWidget::focusOutEvent(event);
    viewport()->update();
}

void CProjectTree::contextMenuEvent(QContextMenuEvent *event)
{
    QTreeWidgetItem *item = event->reason() == QContextMenuEvent::Mouse ? itemAt(event->pos()) : currentItem();
    if (!item)
        return;
    if (const Node *node = nodeOf(item))
        SelectProject(node->id);
    showPopupMenu(item);
}

void CProjectTree::showPopupMenu(QTreeWidgetItem *item)
{
    QMenu menu(this);
    menu.setObjectName(u"projectTreeMenu"_s);
    for (int id : newMenuEntries) {
        const CommandInfo *command = id ? findCommand(id) : nullptr;
        if (!command) {
            menu.addSeparator();
            continue;
        }
        QAction *action = menu.addAction(QString::fromUtf16(command->menuText));
        action->setObjectName(u"command%1"_s.arg(id));
        if (id == Id::NewProject)
            connect(action, &QAction::triggered, this, [this] { AddProject(true, QString()); });
        else if (id == Id::NewSubProject)
            connect(action, &QAction::triggered, this, [this] { AddProject(false, QString()); });
        else if (id == Id::NewTask)
            connect(action, &QAction::triggered, this, [this] { NewTask(); });
    }
    // Centred on the item's row, just below it.
    const QRect row = visualItemRect(item);
    const QSize size = menu.sizeHint();
    const QPoint below(viewport()->width() / 2 - size.width() / 2, row.bottom() + 1);
    menu.exec(viewport()->mapToGlobal(below));
}
