#pragma once

#include <QQmlPropertyMap>
#include <QString>
#include <memory>

#include "l10n/app_localizations.h"

namespace pelora::l10n {

// One language's catalogue as QML sees it: every plain key is a read-only
// property (texts.commonAbout) and every key with an argument an invokable
// (texts.commonUntilTime(date)). Immutable once built; a language change
// swaps the whole object (see Localization), which is what makes bindings
// that read through it re-evaluate.
class QmlCatalogue : public QQmlPropertyMap {
    Q_OBJECT

public:
    explicit QmlCatalogue(std::unique_ptr<const AppLocalizations> catalogue,
                          QObject* parent = nullptr);

    const AppLocalizations& catalogue() const { return *_catalogue; }

    Q_INVOKABLE QString commonAtTime(const QString& x) const;
    Q_INVOKABLE QString commonCopyRight(const QString& ignored) const;
    Q_INVOKABLE QString commonCpuFmt(const QString& x) const;
    Q_INVOKABLE QString commonErrorCannotOpenFmt(const QString& x) const;
    Q_INVOKABLE QString commonErrorNetworkErrorFmt(const QString& x) const;
    Q_INVOKABLE QString commonErrorUnknownErrorFmt(const QString& x) const;
    Q_INVOKABLE QString commonFreeFmt(const QString& x) const;
    Q_INVOKABLE QString commonManufactureFmt(const QString& x) const;
    Q_INVOKABLE QString commonSerialNumberFmt(const QString& x) const;
    Q_INVOKABLE QString commonUUIDFmt(const QString& x) const;
    Q_INVOKABLE QString commonUntilTime(const QString& x) const;
    Q_INVOKABLE QString commonVersionFmt(const QString& x) const;

protected:
    // Texts are the product's: QML cannot overwrite them.
    QVariant updateValue(const QString& key, const QVariant& input) override;

private:
    std::unique_ptr<const AppLocalizations> _catalogue;
};

}  // namespace pelora::l10n
