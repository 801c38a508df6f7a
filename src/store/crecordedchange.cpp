/*
 * Begins a step in the connection's undo journal on construction and ends it in the same journal
 * on destruction.
 */
#include "crecordedchange.h"

#include "cgendatabase.h"
#include "cundojournal.h"

CRecordedChange::CRecordedChange(CGenDatabase &db, const QString &name, const QString &mergeKey)
    : m_journal(db.undoJournal())
{
    if (m_journal)
        m_journal->beginStep(name, mergeKey);
}

CRecordedChange::~CRecordedChange()
{
    if (m_journal)
        m_journal->endStep();
}
