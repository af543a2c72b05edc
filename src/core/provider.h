/*
 * Defines the provider kinds built on the container's Element machinery. Each public provider
 * class creates one shared ProviderDef (DefOf) holding the user's function; when a container first
 * needs the provider, the def creates the matching element. Each element class overrides create()
 * to set its first value with initValue() and releaseValue() to let go of what that value holds
 * before a rebuild or disposal. Futures, streams and notifiers feed later values back through
 * setValue() or notifyInPlace(), reaching the element only through weak pointers.
 * StateNotifierProvider combines two defs: a holder provider whose element owns the notifier, and
 * a state provider whose element watches the holder and copies its state.
 */
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "core/async_value.h"
#include "core/future.h"
#include "core/provider_container.h"
#include "core/stream.h"
#include "core/subscription.h"

// The kinds of provider. Each is declared once as a global constant, e.g.
//
//   inline const auto clockProvider =
//       core::Provider<std::shared_ptr<Clock>>("clockProvider", [](core::Ref&) {
//           return std::make_shared<Clock>();
//       });
//   inline const auto ticksProvider = core::StreamProvider<int>::autoDispose(
//       "ticksProvider", [](core::Ref& ref) { return ref.watch(clockProvider)->ticks(); });
//
// and used through a ProviderContainer or, inside another provider, its Ref.
namespace pelora::core {

namespace detail {

// The definition of a provider whose element type E is built from `create`.
template <typename E>
struct DefOf final : ProviderDef {
    DefOf(std::string name, bool autoDispose, typename E::Create create)
        : ProviderDef(std::move(name), autoDispose), create(std::move(create)) {}
    // Called by the container on first use. shared_from_this() gives the element shared ownership
    // of this def, so the def outlives the provider objects that named it.
    std::shared_ptr<ElementBase> createElement(ProviderContainer& container) const override {
        return std::make_shared<E>(container, shared_from_this(), create);
    }
    const typename E::Create create;
};

// Always allocates through make_shared, which the shared_from_this() in createElement requires.
// Copies of the resulting provider share this one def, and its address is the provider's key in a
// container.
template <typename E>
std::shared_ptr<const ProviderDef> makeDef(std::string name, bool autoDispose, typename E::Create create) {
    return std::make_shared<DefOf<E>>(std::move(name), autoDispose, std::move(create));
}

// The function runs synchronously and its return value becomes the element's value. The value
// holds nothing that needs releasing, so releaseValue() is empty.
template <typename T>
class ValueElement final : public Element<T> {
public:
    using Create = std::function<T(Ref&)>;
    ValueElement(ProviderContainer& c, std::shared_ptr<const ProviderDef> d, Create create)
        : Element<T>(c, std::move(d)), _create(std::move(create)) {}

private:
    void create() override { this->initValue(_create(this->ref())); }
    void releaseValue() override {}
    Create _create;
};

template <typename T>
class FutureElement final : public Element<AsyncValue<T>> {
public:
    using Create = std::function<Future<T>(Ref&)>;
    FutureElement(ProviderContainer& c, std::shared_ptr<const ProviderDef> d, Create create)
        : Element<AsyncValue<T>>(c, std::move(d)), _create(std::move(create)) {}

private:
    // Loading is set first so there is a value even if _create throws. A result delivered while
    // the element is still building replaces the value without notifying, because setValue()
    // checks isBuilding().
    void create() override {
        this->initValue(AsyncValue<T>::loading());
        try {
            auto future = _create(this->ref());
            // A result that arrives after this value was disposed is ignored.
            _current = std::make_shared<bool>(true);
            // Each build makes a fresh token, and releaseValue() resets it before the next build
            // or disposal. Callbacks of an earlier future then find their weak token expired and
            // drop their result.
            std::weak_ptr<bool> current = _current;
            std::weak_ptr<ElementBase> self = this->shared_from_this();
            future.then(
                [self, current](const T& value) {
                    if (current.expired()) return;
                    if (auto e = self.lock()) static_cast<FutureElement&>(*e).setValue(AsyncValue<T>::data(value));
                },
                [self, current](std::exception_ptr error) {
                    if (current.expired()) return;
                    if (auto e = self.lock()) static_cast<FutureElement&>(*e).setValue(AsyncValue<T>::error(error));
                });
        } catch (...) {
            // A synchronous throw becomes an error AsyncValue rather than a failed build, so get()
            // returns it instead of rethrowing.
            this->initValue(AsyncValue<T>::error(std::current_exception()));
        }
    }
    void releaseValue() override { _current.reset(); }

    Create _create;
    std::shared_ptr<bool> _current;
};

template <typename T>
class StreamElement final : public Element<AsyncValue<T>> {
public:
    using Create = std::function<Stream<T>(Ref&)>;
    StreamElement(ProviderContainer& c, std::shared_ptr<const ProviderDef> d, Create create)
        : Element<AsyncValue<T>>(c, std::move(d)), _create(std::move(create)) {}

private:
    void create() override {
        this->initValue(AsyncValue<T>::loading());
        try {
            auto stream = _create(this->ref());
            std::weak_ptr<ElementBase> self = this->shared_from_this();
            // The subscription is kept so that releaseValue() can cancel it on a rebuild or
            // disposal. Each event replaces the value and notifies listeners, which marks watchers
            // dirty.
            _subscription = stream.listen(
                [self](const T& value) {
                    if (auto e = self.lock()) static_cast<StreamElement&>(*e).setValue(AsyncValue<T>::data(value));
                },
                [self](std::exception_ptr error) {
                    if (auto e = self.lock()) static_cast<StreamElement&>(*e).setValue(AsyncValue<T>::error(error));
                });
        } catch (...) {
            this->initValue(AsyncValue<T>::error(std::current_exception()));
        }
    }
    void releaseValue() override { _subscription.cancel(); }

    Create _create;
    Subscription _subscription;
};

// N is a ChangeNotifier.
template <typename N>
class ChangeNotifierElement final : public Element<std::shared_ptr<N>> {
public:
    using Create = std::function<std::shared_ptr<N>(Ref&)>;
    ChangeNotifierElement(ProviderContainer& c, std::shared_ptr<const ProviderDef> d, Create create)
        : Element<std::shared_ptr<N>>(c, std::move(d)), _create(std::move(create)) {}

private:
    void create() override {
        auto model = _create(this->ref());
        std::weak_ptr<ElementBase> self = this->shared_from_this();
        // A notification re-sends the same shared_ptr as both previous and next. Plain watchers
        // still mark themselves dirty; selections compare their selected values. Notifications
        // sent while create() is running are ignored, because the element is still building.
        _subscription = model->addListener([self] {
            if (auto e = self.lock()) static_cast<ChangeNotifierElement&>(*e).notifyInPlace();
        });
        this->initValue(std::move(model));
    }
    void releaseValue() override {
        _subscription.cancel();
        // Both checks are needed: the optional is empty when create() threw, and the pointer is
        // null if the function returned null.
        if (const auto& model = this->currentValue(); model && *model) (*model)->dispose();
    }

    Create _create;
    Subscription _subscription;
};

// The holder object of a state-notifier provider; N is a StateNotifier<S>.
template <typename N>
class NotifierElement final : public Element<std::shared_ptr<N>> {
public:
    using Create = std::function<std::shared_ptr<N>(Ref&)>;
    NotifierElement(ProviderContainer& c, std::shared_ptr<const ProviderDef> d, Create create)
        : Element<std::shared_ptr<N>>(c, std::move(d)), _create(std::move(create)) {}

private:
    // This element only owns the notifier and disposes it on a rebuild or disposal. Tracking the
    // notifier's state is StateElement's job.
    void create() override { this->initValue(_create(this->ref())); }
    void releaseValue() override {
        if (const auto& holder = this->currentValue(); holder && *holder) (*holder)->dispose();
    }

    Create _create;
};

// The state of a state-notifier provider: watches the holder and follows its state.
template <typename N>
class StateElement final : public Element<typename N::State> {
public:
    using S = typename N::State;
    using Create = ProviderBase<std::shared_ptr<N>>;  // the holder's provider
    StateElement(ProviderContainer& c, std::shared_ptr<const ProviderDef> d, Create holder)
        : Element<S>(c, std::move(d)), _holder(std::move(holder)) {}

private:
    // Watching the holder makes this element its dependent. When the holder is refreshed, this
    // element is marked dirty and rebuilt: releaseValue() cancels the old subscription, and the
    // next create() subscribes to the new notifier.
    void create() override {
        auto holder = this->ref().watch(_holder);
        std::weak_ptr<ElementBase> self = this->shared_from_this();
        _subscription = holder->addListener([self](const S& state) {
            if (auto e = self.lock()) static_cast<StateElement&>(*e).setValue(state);
        });
        // The current state is read after subscribing. Any state set during this build is
        // overwritten here, because setValue() only stores values while the element is building.
        this->initValue(holder->state());
    }
    void releaseValue() override { _subscription.cancel(); }

    // A copy of the holder provider. Its def is the same one that StateDef::holder points to, so
    // watch() finds the same holder element.
    Create _holder;
    Subscription _subscription;
};

// Definition of the state half. `make` builds a StateElement with the holder already bound, and
// `holder` is what refresh() targets.
struct StateDef final : ProviderDef {
    StateDef(std::string name, bool autoDispose, std::function<std::shared_ptr<ElementBase>(ProviderContainer&, std::shared_ptr<const ProviderDef>)> make,
             std::shared_ptr<const ProviderDef> holder)
        : ProviderDef(std::move(name), autoDispose), make(std::move(make)), holder(std::move(holder)) {}
    std::shared_ptr<ElementBase> createElement(ProviderContainer& container) const override {
        return make(container, shared_from_this());
    }
    // Refreshing the state means a new holder; the state follows as its watcher.
    const ProviderDef& refreshTarget() const override { return *holder; }

    const std::function<std::shared_ptr<ElementBase>(ProviderContainer&, std::shared_ptr<const ProviderDef>)> make;
    const std::shared_ptr<const ProviderDef> holder;
};

// Lets each kind offer the same two constructors: kept, or autoDispose().
template <typename Kind, typename E, typename V>
class ProviderKind : public ProviderBase<V> {
public:
    using Create = typename E::Create;

    // Builds a kept def (autoDispose false). F is converted to E::Create here, so a callable with
    // the wrong signature fails to compile at this point.
    template <typename F>
    ProviderKind(std::string name, F create)
        : ProviderBase<V>(makeDef<E>(std::move(name), false, Create(std::move(create)))) {}

    template <typename F>
    static Kind autoDispose(std::string name, F create) {
        // Uses Kind's private def constructor, which is reachable because each Kind declares Base
        // a friend.
        return Kind(makeDef<E>(std::move(name), true, Create(std::move(create))));
    }

protected:
    explicit ProviderKind(std::shared_ptr<const ProviderDef> def) : ProviderBase<V>(std::move(def)) {}
};

}  // namespace detail

// A plain provider: the value its function returns. Watchers rebuild when it is rebuilt.
template <typename T>
class Provider : public detail::ProviderKind<Provider<T>, detail::ValueElement<T>, T> {
    using Base = detail::ProviderKind<Provider<T>, detail::ValueElement<T>, T>;
    // The friend declaration lets ProviderKind::autoDispose reach the private def constructor
    // below.
    friend Base;
    explicit Provider(std::shared_ptr<const detail::ProviderDef> def) : Base(std::move(def)) {}

public:
    using Base::Base;
};

// Loading until the future completes, then its data or error; watchers rebuild once.
template <typename T>
class FutureProvider
    : public detail::ProviderKind<FutureProvider<T>, detail::FutureElement<T>, AsyncValue<T>> {
    using Base = detail::ProviderKind<FutureProvider<T>, detail::FutureElement<T>, AsyncValue<T>>;
    friend Base;
    explicit FutureProvider(std::shared_ptr<const detail::ProviderDef> def) : Base(std::move(def)) {}

public:
    using Base::Base;
};

// Loading until the stream's first event, then its last data or last error;
// watchers rebuild on every event. Disposal cancels the subscription.
template <typename T>
class StreamProvider
    : public detail::ProviderKind<StreamProvider<T>, detail::StreamElement<T>, AsyncValue<T>> {
    using Base = detail::ProviderKind<StreamProvider<T>, detail::StreamElement<T>, AsyncValue<T>>;
    friend Base;
    explicit StreamProvider(std::shared_ptr<const detail::ProviderDef> def) : Base(std::move(def)) {}

public:
    using Base::Base;
};

// A ChangeNotifier model; watchers rebuild on each of its notifications.
// Disposal (and every rebuild) disposes the model.
template <typename N>
class ChangeNotifierProvider
    : public detail::ProviderKind<ChangeNotifierProvider<N>, detail::ChangeNotifierElement<N>, std::shared_ptr<N>> {
    using Base = detail::ProviderKind<ChangeNotifierProvider<N>, detail::ChangeNotifierElement<N>, std::shared_ptr<N>>;
    friend Base;
    explicit ChangeNotifierProvider(std::shared_ptr<const detail::ProviderDef> def) : Base(std::move(def)) {}

public:
    using Base::Base;
};

// A StateNotifier<S> holder: watching the provider gives its state S, and
// watchers rebuild whenever the holder replaces it. notifier() gives the
// holder itself, which changes only when the provider is refreshed.
template <typename N>
class StateNotifierProvider : public ProviderBase<typename N::State> {
public:
    using State = typename N::State;

    template <typename F>
    StateNotifierProvider(std::string name, F create)
        : StateNotifierProvider(std::move(name), false, std::function<std::shared_ptr<N>(Ref&)>(std::move(create))) {}

    template <typename F>
    static StateNotifierProvider autoDispose(std::string name, F create) {
        return StateNotifierProvider(std::move(name), true, std::function<std::shared_ptr<N>(Ref&)>(std::move(create)));
    }

    const ProviderBase<std::shared_ptr<N>>& notifier() const { return _notifier; }

private:
    // Exists only because ProviderBase's constructor is protected; this subclass makes it
    // callable. Storing it in _notifier slices it, and nothing is lost because it adds no members.
    class Holder : public ProviderBase<std::shared_ptr<N>> {
    public:
        explicit Holder(std::shared_ptr<const detail::ProviderDef> def) : ProviderBase<std::shared_ptr<N>>(std::move(def)) {}
    };

    // The holder def is named after the state provider and shares its autoDispose setting. For
    // example, "counterProvider" gives a holder named "counterProvider.notifier".
    StateNotifierProvider(std::string name, bool autoDispose, std::function<std::shared_ptr<N>(Ref&)> create)
        : StateNotifierProvider(Holder(detail::makeDef<detail::NotifierElement<N>>(name + ".notifier", autoDispose,
                                                                                 std::move(create))),
                                std::move(name), autoDispose) {}

    // The base class is initialized before _notifier. So `holder` is still intact when the lambda
    // copies it and holder.def() is read, and only then is it moved into _notifier.
    StateNotifierProvider(Holder holder, std::string name, bool autoDispose)
        : ProviderBase<State>(std::make_shared<detail::StateDef>(
              std::move(name), autoDispose,
              [holder](ProviderContainer& container, std::shared_ptr<const detail::ProviderDef> def) {
                  return std::static_pointer_cast<detail::ElementBase>(
                      std::make_shared<detail::StateElement<N>>(container, std::move(def), holder));
              },
              holder.def())),
          _notifier(std::move(holder)) {}

    ProviderBase<std::shared_ptr<N>> _notifier;
};

}  // namespace pelora::core
