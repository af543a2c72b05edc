#pragma once

#include <QString>

class QQuickWindow;

namespace pelora::app {

// Development hook: once `window` has rendered its first frame, saves it as a
// PNG at `path`, and quits the application afterwards if `quit` is set.
// Used to look at the app without a display and to time start-up.
void saveScreenshotWhenRendered(QQuickWindow* window, const QString& path, bool quit);

}  // namespace pelora::app
