#include "support/TestMain.h"

#include "app/ContentView.h"
#include "app/LogoHeaderView.h"
#include "app/MenuItem.h"
#include "app/MenuItemRow.h"
#include "app/PageRegistry.h"
#include "app/SidebarView.h"
#include "core/LocalizationManager.h"
#include "kit/Motion.h"
#include "platform/fake/FakeScheduler.h"
#include "support/RightToLeftText.h"
#include "support/ServicesRig.h"
#include "support/TextFit.h"

#include <QFontDatabase>
#include <QLabel>
#include <QRawFont>

namespace tst_sidebarlanguages {

using namespace muralis;

// The sidebar in the languages written in scripts of their own, saved as
// screenshots for a person to look at. Each text must reach a font that has its
// letters: a missing font shows boxes instead of words.
class TestSidebarLanguages : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void sidebarSpeaksTheLanguage_data();
    void sidebarSpeaksTheLanguage();
    void cardsKeepInsideThePanel_data();
    void cardsKeepInsideThePanel();
    void selectedRowShowsItsWholeSubtitle_data();
    void selectedRowShowsItsWholeSubtitle();
    void lastRowsGlowIsNotCutBelowTheList();

private:
    PageRegistry m_noPages;
    test::ServicesRig m_rig; // its page context holds the notification centre the content listens on
    PageContext& m_context = m_rig.context;

    // The window's content in `language`, shown at the main window's size.
    std::unique_ptr<ContentView> showInLanguage(SupportedLanguage language, FakeScheduler& scheduler)
    {
        LocalizationManager::shared().setLanguage(language);
        auto view = std::make_unique<ContentView>(MenuItem::wallpapers, m_noPages, m_context, scheduler);
        view->resize(1280, 854);
        view->show();
        return view;
    }
};

void TestSidebarLanguages::initTestCase()
{
    Motion::setEnabled(false);
}

void TestSidebarLanguages::cleanupTestCase()
{
    LocalizationManager::shared().setLanguage(SupportedLanguage::english);
}

void TestSidebarLanguages::sidebarSpeaksTheLanguage_data()
{
    QTest::addColumn<SupportedLanguage>("language");
    QTest::addColumn<int>("writingSystem");  // QFontDatabase::WritingSystem
    QTest::addColumn<QList<int>>("scripts"); // QChar::Script
    QTest::newRow("ar") << SupportedLanguage::arabic << int(QFontDatabase::Arabic) << QList<int>{QChar::Script_Arabic};
    QTest::newRow("hi") << SupportedLanguage::hindi << int(QFontDatabase::Devanagari)
                        << QList<int>{QChar::Script_Devanagari};
    QTest::newRow("th") << SupportedLanguage::thai << int(QFontDatabase::Thai) << QList<int>{QChar::Script_Thai};
    QTest::newRow("ja") << SupportedLanguage::japanese << int(QFontDatabase::Japanese)
                        << QList<int>{QChar::Script_Han, QChar::Script_Hiragana, QChar::Script_Katakana};
}

void TestSidebarLanguages::cardsKeepInsideThePanel_data()
{
    QTest::addColumn<SupportedLanguage>("language");
    for (SupportedLanguage language : LocalizationManager::allCases())
        QTest::newRow(qPrintable(LocalizationManager::rawValue(language))) << language;
}

// The header's title and every row keep the panel's margins in every language: a
// word too long to wrap ("Hintergrundbilder") makes the title smaller instead.
void TestSidebarLanguages::cardsKeepInsideThePanel()
{
    QFETCH(SupportedLanguage, language);
    FakeScheduler scheduler;
    const std::unique_ptr<ContentView> shown = showInLanguage(language, scheduler);
    QVERIFY(QTest::qWaitForWindowExposed(shown.get()));
    ContentView& view = *shown;
    QWidget* panel = view.sidebarPanel();
    auto* header = panel->findChild<LogoHeaderView*>();
    QVERIFY(header);
    const QRect inside = panel->rect();
    const QRect headerBox(header->mapTo(panel, QPoint(0, 0)), header->size());
    QVERIFY2(inside.contains(headerBox), qPrintable(QStringLiteral("header %1 wide").arg(headerBox.width())));
    // Same margins on both sides of the header card.
    QCOMPARE(headerBox.left() - inside.left(), inside.right() - headerBox.right());
    auto* title = header->findChild<QLabel*>(QStringLiteral("headerTitle"));
    const QFontMetricsF metrics(title->font());
    for (const QString& word : title->text().split(u' ', Qt::SkipEmptyParts))
        QVERIFY2(metrics.horizontalAdvance(word) <= title->width(), qPrintable(word));
    // Its lines part where the words do ("Muralis / 动态壁纸", never "动态壁 / 纸"); Thai,
    // written without spaces, parts between its words.
    bool overflows = false;
    qreal height = 0;
    const QList<int> starts = test::wrappedLineStarts(title->text(), title->font(), title->contentsRect().width(), true,
                                                      &overflows, &height);
    for (int start : starts.mid(1))
        QVERIFY2(title->text().at(start - 1) == u' ' || language == SupportedLanguage::thai,
                 qPrintable(title->text().left(start) + QStringLiteral(" / ") + title->text().mid(start)));
    // Every text of the panel whole: the header's two lines and each row's. (Thai's
    // title is laid out by the text engine's own Thai breaking, which the check's
    // word boundaries do not follow.)
    const QStringList problems = test::textsNotShownWhole(panel, [&](const QWidget* widget) {
        return language == SupportedLanguage::thai && widget->objectName() == u"headerTitle";
    });
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral(" | "))));
    for (MenuItem item : MenuItems::allCases()) {
        QWidget* row = view.sidebar()->row(item);
        const QRect box(row->mapTo(panel, QPoint(0, 0)), row->size());
        QVERIFY2(box.right() <= headerBox.right() && box.left() >= headerBox.left(),
                 qPrintable(MenuItems::title(item)));
    }
}

void TestSidebarLanguages::selectedRowShowsItsWholeSubtitle_data()
{
    cardsKeepInsideThePanel_data();
}

// Selected (its tick shown), hovered (its arrow shown) or both, each row shows its
// title and subtitle whole in every language at the window's first size.
void TestSidebarLanguages::selectedRowShowsItsWholeSubtitle()
{
    QFETCH(SupportedLanguage, language);
    FakeScheduler scheduler;
    const std::unique_ptr<ContentView> shown = showInLanguage(language, scheduler);
    QVERIFY(QTest::qWaitForWindowExposed(shown.get()));
    QStringList cut;
    for (MenuItem item : MenuItems::allCases()) {
        MenuItemRow* row = shown->sidebar()->row(item);
        const MenuItem another = item == MenuItem::wallpapers ? MenuItem::about : MenuItem::wallpapers;
        // Hovered, selected, and selected under the pointer (its tick and its arrow both shown).
        for (const auto& [selected, hovered] : {std::pair{false, true}, {true, false}, {true, true}}) {
            shown->sidebar()->setSelectedMenuItem(selected ? item : another);
            row->setHovered(hovered);
            QCoreApplication::processEvents(); // the row's layout takes the change
            if (row->shownSubtitle() != MenuItems::subtitle(item))
                cut << row->shownSubtitle();
            if (row->shownTitle() != MenuItems::title(item))
                cut << row->shownTitle();
            row->setHovered(false);
        }
    }
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral(" | "))));
}

// The selected row's glow reaches past the last row of the list: it fades out
// below it instead of ending in a straight line at the list's bottom.
void TestSidebarLanguages::lastRowsGlowIsNotCutBelowTheList()
{
    FakeScheduler scheduler;
    const std::unique_ptr<ContentView> shown = showInLanguage(SupportedLanguage::english, scheduler);
    QVERIFY(QTest::qWaitForWindowExposed(shown.get()));
    SidebarView* sidebar = shown->sidebar();
    const MenuItem last = MenuItems::allCases().last();
    MenuItemRow* row = sidebar->row(last);
    const QImage unselected = sidebar->grab().toImage();
    sidebar->setSelectedMenuItem(last);
    QCoreApplication::processEvents();
    const QImage selected = sidebar->grab().toImage();
    const qreal ratio = selected.devicePixelRatio();
    // The column of rows ends at the last row's bottom; the glow lies below it, in
    // the middle of the row.
    const QPoint rowBottom = row->mapTo(sidebar, QPoint(row->width() / 2, row->height() - 1));
    const int below = row->parentWidget()->mapTo(sidebar, QPoint(0, row->parentWidget()->height())).y();
    QVERIFY2(below <= rowBottom.y() + 1, "the list ends at its last row");
    int glowing = 0;
    for (int y = below + 1; y < below + MenuItemRow::ShadowReach / 2; ++y) {
        const QPoint at(int(rowBottom.x() * ratio), int(y * ratio));
        glowing += selected.pixel(at) != unselected.pixel(at);
    }
    QVERIFY2(glowing > 0, "no glow below the list");
}

void TestSidebarLanguages::sidebarSpeaksTheLanguage()
{
    QFETCH(SupportedLanguage, language);
    QFETCH(int, writingSystem);
    QFETCH(QList<int>, scripts);
    const auto system = QFontDatabase::WritingSystem(writingSystem);
    const QString code = LocalizationManager::rawValue(language);

    QVERIFY2(!QFontDatabase::families(system).isEmpty(),
             qPrintable(QStringLiteral("no font for %1 is installed (fonts-noto-core, fonts-noto-cjk)").arg(code)));

    FakeScheduler scheduler;
    const std::unique_ptr<ContentView> shown = showInLanguage(language, scheduler);
    QVERIFY(QTest::qWaitForWindowExposed(shown.get()));
    ContentView& view = *shown;
    view.sidebar()->row(MenuItem::favorites)->setHovered(true);

    // What the sidebar shows: the header card's two lines and each row's title and subtitle.
    QStringList texts;
    for (const char* name : {"headerTitle", "headerSubtitle"}) {
        auto* label = view.sidebarPanel()->findChild<QLabel*>(QLatin1String(name));
        QVERIFY2(label, name);
        texts << label->text();
    }
    QCOMPARE(QString(texts.at(0)).remove(QChar(0x2060)), L(QStringLiteral("app_title")));
    if (LocalizationManager::layoutDirection(language) == Qt::RightToLeft) {
        // Both lines begin with the Latin "Muralis" and still read right to left:
        // the name at the right, the subtitle's closing "!" at the left.
        for (const QString& line : texts.mid(0, 2))
            QVERIFY2(test::shownLeftToRight(line, Qt::LayoutDirectionAuto).endsWith(QStringLiteral("Muralis")),
                     qPrintable(test::shownLeftToRight(line, Qt::LayoutDirectionAuto)));
    }
    for (MenuItem item : MenuItems::allCases())
        texts << MenuItems::title(item) << MenuItems::subtitle(item);

    const QRawFont font = QRawFont::fromFont(view.sidebar()->font(), system);
    QVERIFY2(font.isValid(), qPrintable(code));
    for (const QString& text : std::as_const(texts)) {
        bool ownScript = false;
        for (QChar c : text) {
            if (!c.isLetter() || !scripts.contains(int(c.script())))
                continue;
            ownScript = true;
            QVERIFY2(font.supportsCharacter(c),
                     qPrintable(QStringLiteral("%1 has no glyph for U+%2 in \"%3\"")
                                    .arg(font.familyName())
                                    .arg(c.unicode(), 4, 16, QLatin1Char('0'))
                                    .arg(text)));
        }
        QVERIFY2(ownScript, qPrintable(code + QStringLiteral(": \"") + text + QStringLiteral("\" is not translated")));
    }

    const QString path = QDir(muralis::test::outputFolder()).filePath(QStringLiteral("sidebar-%1.png").arg(code));
    QVERIFY2(view.sidebarPanel()->grab().save(path), qPrintable(path));
}

MURALIS_TEST_MAIN(TestSidebarLanguages)

} // namespace tst_sidebarlanguages

#include "tst_sidebarlanguages.moc"
