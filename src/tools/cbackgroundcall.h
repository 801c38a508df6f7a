#pragma once

#include <functional>

/// Runs work in a thread of its own and waits for it while the window goes
/// on painting and answering (a local event loop). Work must not touch
/// widgets; what it makes it hands back through its captures.
void runInBackground(const std::function<void()> &work);
