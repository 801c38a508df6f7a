/*
 * Runs the iCalendar export and import of the menu. Each asks its questions first, through a
 * function that was set or else through a Qt dialog, and only then writes a file or the database.
 * An export either keeps the default selection for everything or gathers the ids of the rows on
 * screen, and hands that to the exporter. An import loads and sums up the file, asks for
 * confirmation, makes a backup and then stores the items as one recorded change. Both need an open
 * data file and tell failures through the application's prompt, while a cancelled question ends
 * the command quietly.
 */
#include "shell/cicalcommands.h"

#include "appstate/cappstate.h"
#include "ical/cicalexport.h"
#include "ical/cicalimport.h"
#include "lists/clistmode.h"
#include "shell/cicalexportdialog.h"
#include "shell/cicalimportdialog.h"
#include "shell/cmainlistview.h"
#include "store/cagendarow.h"
#include "store/cbackupstore.h"
#include "store/ceventrecord.h"
#include "store/cgendatabase.h"
#include "store/cperiodicrecord.h"
#include "store/cprompt.h"
#include "store/crecordedchange.h"
#include "store/ctaskrow.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QProgressDialog>
#include <QSet>

using namespace Qt::StringLiterals;

namespace {

/// A progress dialog that shows itself only when the work takes a while;
/// its Cancel stops the work at the next report.
class CIcalProgress
{
public:
    // The range starts as 0 to 0 because the total is known only at the first report, which sets
    // it.
    CIcalProgress(QWidget *parent, const QString &text)
        : m_dialog(text, u"Cancel"_s, 0, 0, parent)
    {
        m_dialog.setObjectName(u"icalProgress"_s);
        m_dialog.setWindowTitle(u"iCalendar"_s);
        m_dialog.setWindowModality(Qt::WindowModal);
        // The dialog stays hidden as long as the work is not expected to take more than half a
        // second.
        m_dialog.setMinimumDuration(500);
        // Reaching the total must not close or reset the dialog, as the work may go on after that
        // report or come with a new total.
        m_dialog.setAutoClose(false);
        m_dialog.setAutoReset(false);
    }

    // The returned function keeps a pointer to this object, so the progress object has to outlive
    // the write() or run() that reports to it.
    std::function<bool(int, int)> callback()
    {
        return [this](int done, int total) {
            // The maximum is set before the value, which has to lie within it. A report of 12 done
            // out of 10 is shown as 10.
            m_dialog.setMaximum(total);
            m_dialog.setValue(qMin(done, total));
            // The work blocks the event loop of the window, so a click on Cancel is noticed only
            // because events are handled here.
            QCoreApplication::processEvents();
            return !m_dialog.wasCanceled();
        };
    }

private:
    QProgressDialog m_dialog;
};

// Keeps the order of first appearance and drops ids that are not positive: 5, 0, 7, 5 gives 5, 7.
// Each ids list needs its own seen set, passed along with it at every call.
void appendOnce(QList<int> &ids, QSet<int> &seen, int id)
{
    if (id > 0 && !seen.contains(id)) {
        seen.insert(id);
        ids.append(id);
    }
}

/// The items of the rows the list shows now, as they were loaded with its
/// project, user filter and find text.
CIcalExport::Selection shownItems(const CListMode &mode, ListModeId modeId)
{
    CIcalExport::Selection selection;
    // Marks the id lists filled below as the choice. The untouched default selection is what
    // Export() uses for everything.
    selection.everything = false;
    // One set for each kind, because ids of different kinds can be equal: task 4 and event 4 must
    // both be kept.
    QSet<int> tasks, events, periodic, logged;
    for (const auto &row : mode.rows()) {
        if (const auto *agenda = dynamic_cast<const CAgendaRow *>(row.get())) {
            // Each cell of an agenda row can hold a task or an event, and the same item can turn
            // up in several cells and rows.
            for (int column = 0; column < CAgendaRow::cellCount; ++column) {
                if (const CTaskRow *task = agenda->task(column))
                    appendOnce(selection.tasks, tasks, task->id);
                if (const CEventRecord *event = agenda->event(column))
                    appendOnce(selection.events, events, event->id);
            }
        } else if (const auto *task = dynamic_cast<const CTaskRow *>(row.get())) {
            if (modeId == ListModeId::Log)
                appendOnce(selection.logTasks, logged, task->id);
            else
                appendOnce(selection.tasks, tasks, task->id);
        } else if (const auto *event = dynamic_cast<const CEventRecord *>(row.get())) {
            appendOnce(selection.events, events, event->id);
        } else if (const auto *rule = dynamic_cast<const CPeriodicRecord *>(row.get())) {
            appendOnce(selection.periodic, periodic, rule->id);
        }
    }
    return selection;
}

} // namespace

// Holds the window, the database and the pane without owning them, so they have to outlive this
// object.
CIcalCommands::CIcalCommands(QWidget *window, CGenDatabase &db, CMainListView &pane)
    : m_window(window)
    , m_db(db)
    , m_pane(pane)
{
}

// One dialog serves both directions. When saving, the default suffix completes a name typed
// without one, so "plan" comes back as "plan.ics".
QString CIcalCommands::askPath(QWidget *parent, const QString &suggested, bool forSaving)
{
    QFileDialog dialog(parent, forSaving ? u"Export iCalendar"_s : u"Import iCalendar"_s);
    dialog.setObjectName(u"icalFileDialog"_s);
    dialog.setAcceptMode(forSaving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(forSaving ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilters({u"iCalendar files (*.ics *.ical *.ifb)"_s, u"All files (*)"_s});
    if (forSaving)
        dialog.setDefaultSuffix(u"ics"_s);
    // A folder is where the dialog opens; a file name is offered to save.
    if (QFileInfo(suggested).isDir())
        dialog.setDirectory(suggested);
    else if (!suggested.isEmpty())
        dialog.selectFile(suggested);
    // The list of files is tested as well, since constFirst() must not be called on an empty one.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

QString CIcalCommands::choosePath(const QString &suggested, bool forSaving)
{
    return m_pathChooser ? m_pathChooser(m_window, suggested, forSaving) : askPath(m_window, suggested, forSaving);
}

// The label is found from the mode and index the pane is at. An empty result makes the export
// dialog grey out its choice of the list shown.
QString CIcalCommands::shownListName() const
{
    const ListModeView *shown = findListView({m_pane.currentModeId(), m_pane.modeIndex()});
    return shown && m_pane.currentMode() ? QString::fromUtf16(shown->label) : QString();
}

void CIcalCommands::Export()
{
    if (!appState().fileOpen)
        return;
    const QString listName = shownListName();
    // These values hold when the chooser leaves its out parameters alone: everything, without the
    // log.
    bool everything = true;
    bool withLog = false;
    if (m_exportChooser) {
        if (!m_exportChooser(m_window, listName, &everything, &withLog))
            return;
    } else {
        CIcalExportDialog dialog(listName, m_window);
        if (dialog.exec() != QDialog::Accepted)
            return;
        everything = dialog.everything();
        withLog = dialog.withLog();
    }
    CIcalExport::Selection selection;
    // The default selection also stays when no list is current, since there are no rows to gather
    // from.
    if (!everything && m_pane.currentMode())
        selection = shownItems(*m_pane.currentMode(), m_pane.currentModeId());
    selection.withLog = withLog;

    const QFileInfo dataFile(appState().dataFilePath);
    // The name offered is that of the data file, in the same folder. completeBaseName() drops only
    // the last suffix, so plan.2.db gives plan.2.ics.
    const QString path = choosePath(dataFile.absolutePath() + u'/' + dataFile.completeBaseName() + u".ics"_s, true);
    if (path.isEmpty())
        return;

    CIcalExport exporter(m_db);
    CIcalProgress progress(m_window, u"Exporting to %1..."_s.arg(QFileInfo(path).fileName()));
    exporter.setProgress(progress.callback());
    switch (exporter.write(path, selection)) {
    case CIcalExport::Result::Written:
    case CIcalExport::Result::Cancelled:
        return;
    case CIcalExport::Result::NothingToExport:
        appState().prompt->showMessage(u"There is nothing to export: no iCalendar file was written."_s);
        return;
    case CIcalExport::Result::Failed:
        appState().prompt->showMessage(
            u"The iCalendar file %1 could not be written: %2"_s.arg(path, exporter.errorText()));
        return;
    }
}

// Returns true only when run() reports Imported. Each other way out returns false, so the caller
// does not read its lists again.
bool CIcalCommands::Import()
{
    if (!appState().fileOpen)
        return false;
    const QString path = choosePath(QFileInfo(appState().dataFilePath).absolutePath(), false);
    if (path.isEmpty())
        return false;
    CIcalImport importer(m_db);
    bool loaded = false;
    {
        // Loading happens before a progress callback is set, so the wait cursor is the only sign
        // of work. It is restored before a message or dialog appears.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        loaded = importer.load(path);
        QApplication::restoreOverrideCursor();
    }
    if (!loaded) {
        appState().prompt->showMessage(
            u"%1 cannot be imported: %2"_s.arg(QFileInfo(path).fileName(), importer.errorText()));
        return false;
    }
    const CIcalImport::Summary found = importer.summary();
    if (found.items() == 0) {
        appState().prompt->showMessage(
            u"%1 holds nothing to import (%2)."_s.arg(QFileInfo(path).fileName(), found.text()));
        return false;
    }
    const bool confirmed = m_importConfirmer
        ? m_importConfirmer(m_window, path, found.text())
        : CIcalImportDialog(path, found.text(), m_window).exec() == QDialog::Accepted;
    if (!confirmed)
        return false;

    // The backup is made after the user has agreed and before run() stores items. Without it the
    // import does not start.
    if (!backUpBeforeBulkChange(m_db.path(), *appState().prompt))
        return false;
    CIcalApplyReport report;
    CIcalProgress progress(m_window, u"Importing %1..."_s.arg(QFileInfo(path).fileName()));
    importer.setProgress(progress.callback());
    CIcalImport::Result result = CIcalImport::Result::Failed;
    {
        // The inner block ends the recorded step as soon as run() returns, so no message is shown
        // while the step is still open.
        const CRecordedChange step(m_db, u"Import iCalendar"_s);
        result = importer.run(report);
    }
    switch (result) {
    case CIcalImport::Result::Imported:
        break;
    case CIcalImport::Result::Cancelled:
        return false;
    case CIcalImport::Result::NothingToImport:
        appState().prompt->showMessage(u"Nothing was imported."_s);
        return false;
    case CIcalImport::Result::Failed:
        appState().prompt->showMessage(
            u"%1 could not be imported, nothing of it was stored: %2"_s.arg(QFileInfo(path).fileName(),
                                                                            importer.errorText()));
        return false;
    }
    // Say what could not be held exactly; a plain import needs no message.
    QStringList lines;
    if (report.expandedComponents)
        lines.append(u"%1 recurring items were imported as %2 single occurrences."_s.arg(report.expandedComponents)
                         .arg(report.occurrences));
    if (report.alarmsInPast)
        lines.append(u"%1 alarms had already passed and were not set."_s.arg(report.alarmsInPast));
    if (report.skippedAlarms)
        lines.append(u"%1 alarms after the earliest of their item were skipped: an item keeps one alarm."_s.arg(
            report.skippedAlarms));
    if (report.skippedComponents || report.skippedProperties)
        lines.append(u"%1 components and %2 properties that do not map were skipped."_s.arg(report.skippedComponents)
                         .arg(report.skippedProperties));
    // The notes alone bring up no message: they are added only when one of the counts above gave a
    // line.
    if (!lines.isEmpty()) {
        // Ten notes are shown at most. With 12 notes the message ends with the first ten and a
        // line of dots.
        QStringList notes = report.notes.mid(0, 10);
        if (report.notes.size() > 10)
            notes.append(u"..."_s);
        appState().prompt->showMessage(u"Imported: %1 added, %2 updated.\n\n"_s.arg(report.added).arg(report.updated)
                                       + lines.join(u'\n')
                                       + (notes.isEmpty() ? QString() : u"\n\n"_s + notes.join(u'\n')));
    }
    return true;
}
