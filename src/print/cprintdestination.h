#pragma once

#include <QString>

#include <functional>

class QPrinter;
class QPrintPreviewDialog;
class QWidget;

/// What painting a report on a printer came to.
enum class CPaintResult {
    Printed,
    NothingToPrint, // the report had nothing to print and started no document
    Failed,
    Cancelled, // the user stopped it: the document is not to be kept
};

/// Paints a whole document on a printer that is set up and not yet begun.
using CReportPainter = std::function<CPaintResult(QPrinter &printer)>;

/// Where a report goes: a printer, a preview or a PDF file. The printer
/// device lives only for one print() and is released on every path.
class CPrintDestination
{
public:
    virtual ~CPrintDestination();

    /// Prepares a printer with title as the document name, lets paint draw
    /// the document on it and finishes the job. False when the user
    /// cancelled or the document could not be printed.
    virtual bool print(const QString &title, const CReportPainter &paint) = 0;
};

/// A printer chosen by the user in the print dialog.
class CPrinterDestination : public CPrintDestination
{
public:
    /// Sets up the printer; false when the user cancelled.
    using Chooser = std::function<bool(QPrinter &printer)>;

    /// Without a chooser the print dialog is shown over parent.
    explicit CPrinterDestination(QWidget *parent = nullptr, Chooser chooser = {});

    bool print(const QString &title, const CReportPainter &paint) override;

    /// Shows the print dialog for printer; true on OK.
    static bool runPrintDialog(QPrinter &printer, QWidget *parent);

private:
    QWidget *m_parent;
    Chooser m_chooser;
};

/// The print preview window, which can also print the document.
class CPreviewDestination : public CPrintDestination
{
public:
    /// Runs the preview dialog (it paints the document when it shows it).
    using Runner = std::function<void(QPrintPreviewDialog &dialog)>;

    /// Without a runner the dialog is shown modally over parent.
    explicit CPreviewDestination(QWidget *parent = nullptr, Runner runner = {});

    bool print(const QString &title, const CReportPainter &paint) override;

private:
    QWidget *m_parent;
    Runner m_runner;
};
