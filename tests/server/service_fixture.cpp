/*
 * Runs the account service over HTTPS inside the test process, with a temporary directory and a
 * small response wrapper for tests. The constructor writes development certificates into a fresh
 * data directory and then calls start. start builds the store, the service on the store, and the
 * server on the service; stop releases them in reverse order, and restart reopens the same
 * database file. Each request uses a new client, and toAnswer turns its result into an Answer.
 * Server log lines are collected under a mutex, because the log callback and logLines can run on
 * different threads.
 */
#include "service_fixture.h"

#include <random>

#include "password_hasher.h"

namespace pelora::account_service::testing {

TempDir::TempDir() {
    std::random_device random;
    // Two random numbers in the name keep parallel test processes from sharing a directory.
    _path = std::filesystem::temp_directory_path() /
            ("pelora-account-test-" + std::to_string(random()) + std::to_string(random()));
    std::filesystem::create_directories(_path);
}

TempDir::~TempDir() {
    std::error_code ignored;
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::filesystem::remove_all(_path, ignored);
}

std::string Answer::header(const std::string& name) const {
    const auto found = headers.find(name);
    // A missing header reads as an empty string instead of throwing.
    return found == headers.end() ? std::string() : found->second;
}

ServiceConfig ServiceFixture::defaultConfig() {
    ServiceConfig config;
    // The cheapest Argon2id the algorithm allows; production cost is the benchmark's business.
    config.argon2 = {1, std::size_t{8} << 10};
    // Access tokens last one minute and refresh tokens ten minutes of ManualClock time, so a test
    // can pass either limit by advancing the clock.
    config.accessTokenLifetimeMs = 60'000;
    config.refreshTokenLifetimeMs = 600'000;
    config.rateLimits = {1000, 1000, 60'000};
    return config;
}

ServiceFixture::ServiceFixture(ServiceConfig initial)
    : config(std::move(initial)), clock(SystemClock().nowMs()) {
    // The data directory always comes from the fixture's TempDir, so any dataDir in the passed
    // config is replaced.
    config.dataDir = _dir.path() / "data";
    const auto certs = DevCertificateFiles::in(config.dataDir);
    createDevCertificates(certs);
    caFile = certs.caCert;
    start();
}

ServiceFixture::~ServiceFixture() {
    stop();
}

void ServiceFixture::start() {
    store = std::make_unique<AccountStore>(config.databaseFile());
    service = std::make_unique<AccountService>(config, *store, clock);
    const auto certs = DevCertificateFiles::in(config.dataDir);
    _server = std::make_unique<ApiServer>(config, *service, certs.serverCert, certs.serverKey,
                                          [this](const std::string& line) {
                                              std::lock_guard lock(_logMutex);
                                              _log.push_back(line);
                                          });
    // Port 0 asks for a free port; the port actually bound is kept for client().
    _port = _server->bind("127.0.0.1", 0);
    _server->start();
}

void ServiceFixture::stop() {
    // The order reverses start, so nothing outlives the object it was given a reference to.
    _server.reset();
    service.reset();
    store.reset();
}

std::unique_ptr<httplib::SSLClient> ServiceFixture::client() const {
    auto client = std::make_unique<httplib::SSLClient>("localhost", _port);
    client->set_ca_cert_path(caFile.c_str());
    client->enable_server_certificate_verification(true);
    // Tests send targets exactly as written, already encoded like the app does.
    client->set_url_encode(false);
    client->set_read_timeout(std::chrono::seconds(30));
    return client;
}

namespace {

Answer toAnswer(const httplib::Result& result) {
    // A transport failure records a non-fatal test failure and returns an Answer with status 0 and
    // a null body, so the test goes on.
    if (!result) {
        ADD_FAILURE() << "request failed: " << httplib::to_string(result.error());
        return {};
    }
    Answer answer;
    answer.status = result->status;
    answer.headers = result->headers;
    answer.contentType = result->get_header_value("Content-Type");
    // Parsing without exceptions marks a non-JSON body as discarded, and that is stored as null;
    // code() throws on such an answer.
    answer.body = nlohmann::json::parse(result->body, nullptr, false);
    if (answer.body.is_discarded()) answer.body = nullptr;
    return answer;
}

}  // namespace

Answer ServiceFixture::post(const std::string& pathAndQuery,
                            const httplib::Headers& headers) const {
    return toAnswer(client()->Post(pathAndQuery.c_str(), headers));
}

Answer ServiceFixture::get(const std::string& pathAndQuery, const httplib::Headers& headers) const {
    return toAnswer(client()->Get(pathAndQuery.c_str(), headers));
}

// Percent-encodes each byte outside letters, digits and -_.~ as two uppercase hex digits. For
// example '@' (0x40) gives 4 and 0, becoming %40, and a space becomes %20. Multibyte UTF-8 is
// encoded byte by byte.
std::string queryEncode(const std::string& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

Answer ServiceFixture::registerAndSignIn(const std::string& email, const std::string& password) {
    // The nickname is the part before '@'. With no '@', find returns npos and substr yields the
    // whole address.
    const auto registered = post("/app/user/register?email=" + queryEncode(email) +
                                 "&nickname=" + queryEncode(email.substr(0, email.find('@'))) +
                                 "&password=" + queryEncode(password));
    EXPECT_EQ(registered.code(), 20000) << registered.body.dump();
    return signIn(email, password);
}

Answer ServiceFixture::signIn(const std::string& email, const std::string& password) const {
    return post("/app/user/login?email=" + queryEncode(email) +
                "&password=" + queryEncode(password));
}

Answer ServiceFixture::warranty(const std::string& accessToken, const std::string& uuid,
                                const std::string& serial) const {
    httplib::Headers headers;
    // An empty token sends no authorization header at all, which lets tests exercise the
    // unauthenticated case.
    if (!accessToken.empty()) headers.emplace("authorization", accessToken);
    return get("/app/device/" + uuid + "/warranty?serialNumber=" + queryEncode(serial), headers);
}

Answer ServiceFixture::refresh(const std::string& refreshToken) const {
    httplib::Headers headers;
    if (!refreshToken.empty()) headers.emplace("refresh_token", refreshToken);
    return post("/app/user/refresh", headers);
}

std::vector<std::string> ServiceFixture::logLines() const {
    std::lock_guard lock(_logMutex);
    return _log;
}

}  // namespace pelora::account_service::testing
