#pragma once

#include "store/cundojournal.h"

#include <QString>

#include <functional>

class CFrameCommands;
class CGenDatabase;
class CPrompt;

/// Undo and Redo of the main window: the journal of the window's
/// connection, the menu texts that name its next steps, and the messages
/// when a step is refused. showChanges is called after a step was applied,
/// to show the rows as they are now.
class CUndoCommands
{
public:
    CUndoCommands(CGenDatabase &db, CFrameCommands &commands, std::function<void()> showChanges);

    CUndoJournal &journal() { return m_journal; }
    bool canUndo() const { return m_journal.canUndo(); }
    bool canRedo() const { return m_journal.canRedo(); }

    void undo(CPrompt &prompt);
    void redo(CPrompt &prompt);

    /// Sets the texts of Undo and Redo after the steps changed.
    void updateTexts();

private:
    void report(bool applied, const QString &message, CPrompt &prompt);

    CUndoJournal m_journal;
    CFrameCommands &m_commands;
    std::function<void()> m_showChanges;
};
