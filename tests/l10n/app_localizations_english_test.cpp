#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

#include "l10n/app_localizations.h"
#include "pelora/product_settings.h"

namespace pelora::l10n {
namespace {

// The argument given to every format key. An expected text containing "<x>" shows exactly where
// the argument lands.
constexpr std::string_view kArg = "<x>";

// One table row: a catalogue key and its full English text.
struct EnglishEntry {
    std::string_view key;
    std::string_view text;  // for keys with an argument: the text with kArg as the argument
};

// The English texts are the product's own wording, odd phrasings included.
const EnglishEntry kEnglish[] = {
    {"appName", "Pelora"},
    {"commonAbout", "About"},
    {"commonAccentColor", "Accent Color"},
    {"commonActivate", "Activate"},
    {"commonAnd", "and"},
    {"commonAtTime", "At <x>"},
    {"commonBlue", "Blue"},
    {"commonBluetoothAdapter", "Bluetooth Adapter"},
    {"commonCPU", "CPU"},
    {"commonCheckWarrantyStatus", "Check warranty status"},
    {"commonContractUs", "Contract Us"},
    {"commonCpuFmt", "CPU <x>"},
    {"commonDark", "Dark"},
    {"commonDevice", "Device"},
    {"commonDrivers", "Drivers"},
    {"commonEmail", "Email"},
    {"commonEnglish", "English"},
    {"commonErrorCannotOpenFmt", "Can not open <x>."},
    {"commonErrorEmailFormatError", "Not a valid email"},
    {"commonErrorEmailNotExist", "Email or Password Error"},
    {"commonErrorEmailUsed", "Email is Used"},
    {"commonErrorExpiredSignInRequired", "Expired. Sign in is required!"},
    {"commonErrorFrequentRequests", "Frequent Requests! Please try again later."},
    {"commonErrorNetworkErrorFmt", "Network Error: <x>"},
    {"commonErrorNotFound", "Not Found!"},
    {"commonErrorSignInRequired", "Sign in is required!"},
    {"commonErrorTokenExpired", "Token is Expired"},
    {"commonErrorUnknownErrorFmt", "Unknown Error: <x>"},
    {"commonFAQ", "FAQ"},
    {"commonFollowSystem", "Follow System"},
    {"commonFreeFmt", "<x> free"},
    {"commonFrench", "Français"},
    {"commonGPU", "GPU"},
    {"commonGerman", "Deutsch"},
    {"commonGreen", "Green"},
    {"commonHome", "Home"},
    {"commonInstruction", "INSTRUCTION"},
    {"commonItalian", "Italiano"},
    {"commonLanguage", "Language"},
    {"commonLight", "Light"},
    {"commonLimitedWarranty", "Limited Warranty"},
    {"commonMagenta", "Magenta"},
    {"commonManufactureFmt", "Manufacture: <x>"},
    {"commonName", "Name"},
    {"commonNetworkAdapter", "Network Adapter"},
    {"commonOff", "Off"},
    {"commonOk", "OK"},
    {"commonOn", "On"},
    {"commonOrange", "Orange"},
    {"commonPassword", "Password"},
    {"commonPerfMonitor", "Perf Monitor"},
    {"commonPickLanguage", "Pick a language to display"},
    {"commonPrivacyPolicy", "Privacy Policy"},
    {"commonPurple", "Purple"},
    {"commonRAM", "RAM"},
    {"commonRed", "Red"},
    {"commonRefresh", "Refresh"},
    {"commonRelatedContent", "Related Content"},
    {"commonRelatedInformation", "Related Information"},
    {"commonRetry", "Retry"},
    {"commonRetryCaption", "Please check then retry!"},
    {"commonSerialNumberFmt", "Serial Number <x>"},
    {"commonSettings", "Settings"},
    {"commonSignIn", "Sign In"},
    {"commonSignOut", "Sign Out"},
    {"commonSimplifiedChinese", "简体中文"},
    {"commonSpanish", "Español"},
    {"commonStorage", "Storage"},
    {"commonStorageUsage", "Storage Usage"},
    {"commonSupport", "Support"},
    {"commonSystem", "System"},
    {"commonTeal", "Teal"},
    {"commonTermsOfService", "Terms of Service"},
    {"commonThemeMode", "Theme Mode"},
    {"commonUUIDFmt", "UUID: <x>"},
    {"commonUntilTime", "Until <x>"},
    {"commonUser", "User"},
    {"commonVersionFmt", "Version <x>"},
    {"commonWarranty", "Warranty"},
    {"commonWarrantyExpired", "Warranty Expired"},
    {"commonWarrantyExtended", "Your device's warranty has been extended."},
    {"commonWarrantyExtension", "Warranty Extension"},
    {"commonWarrantyNotAvailable", "Warranty not available!"},
    {"commonWarrantyPolicy", "Warranty Policy"},
    {"commonWebsite", "Website"},
    {"commonWindowsSettings", "Windows Settings"},
    {"commonYellow", "Yellow"},
    {"deviceScreenErrorCannotLoadDeviceInfo", "Error: Cannot load device info."},
    {"deviceScreenErrorCannotLoadIdentifierInfo", "Error: Cannot load identifier info"},
    {"deviceScreenGetDriverUpdates", "Get Driver Updates"},
    {"deviceScreenHardwareInfo", "Hardware Info"},
    {"settingsScreenAutoStart", "Auto Start"},
    {"settingsScreenBalance", "Balance"},
    {"settingsScreenCheckForUpdates", "Check for updates"},
    {"settingsScreenFast", "Fast"},
    {"settingsScreenOpenSystemSettings", "Open system's settings"},
    {"settingsScreenOtherSettings", "Other Settings"},
    {"settingsScreenPickMonitorMode", "Pick a monitor mode"},
    {"settingsScreenSamplingRateOfMonitor", "Sampling rate of the CPU monitor"},
    {"settingsScreenSlow", "Slow"},
    {"settingsScreenStartWithWindows", "Start with Windows"},
    {"settingsScreenUltraFast", "Ultra Fast"},
    {"signInScreenBackToSignIn", "Back to sign in"},
    {"signInScreenCreateAccount", "Create an account"},
    {"signInScreenForgotPassword", "Forgot Password"},
    {"signInScreenForgotPasswordQuestion", "Forgot Password?"},
    {"signInScreenHaveAnAccount", "Have an account? Sign in"},
    {"signInScreenInvalidEmailEmpty", "Email can't be empty"},
    {"signInScreenInvalidEmailErrorText", "Email is invalid"},
    {"signInScreenInvalidPasswordEmpty", "Password can't be empty"},
    {"signInScreenInvalidPasswordTooShort", "Password is too short"},
    {"signInScreenNeedAnAccount", "Need an account? Register"},
    {"signInScreenPassword8CharactersLabel", "Password (8+ characters)"},
    {"signInScreenPasswordResetFailed", "Password reset failed"},
    {"signInScreenRegister", "Register"},
    {"signInScreenRegistrationFailed", "Registration failed"},
    {"signInScreenRegistrationSuccess", "Registration Success!"},
    {"signInScreenRegistrationSuccessCaption", "Please sign in with you new account."},
    {"signInScreenResetLinkSentMessage", "Check your email to reset your password"},
    {"signInScreenResetLinkSentTitle", "Reset link sent"},
    {"signInScreenSendResetLink", "Send Reset Link"},
    {"signInScreenSignInCaption", "By sign in or register means that you are agree with"},
    {"signInScreenSignInFailed", "Sign in failed"},
    {"signInScreenSignInSuccess", "Sign in success"},
    {"warrantyScreenCaption",
     "Register your product and get an additional 12 months free warranty extension.\n"
     "In addition to our regular 12-month warranty, Amazon/Walmart buyers can extend the warranty "
     "to 24 "
     "months on their ORVO products.\n"
     "NOTE: If purchasing a product from the ORVO website, you already have an extended warranty, "
     "no "
     "extension is required. \n"
     "Extended warranties are not valid for used items."},
};

TEST(EnglishCatalogue, EveryEntryHasTheProductsWording) {
    const AppLocalizationsEn en;
    // Plain and format keys share one table, so each row has to find out which kind of key it
    // holds.
    for (const auto& [key, expected] : kEnglish) {
        // Names the key in any failure raised inside this iteration.
        SCOPED_TRACE(std::string(key));
        // textOf is tried first, and formatOf is used only when textOf has nothing. A key of
        // either kind is checked exactly once, and a key of neither kind is reported as missing.
        if (const auto text = en.textOf(key))
            EXPECT_EQ(*text, expected);
        else if (const auto formatted = en.formatOf(key, kArg))
            EXPECT_EQ(*formatted, expected);
        else
            ADD_FAILURE() << "no such key in the catalogue";
    }
}

TEST(EnglishCatalogue, TableAboveCoversEveryKeyButTheCopyrightNotice) {
    // Gathers both key kinds into one set, so the comparison below does not care which list a key
    // came from.
    std::set<std::string_view> catalogueKeys(AppLocalizations::textKeys().begin(),
                                             AppLocalizations::textKeys().end());
    catalogueKeys.insert(AppLocalizations::formatKeys().begin(),
                         AppLocalizations::formatKeys().end());
    // The notice's wording depends on kCopyrightHolder, so it has no fixed table row and is
    // checked in its own test.
    catalogueKeys.erase("commonCopyRight");
    std::set<std::string_view> tableKeys;
    // insert() reports false for a key already in the set. A row listed twice fails here with its
    // key named, which the set comparison alone would miss.
    for (const auto& entry : kEnglish) EXPECT_TRUE(tableKeys.insert(entry.key).second) << entry.key;
    // Set equality catches both a row for a key the catalogue lacks and a catalogue key with no
    // row.
    EXPECT_EQ(tableKeys, catalogueKeys);
}

// The typed accessors are what callers use; they must agree with the table.
TEST(EnglishCatalogue, TypedAccessorsJoinTheArgumentWithoutSeparators) {
    const AppLocalizationsEn en;
    EXPECT_EQ(en.appName(), "Pelora");
    // The argument follows the fixed part directly: "Until " plus "Jan 5, 2026" gives "Until Jan
    // 5, 2026", with no separator added.
    EXPECT_EQ(en.commonUntilTime("Jan 5, 2026"), "Until Jan 5, 2026");
    EXPECT_EQ(en.commonFreeFmt("16GB"), "16GB free");
    // The argument can sit mid-text: "Website" goes between "Can not open " and the final period.
    EXPECT_EQ(en.commonErrorCannotOpenFmt("Website"), "Can not open Website.");
    // An empty argument leaves the fixed part as it is, trailing space included.
    EXPECT_EQ(en.commonUntilTime(""), "Until ");
}

TEST(EnglishCatalogue, CopyrightNoticeNamesTheHolderOfTheProductSettings) {
    const AppLocalizationsEn en;
    // The expectation is built from kCopyrightHolder at run time, so changing the holder changes
    // the expected notice. The "anything" argument has no effect on the result.
    EXPECT_EQ(en.commonCopyRight("anything"),
              std::string("Copyright © ") + product::kCopyrightHolder + ". All rights reserved.");
}

}  // namespace
}  // namespace pelora::l10n
