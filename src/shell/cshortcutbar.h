#pragma once

#include <QIcon>
#include <QWidget>

#include <vector>

class QScrollArea;
class QToolButton;
class QVBoxLayout;

/// A column of folders, each a list of large-icon items. One folder is open
/// at a time: its items show below its title, the titles of the later
/// folders below them. Clicking an item reports its folder and index.
class CShortcutBar : public QWidget
{
    Q_OBJECT

public:
    explicit CShortcutBar(QWidget *parent = nullptr);
    ~CShortcutBar() override;

    /// Adds a folder at the end; returns its index.
    int addFolder(const QString &name);
    /// Adds an item at the end of folder; returns its index in the folder, -1
    /// when there is no such folder.
    int addItem(int folder, const QString &text, const QIcon &icon);

    int folderCount() const { return int(m_folders.size()); }
    int itemCount(int folder) const;
    QString folderName(int folder) const;
    QString itemText(int folder, int item) const;
    /// The button of an item, null when there is none.
    QToolButton *itemButton(int folder, int item) const;
    QToolButton *folderButton(int folder) const;

    /// Opens folder (other values are ignored).
    void setSelectedFolder(int folder);
    int selectedFolder() const { return m_selected; }

    QSize sizeHint() const override;

signals:
    void itemClicked(int folder, int item);
    void folderSelected(int folder);

private:
    struct Folder {
        QToolButton *title;
        QScrollArea *area;
        QWidget *page;
        QVBoxLayout *items;
        std::vector<QToolButton *> buttons;
    };

    bool isFolder(int folder) const { return folder >= 0 && folder < folderCount(); }
    void updateFocusProxy();

    QVBoxLayout *m_layout;
    std::vector<Folder> m_folders;
    int m_selected = -1;
};
