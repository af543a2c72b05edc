#pragma once

// Every key of the text catalogue, declared once and in one order. The
// catalogue class and its per-language table type are generated from this
// list, so a key added here does not compile until every language fills it in;
// the language tables list their entries in this same order.
//
// TEXT(key) names a finished text. FORMAT(key) names a text that takes exactly
// one text argument, joined in without any separator of its own. NOTICE(key)
// takes one argument too but ignores it: its text carries the copyright
// holder from the product settings instead.

// clang-format off
#define PELORA_L10N_KEYS(TEXT, FORMAT, NOTICE) \
    TEXT(appName) \
    TEXT(commonAbout) \
    TEXT(commonAccentColor) \
    TEXT(commonActivate) \
    TEXT(commonAnd) \
    FORMAT(commonAtTime) \
    TEXT(commonBlue) \
    TEXT(commonBluetoothAdapter) \
    TEXT(commonCPU) \
    TEXT(commonCheckWarrantyStatus) \
    TEXT(commonContractUs) \
    NOTICE(commonCopyRight) \
    FORMAT(commonCpuFmt) \
    TEXT(commonDark) \
    TEXT(commonDevice) \
    TEXT(commonDrivers) \
    TEXT(commonEmail) \
    TEXT(commonEnglish) \
    FORMAT(commonErrorCannotOpenFmt) \
    TEXT(commonErrorEmailFormatError) \
    TEXT(commonErrorEmailNotExist) \
    TEXT(commonErrorEmailUsed) \
    TEXT(commonErrorExpiredSignInRequired) \
    TEXT(commonErrorFrequentRequests) \
    FORMAT(commonErrorNetworkErrorFmt) \
    TEXT(commonErrorNotFound) \
    TEXT(commonErrorSignInRequired) \
    TEXT(commonErrorTokenExpired) \
    FORMAT(commonErrorUnknownErrorFmt) \
    TEXT(commonFAQ) \
    TEXT(commonFollowSystem) \
    FORMAT(commonFreeFmt) \
    TEXT(commonFrench) \
    TEXT(commonGPU) \
    TEXT(commonGerman) \
    TEXT(commonGreen) \
    TEXT(commonHome) \
    TEXT(commonInstruction) \
    TEXT(commonItalian) \
    TEXT(commonLanguage) \
    TEXT(commonLight) \
    TEXT(commonLimitedWarranty) \
    TEXT(commonMagenta) \
    FORMAT(commonManufactureFmt) \
    TEXT(commonName) \
    TEXT(commonNetworkAdapter) \
    TEXT(commonOff) \
    TEXT(commonOk) \
    TEXT(commonOn) \
    TEXT(commonOrange) \
    TEXT(commonPassword) \
    TEXT(commonPerfMonitor) \
    TEXT(commonPickLanguage) \
    TEXT(commonPrivacyPolicy) \
    TEXT(commonPurple) \
    TEXT(commonRAM) \
    TEXT(commonRed) \
    TEXT(commonRefresh) \
    TEXT(commonRelatedContent) \
    TEXT(commonRelatedInformation) \
    TEXT(commonRetry) \
    TEXT(commonRetryCaption) \
    FORMAT(commonSerialNumberFmt) \
    TEXT(commonSettings) \
    TEXT(commonSignIn) \
    TEXT(commonSignOut) \
    TEXT(commonSimplifiedChinese) \
    TEXT(commonSpanish) \
    TEXT(commonStorage) \
    TEXT(commonStorageUsage) \
    TEXT(commonSupport) \
    TEXT(commonSystem) \
    TEXT(commonTeal) \
    TEXT(commonTermsOfService) \
    TEXT(commonThemeMode) \
    FORMAT(commonUUIDFmt) \
    FORMAT(commonUntilTime) \
    TEXT(commonUser) \
    FORMAT(commonVersionFmt) \
    TEXT(commonWarranty) \
    TEXT(commonWarrantyExpired) \
    TEXT(commonWarrantyExtended) \
    TEXT(commonWarrantyExtension) \
    TEXT(commonWarrantyNotAvailable) \
    TEXT(commonWarrantyPolicy) \
    TEXT(commonWebsite) \
    TEXT(commonWindowsSettings) \
    TEXT(commonYellow) \
    TEXT(deviceScreenErrorCannotLoadDeviceInfo) \
    TEXT(deviceScreenErrorCannotLoadIdentifierInfo) \
    TEXT(deviceScreenGetDriverUpdates) \
    TEXT(deviceScreenHardwareInfo) \
    TEXT(settingsScreenAutoStart) \
    TEXT(settingsScreenBalance) \
    TEXT(settingsScreenCheckForUpdates) \
    TEXT(settingsScreenFast) \
    TEXT(settingsScreenOpenSystemSettings) \
    TEXT(settingsScreenOtherSettings) \
    TEXT(settingsScreenPickMonitorMode) \
    TEXT(settingsScreenSamplingRateOfMonitor) \
    TEXT(settingsScreenSlow) \
    TEXT(settingsScreenStartWithWindows) \
    TEXT(settingsScreenUltraFast) \
    TEXT(signInScreenBackToSignIn) \
    TEXT(signInScreenCreateAccount) \
    TEXT(signInScreenForgotPassword) \
    TEXT(signInScreenForgotPasswordQuestion) \
    TEXT(signInScreenHaveAnAccount) \
    TEXT(signInScreenInvalidEmailEmpty) \
    TEXT(signInScreenInvalidEmailErrorText) \
    TEXT(signInScreenInvalidPasswordEmpty) \
    TEXT(signInScreenInvalidPasswordTooShort) \
    TEXT(signInScreenNeedAnAccount) \
    TEXT(signInScreenPassword8CharactersLabel) \
    TEXT(signInScreenPasswordResetFailed) \
    TEXT(signInScreenRegister) \
    TEXT(signInScreenRegistrationFailed) \
    TEXT(signInScreenRegistrationSuccess) \
    TEXT(signInScreenRegistrationSuccessCaption) \
    TEXT(signInScreenResetLinkSentMessage) \
    TEXT(signInScreenResetLinkSentTitle) \
    TEXT(signInScreenSendResetLink) \
    TEXT(signInScreenSignInCaption) \
    TEXT(signInScreenSignInFailed) \
    TEXT(signInScreenSignInSuccess) \
    TEXT(warrantyScreenCaption)
// clang-format on

#define PELORA_L10N_IGNORE_KEY(key)
// Only the plain keys, or only the keys that take an argument.
#define PELORA_L10N_TEXT_KEYS(X) PELORA_L10N_KEYS(X, PELORA_L10N_IGNORE_KEY, PELORA_L10N_IGNORE_KEY)
#define PELORA_L10N_FORMAT_KEYS(X) PELORA_L10N_KEYS(PELORA_L10N_IGNORE_KEY, X, X)
