#include "platform/WaylandConnection.h"

namespace muralis {

int WaylandConnection::outputFor(const Displays::Screen& screen, const QList<Output>& outputs, int screenCount)
{
    if (!screen.outputName.isEmpty()) {
        for (qsizetype i = 0; i < outputs.size(); ++i)
            if (outputs.at(i).name == screen.outputName)
                return int(i);
    }
    // Under XWayland the screens carry X's names, but the layout is the compositor's:
    // each screen starts where its output does.
    // An output the compositor has not described yet (no name, no place) is no one's.
    const auto described = [](const Output& output) { return !output.name.isEmpty() && !output.geometry.isEmpty(); };
    for (qsizetype i = 0; i < outputs.size(); ++i)
        if (described(outputs.at(i)) && outputs.at(i).geometry.topLeft() == screen.geometry.topLeft())
            return int(i);
    return screenCount == 1 && outputs.size() == 1 && described(outputs.constFirst()) ? 0 : -1;
}

} // namespace muralis
