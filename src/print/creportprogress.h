#pragma once

#include <QElapsedTimer>

#include <functional>
#include <memory>

class QProgressDialog;
class QWidget;

/// Told how far a report's drawing has come; can stop it.
class CReportProgress
{
public:
    virtual ~CReportProgress() = default;

    /// done of total rows drawn; false to stop the report.
    virtual bool step(int done, int total) = 0;
};

/// Makes the progress of each report drawn; none is made while unset.
using CReportProgressMaker = std::function<std::unique_ptr<CReportProgress>()>;

/// A progress dialog with Cancel for a report expected to take more than a
/// second: Qt's progress dialog shows itself once the rows drawn so far
/// foretell that, or once a second has passed.
class CReportProgressDialog : public CReportProgress
{
public:
    explicit CReportProgressDialog(QWidget *parent);
    ~CReportProgressDialog() override;

    bool step(int done, int total) override;

private:
    std::unique_ptr<QProgressDialog> m_dialog;
    QElapsedTimer m_sinceUpdate;
};
