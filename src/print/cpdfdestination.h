#pragma once

#include "print/cprintdestination.h"

/// A PDF file. The document is written to a temporary file beside it and
/// takes the file's name only when complete, so a failure leaves no
/// half-written file and keeps any earlier one.
class CPdfDestination : public CPrintDestination
{
public:
    explicit CPdfDestination(const QString &path);

    bool print(const QString &title, const CReportPainter &paint) override;

    /// True when the last print() wrote the file (a report with nothing to
    /// print writes none).
    bool wroteFile() const { return m_wrote; }
    /// Why the last print() failed, for the user.
    QString errorText() const { return m_error; }

private:
    bool fail(const QString &reason);

    QString m_path;
    bool m_wrote = false;
    QString m_error;
};
