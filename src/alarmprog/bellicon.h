#pragma once

#include <QIcon>
#include <QPixmap>

/// The alarm program's bell, drawn at size × size pixels.
QPixmap bellPixmap(int size);
/// The bell in the sizes a window manager asks for.
QIcon bellIcon();
