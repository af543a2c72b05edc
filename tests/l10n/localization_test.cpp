/*
 * Runs the QML-facing Localization object inside a real QML engine. main creates one instance,
 * registers it as the QML singleton and creates one engine before any test runs. Because the
 * shared instance keeps its language from test to test, fixture tests reset it to English first.
 * Their QML snippets check that bindings re-evaluate on a language change and that QML can set the
 * language but not overwrite texts. Standalone instances check refused languages and that every
 * catalogue key is reachable.
 */
#include "l10n/qt/localization.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <memory>

namespace pelora::l10n {
namespace {

// The one instance that QML sees and its engine: as in the application, a
// registered singleton instance serves a single engine.
Localization* registeredLocalization = nullptr;
QQmlEngine* sharedEngine = nullptr;

class LocalizationInQml : public ::testing::Test {
protected:
    // Without this reset, a test would start in whatever language the previous test left behind.
    void SetUp() override { registeredLocalization->setLanguage("en"); }

    // Loads a QML object from `source` whose properties bind to the catalogue.
    std::unique_ptr<QObject> load(const QByteArray& source) {
        QQmlComponent component(sharedEngine);
        // Prepends the imports, so each snippet only has to declare its object.
        component.setData("import QtQml\nimport Pelora.L10n\n" + source, QUrl());
        std::unique_ptr<QObject> object(component.create());
        // On a load error the test records the component's error text and returns null; callers
        // then ASSERT on the pointer.
        EXPECT_TRUE(object) << component.errorString().toStdString();
        return object;
    }

    // Valid only because main sets the pointer before RUN_ALL_TESTS creates any fixture.
    Localization& _localization = *registeredLocalization;
};

TEST_F(LocalizationInQml, LanguageChangeReevaluatesTextsAndFormats) {
    const auto page = load(R"(QtObject {
        property string about: Localization.texts.commonAbout
        property string until: Localization.texts.commonUntilTime("d")
        property string language: Localization.language
    })");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->property("about").toString(), "About");
    EXPECT_EQ(page->property("until").toString(), "Until d");
    EXPECT_EQ(page->property("language").toString(), "en");

    // "zh_TW" selects the zh catalogue, and the language property reports only "zh".
    _localization.setLanguage("zh_TW");
    EXPECT_EQ(page->property("about").toString(), QString::fromUtf8("关于"));
    EXPECT_EQ(page->property("until").toString(), QString::fromUtf8("在d前"));
    EXPECT_EQ(page->property("language").toString(), "zh");

    _localization.setLocale(util::Locale("de"));
    EXPECT_EQ(page->property("until").toString(), "Bis d");
}

TEST_F(LocalizationInQml, QmlCanSwitchTheLanguageButNotRewriteTexts) {
    const auto page = load(R"(QtObject {
        property string about: Localization.texts.commonAbout
        function switchTo(tag) { Localization.language = tag }
        function overwrite() { Localization.texts.commonAbout = "Hacked" }
    })");
    ASSERT_TRUE(page);
    QMetaObject::invokeMethod(page.get(), "switchTo",
                              Q_ARG(QVariant, QVariant(QStringLiteral("fr"))));
    EXPECT_EQ(page->property("about").toString(), QString::fromUtf8("À propos"));
    QMetaObject::invokeMethod(page.get(), "overwrite");
    // The assignment from QML leaves both the bound property and the catalogue's own value
    // unchanged.
    EXPECT_EQ(page->property("about").toString(), QString::fromUtf8("À propos"));
    EXPECT_EQ(_localization.texts()->value("commonAbout").toString(),
              QString::fromUtf8("À propos"));
}

TEST(Localization, RefusesLanguagesWithoutACatalogue) {
    Localization localization;
    QSignalSpy changed(&localization, &Localization::languageChanged);
    localization.setLanguage("pt_BR");
    // Neither a tag without a catalogue nor an empty tag changes the language, and neither emits a
    // signal.
    localization.setLanguage("");
    EXPECT_EQ(localization.language(), "en");
    // setLocale throws for an unsupported locale, where setLanguage ignores it.
    EXPECT_THROW(localization.setLocale(util::Locale("ja")), UnsupportedLocaleError);
    localization.setLanguage("en_GB");  // same language: nothing to re-evaluate
    EXPECT_EQ(changed.count(), 0);
    localization.setLanguage("it");
    EXPECT_EQ(changed.count(), 1);
}

// Every key is reachable from QML: plain keys as properties, the others as invokables.
TEST(Localization, ExposesEveryKeyToQml) {
    Localization localization;
    const QmlCatalogue* texts = localization.texts();
    for (const auto key : AppLocalizations::textKeys()) {
        // string_view data is not null-terminated, so the length is passed explicitly.
        const QString name = QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
        EXPECT_TRUE(texts->contains(name)) << key;
    }
    const QMetaObject* meta = texts->metaObject();
    for (const auto key : AppLocalizations::formatKeys()) {
        const QByteArray signature =
            QByteArray(key.data(), static_cast<qsizetype>(key.size())) + "(QString)";
        EXPECT_GE(meta->indexOfMethod(signature.constData()), 0) << key;
    }
    // "x" against "" still matches, because the notice ignores its argument.
    EXPECT_EQ(texts->commonCopyRight("x"),
              QString::fromStdString(texts->catalogue().commonCopyRight("")));
}

}  // namespace
}  // namespace pelora::l10n

int main(int argc, char** argv) {
    // Qt needs an application object before the QML engine is created.
    QCoreApplication app(argc, argv);
    pelora::l10n::Localization localization;
    pelora::l10n::registeredLocalization = &localization;
    // The singleton instance is registered before the engine exists, and that one engine serves it
    // for the whole run.
    qmlRegisterSingletonInstance("Pelora.L10n", 1, 0, "Localization", &localization);
    QQmlEngine engine;
    pelora::l10n::sharedEngine = &engine;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
