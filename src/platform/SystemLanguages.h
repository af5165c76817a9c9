#pragma once

#include <QStringList>

namespace muralis {

// The user's preferred interface languages, most preferred first, as BCP 47 tags
// ("en-GB", "zh-Hans-CN"), taken from $LANGUAGE, $LC_ALL, $LC_MESSAGES, $LANG and the
// system locale.
QStringList systemPreferredLanguages();

} // namespace muralis
