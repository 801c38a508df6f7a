#include "cbackgroundcall.h"

#include <QEventLoop>
#include <QThread>

#include <memory>

void runInBackground(const std::function<void()> &work)
{
    std::unique_ptr<QThread> thread(QThread::create(work));
    QEventLoop loop;
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit);
    thread->start();
    // User input other than painting waits: the dialog that called stays as
    // it is until the work is done.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    thread->wait();
}
