/*
 * Checks that Qt's own texts follow the program's interface language and its reading direction,
 * from file-chooser labels and standard button names to the chooser list's kinds, sizes and dates.
 * LanguageRig ties a LocalizationManager over fake user defaults to QtTranslations and publishes
 * the manager as the shared instance. Its switchTo changes the language, sets the matching
 * application layout direction and lets queued events run. openFilePanel shows a real chooser
 * through QtFilePanels and finds it among the top-level widgets by its object name. Each test
 * switches language through the rig, before or after opening the panel, then reads translated
 * strings, widget texts, painted pixels or list data.
 */
#include "support/TestMain.h"

#include "core/LocalizationManager.h"
#include "core/QtTranslations.h"
#include "platform/fake/FakeUserDefaults.h"
#include "platform/widgets/QtFilePanels.h"
#include "support/RightToLeftText.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTreeView>

namespace tst_qttranslations {

using namespace muralis;
using namespace muralis::test;

namespace {

// The program's language service with Qt's translations following it, and the
// application's layout direction following it as the program sets it.
struct LanguageRig {
    // Members are built in the order written, each using the ones above it, and destroyed in
    // reverse, so the translations go before the manager they follow and the manager before its
    // defaults.
    FakeUserDefaults defaults;
    LocalizationManager localization{defaults, {QStringLiteral("en-US")}};
    // Held as a member so the manager stays published for as long as the rig lives.
    SharedInstance<LocalizationManager>::Publication published{localization};
    QtTranslations translations{localization};

    void switchTo(SupportedLanguage language)
    {
        localization.setLanguage(language);
        // The rig sets the direction from the language, as the program does, so for Arabic the
        // widgets lay out right to left.
        QGuiApplication::setLayoutDirection(LocalizationManager::layoutDirection(language));
        // Qt hands the language change to its widgets in a later turn.
        QCoreApplication::processEvents();
        // A second pass delivers events that the first pass's handling of the change posted in
        // turn.
        QCoreApplication::processEvents();
    }
    // Restored so that a right-to-left language does not carry over into the next test.
    ~LanguageRig() { QGuiApplication::setLayoutDirection(Qt::LeftToRight); }
};

// Returns null when no visible top-level widget carries the panel's object name, and the callers
// check for that with QVERIFY. The callback ignores the chosen files, since the tests only look at
// the panel.
QFileDialog* openFilePanel()
{
    QtFilePanels panels;
    panels.chooseFiles(QStringLiteral("Pictures"), {QStringLiteral("*.jpg")}, [](const QStringList&) {});
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == QtFilePanels::FilePanelName && widget->isVisible())
            return qobject_cast<QFileDialog*>(widget);
    return nullptr;
}

} // namespace

class TestQtTranslations : public QObject {
    Q_OBJECT
private slots:
    void qtTextsSpeakTheInterfaceLanguage_data();
    void qtTextsSpeakTheInterfaceLanguage();
    void openFilePanelFollowsALiveSwitch();
    void rightToLeftFilePanelKeepsPathsAndDatesInOrder();
    void panelButtonsShowTheirWholeText_data();
    void panelButtonsShowTheirWholeText();
    void panelDetailsSpeakTheInterfaceLanguage_data();
    void panelDetailsSpeakTheInterfaceLanguage();
};

// Each row gives, for one language, the expected "Look in:" label of QFileDialog and the "Cancel"
// of QPlatformTheme.
void TestQtTranslations::qtTextsSpeakTheInterfaceLanguage_data()
{
    QTest::addColumn<SupportedLanguage>("language");
    QTest::addColumn<QString>("lookIn");
    QTest::addColumn<QString>("cancel");
    QTest::newRow("German") << SupportedLanguage::german << "Suchen in:"
                            << "Abbrechen";
    QTest::newRow("Arabic") << SupportedLanguage::arabic << "اعثر في:"
                            << "ألغِ";
    QTest::newRow("Japanese") << SupportedLanguage::japanese << "アドレス:"
                              << "キャンセル";
    QTest::newRow("Simplified Chinese by its territory") << SupportedLanguage::simplifiedChinese << "查找范围："
                                                         << "取消";
    // As the row name says, Qt has no Hindi translation, so both texts stay English and no
    // translation is expected to be installed.
    QTest::newRow("no Qt translation: English") << SupportedLanguage::hindi << "Look in:"
                                                << "Cancel";
    QTest::newRow("English") << SupportedLanguage::english << "Look in:"
                             << "Cancel";
}

void TestQtTranslations::qtTextsSpeakTheInterfaceLanguage()
{
    QFETCH(SupportedLanguage, language);
    QFETCH(QString, lookIn);
    QFETCH(QString, cancel);
    LanguageRig rig;
    // From another language first, so that the switch itself has to replace a translation.
    rig.switchTo(SupportedLanguage::russian);
    // Confirms that Russian took effect before the switch under test.
    QCOMPARE(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("Перейти к:"));
    rig.switchTo(language);
    QCOMPARE(QCoreApplication::translate("QFileDialog", "Look in:"), lookIn);
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), cancel);
    // The translation counts as installed exactly when the label changed from English. German
    // gives "Suchen in:", so true; Hindi and English give "Look in:", so false.
    QCOMPARE(rig.translations.isInstalled(), lookIn != QStringLiteral("Look in:"));
}

void TestQtTranslations::openFilePanelFollowsALiveSwitch()
{
    LanguageRig rig;
    // The panel is opened in English and stays open, so the label must change on the live widget,
    // not only in widgets built later.
    QFileDialog* panel = openFilePanel();
    QVERIFY(panel);
    auto* lookIn = panel->findChild<QLabel*>(QStringLiteral("lookInLabel"));
    QVERIFY(lookIn);
    QCOMPARE(lookIn->text(), QStringLiteral("Look in:"));
    rig.switchTo(SupportedLanguage::german);
    QCOMPARE(lookIn->text(), QStringLiteral("Suchen in:"));
    rig.switchTo(SupportedLanguage::japanese);
    QCOMPARE(lookIn->text(), QStringLiteral("アドレス:"));
    panel->close();
}

void TestQtTranslations::rightToLeftFilePanelKeepsPathsAndDatesInOrder()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // One file, so the list has exactly one row to wait for; its bytes only give it a size.
    QFile picture(QDir(folder.path()).filePath(QStringLiteral("sunset over the bay.jpg")));
    QVERIFY(picture.open(QIODevice::WriteOnly));
    picture.write("not really a picture");
    picture.close();

    LanguageRig rig;
    rig.switchTo(SupportedLanguage::arabic);
    QFileDialog* panel = openFilePanel();
    QVERIFY(panel);
    panel->setDirectory(folder.path());
    // The panel takes the right-to-left direction set for Arabic.
    QCOMPARE(panel->layoutDirection(), Qt::RightToLeft);
    auto* lookIn = panel->findChild<QComboBox*>(QStringLiteral("lookInCombo"));
    auto* fileName = panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QVERIFY(lookIn && fileName);
    // The path box and the file name field still stay left to right, so a path reads with its "/"
    // first.
    QCOMPARE(lookIn->layoutDirection(), Qt::LeftToRight);
    QCOMPARE(fileName->layoutDirection(), Qt::LeftToRight);
    // The box paints its path with a painter in the application's direction: the
    // path comes out as it does in a left-to-right painter, its "/" first.
    const auto paintedPath = [&](Qt::LayoutDirection direction) {
        QImage image(300, 30, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setLayoutDirection(direction);
        lookIn->style()->drawItemText(&painter, image.rect(), Qt::AlignLeft | Qt::AlignVCenter, lookIn->palette(), true,
                                      QStringLiteral("/home/sunset/"));
        return image;
    };
    QCOMPARE(paintedPath(Qt::RightToLeft), paintedPath(Qt::LeftToRight));

    // The list's date and size read in their own order, in the language's digits.
    auto* view = panel->findChild<QAbstractItemView*>(QStringLiteral("treeView"));
    QVERIFY(view);
    QAbstractItemModel* list = view->model();
    // The list fills in after setDirectory returns, so the test waits, up to qWaitFor's default
    // five seconds, for its one row.
    QVERIFY(QTest::qWaitFor([&] { return list->rowCount(view->rootIndex()) == 1; }));
    const QModelIndex root = view->rootIndex();
    // In the file dialog's list, column 1 is the size and column 3 the modification date.
    for (int column : {1, 3}) {
        const QString shown = list->index(0, column, root).data().toString();
        // In the language's own digits.
        QVERIFY2(
            shown.contains(QRegularExpression(QStringLiteral("\\d"), QRegularExpression::UseUnicodePropertiesOption)),
            qPrintable(shown));
        QString plain = shown;
        // U+2068 and U+2069 are Unicode's first-strong isolate and pop-directional-isolate marks;
        // the plain copy is the value without them.
        plain.remove(QChar(0x2068)).remove(QChar(0x2069));
        // Each value reads as it does on its own ("٢٠ بايت"), whatever the list's direction.
        QCOMPARE(shownLeftToRight(shown), shownLeftToRight(plain, Qt::LayoutDirectionAuto));
    }
    panel->close();
}

void TestQtTranslations::panelButtonsShowTheirWholeText_data()
{
    QTest::addColumn<SupportedLanguage>("language");
    // A right-to-left row and a row with German's longer button texts.
    QTest::newRow("Arabic, right to left") << SupportedLanguage::arabic;
    QTest::newRow("German") << SupportedLanguage::german;
}

// The text of each of the dialog's buttons ("Open", "Cancel") is painted inside the
// button, clear of both its edges.
void TestQtTranslations::panelButtonsShowTheirWholeText()
{
    QFETCH(SupportedLanguage, language);
    LanguageRig rig;
    rig.switchTo(language);
    QFileDialog* panel = openFilePanel();
    QVERIFY(panel);
    auto* box = panel->findChild<QDialogButtonBox*>();
    QVERIFY(box);
    for (QAbstractButton* button : box->buttons()) {
        // grab() renders the button as it is drawn, so the check sees the painted text rather than
        // the text property.
        const QImage image = button->grab().toImage();
        // The text's pixels (grey when the button is disabled), inside the frame.
        const int frame = 2;
        // left starts past the last column and right before the first. If no pixel is dark enough,
        // right stays -1 and the first check fails with the button's text.
        int left = image.width();
        int right = -1;
        for (int y = frame; y < image.height() - frame; ++y)
            for (int x = frame; x < image.width() - frame; ++x)
                if (qGray(image.pixel(x, y)) < 215) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        // The text must keep two more pixels clear beyond the frame: in a button 80 pixels wide,
        // its columns must lie from 4 to 75.
        const int margin = frame + 2;
        QVERIFY2(right >= 0, qPrintable(button->text()));
        QVERIFY2(left >= margin && right < image.width() - margin,
                 qPrintable(QStringLiteral("%1: text from %2 to %3 in %4")
                                .arg(button->text())
                                .arg(left)
                                .arg(right)
                                .arg(image.width())));
    }
    panel->close();
}

void TestQtTranslations::panelDetailsSpeakTheInterfaceLanguage_data()
{
    QTest::addColumn<SupportedLanguage>("language");
    QTest::addColumn<QString>("folderKind");
    QTest::addColumn<QString>("pictureKind");
    QTest::addColumn<QString>("size"); // of 1536 bytes
    // The size expected for 1536 bytes is 1.5 times 1024, written with each language's decimal
    // sign. The Vietnamese and Indonesian rows expect English throughout.
    QTest::newRow("Spanish") << SupportedLanguage::spanish << "carpeta"
                             << "imagen JPEG"
                             << "1,5 kB";
    QTest::newRow("German") << SupportedLanguage::german << "Ordner"
                            << "JPEG-Bild"
                            << "1,5 kB";
    QTest::newRow("English") << SupportedLanguage::english << "folder"
                             << "JPEG image"
                             << "1.5 kB";
    // Qt has no words of its own in these languages: all of the panel stays English,
    // not English buttons over kinds and dates in the language.
    QTest::newRow("Vietnamese, untranslated by Qt") << SupportedLanguage::vietnamese << "folder"
                                                    << "JPEG image"
                                                    << "1.5 kB";
    QTest::newRow("Indonesian, untranslated by Qt") << SupportedLanguage::indonesian << "folder"
                                                    << "JPEG image"
                                                    << "1.5 kB";
}

// The chooser's list names the kinds of files, their sizes and dates in the
// interface language (also after a switch), not in the system's, and its columns
// are as wide as their texts.
void TestQtTranslations::panelDetailsSpeakTheInterfaceLanguage()
{
    QFETCH(SupportedLanguage, language);
    QFETCH(QString, folderKind);
    QFETCH(QString, pictureKind);
    QFETCH(QString, size);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("album")));
    QFile picture(QDir(folder.path()).filePath(QStringLiteral("sunset.jpg")));
    QVERIFY(picture.open(QIODevice::WriteOnly));
    picture.write(QByteArray(1536, 'x'));
    picture.close();
    const QDateTime modified(QDate(2026, 12, 16), QTime(9, 30));
    // Reopened because setFileTime works on an open file; the fixed date lets the date column be
    // compared with a formatted value.
    QVERIFY(picture.open(QIODevice::ReadWrite));
    QVERIFY(picture.setFileTime(modified, QFileDevice::FileModificationTime));
    picture.close();

    LanguageRig rig;
    // Russian comes first, so the switch to the row's language must replace one translation with
    // another.
    rig.switchTo(SupportedLanguage::russian);
    rig.switchTo(language);
    QFileDialog* panel = openFilePanel();
    QVERIFY(panel);
    // The "*.jpg" filter still leaves the "album" folder listed, so two rows are awaited.
    panel->setNameFilter(QStringLiteral("*.jpg"));
    panel->setDirectory(folder.path());
    auto* view = panel->findChild<QTreeView*>(QStringLiteral("treeView"));
    QVERIFY(view);
    QAbstractItemModel* list = view->model();
    QVERIFY(QTest::qWaitFor([&] { return list->rowCount(view->rootIndex()) == 2; }));
    // Keyed by name, so the order in which the list sorts its rows does not matter.
    QMap<QString, QStringList> rows;
    for (int row = 0; row < 2; ++row) {
        const QModelIndex name = list->index(row, 0, view->rootIndex());
        rows.insert(name.data().toString(),
                    {list->index(row, 1, view->rootIndex()).data().toString(),
                     list->index(row, 2, view->rootIndex()).data().toString(),
                     list->index(row, 3, view->rootIndex()).data().toString()});
    }
    // The date is expected in the language's locale when Qt's translation is installed or the
    // language is English. Otherwise it is expected in US English, matching the English kinds and
    // sizes of the untranslated rows.
    const QLocale locale = rig.translations.isInstalled() || language == SupportedLanguage::english
        ? LocalizationManager::locale(language)
        : QLocale(QLocale::English, QLocale::UnitedStates);
    // at(1) is the kind column, since the three stored values are columns 1, 2 and 3.
    QCOMPARE(rows.value(QStringLiteral("album")).at(1), folderKind);
    QCOMPARE(rows.value(QStringLiteral("sunset.jpg")),
             (QStringList{size, pictureKind, locale.toString(modified, QLocale::ShortFormat)}));

    // The size, kind and date columns fit their texts, and the name column takes the remaining
    // width.
    QHeaderView* header = view->header();
    for (int column : {1, 2, 3})
        QCOMPARE(header->sectionResizeMode(column), QHeaderView::ResizeToContents);
    QCOMPARE(header->sectionResizeMode(0), QHeaderView::Stretch);
    panel->close();
}

MURALIS_TEST_MAIN(TestQtTranslations)

} // namespace tst_qttranslations

#include "tst_qttranslations.moc"
