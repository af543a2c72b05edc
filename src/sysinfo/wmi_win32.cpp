/*
 * Serves the WMI inventory and the performance monitor from a single shared State, so that worker
 * continuations and timer callbacks keep working after their WmiWin32 is gone. getWin32properties
 * reads once on a worker, caches the record and publishes it on a class-wide channel.
 * startPerfMonitor validates the period and calls _startPerfMonitor, which sets up COM and a
 * PerfSession; after that scheduleSample and sampleOrLeave alternate on main-loop timers until a
 * cleared running mark makes sampleOrLeave call tidyUp. The change streams join this object's
 * cached value with the values on the class-wide channels.
 */
#include "sysinfo/wmi_win32.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <utility>

#include "sysinfo/com_error.h"
#include "sysinfo/com_initialization.h"
#include "sysinfo/inventory_reader.h"
#include "sysinfo/perf_session.h"
#include "sysinfo/wmi_query.h"

namespace pelora::sysinfo {

using core::Done;
using core::Future;
using namespace std::chrono_literals;

struct WmiWin32::State {
    explicit State(wbem::Runtime& runtime) : runtime(runtime) {}

    wbem::Runtime& runtime;
    std::optional<WmiWin32Properties> properties;
    std::optional<WmiWin32PerfData> perfData;
    ComInitialization com;
    std::int64_t intervalSeconds = 1;
    // Together with `session`, this gives three states: running with a loop; stopping (mark
    // cleared, loop still waiting); stopped (no session).
    bool running = false;
    // Set while a sampling loop is alive (also while it is stopping).
    std::unique_ptr<PerfSession> session;
};

namespace {

// For example, 0 becomes 1 and 100000 becomes 65535.
std::int64_t clampInterval(std::int64_t seconds) {
    return std::clamp(seconds, WmiWin32::kMinIntervalSeconds, WmiWin32::kMaxIntervalSeconds);
}

template <typename T>
void forward(const Future<T>& from, const typename Future<T>::Promise& to) {
    from.then([to](const T& value) { to.resolve(value); }, [to](std::exception_ptr e) { to.reject(e); });
}

// Errors nobody waits for end up in the log, as unhandled errors do.
void logUnhandled(const char* what, std::exception_ptr error) {
    try {
        // The error is rethrown only to reach its message.
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pelora: unhandled error in %s: %s\n", what, e.what());
    } catch (...) {
        std::fprintf(stderr, "pelora: unhandled error in %s\n", what);
    }
}

// A stream that first delivers `cached()` (when there is a value), then every
// value sent on `channel` while it is listened to. `onListen` runs first.
template <typename T>
core::Stream<std::optional<T>> cachedThenPublished(std::function<std::optional<T>()> cached,
                                                   core::BroadcastChannel<core::ValueWrapper<T>>& channel,
                                                   std::function<void()> onListen = {}) {
    auto published = channel.stream();
    return core::Stream<std::optional<T>>(
        [cached = std::move(cached), published, onListen = std::move(onListen)](
            core::StreamSink<std::optional<T>> sink) {
            // onListen runs before `cached()` is read, and the cached value is read at listen
            // time, not when the stream is made.
            if (onListen) onListen();
            // The cached value is posted, not delivered during listen; the flag lets a cancel that
            // happens before the post runs suppress it.
            auto active = std::make_shared<bool>(true);
            if (auto value = cached())
                core::mainLoop().post([active, onData = sink.onData, value = std::move(value)] {
                    if (*active) onData(value);
                });
            auto subscription = std::make_shared<core::Subscription>(published.listen(
                [onData = sink.onData](const core::ValueWrapper<T>& event) { onData(event.value); },
                sink.onError));
            // Cancelling both drops the pending cached value and ends the channel subscription.
            return core::Subscription([active, subscription] {
                *active = false;
                subscription->cancel();
            });
        });
}

}  // namespace

WmiWin32::WmiWin32(wbem::Runtime& runtime) : _state(std::make_shared<State>(runtime)) {}

const std::optional<WmiWin32Properties>& WmiWin32::wmiWin32Properties() const { return _state->properties; }
const std::optional<WmiWin32PerfData>& WmiWin32::wmiWin32PerfData() const { return _state->perfData; }
std::optional<wbem::HRESULT> WmiWin32::comInitResult() const { return _state->com.result(); }
std::int64_t WmiWin32::intervalSeconds() const { return _state->intervalSeconds; }
bool WmiWin32::isPerfMonitorRunning() const { return _state->running; }

// The value is only stored: a running loop picks it up at its next wait and is not restarted.
void WmiWin32::setIntervalSeconds(std::int64_t seconds) { _state->intervalSeconds = clampInterval(seconds); }

void WmiWin32::_initializeCOM() { _state->com.initialize(_state->runtime); }

wbem::HRESULT WmiWin32::connectWMI(wbem::Locator& locator, wbem::ComPtr<wbem::Services>& services) {
    return sysinfo::connectWMI(_state->runtime, locator, services);
}

Future<Done> WmiWin32::delay(std::chrono::milliseconds ms) {
    Future<Done>::Promise promise;
    core::mainLoop().startTimer(ms, [promise] { promise.resolve(Done{}); });
    return promise.future();
}

core::BroadcastChannel<core::ValueWrapper<WmiWin32Properties>>& WmiWin32::_wmiWin32PropertiesChangeListener() {
    // A function-local static gives one channel per process, shared by every WmiWin32, so a
    // screen's listeners keep receiving values after its access object is replaced.
    static core::BroadcastChannel<core::ValueWrapper<WmiWin32Properties>> channel;
    return channel;
}

core::BroadcastChannel<core::ValueWrapper<WmiWin32PerfData>>& WmiWin32::_wmiWin32PerfDataChangeListener() {
    static core::BroadcastChannel<core::ValueWrapper<WmiWin32PerfData>> channel;
    return channel;
}

// --- Inventory ---

Future<WmiWin32Properties> WmiWin32::getWin32properties() {
    auto state = _state;
    // Until the first read completes, each call starts its own worker read.
    if (state->properties) return Future<WmiWin32Properties>::ready(*state->properties);

    Future<WmiWin32Properties>::Promise promise;
    // Only the runtime (process-wide) and the constant row table go to the
    // worker, which initialises COM for itself; only its result comes back.
    wbem::Runtime& runtime = state->runtime;
    core::runOnWorker([&runtime] { return getWmiObjectProperties(runtime, wmiObjectProperties()); })
        .then(
            [state, promise](const WmiInventoryResult& result) {
                // An empty result is reported as WmiLoadError, and nothing is cached.
                if (result.empty()) {
                    promise.reject(std::make_exception_ptr(WmiLoadError()));
                    return;
                }
                state->properties = WmiWin32Properties::fromResult(result);
                // The record is cached before it is published, so a listener that subscribes now
                // gets the same record through `cached()`.
                _wmiWin32PropertiesChangeListener().add({state->properties});
                promise.resolve(*state->properties);
            },
            [promise](std::exception_ptr error) { promise.reject(error); });
    return promise.future();
}

core::Stream<std::optional<WmiWin32Properties>> WmiWin32::wmiWin32PropertiesChanges() {
    return cachedThenPublished<WmiWin32Properties>([state = _state] { return state->properties; },
                                                   _wmiWin32PropertiesChangeListener());
}

// --- Performance monitor ---

Future<Done> WmiWin32::startPerfMonitor(std::int64_t intervalSeconds) {
    return startPerfMonitor(_state, intervalSeconds);
}

// Trace with the loop running at 1 s and a call to start(5): 5 is stored and the mark is cleared;
// 200 ms later, if the 1 s wait has already ended, the loop has tidied up and set-up runs again;
// otherwise the session still exists and the loop is revived, waiting 5 s from its next wait on.
Future<Done> WmiWin32::startPerfMonitor(const std::shared_ptr<State>& state, std::int64_t intervalSeconds) {
    const std::int64_t period = clampInterval(intervalSeconds);
    if (period != state->intervalSeconds) {
        state->intervalSeconds = period;
        if (state->running) {
            // Stop first; a loop still waiting when the start comes is revived.
            state->running = false;
            Future<Done>::Promise promise;
            delay(200ms).then([state, promise](const Done&) { forward(_startPerfMonitor(state), promise); });
            return promise.future();
        }
    } else if (state->running) {
        // The same period while running is a no-op, which is what the perf stream's start relies
        // on.
        return Future<Done>::ready(Done{});
    }
    return _startPerfMonitor(state);
}

Future<Done> WmiWin32::_startPerfMonitor(const std::shared_ptr<State>& state) {
    if (state->running) return Future<Done>::ready(Done{});
    // A session with no mark is a loop that is still waiting to stop; setting the mark means its
    // next sampleOrLeave samples instead of tidying up.
    if (state->session) {
        // Stopping: the loop is still waiting, so it simply goes on.
        state->running = true;
        return Future<Done>::ready(Done{});
    }
    // The mark is set before set-up, so a COM or connect failure leaves it set and later starts
    // return at once until a stop clears it.
    state->running = true;
    try {
        state->com.initialize(state->runtime);
        state->session = std::make_unique<PerfSession>(state->runtime);
        wbem::HRESULT added;
        try {
            state->session->connect();
            added = state->session->addRows();
        } catch (...) {
            // The mark stays set (starts do nothing until a stop), but what
            // was obtained is released.
            state->session.reset();
            throw;
        }
        // A failed row add takes the full tidyUp path, which clears the mark and uninitialises
        // COM, so a later start can try again.
        if (wbem::failed(added)) {
            tidyUp(*state);
            throw ComError(added);
        }
    } catch (...) {
        return Future<Done>::failed(std::current_exception());
    }
    // The first sample comes one full period after set-up, not at once.
    scheduleSample(state);
    return Future<Done>::ready(Done{});
}

Future<Done> WmiWin32::stopPerfMonitor() {
    // Only the mark changes; with a 5 s period the loop may keep its session for up to 5 s after
    // the returned future completes.
    _state->running = false;
    return delay(200ms);
}

void WmiWin32::scheduleSample(const std::shared_ptr<State>& state) {
    // The period is read anew before every wait.
    delay(std::chrono::seconds(state->intervalSeconds)).then([state](const Done&) { sampleOrLeave(state); });
}

void WmiWin32::sampleOrLeave(const std::shared_ptr<State>& state) {
    // This is the only place a stopped loop ends; the check runs once per wake-up.
    if (!state->running) {
        tidyUp(*state);
        return;
    }
    try {
        // perfData is replaced only when a sample succeeds; on a throw, the previous sample stays
        // cached.
        state->perfData = state->session->sample(state->perfData);
    } catch (...) {
        // The loop ends here; the mark stays set until a stop, as after a
        // failed set-up, and the loop's objects are released.
        logUnhandled("the performance monitor", std::current_exception());
        // Unlike tidyUp, this leaves both the running mark and COM in place, so starts do nothing
        // until stopPerfMonitor.
        state->session.reset();
        return;
    }
    _wmiWin32PerfDataChangeListener().add({state->perfData});
    scheduleSample(state);
}

// Shared by a failed row add and the normal end of the loop.
void WmiWin32::tidyUp(State& state) {
    state.running = false;
    state.session.reset();
    state.com.uninitialize(state.runtime);
}

core::Stream<std::optional<WmiWin32PerfData>> WmiWin32::wmiWin32PerfDataChanges() {
    auto state = _state;
    return cachedThenPublished<WmiWin32PerfData>(
        [state] { return state->perfData; }, _wmiWin32PerfDataChangeListener(), [state] {
            // The state's own period is passed, so a monitor that is already running is neither
            // restarted nor changed; the result is not waited for and failures are only logged.
            startPerfMonitor(state, state->intervalSeconds)
                .then({}, [](std::exception_ptr error) { logUnhandled("the performance monitor", error); });
        });
}

}  // namespace pelora::sysinfo
