#pragma once

#include "quickentry/quickentrydraft.h"

#include <QDateTime>

class CGenDatabase;

/// What a stored quick entry became: the id of its task, event or periodic
/// rule (0 when nothing was stored).
struct QuickEntryStored {
    QuickEntryDraft::Kind kind = QuickEntryDraft::Task;
    int id = 0;
};

/// Stores draft through the records the dialogs use, all or nothing, as one
/// step "Quick entry" of the connection's undo journal: a task numbered
/// from its top project, an event, or a periodic rule followed by the copy
/// of its occurrences that have come; the alarm row with it; a new project
/// (draft.newProject, which the caller has had confirmed) first. now is the
/// moment a new periodic rule counts its occurrences from. On failure
/// nothing is stored and the reason is in the database's CDbError.
QuickEntryStored storeQuickEntry(CGenDatabase &db, const QuickEntryDraft &draft, const QDateTime &now);
