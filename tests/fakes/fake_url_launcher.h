#pragma once

#include <vector>

#include "platform/url_launcher.h"

namespace pelora::test {

// Records the URLs it is asked to open; answers `result`.
class FakeUrlLauncher : public platform::UrlLauncher {
public:
    std::vector<QUrl> launched;
    bool result = true;

    bool launch(const QUrl& url) override {
        launched.push_back(url);
        return result;
    }
};

}  // namespace pelora::test
