/*
 * Opens URLs with QDesktopServices. An invalid or relative URL is refused before the desktop
 * handler is asked.
 */
#include <QDesktopServices>

#include "platform/url_launcher.h"

namespace pelora::platform {
namespace {

class DesktopUrlLauncher final : public UrlLauncher {
public:
    bool launch(const QUrl& url) override {
        if (!url.isValid() || url.isRelative()) return false;
        return QDesktopServices::openUrl(url);
    }
};

}  // namespace

std::shared_ptr<UrlLauncher> createUrlLauncher() {
    return std::make_shared<DesktopUrlLauncher>();
}

}  // namespace pelora::platform
