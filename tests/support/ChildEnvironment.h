#pragma once

// The environment of a child program run with a home of its own.

#include <QProcessEnvironment>
#include <QString>

namespace muralis::test {

// The system's environment with `home` as HOME and its own XDG folders (made, private
// to the owner), no session bus and no desktop named: the child finds nothing of the
// person's.
QProcessEnvironment isolatedEnvironment(const QString& home);

} // namespace muralis::test
