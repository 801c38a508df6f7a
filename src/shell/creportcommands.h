#pragma once

#include "print/cprintdestination.h"

#include <QString>

#include <functional>

class CMainListView;
class CProjectTree;
class QWidget;

/// The print commands of the main window: the list the list pane shows
/// prints its report, with an empty filter and the project tree, on the
/// printer, in the preview window or into a PDF file. Nothing happens while
/// no data file is open.
class CReportCommands
{
public:
    /// Asks for the PDF file to write, starting from suggested; empty when cancelled.
    using PdfPathChooser = std::function<QString(QWidget *parent, const QString &suggested)>;

    CReportCommands(QWidget *window, CMainListView &pane, CProjectTree *tree);

    /// "&Print...": the print dialog, then the printer.
    void Print();
    /// "Print Pre&view...": the preview window, which can also print.
    void Preview();
    /// "Export to P&DF...": asks for a file, then writes the report into it.
    void ExportPdf();

    /// Replace the dialogs (tests); an empty function returns to Qt's.
    void setPrinterChooser(CPrinterDestination::Chooser chooser) { m_printerChooser = std::move(chooser); }
    void setPreviewRunner(CPreviewDestination::Runner runner) { m_previewRunner = std::move(runner); }
    void setPdfPathChooser(PdfPathChooser chooser) { m_pdfPathChooser = std::move(chooser); }

    /// Qt's file dialog for a PDF file to write.
    static QString askPdfPath(QWidget *parent, const QString &suggested);

private:
    bool canPrint() const;
    bool printTo(CPrintDestination &destination);

    QWidget *m_window;
    CMainListView &m_pane;
    CProjectTree *m_tree;
    CPrinterDestination::Chooser m_printerChooser;
    CPreviewDestination::Runner m_previewRunner;
    PdfPathChooser m_pdfPathChooser;
};
