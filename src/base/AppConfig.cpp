/*
 * Builds the configuration from environment variables, each one trimmed and falling back to a
 * build-time value, and strips trailing slashes from the three base addresses.
 */
#include "base/AppConfig.h"

#include "BuildConfig.h"

#include <QProcessEnvironment>

namespace muralis {

namespace {
QString fromEnv(const QProcessEnvironment& env, const char* name, const char* fallback)
{
    const QString key = QString::fromLatin1(name);
    // A variable that is set but empty still wins over the build value: MURALIS_SERVICE_BASE set
    // to nothing gives an empty serviceBase.
    return env.contains(key) ? env.value(key).trimmed() : QString::fromUtf8(fallback).trimmed();
}
QString withoutTrailingSlash(QString url)
{
    // Every trailing slash is removed, so a base ending in "/v1//" ends in "/v1".
    while (url.endsWith(u'/'))
        url.chop(1);
    return url;
}
} // namespace

AppConfig AppConfig::fromEnvironment()
{
    const auto env = QProcessEnvironment::systemEnvironment();
    AppConfig config;
    config.defaultApiKey = fromEnv(env, "MURALIS_DEFAULT_API_KEY", MURALIS_BUILD_DEFAULT_API_KEY);
    config.photoBase
        = withoutTrailingSlash(fromEnv(env, "MURALIS_CATALOGUE_PHOTO_BASE", MURALIS_BUILD_CATALOGUE_PHOTO_BASE));
    config.videoBase
        = withoutTrailingSlash(fromEnv(env, "MURALIS_CATALOGUE_VIDEO_BASE", MURALIS_BUILD_CATALOGUE_VIDEO_BASE));
    config.serviceBase = withoutTrailingSlash(fromEnv(env, "MURALIS_SERVICE_BASE", MURALIS_BUILD_SERVICE_BASE));
    // The version has no environment override.
    config.version = QString::fromLatin1(MURALIS_VERSION);
    config.contactEmail = fromEnv(env, "MURALIS_CONTACT_EMAIL", MURALIS_BUILD_CONTACT_EMAIL);
    config.websiteHost = fromEnv(env, "MURALIS_WEBSITE_HOST", MURALIS_BUILD_WEBSITE_HOST);
    config.creditLine = fromEnv(env, "MURALIS_CREDIT_LINE", MURALIS_BUILD_CREDIT_LINE);
    return config;
}

QString currentAppVersion(const AppConfig& config)
{
    const QString version = config.version.trimmed();
    // Whitespace alone counts as no version: "  " gives "1.0".
    return version.isEmpty() ? QStringLiteral("1.0") : version;
}

} // namespace muralis
