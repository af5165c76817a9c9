/*
 * Tests the compact language switcher and the language change listener against a localization
 * manager built over fake user defaults. Each test builds a Fixture whose manager is published as
 * the shared instance, so the switcher's texts come from it, and counts the manager's
 * currentLanguageChanged signals. Two helpers look up a menu row by the language stored in its
 * data and collect the texts of the checked rows. The tests cover the menu's native names,
 * switching and saving a choice, the listener rebuilding its content on each change, hover under
 * the motion switch, rows set out only when the menu opens, and screenshots in two languages.
 */
#include "support/TestMain.h"

#include "app/CompactLanguageSwitcher.h"
#include "app/LanguageChangeListener.h"
#include "core/LocalizationManager.h"
#include "core/SharedInstance.h"
#include "kit/Motion.h"
#include "platform/fake/FakeUserDefaults.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace tst_languageswitcher {

using namespace muralis;

namespace {
// Members are built in declaration order, so the defaults exist before the manager reads them, and
// the manager exists before it is published.
struct Fixture {
    FakeUserDefaults defaults;
    LocalizationManager localization{defaults, {QStringLiteral("en-US")}};
    SharedInstance<LocalizationManager>::Publication published{localization}; // the switcher's texts come from it
    // Emissions since the Fixture was built; the tests expect exactly 1 after one trigger, so a
    // doubled signal would show here.
    int languagePosts = 0;
    Fixture()
    {
        QObject::connect(&localization, &LocalizationManager::currentLanguageChanged, [this] { ++languagePosts; });
    }
};

// A row matches when its data, read as an int, equals the language's enum value; with no matching
// row the result is nullptr.
QAction* actionFor(const CompactLanguageSwitcher& switcher, SupportedLanguage language)
{
    for (QAction* action : switcher.languageMenu()->actions())
        if (action->data().toInt() == int(language))
            return action;
    return nullptr;
}

// Texts come back in menu order; a one-item list shows the check sits on a single row.
QStringList checkedTexts(const CompactLanguageSwitcher& switcher)
{
    QStringList texts;
    for (QAction* action : switcher.languageMenu()->actions())
        if (action->isChecked())
            texts << action->text();
    return texts;
}
} // namespace

class TestLanguageSwitcher : public QObject {
    Q_OBJECT
private slots:
    void menuListsTheLanguagesInTheirOwnNames();
    void choosingALanguageSwitchesAndMovesTheCheck();
    void choosingTheCurrentLanguageStillAnnouncesIt();
    void listenerRebuildsItsViewOnEveryChange();
    void switcherInsideTheListenerSurvivesItsOwnRebuild();
    void hoverFollowsTheMotionSwitch();
    void rowsAreSetOutWhenTheMenuOpens_data();
    void rowsAreSetOutWhenTheMenuOpens();
    void screenshots_data();
    void screenshots();
};

void TestLanguageSwitcher::menuListsTheLanguagesInTheirOwnNames()
{
    Fixture f;
    CompactLanguageSwitcher switcher(f.localization);
    const QList<QAction*> actions = switcher.languageMenu()->actions();
    // One row per supported language, in the order of allCases, which begins with Simplified
    // Chinese.
    QCOMPARE(actions.size(), LocalizationManager::LanguageCount);
    for (int i = 0; i < actions.size(); ++i) {
        const SupportedLanguage language = LocalizationManager::allCases().at(i);
        QCOMPARE(actions.at(i)->text(), LocalizationManager::displayName(language));
    }
    QCOMPARE(actions.first()->text(), QStringLiteral("简体中文"));
    // The manager starts in English because its preferred list is "en-US", and only that row is
    // checked.
    QCOMPARE(checkedTexts(switcher), QStringList{QStringLiteral("English")});
    QCOMPARE(switcher.text(), QStringLiteral("English"));
    QCOMPARE(switcher.toolTip(), QStringLiteral("Select Language"));

    // Names are never translated.
    f.localization.setLanguage(SupportedLanguage::japanese);
    // After the switch to Japanese, the row names stay in their own language while the tooltip
    // follows the "select_language" string.
    QCOMPARE(actionFor(switcher, SupportedLanguage::german)->text(), QStringLiteral("Deutsch"));
    QCOMPARE(switcher.toolTip(), f.localization.localizedString(QStringLiteral("select_language")));
    QVERIFY(switcher.toolTip() != QStringLiteral("Select Language"));
}

void TestLanguageSwitcher::choosingALanguageSwitchesAndMovesTheCheck()
{
    Fixture f;
    CompactLanguageSwitcher switcher(f.localization);
    // Width measured while the button reads "English"; "Deutsch" is longer, so the size hint must
    // grow with the current name.
    const int narrow = switcher.sizeHint().width();
    actionFor(switcher, SupportedLanguage::german)->trigger();
    QCOMPARE(f.localization.currentLanguage(), SupportedLanguage::german);
    // The choice is saved under AppLanguageKey as the short code, here "de".
    QCOMPARE(f.defaults.value(LocalizationManager::AppLanguageKey).toString(), QStringLiteral("de"));
    QCOMPARE(f.languagePosts, 1);
    QCOMPARE(switcher.text(), QStringLiteral("Deutsch"));
    QCOMPARE(checkedTexts(switcher), QStringList{QStringLiteral("Deutsch")});
    QVERIFY(switcher.sizeHint().width() > narrow);
}

void TestLanguageSwitcher::choosingTheCurrentLanguageStillAnnouncesIt()
{
    Fixture f;
    CompactLanguageSwitcher switcher(f.localization);
    // The factory's plain widget is never inspected; only the listener's refreshId is compared.
    LanguageChangeListener listener([] { return new QWidget; }, f.localization);
    const QUuid before = listener.refreshId();
    // With the saved key removed, choosing the language already in use still posts once, writes
    // "en" back and gives the listener a new refreshId.
    f.defaults.remove(LocalizationManager::AppLanguageKey);
    actionFor(switcher, SupportedLanguage::english)->trigger();
    QCOMPARE(f.languagePosts, 1);
    QCOMPARE(f.defaults.value(LocalizationManager::AppLanguageKey).toString(), QStringLiteral("en"));
    QVERIFY(listener.refreshId() != before);
    QCOMPARE(checkedTexts(switcher), QStringList{QStringLiteral("English")});
}

void TestLanguageSwitcher::listenerRebuildsItsViewOnEveryChange()
{
    Fixture f;
    int builds = 0;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    // The window owns the listener; each build is counted and yields a line edit whose placeholder
    // is read from the manager at build time.
    auto* listener = new LanguageChangeListener(
        [&] {
            ++builds;
            auto* edit = new QLineEdit;
            edit->setPlaceholderText(f.localization.localizedString(QStringLiteral("search")));
            return edit;
        },
        f.localization, &window);
    layout->addWidget(listener);
    window.show();
    QCOMPARE(builds, 1);
    QPointer<QLineEdit> first = qobject_cast<QLineEdit*>(listener->content());
    QVERIFY(first);
    // Text held only by the first view, so the check on the second view shows that a rebuild
    // starts fresh.
    first->setText(QStringLiteral("state kept only in the view"));

    f.localization.setLanguage(SupportedLanguage::simplifiedChinese);
    QCOMPARE(builds, 2);
    auto* second = qobject_cast<QLineEdit*>(listener->content());
    QVERIFY(second && second != first);
    QVERIFY(second->text().isEmpty());
    QCOMPARE(second->placeholderText(), f.localization.localizedString(QStringLiteral("search")));
    // The old view is removed through deferred deletion, so both edits stay children until
    // DeferredDelete events are sent.
    QCOMPARE(listener->findChildren<QLineEdit*>().size(), 2); // the old one goes in a later turn
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!first);
    QCOMPARE(listener->findChildren<QLineEdit*>().size(), 1);

    // Another localization's change is not this listener's business.
    FakeUserDefaults otherDefaults;
    // A second manager over its own defaults; its change leaves the build count at 2.
    LocalizationManager elsewhere(otherDefaults, {QStringLiteral("en-US")});
    elsewhere.setLanguage(SupportedLanguage::german);
    QCOMPARE(builds, 2);
}

void TestLanguageSwitcher::switcherInsideTheListenerSurvivesItsOwnRebuild()
{
    Fixture f;
    // The switcher is the listener's content, so choosing French makes the listener replace the
    // switcher whose action is firing.
    LanguageChangeListener listener([&] { return new CompactLanguageSwitcher(f.localization); }, f.localization);
    listener.show();
    auto* switcher = qobject_cast<CompactLanguageSwitcher*>(listener.content());
    QVERIFY(switcher);
    actionFor(*switcher, SupportedLanguage::french)->trigger();
    // The old switcher goes only when the deferred deletions run, after its trigger has returned;
    // the new content then reads "Français".
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto* rebuilt = qobject_cast<CompactLanguageSwitcher*>(listener.content());
    QVERIFY(rebuilt);
    QCOMPARE(rebuilt->text(), QStringLiteral("Français"));
}

void TestLanguageSwitcher::hoverFollowsTheMotionSwitch()
{
    Fixture f;
    CompactLanguageSwitcher switcher(f.localization);
    // Enter and leave events are sent straight to the switcher, with no real pointer.
    auto hover = [&switcher](bool inside) {
        if (inside) {
            QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), QPointF(4, 4));
            QCoreApplication::sendEvent(&switcher, &enter);
        } else {
            QEvent leave(QEvent::Leave);
            QCoreApplication::sendEvent(&switcher, &leave);
        }
    };
    // With motion, the hover look grows over the spring's time.
    hover(true);
    QCOMPARE(switcher.hoverAmount(), 0.0);
    // QTRY_COMPARE polls until the spring reaches 1.0 or the default timeout ends.
    QTRY_COMPARE(switcher.hoverAmount(), 1.0);
    hover(false);

    // Without motion, it is there at once.
    Motion::setEnabled(false);
    hover(true);
    const qreal withoutMotion = switcher.hoverAmount();
    // Motion is switched back on before the check, so a failed comparison does not leave it off
    // for the tests that follow.
    Motion::setEnabled(true);
    QCOMPARE(withoutMotion, 1.0);
}

// The twenty names need fonts for a dozen scripts, which stay in memory once
// loaded: a switcher that is only shown (and painted) sets out no rows; opening
// the menu by mouse or keyboard brings them, with the check at the current language.
void TestLanguageSwitcher::rowsAreSetOutWhenTheMenuOpens_data()
{
    QTest::addColumn<bool>("byKeyboard");
    QTest::newRow("click") << false;
    QTest::newRow("space key") << true;
}

void TestLanguageSwitcher::rowsAreSetOutWhenTheMenuOpens()
{
    QFETCH(bool, byKeyboard);
    Fixture f;
    // German is chosen before the switcher is built, so the check must land on a row other than
    // the first-run default.
    f.localization.setLanguage(SupportedLanguage::german);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* switcher = new CompactLanguageSwitcher(f.localization);
    layout->addWidget(switcher, 0, Qt::AlignLeft | Qt::AlignTop);
    window.resize(240, 60);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Rendering sends the pending resize to every child, the menu included.
    window.grab();
    auto* menu = switcher->findChild<QMenu*>();
    QVERIFY(menu);
    QVERIFY(menu->actions().isEmpty());

    // -1 stays if the timer never fired while the menu was open.
    int rowsWhenShown = -1;
    QStringList checkedWhenShown;
    // The button's menu runs a loop of its own until it closes.
    QTimer::singleShot(0, menu, [&] {
        QTRY_VERIFY(menu->isVisible());
        rowsWhenShown = int(menu->actions().size());
        checkedWhenShown = checkedTexts(*switcher);
        menu->close();
    });
    if (byKeyboard) {
        switcher->setFocus();
        QTest::keyClick(switcher, Qt::Key_Space);
    } else {
        QTest::mouseClick(switcher, Qt::LeftButton);
    }
    QTRY_COMPARE(rowsWhenShown, LocalizationManager::LanguageCount);
    QCOMPARE(checkedWhenShown, QStringList{QStringLiteral("Deutsch")});
    QTRY_VERIFY(!menu->isVisible());
}

void TestLanguageSwitcher::screenshots_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("English") << QStringLiteral("en");
    QTest::newRow("Simplified Chinese") << QStringLiteral("zh-Hans");
}

void TestLanguageSwitcher::screenshots()
{
    QFETCH(QString, language);
    Fixture f;
    // The data rows give "en" and "zh-Hans", codes that fromCode resolves.
    f.localization.setLanguage(*LocalizationManager::fromCode(language));
    QWidget window;
    window.setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(&window);
    auto* switcher = new CompactLanguageSwitcher(f.localization);
    layout->addWidget(switcher, 0, Qt::AlignLeft | Qt::AlignTop);
    window.resize(240, 60);
    window.show();
    // The images go to the test output folder, named by language code.
    const QString folder = muralis::test::outputFolder();
    QVERIFY(window.grab().save(QDir(folder).filePath(QStringLiteral("language-switcher-%1.png").arg(language))));

    // The menu pops up below the switcher's bottom-left corner; processEvents lets it show and lay
    // out before the grab, and it is hidden afterwards.
    switcher->languageMenu()->popup(switcher->mapToGlobal(QPoint(0, switcher->height())));
    QCoreApplication::processEvents();
    QVERIFY(switcher->languageMenu()->grab().save(
        QDir(folder).filePath(QStringLiteral("language-menu-%1.png").arg(language))));
    switcher->languageMenu()->hide();
}

MURALIS_TEST_MAIN(TestLanguageSwitcher)

} // namespace tst_languageswitcher

#include "tst_languageswitcher.moc"
