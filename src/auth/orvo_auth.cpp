/*
 * Puts the facade that the UI uses in front of the platform object. authStateChanges fans one
 * stream out to many listeners: the first listener opens a single upstream subscription on the
 * platform, each event is copied to every listener's sink, and the last listener to cancel closes
 * it. Platform users are wrapped as OrvoUser, and a null user becomes nullopt. The remaining
 * methods forward to the platform.
 */
#include "auth/orvo_auth.h"

#include <list>

namespace pelora::auth {

// The one upstream subscription and the sinks that share it.
struct OrvoAuth::Shared {
    struct Listener {
        core::StreamSink<std::optional<OrvoUser>> sink;
    };
    // Listeners are held by shared_ptr so that a cancel can remove exactly its own entry by
    // identity.
    std::list<std::shared_ptr<Listener>> listeners;
    core::Subscription upstream;
};

OrvoAuth::OrvoAuth(QString appName, std::shared_ptr<OrvoAuthPlatform> platform)
    : _appName(std::move(appName)), _platform(std::move(platform)), _shared(std::make_shared<Shared>()) {}

namespace {
std::optional<OrvoUser> wrap(const std::shared_ptr<OrvoUserPlatform>& user) {
    if (!user) return std::nullopt;
    return OrvoUser(user);
}
}  // namespace

core::Stream<std::optional<OrvoUser>> OrvoAuth::authStateChanges() {
    // The stream holds only a weak reference to the shared state, so a stream that outlives the
    // facade subscribes to nothing and gets an empty subscription.
    std::weak_ptr<Shared> weakShared = _shared;
    auto platform = _platform;
    return core::Stream<std::optional<OrvoUser>>(
        [weakShared, platform](core::StreamSink<std::optional<OrvoUser>> sink) {
            auto shared = weakShared.lock();
            if (!shared) return core::Subscription();
            auto listener = std::make_shared<Shared::Listener>(Shared::Listener{std::move(sink)});
            shared->listeners.push_back(listener);
            // Only the first listener, or the first after the upstream was cancelled, opens the
            // upstream; later ones just join the list.
            if (!shared->upstream.active()) {
                std::weak_ptr<Shared> w = shared;
                shared->upstream = platform->authStateChanges().listen(
                    [w](const std::shared_ptr<OrvoUserPlatform>& user) {
                        if (auto s = w.lock()) {
                            // Iterates over a copy, so a sink that cancels its own subscription
                            // while being called does not disturb the loop.
                            auto listeners = s->listeners;
                            for (auto& l : listeners) l->sink.onData(wrap(user));
                        }
                    },
                    [w](std::exception_ptr error) {
                        if (auto s = w.lock()) {
                            auto listeners = s->listeners;
                            for (auto& l : listeners) l->sink.onError(error);
                        }
                    });
            }
            return core::Subscription([weakShared, listener] {
                auto s = weakShared.lock();
                if (!s) return;
                s->listeners.remove(listener);
                // When the last listener leaves, the upstream is cancelled; a later listener then
                // opens a fresh one.
                if (s->listeners.empty()) s->upstream.cancel();
            });
        });
}

std::optional<OrvoUser> OrvoAuth::currentUser() const { return wrap(_platform->currentUser()); }

QCoro::Task<OrvoUserCredential> OrvoAuth::signInWithCredential(OrvoEmailAuthCredential credential) {
    // The copied pointer keeps the platform alive across the suspension even if the facade is
    // destroyed meanwhile.
    auto platform = _platform;
    co_return co_await platform->signInWithEmailAndPassword(credential.email(), credential.password());
}

QCoro::Task<OrvoUserCredential> OrvoAuth::createUserWithEmailAndPassword(QString email, QString password) {
    return _platform->createUserWithEmailAndPassword(std::move(email), std::move(password));
}

QCoro::Task<void> OrvoAuth::sendPasswordResetEmail(QString email) {
    return _platform->sendPasswordResetEmail(std::move(email));
}

QCoro::Task<void> OrvoAuth::signOut() { return _platform->signOut(); }

}  // namespace pelora::auth
