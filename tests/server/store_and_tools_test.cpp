// The pieces under the API: schema versions, address rules, mail files and
// the operator's command line.
#include <gtest/gtest.h>

#include <sstream>

#include "account_store.h"
#include "command_line.h"
#include "database.h"
#include "email_address.h"
#include "mail_outbox.h"
#include "options.h"
#include "service_fixture.h"

namespace pelora::account_service::testing {
namespace {

TEST(AccountStoreSchema, MigratesOnceKeepsDataAndRefusesANewerSchema) {
    TempDir dir;
    const auto file = dir.path() / "accounts.sqlite";
    {
        AccountStore store(file);
        EXPECT_EQ(store.schemaVersion(), AccountStore::kSchemaVersion);
        ASSERT_TRUE(store.addUser("a@example.com", "a", "hash", 1));
        // Differs from the first address only in letter case, so addUser must return an empty
        // result.
        EXPECT_FALSE(store.addUser("A@EXAMPLE.COM", "b", "hash", 2))
            << "addresses are unique without case";
    }
    {
        // Reopening must keep the one stored user instead of creating the data again.
        AccountStore reopened(file);
        EXPECT_EQ(reopened.listUsers().size(), 1u);
    }
    {
        Database db(file);
        // Setting the file's version one past kSchemaVersion must make the next open throw
        // DatabaseError instead of migrating.
        db.setUserVersion(AccountStore::kSchemaVersion + 1);
    }
    EXPECT_THROW(AccountStore{file}, DatabaseError);
}

TEST(AccountStoreTokens, AResetTokenIsConsumedOnceAndNotAfterExpiry) {
    TempDir dir;
    AccountStore store(dir.path() / "accounts.sqlite");
    const auto user = *store.addUser("a@example.com", "a", "hash", 0);
    // Both reset tokens are stored for the same user with the value 1000, which the consume calls
    // below use as the expiry limit.
    store.storeToken("h1", TokenKind::PasswordReset, user, 1000, 0);
    store.storeToken("h2", TokenKind::PasswordReset, user, 1000, 0);
    EXPECT_FALSE(store.consumeToken("h1", TokenKind::Refresh, 10)) << "kinds do not mix";
    EXPECT_EQ(store.consumeToken("h1", TokenKind::PasswordReset, 10), user);
    // A second consume of h1 fails, because the first consume used it up.
    EXPECT_FALSE(store.consumeToken("h1", TokenKind::PasswordReset, 10));
    // h2 is unused but refused at exactly 1000, so a token is accepted only at times before that
    // value.
    EXPECT_FALSE(store.consumeToken("h2", TokenKind::PasswordReset, 1000));
}

TEST(EmailAddress, AcceptsCommonFormsAndRefusesBrokenOnes) {
    for (const char* valid :
         {"anna@example.com", "a.b+tag@mail.example.co.uk", "x_y-z@a-b.io", "ANNA@EXAMPLE.COM"}) {
        EXPECT_TRUE(isValidEmailAddress(valid)) << valid;
    }
    // Each case breaks one rule: a missing part, a doubled '@', a space, a leading or doubled dot,
    // a domain with a leading hyphen, underscore or no dot, or CR LF followed by a header.
    for (const char* invalid :
         {"", "anna", "anna@", "@example.com", "anna@example", "a@@example.com", "a@b@example.com",
          "an na@example.com", ".anna@example.com", "an..na@example.com", "anna@-example.com",
          "anna@example..com", "anna@exa_mple.com", "anna@example.com\r\nBcc: x@y.z"}) {
        EXPECT_FALSE(isValidEmailAddress(invalid)) << invalid;
    }
    // The part before '@' is already 250 characters, so an address that is otherwise well formed
    // is refused for its length.
    EXPECT_FALSE(isValidEmailAddress(std::string(250, 'a') + "@example.com"));
}

TEST(MailFile, IsRfc5322WithCrlfLinesAndRefusesHeaderInjection) {
    MailMessage message{"Service <no-reply@example.com>", "anna@example.com", "Hello",
                        "line one\nline two"};
    // Time 0 is the epoch, so the Date header is fixed and can be compared exactly.
    const auto text = formatRfc5322(message, 0, "id@example.com");
    EXPECT_EQ(text.rfind("Date: Thu, 01 Jan 1970 00:00:00 +0000\r\n", 0), 0u) << text;
    EXPECT_NE(text.find("\r\nTo: anna@example.com\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nMessage-ID: <id@example.com>\r\n"), std::string::npos);
    // Bare LF in the body comes out as CRLF, and an empty line separates the headers from the
    // body.
    EXPECT_NE(text.find("\r\n\r\nline one\r\nline two\r\n"), std::string::npos);
    message.subject = "Hi\r\nBcc: someone@example.com";
    // A CR LF in the subject would start a new header, so formatting throws instead.
    EXPECT_THROW(formatRfc5322(message, 0, "id@example.com"), std::invalid_argument);
}

// Runs the command line in-process and joins stdout then stderr into one string, so a case can
// search both at once.
int run(std::vector<std::string> args, std::string* output = nullptr) {
    std::ostringstream out;
    std::ostringstream err;
    const int code = runCommandLine(args, out, err);
    if (output) *output = out.str() + err.str();
    return code;
}

TEST(OperatorCommands, WrongCommandLinesExitWith2AndSayWhy) {
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    // Each case must exit with 2 and print the listed text. Note that 2027-02-30 has the right
    // shape but is not a real date.
    const std::vector<Case> cases = {
        {{}, "usage"},
        {{"launch"}, "unknown command"},
        {{"add-warranty", "--uuid", "U", "--serial", "S"}, "--end is required"},
        {{"add-warranty", "--uuid", "U", "--serial", "S", "--end", "2027-02-30"}, "YYYY-MM-DD"},
        {{"add-warranty", "--uuid", "U", "--serial", "S", "--end", "27-1-1"}, "YYYY-MM-DD"},
        {{"add-user", "--email"}, "needs a value"},
        {{"list-users", "--colour", "red"}, "unknown option"},
        {{"list-users", "stray"}, "unexpected argument"},
        {{"serve", "--port", "70000"}, "--port"},
        {{"serve", "--access-ttl", "ten"}, "--access-ttl"},
        {{"set-status", "--email", "a@example.com", "--status", "sleeping"}, "--status"},
    };
    for (const auto& c : cases) {
        std::string output;
        EXPECT_EQ(run(c.args, &output), 2) << c.says;
        EXPECT_NE(output.find(c.says), std::string::npos) << output;
    }
}

TEST(OperatorCommands, AddUserAddWarrantyAndListUsersShareTheDataDirectory) {
    TempDir dir;
    const auto data = (dir.path() / "data").string();
    EXPECT_EQ(run({"add-user", "--data-dir", data, "--email", "demo@example.com", "--password",
                   "demo-password"}),
              0);
    std::string output;
    // Adding the same address again exits with 1, unlike the usage errors above, which exit with
    // 2.
    EXPECT_EQ(run({"add-user", "--data-dir", data, "--email", "demo@example.com", "--password",
                   "demo-password"},
                  &output),
              1);
    EXPECT_NE(output.find("already registered"), std::string::npos);
    EXPECT_EQ(run({"add-warranty", "--data-dir", data, "--uuid", "U-1", "--serial", "S-1", "--end",
                   "2027-06-30", "--extended"}),
              0);
    EXPECT_EQ(run({"list-users", "--data-dir", data}, &output), 0);
    // list-users prints address, nickname and status separated by tabs. Since no nickname was
    // given, it is the part before '@'.
    EXPECT_NE(output.find("demo@example.com\tdemo\tactive"), std::string::npos) << output;

    // Opens the store file directly to check what add-warranty wrote, including the --extended
    // flag.
    AccountStore store(std::filesystem::path(data) / "accounts.sqlite");
    const auto warranty = store.findWarranty("U-1", "S-1");
    ASSERT_TRUE(warranty);
    EXPECT_EQ(warranty->endMs, 1'814'313'600'000);  // 2027-06-30T00:00:00Z
    EXPECT_TRUE(warranty->extended);
}

}  // namespace
}  // namespace pelora::account_service::testing
