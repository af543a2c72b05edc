#pragma once

#include <QObject>

#include <functional>
#include <utility>
#include <vector>

#include "core/provider_container.h"
#include "core/subscription.h"

namespace pelora::core {

// Base of the C++ models behind pages. QML creates a page model (a subclass
// registered with QML_ELEMENT) together with its page; while it lives it
// watches the providers it needs and exposes what they hold as plain
// properties. Destroying it releases every watch, so auto-dispose providers
// that only this page used are disposed at the end of that loop step.
class PageModel : public QObject {
    Q_OBJECT

public:
    // Uses the application's container (appContainer()).
    explicit PageModel(QObject* parent = nullptr);
    PageModel(ProviderContainer& container, QObject* parent);
    ~PageModel() override;

protected:
    ProviderContainer& container() const { return _container; }

    // Returns the current value and calls `onChange` with each new one while
    // this model lives.
    template <typename L>
    typename L::Value watch(const L& listenable, std::function<void(const typename L::Value&)> onChange) {
        auto subscription = _container.watch(listenable, std::move(onChange));
        auto current = subscription.read();
        _watches.push_back(subscription.release());
        return current;
    }

    // Calls `listener` with the previous and the new value while this model lives.
    template <typename L>
    void listen(const L& listenable, ProviderListener<typename L::Value> listener, bool fireImmediately = false) {
        _watches.push_back(_container.listen(listenable, std::move(listener), fireImmediately).release());
    }

    template <typename L>
    typename L::Value read(const L& listenable) const {
        return _container.read(listenable);
    }

private:
    ProviderContainer& _container;
    std::vector<Subscription> _watches;
};

}  // namespace pelora::core
