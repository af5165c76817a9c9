#pragma once

// The settings page over every real service (ServicesRig), shown in its host
// window, with the saves of the settings counted.

#include "core/SettingsManager.h"
#include "screens/settings/SettingsView.h"
#include "support/ServicesRig.h"

#include <memory>

namespace muralis::test {

using namespace std::chrono_literals;

struct SettingsPageRig : ServicesRig {
    SettingsPageRig() : SettingsPageRig(std::function<void(AppConfig&)>()) {}
    // `configure` may change the program's configuration (its default key).
    explicit SettingsPageRig(const std::function<void(AppConfig&)>& configure) : ServicesRig(configure)
    {
        // Every save, changed or not.
        QObject::connect(&settings(), &SettingsManager::settingsSaved, [this] { ++saves; });
    }

    SettingsManager& settings() { return app().settings(); }

    // Makes and shows the page and lets the work of its showing end.
    SettingsView& showPage(QSize size = QSize(1100, 820))
    {
        page = new SettingsView(SettingsServices::from(pageServices()), context);
        show(page.data(), size);
        scheduler.advance(100ms);
        return *page;
    }

    template<typename Row>
    Row* row(const QString& name) const
    {
        return page->findChild<Row*>(name);
    }

    int saves = 0;
    QPointer<SettingsView> page;
};

} // namespace muralis::test
