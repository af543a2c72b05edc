/*
 * Implements the element lifecycle and the container's scheduling. An element moves from unbuilt
 * to building to built, becomes dirty when something it watches changes, and ends disposed. Every
 * build runs inside a ChangeBatch: markDirty() calls raised meanwhile only queue elements, and the
 * end of the outermost batch flushes the queue. flush() rebuilds queued elements shallowest first.
 * An auto-dispose element that loses its last listener is rechecked in a task posted to the main
 * loop.
 */
#include "core/provider_container.h"

#include <algorithm>

#include "core/event_loop.h"

namespace pelora::core {

namespace detail {

ElementBase::ElementBase(ProviderContainer& container, std::shared_ptr<const ProviderDef> def)
    : _container(container), _def(std::move(def)), _ref(std::make_unique<Ref>(*this)) {}

ElementBase::~ElementBase() = default;

// Reaching the Building phase here means the provider's own function led back to it through watch
// or read, so this is a cycle.
void ElementBase::ensureBuilt() {
    switch (_phase) {
    case Phase::Unbuilt:
        performBuild(false);
        break;
    case Phase::Dirty:
        performBuild(true);
        break;
    case Phase::Building:
        throw ProviderCycleError("provider depends on itself: " + _def->name);
    case Phase::Disposed:
        throw std::logic_error("provider used after disposal: " + _def->name);
    case Phase::Built:
        break;
    }
}

// An unbuilt element gets a first build, with no notification. Any other element gets a rebuild,
// so its listeners receive the previous and new value.
void ElementBase::refresh() {
    if (_phase == Phase::Building) throw ProviderCycleError("provider refreshed while building: " + _def->name);
    if (_phase == Phase::Disposed) return;
    performBuild(_phase != Phase::Unbuilt);
}

// A change during a build is remembered, and finishBuilding() re-marks the element. A Dirty
// element is already queued, so nothing is added twice.
void ElementBase::markDirty() {
    if (_phase == Phase::Building) {
        _changedWhileBuilding = true;
    } else if (_phase == Phase::Built) {
        _phase = Phase::Dirty;
        _container.enqueueDirty(shared_from_this());
    }
}

void ElementBase::rebuildIfDirty() {
    if (_phase == Phase::Dirty) performBuild(true);
}

void ElementBase::performBuild(bool rebuild) {
    // Disposing the old value and cancelling dependencies can drop the last other owner of this
    // element.
    auto keepAlive = shared_from_this();
    ChangeBatch batch(_container);
    _phase = Phase::Building;
    _changedWhileBuilding = false;
    // The previous value goes first: its clean-up must not overlap the new one.
    disposeCurrent();
    // Dependencies were just cleared, and each watch() during the build raises the depth again.
    // For example, watching A (depth 0) and B (depth 2) gives depth 3.
    _depth = 0;
    build(rebuild);
}

void ElementBase::finishBuilding() {
    _phase = Phase::Built;
    if (_changedWhileBuilding) markDirty();
}

void ElementBase::disposeCurrent() {
    // Callbacks are moved out first, so anything registered while they run lands in the emptied
    // list. Clearing dependencies cancels watch subscriptions, which can start auto-dispose checks
    // on the watched providers.
    auto callbacks = std::move(_onDispose);
    _onDispose.clear();
    for (auto& callback : callbacks) callback();
    releaseValue();
    _dependencies.clear();
}

void ElementBase::dispose() {
    if (_phase == Phase::Disposed) return;
    auto keepAlive = shared_from_this();
    _phase = Phase::Disposed;
    disposeCurrent();
    dropValue();
}

void ElementBase::noteWatched(const ElementBase& dependency) {
    _depth = std::max(_depth, dependency._depth + 1);
}

void ElementBase::listenerRemoved() {
    // While the container is being destroyed, no checks are posted; the destructor disposes every
    // element itself.
    if (_def->autoDispose && !hasListeners() && !_container._tearingDown) scheduleDisposeCheck();
}

void ElementBase::scheduleDisposeCheck() {
    // The pending flag allows one posted check per element. The task holds only a weak pointer,
    // and it re-checks the listeners because a new watcher may have attached in the meantime.
    if (_disposeCheckPending || _phase == Phase::Disposed) return;
    _disposeCheckPending = true;
    std::weak_ptr<ElementBase> weak = shared_from_this();
    mainLoop().post([weak] {
        auto self = weak.lock();
        if (!self) return;
        self->_disposeCheckPending = false;
        if (!self->hasListeners() && !self->isDisposed()) self->_container.disposeElement(*self);
    });
}

ChangeBatch::ChangeBatch(ProviderContainer& container) : _container(container) { ++_container._batchDepth; }

ChangeBatch::~ChangeBatch() {
    if (--_container._batchDepth == 0) _container.flush();
}

}  // namespace detail

ProviderContainer::~ProviderContainer() {
    _tearingDown = true;
    std::vector<std::shared_ptr<detail::ElementBase>> elements;
    for (auto& [def, element] : _elements) elements.push_back(element);
    // A dependent is deeper than what it watches, so sorting by descending depth disposes
    // dependents first. For example, depths 0, 2, 1 are disposed in the order 2, 1, 0.
    std::stable_sort(elements.begin(), elements.end(),
                     [](const auto& a, const auto& b) { return a->depth() > b->depth(); });
    for (auto& element : elements) element->dispose();
    _elements.clear();
}

std::shared_ptr<detail::ElementBase> ProviderContainer::elementFor(const detail::ProviderDef& def) {
    // A new element is only created here; it is built on first use.
    if (auto it = _elements.find(&def); it != _elements.end()) return it->second;
    auto element = def.createElement(*this);
    _elements.emplace(&def, element);
    // Nothing may ever watch it (a plain read): give it its end-of-step check now.
    if (def.autoDispose) element->scheduleDisposeCheck();
    return element;
}

void ProviderContainer::refreshDef(const detail::ProviderDef& def) {
    elementFor(def.refreshTarget())->refresh();
}

void ProviderContainer::enqueueDirty(const std::shared_ptr<detail::ElementBase>& element) {
    _dirty.push_back(element);
    // Outside any batch, the dirty element is rebuilt immediately.
    if (_batchDepth == 0) flush();
}

void ProviderContainer::flush() {
    // Re-entry is refused; an element queued during a rebuild is appended to the list and picked
    // up by the running loop. Reset clears the flag even if a rebuild throws.
    if (_flushing) return;
    _flushing = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{_flushing};
    // Shallowest first: by the time a provider rebuilds, what it watches is fresh.
    while (!_dirty.empty()) {
        auto next = std::min_element(_dirty.begin(), _dirty.end(), [](const auto& a, const auto& b) {
            auto ea = a.lock();
            auto eb = b.lock();
            // Expired entries rank as -1, so they are taken first and dropped.
            return (ea ? ea->depth() : -1) < (eb ? eb->depth() : -1);
        });
        auto element = next->lock();
        _dirty.erase(next);
        if (element) element->rebuildIfDirty();
    }
}

void ProviderContainer::disposeElement(detail::ElementBase& element) {
    // The map may hold the last reference. Erasing the entry first means a later use creates a
    // fresh element.
    auto keepAlive = element.shared_from_this();
    _elements.erase(&element.def());
    element.dispose();
}

}  // namespace pelora::core
