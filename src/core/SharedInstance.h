#pragma once

#include <QtGlobal>

#include <atomic>

namespace muralis {

// The one process-wide instance of a service, as the program's composition root
// (AppServices) published it, for the callers that cannot be handed a reference:
// the language service behind the `L()` text lookup. `LocalizationManager::shared()`
// reads it; nothing here makes an instance, and asking before one was published
// ends the program with a clear message instead of making a second one.
template<typename Service>
class SharedInstance final {
public:
    static Service& get(const char* serviceName)
    {
        Service* instance = slot().load(std::memory_order_acquire);
        if (!instance)
            qFatal("%s::shared() was asked for before the program's services were built", serviceName);
        return *instance;
    }
    static bool isPublished() { return slot().load(std::memory_order_acquire) != nullptr; }

    // Publishes `instance` for as long as this lives; the one published before it
    // comes back afterwards.
    class Publication final {
    public:
        explicit Publication(Service& instance)
            : m_instance(&instance)
            , m_previous(slot().exchange(&instance, std::memory_order_acq_rel))
        {}
        ~Publication()
        {
            Service* expected = m_instance;
            slot().compare_exchange_strong(expected, m_previous, std::memory_order_acq_rel);
        }
        Publication(const Publication&) = delete;
        Publication& operator=(const Publication&) = delete;

    private:
        Service* m_instance;
        Service* m_previous;
    };

private:
    static std::atomic<Service*>& slot()
    {
        static std::atomic<Service*> instance{nullptr};
        return instance;
    }
};

} // namespace muralis
