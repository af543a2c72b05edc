#pragma once

#include <QObject>
#include <QString>
#include <array>
#include <memory>

#include "l10n/qt/qml_catalogue.h"
#include "util/locale.h"

namespace pelora::l10n {

// The active language and its catalogue for the pages. QML reads every text
// through `texts` (Localization.texts.commonAbout,
// Localization.texts.commonUntilTime(date)); `texts` changes object with the
// language, so every binding that shows a text is re-evaluated and the new
// language appears without a restart. Starts in English.
//
// The application root creates one and registers it for QML, e.g.
// qmlRegisterSingletonInstance("Pelora.L10n", 1, 0, "Localization", &localization).
class Localization : public QObject {
    Q_OBJECT
    // The active language code: "de", "en", "es", "fr", "it" or "zh". QML may
    // write any language tag (zh_TW, en_GB); one of another language is refused
    // with a warning and leaves the language as it was.
    Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY languageChanged)
    Q_PROPERTY(pelora::l10n::QmlCatalogue* texts READ texts NOTIFY languageChanged)

public:
    explicit Localization(QObject* parent = nullptr);

    QString language() const;
    void setLanguage(const QString& tag);
    // Activates the catalogue of the locale's language. Throws
    // UnsupportedLocaleError for a language without one; the caller resolves
    // the user's choice to a supported locale first.
    void setLocale(const util::Locale& locale);

    QmlCatalogue* texts() const { return _active; }

signals:
    void languageChanged();

private:
    // One catalogue object per language, made on first use and kept, so that
    // switching back and forth creates nothing new.
    std::array<QmlCatalogue*, 6> _catalogues{};
    QmlCatalogue* _active = nullptr;
};

}  // namespace pelora::l10n
