/*
 * Shows named folders one above the other, of which only the open one displays its page of icon
 * buttons. addFolder() makes a title and a hidden scroll area, addItem() adds buttons to a
 * folder's page, and setSelectedFolder() swaps the visible page. Folders and items are known by
 * their index in m_folders and buttons, and the click handlers capture these numbers, so the order
 * of the entries must not change once they are added. m_selected also decides where keyboard focus
 * goes.
 */
#include "cshortcutbar.h"

#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Besides the icons' size, this is the least width of items, titles and scroll areas, and part of
// the bar's size hint.
constexpr int itemIconSize = 32;

// An item whose label breaks into lines at its blanks when the bar is too
// narrow for it on one line.
class ShortcutItemButton : public QToolButton
{
public:
    // The label is kept apart from the button's text, which may later hold line breaks; the tool
    // tip shows it unbroken.
    ShortcutItemButton(const QString &text, QWidget *parent)
        : QToolButton(parent)
        , m_label(text)
    {
        setText(text);
        setToolTip(text);
        // Narrower than its one-line label, so that the bar's width decides.
        setMinimumWidth(itemIconSize);
    }

    QString label() const { return m_label; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QToolButton::resizeEvent(event);
        // Six pixels are kept free of text. At a width of 80 the room is 74: a label of 90 is
        // broken at every blank, one of 70 stays on one line.
        const int room = width() - 6;
        const QString shown =
            fontMetrics().horizontalAdvance(m_label) > room ? QString(m_label).replace(u' ', u'\n') : m_label;
        // Setting the text makes the layout work again, so it is done only when the breaking
        // really changes.
        if (shown != text())
            setText(shown);
    }

private:
    QString m_label;
};

} // namespace

CShortcutBar::CShortcutBar(QWidget *parent)
    : QWidget(parent)
    , m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
}

CShortcutBar::~CShortcutBar() = default;

int CShortcutBar::addFolder(const QString &name)
{
    // The new folder's index is the count before it is added. The title's click handler captures
    // it, so it has to match the place push_back gives the folder below.
    const int index = folderCount();
    Folder folder;
    folder.title = new QToolButton(this);
    folder.title->setObjectName(u"folder%1"_s.arg(index));
    folder.title->setText(name);
    folder.title->setToolButtonStyle(Qt::ToolButtonTextOnly);
    folder.title->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    folder.title->setMinimumWidth(itemIconSize);
    connect(folder.title, &QToolButton::clicked, this, [this, index] { setSelectedFolder(index); });

    folder.area = new QScrollArea(this);
    folder.area->setFrameShape(QFrame::NoFrame);
    folder.area->setWidgetResizable(true);
    folder.area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    folder.area->setMinimumWidth(itemIconSize);
    folder.area->setBackgroundRole(QPalette::Mid);
    folder.page = new QWidget;
    folder.page->setBackgroundRole(QPalette::Mid);
    folder.items = new QVBoxLayout(folder.page);
    folder.items->setContentsMargins(2, 6, 2, 6);
    folder.items->setSpacing(4);
    // The stretch stays last on the page and pushes the items to the top.
    folder.items->addStretch(1);
    folder.area->setWidget(folder.page);
    // Each page starts hidden; setSelectedFolder() is what shows one.
    folder.area->hide();

    // The open folder's page takes the free height.
    m_layout->addWidget(folder.title);
    m_layout->addWidget(folder.area, 1);
    m_folders.push_back(folder);
    // A negative m_selected means that no folder is open yet. The first folder opens itself, and
    // folderSelected is emitted before this function returns.
    if (m_selected < 0)
        setSelectedFolder(index);
    return index;
}

// Returns the item's index within its folder, or -1 for a folder that does not exist.
int CShortcutBar::addItem(int folder, const QString &text, const QIcon &icon)
{
    if (!isFolder(folder))
        return -1;
    Folder &target = m_folders[folder];
    const int index = int(target.buttons.size());
    auto *button = new ShortcutItemButton(text, target.page);
    button->setObjectName(u"item%1_%2"_s.arg(folder).arg(index));
    button->setIcon(icon);
    button->setIconSize(QSize(itemIconSize, itemIconSize));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setAutoRaise(true);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(button, &QToolButton::clicked, this, [this, folder, index] { emit itemClicked(folder, index); });
    // Inserting at index puts the button before the stretch: with two items present, the third
    // goes to place 2 and the stretch moves to 3.
    target.items->insertWidget(index, button);
    target.buttons.push_back(button);
    // The first item of the open folder becomes the target of the bar's focus, which had none
    // while the folder was empty.
    if (folder == m_selected)
        updateFocusProxy();
    return index;
}

int CShortcutBar::itemCount(int folder) const
{
    return isFolder(folder) ? int(m_folders[folder].buttons.size()) : 0;
}

QString CShortcutBar::folderName(int folder) const
{
    return isFolder(folder) ? m_folders[folder].title->text() : QString();
}

QString CShortcutBar::itemText(int folder, int item) const
{
    // The cast holds because addItem() alone fills the buttons, with ShortcutItemButton objects.
    // label() is read because text() may be broken into lines.
    const auto *button = static_cast<const ShortcutItemButton *>(itemButton(folder, item));
    return button ? button->label() : QString();
}

QToolButton *CShortcutBar::itemButton(int folder, int item) const
{
    // itemCount() is 0 for an unknown folder, so this test also rejects a bad folder index.
    if (item < 0 || item >= itemCount(folder))
        return nullptr;
    return m_folders[folder].buttons[item];
}

QToolButton *CShortcutBar::folderButton(int folder) const
{
    return isFolder(folder) ? m_folders[folder].title : nullptr;
}

void CShortcutBar::setSelectedFolder(int folder)
{
    // Clicking the title of the open folder changes nothing and emits no signal, so one folder
    // stays open.
    if (!isFolder(folder) || folder == m_selected)
        return;
    // For the first folder there is no earlier page to hide.
    if (isFolder(m_selected))
        m_folders[m_selected].area->hide();
    m_selected = folder;
    m_folders[folder].area->show();
    // Must follow the change of m_selected, whose buttons it looks at.
    updateFocusProxy();
    emit folderSelected(folder);
}

// Needs a valid m_selected, as it is used as an index unchecked. An empty folder removes the
// proxy, so that focus does not go to a button of a hidden page.
void CShortcutBar::updateFocusProxy()
{
    // Keyboard focus given to the bar goes to the open folder's first item.
    const std::vector<QToolButton *> &buttons = m_folders[m_selected].buttons;
    setFocusProxy(buttons.empty() ? nullptr : buttons.front());
}

QSize CShortcutBar::sizeHint() const
{
    // Wide enough for the folders' titles in the system font, however large.
    int width = itemIconSize + 24;
    // Starts from 32 + 24 = 56 and grows to the widest title: titles of 40 and 90 give 90. Item
    // labels do not count, as they can break into lines.
    for (const Folder &folder : m_folders)
        width = std::max(width, folder.title->sizeHint().width());
    return QSize(width, QWidget::sizeHint().height());
}
