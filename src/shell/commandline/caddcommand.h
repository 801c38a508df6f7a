#pragma once

#include "ccommand.h"

struct QuickEntryDraft;

/// plenvo --add "LINE" [--dry-run] [--new-project] [--format text|json]
///     [<data file>]
/// reads a quick entry line as the window's quick entry field does (a task
/// without #project goes to the first top project) and stores the item. A
/// line naming a project that does not exist is stored only with
/// --new-project; --dry-run prints what would be stored and stores nothing.
/// A refused line ends with NothingToDo and its reason.
class CAddCommand : public CCommand
{
public:
    CAddCommand();

protected:
    QString checkArguments() override;
    int execute(CGenDatabase &db, const QString &dataFile) override;
    /// A dry run stores nothing: it reads the file only.
    bool onlyReads() const override { return has(u"dry-run"); }

private:
    void print(const QuickEntryDraft &draft, const QString &summary, int storedId, const QString &number) const;

    bool m_json = false;
};
