#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/listener_list.h"
#include "core/subscription.h"

// A container of lazily created, named values ("providers") that depend on each
// other. The rules, all on the main loop's thread:
//
// - A provider's value is created on first use (watch, read, listen, refresh).
// - A provider that watches another is rebuilt when that one changes. Changes
//   propagate synchronously, inside the call that caused them (a stream event,
//   a completed future, a notifier's notification, refresh()): dependents are
//   marked dirty and rebuilt before that call returns, shallowest first, so a
//   provider that depends on another along two paths rebuilds once. Reading a
//   dirty provider rebuilds it first.
// - A rebuild (and refresh()) first disposes the previous value: onDispose
//   callbacks run, a stream's subscription is cancelled, a model is disposed.
//   Then the provider's function runs again. Listeners then receive the
//   previous and the new value; the previous plain object is released after that.
// - An auto-dispose provider is disposed when it has no watcher and no listener
//   left, at the end of the main-loop step in which it lost the last one (a
//   task posted to the main loop checks again). So a dependent that rebuilds, or
//   a page that is replaced by one that watches the same provider in the same
//   step, keeps it alive instead of recreating it. An auto-dispose provider that
//   is only read is disposed the same way.
// - A provider that watches itself through a chain of providers fails with
//   ProviderCycleError.
// - A provider function that throws leaves the provider in error: reading or
//   watching it rethrows. Listeners are not called for a failed build, but
//   watchers are rebuilt (and so see the error).
// - Listeners and provider functions run inside the container's bookkeeping:
//   a listener must not throw (the failure would end the program).
namespace pelora::core {

class ProviderContainer;
class Ref;
template <typename T>
class ProviderBase;
template <typename T, typename R>
class Selection;
template <typename V>
class ProviderSubscription;

// Called with the previous value (null when there is none) and the new one.
template <typename T>
using ProviderListener = std::function<void(const T* previous, const T& next)>;

class ProviderCycleError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

namespace detail {

class ElementBase;

// The identity and settings of one provider. Copies of a provider object share it.
struct ProviderDef : std::enable_shared_from_this<ProviderDef> {
    ProviderDef(std::string name, bool autoDispose) : name(std::move(name)), autoDispose(autoDispose) {}
    virtual ~ProviderDef() = default;
    virtual std::shared_ptr<ElementBase> createElement(ProviderContainer& container) const = 0;
    // What refresh() recreates: the provider itself, or the holder it is built on.
    virtual const ProviderDef& refreshTarget() const { return *this; }

    const std::string name;
    const bool autoDispose;
};

// A provider's live state inside one container.
class ElementBase : public std::enable_shared_from_this<ElementBase> {
public:
    ElementBase(ProviderContainer& container, std::shared_ptr<const ProviderDef> def);
    ElementBase(const ElementBase&) = delete;
    ElementBase& operator=(const ElementBase&) = delete;
    virtual ~ElementBase();

    const ProviderDef& def() const { return *_def; }
    ProviderContainer& container() const { return _container; }
    Ref& ref() { return *_ref; }

    void ensureBuilt();
    void refresh();
    void markDirty();
    void rebuildIfDirty();
    void dispose();
    bool isDisposed() const { return _phase == Phase::Disposed; }
    bool isBuilding() const { return _phase == Phase::Building; }
    bool hasListeners() const { return listenerCount() > 0; }
    // Length of the longest chain of watched providers below this one.
    int depth() const { return _depth; }

    void addDependency(Subscription subscription) { _dependencies.push_back(std::move(subscription)); }
    void noteWatched(const ElementBase& dependency);
    void addOnDispose(std::function<void()> callback) { _onDispose.push_back(std::move(callback)); }
    void listenerRemoved();
    void scheduleDisposeCheck();

protected:
    // Runs the provider's function and, on a rebuild, notifies the listeners.
    // Must call finishBuilding() once the new value is in place.
    virtual void build(bool rebuild) = 0;
    // Releases what the current value holds (stream subscription, model).
    virtual void releaseValue() = 0;
    virtual void dropValue() = 0;
    virtual std::size_t listenerCount() const = 0;
    void finishBuilding();

private:
    enum class Phase { Unbuilt, Building, Built, Dirty, Disposed };
    void performBuild(bool rebuild);
    void disposeCurrent();

    ProviderContainer& _container;
    std::shared_ptr<const ProviderDef> _def;
    std::unique_ptr<Ref> _ref;
    Phase _phase = Phase::Unbuilt;
    bool _changedWhileBuilding = false;
    bool _disposeCheckPending = false;
    int _depth = 0;
    std::vector<Subscription> _dependencies;
    std::vector<std::function<void()>> _onDispose;
};

// Defers the rebuild of dirty providers until the outermost change is done.
class ChangeBatch {
public:
    explicit ChangeBatch(ProviderContainer& container);
    ChangeBatch(const ChangeBatch&) = delete;
    ChangeBatch& operator=(const ChangeBatch&) = delete;
    ~ChangeBatch();

private:
    ProviderContainer& _container;
};

// The element of a provider whose value has type T.
template <typename T>
class Element : public ElementBase {
public:
    // `next` is null when the rebuild failed.
    using RawListener = std::function<void(const T* previous, const T* next)>;

    using ElementBase::ElementBase;

    const T& get() {
        ensureBuilt();
        if (_error) std::rethrow_exception(_error);
        return *_value;
    }

    Subscription addListener(RawListener listener) {
        std::weak_ptr<ElementBase> weak = shared_from_this();
        return _listeners.add(std::move(listener), [weak] {
            if (auto self = weak.lock()) self->listenerRemoved();
        });
    }

protected:
    // The provider's own function: it sets the first value with initValue().
    virtual void create() = 0;

    void initValue(T value) { _value = std::move(value); }

    // A new value from outside a build (stream event, completed future, notifier).
    void setValue(T value) {
        if (isDisposed()) return;
        if (isBuilding()) {
            _value = std::move(value);
            return;
        }
        auto previous = std::exchange(_value, std::move(value));
        _error = nullptr;
        notify(std::move(previous));
    }

    // The value object stayed the same but its content changed (a model notified).
    void notifyInPlace() {
        if (!isDisposed() && !isBuilding() && _value) notify(_value);
    }

    const std::optional<T>& currentValue() const { return _value; }

private:
    void build(bool rebuild) final {
        auto previous = std::exchange(_value, std::nullopt);
        _error = nullptr;
        try {
            create();
        } catch (...) {
            _value.reset();
            _error = std::current_exception();
        }
        finishBuilding();
        if (rebuild) notify(std::move(previous));
    }

    void notify(std::optional<T> previous) {
        auto keepAlive = shared_from_this();
        ChangeBatch batch(container());
        const std::optional<T> next = _value;  // a listener may change _value meanwhile
        _listeners.notify(previous ? &*previous : nullptr, next ? &*next : nullptr);
    }

    void dropValue() final {
        _value.reset();
        _error = nullptr;
    }
    std::size_t listenerCount() const final { return _listeners.size(); }

    std::optional<T> _value;
    std::exception_ptr _error;
    ListenerList<const T*, const T*> _listeners;
};

}  // namespace detail

// What every provider object offers: its name and identity, and select().
template <typename T>
class ProviderBase {
public:
    using Value = T;

    const std::string& name() const { return _def->name; }
    bool isAutoDispose() const { return _def->autoDispose; }
    const std::shared_ptr<const detail::ProviderDef>& def() const { return _def; }

    // A watchable part of this provider's value, compared with == to decide
    // whether watchers rebuild.
    template <typename F>
    auto select(F selector) const {
        using R = std::decay_t<std::invoke_result_t<const F&, const T&>>;
        return Selection<T, R>(*this, std::function<R(const T&)>(std::move(selector)));
    }

protected:
    explicit ProviderBase(std::shared_ptr<const detail::ProviderDef> def) : _def(std::move(def)) {}

private:
    std::shared_ptr<const detail::ProviderDef> _def;
};

// A value derived from a provider's value (see ProviderBase::select).
template <typename T, typename R>
class Selection {
public:
    using Value = R;

    Selection(const ProviderBase<T>& provider, std::function<R(const T&)> selector)
        : _provider(provider), _selector(std::move(selector)) {}

    const ProviderBase<T>& provider() const { return _provider; }
    R apply(const T& value) const { return _selector(value); }
    const std::function<R(const T&)>& selector() const { return _selector; }

private:
    ProviderBase<T> _provider;
    std::function<R(const T&)> _selector;
};

// An outside watch or listen: keeps the provider alive and its callback
// attached until closed or destroyed. Move-only.
template <typename V>
class ProviderSubscription {
public:
    ProviderSubscription() = default;

    // The current value (rebuilt first if a dependency changed).
    V read() const {
        if (!_read) throw std::logic_error("read() on a closed provider subscription");
        return _read();
    }
    void close() {
        _subscription.cancel();
        _read = nullptr;
    }
    bool isActive() const { return _subscription.active(); }

    // Hands over the registration alone, for owners that keep watches of many
    // value types together; read() is no longer available afterwards.
    Subscription release() {
        _read = nullptr;
        return std::move(_subscription);
    }

private:
    friend class ProviderContainer;
    ProviderSubscription(Subscription subscription, std::function<V()> read)
        : _subscription(std::move(subscription)), _read(std::move(read)) {}

    Subscription _subscription;
    std::function<V()> _read;
};

// The one container of an application (or a test).
class ProviderContainer {
public:
    ProviderContainer() = default;
    ProviderContainer(const ProviderContainer&) = delete;
    ProviderContainer& operator=(const ProviderContainer&) = delete;
    // Disposes every provider, dependents before what they depend on.
    ~ProviderContainer();

    // The current value, without subscribing.
    template <typename T>
    T read(const ProviderBase<T>& provider) {
        return element(provider)->get();
    }
    template <typename T, typename R>
    R read(const Selection<T, R>& selection) {
        return selection.apply(read(selection.provider()));
    }

    // Calls `listener` with the previous and new value on every change.
    template <typename T>
    ProviderSubscription<T> listen(const ProviderBase<T>& provider, std::type_identity_t<ProviderListener<T>> listener,
                                   bool fireImmediately = false);
    template <typename T, typename R>
    ProviderSubscription<R> listen(const Selection<T, R>& selection, std::type_identity_t<ProviderListener<R>> listener,
                                   bool fireImmediately = false);

    // Calls `onChange` with each new value; read() gives the current one.
    template <typename L>
    auto watch(const L& listenable, std::function<void(const typename L::Value&)> onChange) {
        using V = typename L::Value;
        return listen(listenable, ProviderListener<V>([onChange = std::move(onChange)](const V*, const V& next) {
                          onChange(next);
                      }));
    }

    // Disposes the provider's value and creates it again now; its watchers rebuild.
    template <typename T>
    void refresh(const ProviderBase<T>& provider) {
        refreshDef(*provider.def());
    }

    // Whether the provider currently has a value in this container.
    template <typename T>
    bool exists(const ProviderBase<T>& provider) const {
        return _elements.count(provider.def().get()) != 0;
    }

private:
    friend class detail::ElementBase;
    friend class detail::ChangeBatch;
    friend class Ref;

    template <typename T>
    std::shared_ptr<detail::Element<T>> element(const ProviderBase<T>& provider) {
        return std::static_pointer_cast<detail::Element<T>>(elementFor(*provider.def()));
    }

    std::shared_ptr<detail::ElementBase> elementFor(const detail::ProviderDef& def);
    void refreshDef(const detail::ProviderDef& def);
    void enqueueDirty(const std::shared_ptr<detail::ElementBase>& element);
    void flush();
    void disposeElement(detail::ElementBase& element);

    std::unordered_map<const detail::ProviderDef*, std::shared_ptr<detail::ElementBase>> _elements;
    std::vector<std::weak_ptr<detail::ElementBase>> _dirty;
    int _batchDepth = 0;
    bool _flushing = false;
    bool _tearingDown = false;
};

// A provider function's access to the container. watch() subscribes the
// provider to another one, listen() attaches a handler that lives until the
// provider is rebuilt or disposed, onDispose() registers clean-up for the
// current value. A Ref lives as long as its provider's state in the container:
// callbacks that may outlive the value must not keep it (use onDispose to
// detach them).
class Ref {
public:
    explicit Ref(detail::ElementBase& element) : _element(element) {}
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;

    template <typename T>
    T watch(const ProviderBase<T>& provider) {
        auto dependency = container().element(provider);
        dependency->ensureBuilt();
        // Subscribed before the value is taken, so a watcher of a failed
        // provider still rebuilds when that provider recovers.
        subscribeRebuild(*dependency, dependency->addListener(rebuildOnChange<T>()));
        return dependency->get();
    }

    template <typename T, typename R>
    R watch(const Selection<T, R>& selection) {
        auto dependency = container().element(selection.provider());
        dependency->ensureBuilt();
        auto last = std::make_shared<std::optional<R>>();
        std::weak_ptr<detail::ElementBase> self = _element.shared_from_this();
        subscribeRebuild(*dependency, dependency->addListener(
            [self, last, selector = selection.selector()](const T*, const T* next) {
                auto element = self.lock();
                if (!element) return;
                if (next) {
                    R value = selector(*next);
                    if (*last && value == **last) return;
                    *last = std::move(value);
                }
                element->markDirty();
            }));
        *last = selection.apply(dependency->get());
        return **last;
    }

    template <typename L>
    typename L::Value read(const L& listenable) {
        return container().read(listenable);
    }

    template <typename L>
    void listen(const L& listenable, ProviderListener<typename L::Value> listener,
                bool fireImmediately = false) {
        _element.addDependency(container().listen(listenable, std::move(listener), fireImmediately).release());
    }

    template <typename T>
    void refresh(const ProviderBase<T>& provider) {
        container().refresh(provider);
    }

    void onDispose(std::function<void()> callback) { _element.addOnDispose(std::move(callback)); }

    ProviderContainer& container() const { return _element.container(); }

private:
    template <typename T>
    typename detail::Element<T>::RawListener rebuildOnChange() {
        std::weak_ptr<detail::ElementBase> self = _element.shared_from_this();
        return [self](const T*, const T*) {
            if (auto element = self.lock()) element->markDirty();
        };
    }
    void subscribeRebuild(const detail::ElementBase& dependency, Subscription subscription) {
        _element.noteWatched(dependency);
        _element.addDependency(std::move(subscription));
    }

    detail::ElementBase& _element;
};

template <typename T>
ProviderSubscription<T> ProviderContainer::listen(const ProviderBase<T>& provider, std::type_identity_t<ProviderListener<T>> listener,
                                                  bool fireImmediately) {
    auto target = element(provider);
    target->ensureBuilt();
    auto subscription = target->addListener([listener](const T* previous, const T* next) {
        if (next) listener(previous, *next);
    });
    if (fireImmediately) listener(nullptr, target->get());
    std::weak_ptr<detail::Element<T>> weak = target;
    return ProviderSubscription<T>(std::move(subscription), [weak]() -> T {
        auto current = weak.lock();
        if (!current || current->isDisposed()) throw std::logic_error("provider disposed with its container");
        return current->get();
    });
}

template <typename T, typename R>
ProviderSubscription<R> ProviderContainer::listen(const Selection<T, R>& selection, std::type_identity_t<ProviderListener<R>> listener,
                                                  bool fireImmediately) {
    auto target = element(selection.provider());
    target->ensureBuilt();
    auto last = std::make_shared<std::optional<R>>();
    auto subscription = target->addListener(
        [last, selector = selection.selector(), listener](const T*, const T* next) {
            if (!next) return;
            R value = selector(*next);
            if (*last && value == **last) return;
            std::optional<R> previous = std::exchange(*last, value);
            listener(previous ? &*previous : nullptr, value);
        });
    try {
        *last = selection.apply(target->get());
    } catch (...) {
        if (fireImmediately) throw;  // nothing to hand over now; later values still arrive
    }
    if (fireImmediately) listener(nullptr, **last);
    std::weak_ptr<detail::Element<T>> weak = target;
    return ProviderSubscription<R>(std::move(subscription), [weak, selector = selection.selector()]() -> R {
        auto current = weak.lock();
        if (!current || current->isDisposed()) throw std::logic_error("provider disposed with its container");
        return selector(current->get());
    });
}

}  // namespace pelora::core
