#pragma once

#include <QString>

#include <functional>

class CGenDatabase;
class CMainListView;
class QWidget;

/// "&Import iCalendar..." and "Export i&Calendar..." of the File menu.
/// Long runs show a progress dialog whose Cancel writes nothing.
class CIcalCommands
{
public:
    /// Asks for a file: to write (forSaving) starting from suggested, or to
    /// read; empty when cancelled.
    using PathChooser = std::function<QString(QWidget *parent, const QString &suggested, bool forSaving)>;
    /// Asks what to export: false when cancelled; everything or the list
    /// shown, and with the log.
    using ExportChooser =
        std::function<bool(QWidget *parent, const QString &listName, bool *everything, bool *withLog)>;
    /// Shows what the file holds; true to import it.
    using ImportConfirmer = std::function<bool(QWidget *parent, const QString &path, const QString &summary)>;

    CIcalCommands(QWidget *window, CGenDatabase &db, CMainListView &pane);

    void Export();
    /// True when something was imported: the caller shows the new rows.
    bool Import();

    /// Replace the dialogs (tests); an empty function returns to Qt's.
    void setPathChooser(PathChooser chooser) { m_pathChooser = std::move(chooser); }
    void setExportChooser(ExportChooser chooser) { m_exportChooser = std::move(chooser); }
    void setImportConfirmer(ImportConfirmer confirmer) { m_importConfirmer = std::move(confirmer); }

    static QString askPath(QWidget *parent, const QString &suggested, bool forSaving);

private:
    QString choosePath(const QString &suggested, bool forSaving);
    /// The name of the list shown, empty when it cannot be exported as shown.
    QString shownListName() const;

    QWidget *m_window;
    CGenDatabase &m_db;
    CMainListView &m_pane;
    PathChooser m_pathChooser;
    ExportChooser m_exportChooser;
    ImportConfirmer m_importConfirmer;
};
