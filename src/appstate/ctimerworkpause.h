#pragma once

/// Holds off the timed refresh of the lists while a modal command runs:
/// clears the application's timerWork and puts it back when destroyed. When
/// the command opened or closed the data file, timerWork follows the file
/// instead (set while one is open).
class CTimerWorkPause
{
public:
    CTimerWorkPause();
    ~CTimerWorkPause();

    CTimerWorkPause(const CTimerWorkPause &) = delete;
    CTimerWorkPause &operator=(const CTimerWorkPause &) = delete;

private:
    bool m_savedTimerWork;
    bool m_fileWasOpen;
};
