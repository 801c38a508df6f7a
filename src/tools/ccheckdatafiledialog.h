#pragma once

#include "store/cdatafilecheck.h"

#include <QDialog>

class CGenDatabase;
class QPlainTextEdit;
class QPushButton;

/// "Check data file": checks the open file when shown and reports what it
/// found; Repair mends the broken references as one step that Undo takes
/// back, then checks again.
class CCheckDataFileDialog : public QDialog
{
    Q_OBJECT

public:
    explicit CCheckDataFileDialog(CGenDatabase &db, QWidget *parent = nullptr);

    /// Whether Repair changed the file.
    bool repaired() const { return m_repaired; }

private:
    void check();
    void repair();

    CGenDatabase &m_db;
    CDataFileCheck m_check;
    QPlainTextEdit *m_report;
    QPushButton *m_repair;
    bool m_repaired = false;
};
