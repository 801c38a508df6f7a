#pragma once

class QWidget;

/// The main window's placement in section "WNDPLACE": whether it was
/// minimised or maximised, and its normal position and size.
class CWindowPlacement
{
public:
    /// Writes "MIN-MAXIMIZED" (1 minimised, 2 maximised, 0 otherwise) and,
    /// for a normal window, the placement values of its geometry.
    static void save(const QWidget &window);
    /// Gives window the saved position and size when a placement was saved
    /// ("LENGTH" present) and it describes a window; false otherwise.
    static bool restore(QWidget &window);
};
