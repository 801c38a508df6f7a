/*
 * Connects the undo journal to the Undo and Redo actions. Each change of the journal calls the
 * listener, which renames the two actions after their next steps and then updates the frame's
 * commands. undo and redo let the journal do the work and pass its result to report, which shows a
 * message if there is one and has the views refreshed.
 */
#include "cundocommands.h"

#include "cframecommands.h"
#include "appstate/commandids.h"

#include "appstate/commandids.h"
#include "store/cprompt.h"

#include <QAction>

using namespace Qt::StringLiterals;

namespace {

// The menu text of a step: its name in the text of the command, before the key.
QString withStep(const QString &text, const QString &step)
{
    // Only the first word of the old text is kept, so the function can be applied to its own
    // result: "Undo Add task", a tab and "Ctrl+Z" with the step "Edit R&D" become "Undo Edit
    // R&&D", the tab and "Ctrl+Z". The ampersand is doubled because a menu takes a single one as a
    // shortcut mark.
    const QString command = text.section(u'\t', 0, 0).section(u' ', 0, 0);
    const QString key = text.section(u'\t', 1);
    const QString named = step.isEmpty() ? command : command + u' ' + QString(step).replace(u'&', u"&&"_s);
    return key.isEmpty() ? named : named + u'\t' + key;
}

} // namespace

CUndoCommands::CUndoCommands(CGenDatabase &db, CFrameCommands &commands, std::function<void()> showChanges)
    : m_journal(db)
    , m_commands(commands)
    , m_showChanges(std::move(showChanges))
{
    // The listener holds this pointer, so the object must stay at its address while the journal
    // can call it.
    m_journal.setChangeListener([this] {
        updateTexts();
        m_commands.update();
    });
    updateTexts();
}

void CUndoCommands::updateTexts()
{
    const struct {
        int id;
        const char16_t *verb;
        QString step;
    } entries[] = {
        {CommandId::Undo, u"Undo", m_journal.undoName()},
        {CommandId::Redo, u"Redo", m_journal.redoName()},
    };
    for (const auto &entry : entries) {
        // An action that the frame does not have is skipped.
        QAction *action = m_commands.action(entry.id);
        if (!action)
            continue;
        action->setText(withStep(action->text(), entry.step));
        const QString verb = QString::fromUtf16(entry.verb);
        if (!CUndoJournal::isSupported()) {
            action->setToolTip(CUndoJournal::unsupportedReason());
            action->setStatusTip(CUndoJournal::unsupportedReason());
        } else {
            action->setToolTip(entry.step.isEmpty() ? verb : verb + u' ' + entry.step);
        }
    }
}

void CUndoCommands::undo(CPrompt &prompt)
{
    QString message;
    report(m_journal.undo(&message), message, prompt);
}

void CUndoCommands::redo(CPrompt &prompt)
{
    QString message;
    report(m_journal.redo(&message), message, prompt);
}

void CUndoCommands::report(bool applied, const QString &message, CPrompt &prompt)
{
    if (applied) {
        m_showChanges();
        return;
    }
    if (!message.isEmpty())
        prompt.showMessage(message);
    // A refused step is gone; another program's changes are shown.
    m_showChanges();
}
