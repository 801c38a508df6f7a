#pragma once

#include <QDialog>

/// The question before an import: what the file holds against the data
/// file ("12 events, 30 tasks, 2 periodic events; 3 already present"), and
/// OK to import it.
class CIcalImportDialog : public QDialog
{
public:
    CIcalImportDialog(const QString &fileName, const QString &summary, QWidget *parent = nullptr);
};
