#pragma once

#include "appstate/ccommandtable.h"

#include <QObject>

#include <functional>
#include <initializer_list>
#include <map>
#include <span>

class QAction;
class QMenu;
class QMenuBar;
class QToolBar;
class QWidget;

/// The actions of the main window, one per command of the command table,
/// with its menus and toolbar. A command runs through its handler; a command
/// without a handler stays disabled, one with a handler is enabled by its
/// rule. Modal commands run with the lists' timed refresh held off.
class CFrameCommands : public QObject
{
    Q_OBJECT

public:
    using StateSource = std::function<CommandState()>;
    using Handler = std::function<void()>;

    /// The actions belong to window, whose keys trigger them; state tells
    /// the rules what the window shows.
    CFrameCommands(QWidget *window, StateSource state);
    ~CFrameCommands() override;

    QAction *action(int id) const;
    /// Makes id run handler (an empty handler disables the command again).
    void setHandler(int id, Handler handler);
    bool hasHandler(int id) const;

    /// Runs command id when its rule allows it now.
    void run(int id);

    void fillMenuBar(QMenuBar *menuBar);
    void fillToolBar(QToolBar *toolBar);

public slots:
    /// Applies the enabling rules to every action.
    void update();

private:
    QAction *createAction(const CommandInfo &command);
    void addMenu(QMenu *menu, std::initializer_list<int> entries);
    void addEntries(QMenu *menu, std::span<const int> entries);

    QWidget *m_window;
    StateSource m_state;
    std::map<int, QAction *> m_actions;
    std::map<int, Handler> m_handlers;
};
