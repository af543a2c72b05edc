/*
 * Implements the account operations against the account service. The stored sign-in lives in the
 * secure key store, the access token goes into the shared HTTP client's authorization header, and
 * every change of sign-in state is published on the process-wide auth state channel. create
 * schedules a delayed start-up refresh that reads the stored values, confirms them by fetching an
 * ID token, and publishes a user, none or an error. Sign-in, registration and password reset turn
 * any envelope code other than success into an OrvoApiException, and each coroutine holds a
 * shared_ptr to its object across suspensions.
 */
#include "auth/orvo_auth_platform_impl.h"

#include <random>

#include "auth/auth_state_channel.h"
#include "core/future.h"
#include "core/qt/await_future.h"
#include "net/error_mapping.h"
#include "net/failure.h"
#include "net/http_client.h"
#include "net/http_error.h"
#include "net/orvo_api_exception.h"
#include "net/user_service.h"
#include "platform/secure_store.h"

namespace pelora::auth {

namespace {

const QString kAuthorization = QStringLiteral("authorization");
const QString kRefreshTokenHeader = QStringLiteral("refresh_token");
const QString kStoreRefreshToken = QStringLiteral("refreshToken");
const QString kStoreEmail = QStringLiteral("email");
const QString kStoreUid = QStringLiteral("uid");
const QString kStoreNickname = QStringLiteral("nickname");

// These are the service's RefreshTokenExpired and SignInRequired codes; only these two make the
// start-up refresh erase the stored sign-in.
constexpr qint64 kExpiredSignInRequired = 30305;
constexpr qint64 kSignInRequired = 30308;

// Only the fields that are present become keys: a nullopt uid adds no "uid" key, while an empty
// QString adds an empty one, which authStateChanges treats as unconfirmed.
QVariantMap userMap(const std::optional<QString>& email, const std::optional<QString>& uid,
                    const std::optional<QString>& refreshToken, const std::optional<QString>& displayName) {
    QVariantMap map;
    if (email) map.insert(QStringLiteral("email"), *email);
    if (uid) map.insert(QStringLiteral("uid"), *uid);
    if (refreshToken) map.insert(QStringLiteral("refreshToken"), *refreshToken);
    if (displayName) map.insert(QStringLiteral("displayName"), *displayName);
    return map;
}

// True for an HTTP client error that says the stored sign-in is no longer valid.
bool signInExpired(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const net::HttpError& e) {
        // Only an HttpError is inspected; any other exception is not taken as an expired sign-in.
        const qint64 code = net::getDioErrorResult(e)->code();
        return code == kExpiredSignInRequired || code == kSignInRequired;
    } catch (...) {
        return false;
    }
}

}  // namespace

// Gives 0, 1 or 2 whole seconds with equal chance, from a generator seeded once per thread; the
// constructor uses it as signOut's wait when none is injected.
std::chrono::milliseconds randomSignOutWait() {
    static thread_local std::mt19937 generator{std::random_device{}()};
    return std::chrono::seconds(std::uniform_int_distribution<int>(0, 2)(generator));
}

std::shared_ptr<OrvoAuthPlatformImpl> OrvoAuthPlatformImpl::create(AuthDependencies dependencies) {
    std::shared_ptr<OrvoAuthPlatformImpl> platform(new OrvoAuthPlatformImpl(std::move(dependencies)));
    // The router subscribes while it builds its first page, well within this
    // delay; a state sent before anybody listens would be lost.
    std::weak_ptr<OrvoAuthPlatformImpl> weak = platform;
    // The timer holds only a weak pointer, so a platform dropped before the delay ends does
    // nothing, and the destructor cancels a pending timer by its nonzero id.
    platform->_startupTimer =
        core::mainLoop().startTimer(platform->_deps.startupRefreshDelay, [weak] {
            if (auto self = weak.lock()) {
                // Clearing the id first keeps the destructor from cancelling a timer that has
                // already fired.
                self->_startupTimer = 0;
                self->readAndRefreshUserToken();
            }
        });
    return platform;
}

OrvoAuthPlatformImpl::OrvoAuthPlatformImpl(AuthDependencies dependencies)
    : _deps(std::move(dependencies)),
      _userService(std::make_shared<net::UserService>(_deps.client, _deps.baseUrl)) {
    // An injected wait, such as one that always returns zero, takes precedence over the random
    // one.
    if (!_deps.signOutWait) _deps.signOutWait = randomSignOutWait;
}

OrvoAuthPlatformImpl::~OrvoAuthPlatformImpl() {
    if (_startupTimer) core::mainLoop().cancelTimer(_startupTimer);
}

std::shared_ptr<OrvoUserPlatformImpl> OrvoAuthPlatformImpl::newUser(QVariantMap values) {
    // The user holds a weak reference back to this platform and shares its UserService.
    return std::make_shared<OrvoUserPlatformImpl>(weak_from_this(), _userService, std::move(values));
}

void OrvoAuthPlatformImpl::setInitialValues(const std::optional<QVariantMap>& values) {
    // nullopt leaves the current user as it is; this never clears it.
    if (values) _currentUser = newUser(*values);
}

void OrvoAuthPlatformImpl::setAuthorizationHeader(const std::optional<QString>& token) {
    // The header lives in the shared client's options, so every later request through that client
    // carries the token, or stops carrying it.
    if (token)
        _deps.client->options().headers.set(kAuthorization, *token);
    else
        _deps.client->options().headers.remove(kAuthorization);
}

core::Stream<std::shared_ptr<OrvoUserPlatform>> OrvoAuthPlatformImpl::authStateChanges() {
    std::weak_ptr<OrvoAuthPlatformImpl> weak = weak_from_this();
    return core::Stream<std::shared_ptr<OrvoUserPlatform>>(
        [weak](core::StreamSink<std::shared_ptr<OrvoUserPlatform>> sink) {
            // The replayed user goes through the loop like every channel event,
            // so it arrives before anything sent after this subscription.
            auto active = std::make_shared<bool>(true);
            // A current user is replayed only once confirmed, that is with a non-empty uid; the
            // provisional start-up user, whose uid is empty, is not.
            if (auto self = weak.lock()) {
                auto user = self->_currentUser;
                if (user && !user->values().value(QStringLiteral("uid")).toString().isEmpty()) {
                    // Posted and guarded by the shared flag, so a cancel that happens before the
                    // post runs suppresses the replay.
                    core::mainLoop().post([active, user, onData = sink.onData] {
                        if (*active) onData(user);
                    });
                }
            }
            auto subscription = authStateChannel().listen(
                {[onData = sink.onData](const core::ValueWrapper<std::shared_ptr<OrvoUserPlatform>>& event) {
                     // A wrapper with no value arrives as a null user, meaning signed out.
                     onData(event.value.value_or(nullptr));
                 },
                 sink.onError});
            // The channel subscription is moved into a shared_ptr so the cancel lambda stays
            // copyable.
            return core::Subscription([active, subscription = std::make_shared<core::Subscription>(
                                                   std::move(subscription))] {
                *active = false;
                subscription->cancel();
            });
        });
}

QCoro::Task<void> OrvoAuthPlatformImpl::readAndRefreshUserToken() {
    auto self = shared_from_this();  // the refresh outlives a replaced auth object
    auto& store = *_deps.secureStore;
    std::optional<QString> refreshToken, email, uid, nickname;
    std::exception_ptr error;
    try {
        // The four values are read in order; the first read that throws skips the rest and takes
        // the error path.
        refreshToken = co_await store.read(kStoreRefreshToken);
        email = co_await store.read(kStoreEmail);
        uid = co_await store.read(kStoreUid);
        nickname = co_await store.read(kStoreNickname);
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        // An unreadable key store must not leave the sign-in state unknown for
        // ever: the error reaches the splash screen, which offers Retry.
        authStateChannel().addError(error);
        co_return;
    }
    // A missing value of any one of the four counts as signed out, even when the others are
    // stored.
    if (!refreshToken || !email || !uid || !nickname) {
        authStateChannel().add({std::nullopt});
        co_return;
    }
    // Provisional until the service confirms the refresh token; not announced.
    setInitialValues(userMap(email, QString(), refreshToken, nickname));
    try {
        // Fetching an ID token through the provisional user is what confirms the stored sign-in;
        // an empty token is written and applied as absent, which removes the header.
        const QString token = co_await _currentUser->getIdToken();
        const std::optional<QString> accessToken = token.isEmpty() ? std::nullopt : std::optional(token);
        co_await store.write(kAuthorization, accessToken);
        setAuthorizationHeader(accessToken);
        // Only now is the real uid set, so subscribers that arrive later get this user replayed as
        // confirmed.
        setInitialValues(userMap(email, uid, refreshToken, nickname));
        authStateChannel().add({_currentUser});
    } catch (...) {
        error = std::current_exception();
    }
    if (!error) co_return;
    authStateChannel().addError(error);
    // Only the two expiry codes erase the store; any other failure keeps the stored sign-in for
    // the next start or a Retry.
    if (signInExpired(error)) {
        try {
            co_await store.eraseAll();
        } catch (...) {
            // The error is already published; a store that cannot be erased
            // now is tried again at the next start.
        }
    }
}

QCoro::Task<OrvoUserCredential> OrvoAuthPlatformImpl::signInWithEmailAndPassword(QString email,
                                                                                QString password) {
    auto self = shared_from_this();
    const auto result = co_await _userService->login(email, password);
    const auto& envelope = result.data;
    // A non-success code throws before anything is stored, the header is set or any state is
    // published.
    if (envelope.code != net::kApiSuccessCode) throw net::OrvoApiException(envelope.code, envelope.msg);

    // The tokens come from the response headers, not the body; a missing header gives nullopt,
    // which is written to the store as it is.
    const std::optional<QString> refreshToken = result.response.headers.value(kRefreshTokenHeader);
    const std::optional<QString> accessToken = result.response.headers.value(kAuthorization);
    std::optional<QString> uid, nickname;
    // Without a data payload, uid and nickname stay nullopt and the user map leaves them out, so
    // this user would not be replayed as confirmed.
    if (envelope.data) {
        uid = envelope.data->userId.toText();
        nickname = envelope.data->nickname;
    }

    QVariantMap map;
    map.insert(QStringLiteral("authCredential"),
               QVariantMap{{QStringLiteral("providerId"), QStringLiteral("Pelora")},
                           {QStringLiteral("signInMethod"), QStringLiteral("password")}});
    const QVariantMap user = userMap(email, uid, refreshToken, nickname);
    map.insert(QStringLiteral("user"), user);
    _currentUser = newUser(user);
    OrvoUserCredential credential(std::make_shared<OrvoUserCredentialPlatform>(map, _currentUser));

    // The store is written before the header is set and the state is published; a write that
    // throws leaves the header and the channel untouched.
    auto& store = *_deps.secureStore;
    co_await store.write(kAuthorization, accessToken);
    co_await store.write(kStoreRefreshToken, refreshToken);
    co_await store.write(kStoreEmail, email);
    co_await store.write(kStoreUid, uid);
    co_await store.write(kStoreNickname, nickname);
    setAuthorizationHeader(accessToken);
    authStateChannel().add({_currentUser});
    co_return credential;
}

QCoro::Task<OrvoUserCredential> OrvoAuthPlatformImpl::createUserWithEmailAndPassword(QString email,
                                                                                    QString password) {
    auto self = shared_from_this();
    // Clears the header before the request, so registration goes out without a previous session's
    // token.
    setAuthorizationHeader(std::nullopt);
    const QString nickname = email.section(QLatin1Char('@'), 0, 0);
    const auto envelope = co_await _userService->registerUser(email, nickname, password);
    if (envelope.code != net::kApiSuccessCode) throw net::OrvoApiException(envelope.code, envelope.msg);

    const QVariantMap user{{QStringLiteral("email"), email}, {QStringLiteral("displayName"), nickname}};
    OrvoUserCredential credential(
        std::make_shared<OrvoUserCredentialPlatform>(QVariantMap{{QStringLiteral("user"), user}}, newUser(user)));
    // Registration does not sign in: the store is wiped and no state is published, and the
    // returned user has no uid and no tokens.
    co_await _deps.secureStore->eraseAll();
    setAuthorizationHeader(std::nullopt);
    co_return credential;
}

QCoro::Task<void> OrvoAuthPlatformImpl::sendPasswordResetEmail(QString email) {
    auto self = shared_from_this();
    const auto envelope = co_await _userService->sendPasswordResetEmail(email);
    if (envelope.code != net::kApiSuccessCode) throw net::OrvoApiException(envelope.code, envelope.msg);
}

QCoro::Task<void> OrvoAuthPlatformImpl::signOut() {
    auto self = shared_from_this();
    // The wait, 0 to 2 seconds by default, comes before anything is cleared, so the current user
    // stays set while it runs.
    const auto wait = _deps.signOutWait();
    if (wait.count() > 0) {
        core::Future<core::Done>::Promise waited;
        // The timer resolves a promise that the coroutine awaits on the next line.
        core::mainLoop().startTimer(wait, [waited] { waited.resolve(core::Done{}); });
        co_await core::awaitFuture(waited.future());
    }
    // The order is: in-memory user, then store, then header, then the signed-out state; if erasing
    // throws, the header and the channel stay as they were.
    _currentUser.reset();
    co_await _deps.secureStore->eraseAll();
    setAuthorizationHeader(std::nullopt);
    authStateChannel().add({std::nullopt});
}

}  // namespace pelora::auth
