/*
 * Exposes one AppLocalizations to QML. The constructor copies every plain text into the property
 * map once and then freezes it. updateValue turns any QML write back into the stored text. Each
 * key that takes an argument gets an invokable that converts the QString to UTF-8, formats it
 * through the catalogue and converts the result back.
 */
#include "l10n/qt/qml_catalogue.h"

#include <QByteArray>
#include <QVariantHash>
#include <string_view>

namespace pelora::l10n {

namespace {

QString toQString(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

template <typename Format>
QString applyFormat(Format format, const QString& x) {
    // The named buffer keeps the UTF-8 bytes alive for as long as the string_view handed to format
    // is used.
    const QByteArray utf8 = x.toUtf8();
    return toQString(
        format(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size()))));
}

}  // namespace

QmlCatalogue::QmlCatalogue(std::unique_ptr<const AppLocalizations> catalogue, QObject* parent)
    : QQmlPropertyMap(this, parent), _catalogue(std::move(catalogue)) {
    QVariantHash texts;
    for (const auto key : AppLocalizations::textKeys())
        texts.insert(toQString(key), toQString(*_catalogue->textOf(key)));
    insert(texts);
    // After freezing, no key can be added, so QML sees exactly the keys of the catalogue.
    freeze();
}

QVariant QmlCatalogue::updateValue(const QString& key, const QVariant& /*input*/) {
    // Answering with the current value leaves the stored text unchanged whatever QML tried to
    // write.
    return value(key);
}

#define PELORA_L10N_QML_FORMAT(key)                                                           \
    QString QmlCatalogue::key(const QString& x) const {                                       \
        return applyFormat([this](std::string_view arg) { return _catalogue->key(arg); }, x); \
    }
PELORA_L10N_FORMAT_KEYS(PELORA_L10N_QML_FORMAT)
#undef PELORA_L10N_QML_FORMAT

}  // namespace pelora::l10n
