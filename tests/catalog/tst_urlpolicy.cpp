#include "support/TestMain.h"

#include "catalog/UrlPolicy.h"

using namespace muralis;

class TestUrlPolicy : public QObject {
    Q_OBJECT
private slots:
    void fetchableAndOpenable_data();
    void fetchableAndOpenable();
};

void TestUrlPolicy::fetchableAndOpenable_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("fetchable");
    QTest::addColumn<bool>("openable");
    QTest::newRow("https") << "https://api.pexels.com/v1/search" << true << true;
    QTest::newRow("upper-case scheme") << "HTTPS://images.pexels.com/a.jpeg" << true << true;
    QTest::newRow("http to the local machine") << "http://127.0.0.1:8080/v1" << true << true;
    QTest::newRow("http to ::1") << "http://[::1]:8080/v1" << true << true;
    QTest::newRow("http to localhost") << "http://localhost/x" << true << true;
    QTest::newRow("plain http elsewhere") << "http://api.pexels.com/v1" << false << true;
    QTest::newRow("http to a private network") << "http://10.0.0.1/a.jpg" << false << true;
    QTest::newRow("no host") << "https:///a.jpg" << false << false;
    QTest::newRow("http to a look-alike host") << "http://127.0.0.1.example.com/x" << false << true;
    QTest::newRow("file") << "file:///etc/passwd" << false << false;
    QTest::newRow("javascript") << "javascript:alert(1)" << false << false;
    QTest::newRow("ftp") << "ftp://127.0.0.1/x" << false << false;
    QTest::newRow("relative") << "/v1/search" << false << false;
    QTest::newRow("empty") << "" << false << false;
}

void TestUrlPolicy::fetchableAndOpenable()
{
    QFETCH(QString, url);
    QFETCH(bool, fetchable);
    QFETCH(bool, openable);
    QCOMPARE(UrlPolicy::isFetchable(QUrl(url)), fetchable);
    QCOMPARE(UrlPolicy::isOpenableInBrowser(QUrl(url)), openable);
}

MURALIS_TEST_MAIN(TestUrlPolicy)
#include "tst_urlpolicy.moc"
