/*
 * Runs the `version` command, which prints the version from the environment's app configuration
 * and then the data folder, one per line.
 */
#include "ProbeCommand.h"

#include "base/AppConfig.h"
#include "platform/Places.h"

namespace muralis::probe {
namespace {

const ProbeRegistration version({QStringLiteral("version"), QStringLiteral("version"), [](const QStringList&) {
                                     out() << "muralis " << AppConfig::fromEnvironment().version << "\n";
                                     out() << "data " << Places::dataFolder() << "\n";
                                     return 0;
                                 }});

} // namespace
} // namespace muralis::probe
