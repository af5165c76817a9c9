/*
 * Checks, row by row, which URLs the URL policy lets the program fetch and which it lets a browser
 * open. init narrows the policy to listed local origins before each row, and cleanup widens it
 * again after. The policy is set through static calls, so its state outlives a single test.
 */
#include "support/TestMain.h"

#include "catalog/UrlPolicy.h"

namespace tst_urlpolicy {

using namespace muralis;

class TestUrlPolicy : public QObject {
    Q_OBJECT
private slots:
    // As the program runs: the configuration points the catalogue at one local origin.
    void init()
    {
        UrlPolicy::allowEveryLocalAddress(false);
        UrlPolicy::allowLocalOrigins({QUrl(QStringLiteral("http://127.0.0.1:8080/v1")),
                                      QUrl(QStringLiteral("https://api.pexels.com/videos")), QUrl()});
    }
    void cleanup()
    {
        // Origins are cleared before every local address is allowed again, so later tests in the
        // process see no listed origins and all local addresses allowed.
        UrlPolicy::allowLocalOrigins({});
        UrlPolicy::allowEveryLocalAddress(true);
    }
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
    QTest::newRow("http to the configured local origin") << "http://127.0.0.1:8080/media/a.jpg" << true << true;
    // This host is listed only under https, so plain http to it is refused; a browser may still
    // open it.
    QTest::newRow("plain http elsewhere") << "http://api.pexels.com/v1" << false << true;
    // The local machine and network only where the configuration points.
    QTest::newRow("another port of 127.0.0.1") << "http://127.0.0.1:8081/a.jpg" << false << true;
    // Scheme, host and port must all match a listed origin. Here https meets an origin listed as
    // http, and a local address is fetchable only through a listed origin.
    QTest::newRow("https to the configured host and port") << "https://127.0.0.1:8080/a.jpg" << false << true;
    QTest::newRow("another loopback address") << "http://127.0.0.2:8080/a.jpg" << false << true;
    QTest::newRow("::1") << "http://[::1]:8080/v1" << false << true;
    QTest::newRow("localhost") << "http://localhost:8080/x" << false << true;
    QTest::newRow("https to localhost") << "https://localhost/x" << false << true;
    QTest::newRow("https to a private network") << "https://10.0.0.1/a.jpg" << false << true;
    QTest::newRow("https to a home network") << "https://192.168.1.5/a.jpg" << false << true;
    QTest::newRow("https to 172.16/12") << "https://172.20.0.1/a.jpg" << false << true;
    QTest::newRow("https to link-local (cloud metadata)") << "https://169.254.169.254/latest" << false << true;
    QTest::newRow("https to IPv4 mapped into IPv6") << "https://[::ffff:127.0.0.1]/a.jpg" << false << true;
    QTest::newRow("https to an IPv6 unique local address") << "https://[fd00::1]/a.jpg" << false << true;
    QTest::newRow("https to 0.0.0.0") << "https://0.0.0.0/a.jpg" << false << true;
    QTest::newRow("http to a private network") << "http://10.0.0.1/a.jpg" << false << true;
    // A public address needs no listing: https alone makes it fetchable.
    QTest::newRow("https to a public address") << "https://93.184.216.34/a.jpg" << true << true;
    // Without a host a URL is neither fetched nor opened, even over https.
    QTest::newRow("no host") << "https:///a.jpg" << false << false;
    // Only the host as a whole counts. A name that begins with the listed address is another host,
    // and plain http to it is refused.
    QTest::newRow("http to a look-alike host") << "http://127.0.0.1.example.com/x" << false << true;
    // Schemes other than http and https are neither fetched nor opened, even toward a listed
    // address, as the ftp row shows.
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

} // namespace tst_urlpolicy

#include "tst_urlpolicy.moc"
