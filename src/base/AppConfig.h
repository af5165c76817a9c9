#pragma once

#include <QString>

namespace muralis {

// Configuration read once at start: environment variables override the values
// fixed at build time. Tests point the bases at 127.0.0.1.
struct AppConfig {
    QString defaultApiKey; // empty: no default catalogue key
    QString photoBase;     // catalogue photo base, e.g. https://api.pexels.com/v1
    QString videoBase;     // catalogue video base
    QString serviceBase;   // application web service base; empty: none
    QString version;       // this program's version, e.g. "1.0.0"
    // The maker's own values for the about page; empty: none configured.
    QString contactEmail; // e.g. "support@example.org"
    QString websiteHost;  // the web site's host name, e.g. "example.org"
    QString creditLine;   // the footer's credit line

    static AppConfig fromEnvironment();
};

// This program's version text, shown by the about page and compared with the
// version the update service offers: the configuration's version, "1.0" when it
// has none.
QString currentAppVersion(const AppConfig& config);

} // namespace muralis
