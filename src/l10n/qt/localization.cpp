/*
 * Keeps one QML catalogue per supported language and switches which one is active. The constructor
 * activates English. setLanguage parses a tag, warns about and refuses an unsupported language,
 * and passes the locale on to setLocale. setLocale finds the language's slot by its position in
 * supportedLocales, builds that slot's catalogue on first use, and emits languageChanged only when
 * the active object changes.
 */
#include "l10n/qt/localization.h"

#include <QByteArray>
#include <QLoggingCategory>

#include "util/locale_convert.h"

namespace pelora::l10n {

namespace {

Q_LOGGING_CATEGORY(lcLocalization, "pelora.l10n")

std::size_t indexOfLanguage(const std::string& language) {
    // The slot order follows supportedLocales, so the same language always maps to the same slot.
    const auto& supported = AppLocalizations::supportedLocales();
    for (std::size_t i = 0; i < supported.size(); ++i)
        if (supported[i].languageCode() == language) return i;
    // An unmatched language gets the list length, which setLocale treats as out of range.
    return supported.size();
}

}  // namespace

Localization::Localization(QObject* parent) : QObject(parent) {
    // language() dereferences _active, so a catalogue must be active before anything reads it.
    setLocale(util::Locale("en"));
}

QString Localization::language() const {
    const auto code = _active->catalogue().localeName();
    return QString::fromUtf8(code.data(), static_cast<qsizetype>(code.size()));
}

void Localization::setLanguage(const QString& tag) {
    const QByteArray utf8 = tag.toUtf8();
    const auto locale =
        util::localeFromLanguageTag(std::string_view(utf8.constData(), utf8.size()));
    if (!locale || !AppLocalizations::delegate.isSupported(*locale)) {
        qCWarning(lcLocalization) << "no catalogue for language" << tag << "- keeping"
                                  << language();
        return;
    }
    setLocale(*locale);
}

void Localization::setLocale(const util::Locale& locale) {
    const std::size_t index = indexOfLanguage(locale.languageCode());
    // An index past the last slot means the language has no catalogue.
    if (index >= _catalogues.size()) throw UnsupportedLocaleError(locale);
    if (!_catalogues[index])
        _catalogues[index] = new QmlCatalogue(lookupAppLocalizations(locale), this);
    // Choosing the active language again emits nothing, so bindings are not re-evaluated for no
    // change.
    if (_catalogues[index] == _active) return;
    _active = _catalogues[index];
    emit languageChanged();
}

}  // namespace pelora::l10n
