#pragma once

#include "store/cdatafilecheck.h"

#include <QDialog>

#include <functional>

class CGenDatabase;
class QPlainTextEdit;
class QPushButton;

/// "Check data file": checks the open file when shown and reports what it
/// found; Repair mends the broken references as one step that Undo takes
/// back, then checks again. Where the engine found damage, Rebuild writes
/// the file's readable rows into a new file that takes its place, keeping
/// the damaged one.
class CCheckDataFileDialog : public QDialog
{
    Q_OBJECT

public:
    /// Closes the data file, runs replace, which puts another file in its
    /// place, and opens it again; returns what replace returned.
    using FileSwap = std::function<bool(const std::function<bool()> &replace)>;

    /// Without a swap, the file cannot be rebuilt from here.
    explicit CCheckDataFileDialog(CGenDatabase &db, QWidget *parent = nullptr, FileSwap swap = {});

    /// Whether Repair changed the file.
    bool repaired() const { return m_repaired; }

private:
    void check();
    void repair();
    void rebuild();

    CGenDatabase &m_db;
    CDataFileCheck m_check;
    QPlainTextEdit *m_report;
    QPushButton *m_repair;
    QPushButton *m_rebuild;
    FileSwap m_swap;
    bool m_repaired = false;
};
