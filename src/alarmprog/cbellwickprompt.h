#pragma once

#include "store/cprompt.h"

class QWidget;

/// The alarm program's message boxes. They stay on top like the alarm
/// itself, and belong to the alarm window once it is shown.
class CBellwickPrompt : public CPrompt
{
public:
    void setWindow(QWidget *window) { m_window = window; }

    bool askYesNo(const QString &text) override;
    void showMessage(const QString &text) override;

private:
    QWidget *parentWindow() const;

    QWidget *m_window = nullptr;
};
