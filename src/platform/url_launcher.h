#pragma once

#include <QUrl>
#include <memory>

namespace pelora::platform {

// Opens web pages, mail links and settings pages with the desktop's handler.
class UrlLauncher {
public:
    virtual ~UrlLauncher() = default;

    // False when the URL is invalid or no handler took it.
    virtual bool launch(const QUrl& url) = 0;
};

std::shared_ptr<UrlLauncher> createUrlLauncher();

}  // namespace pelora::platform
