#pragma once

#include "platform/Scheduler.h"
#include "screens/library/DeleteConfirmationOverlay.h"
#include "screens/library/LibraryServices.h"

#include <QPointer>
#include <QWidget>

#include <optional>

namespace muralis {

// A page's side of confirming a deletion: the record that waits for the answer,
// whether the dialog is shown, and the dialog over the page. The page says which
// record to ask about; the dialog (a DeleteConfirmationOverlay made as
// `Dialog(services, record, page)` over the library's services) does the deleting. Once the dialog is done
// the page stops showing it and forgets the record a moment later, after the
// dialog began to fade, unless another one was asked for meanwhile.
template<typename Dialog, typename Record>
class DeleteConfirmationFlow final {
public:
    static constexpr Scheduler::Duration ClearRecordDelay{100};

    DeleteConfirmationFlow(const LibraryServices& services, QWidget* page) : m_services(services), m_page(page) {}
    DeleteConfirmationFlow(const DeleteConfirmationFlow&) = delete;
    DeleteConfirmationFlow& operator=(const DeleteConfirmationFlow&) = delete;

    // Shows the dialog for `record`; nothing when there is none or a dialog is up.
    void ask(const std::optional<Record>& record)
    {
        if (!record || m_dialog)
            return;
        m_record = record;
        setShown(true);
    }

    const std::optional<Record>& record() const { return m_record; }

    // Whether the record whose deletion was confirmed last has gone from what the
    // page lists (`listed` tells): then it is forgotten, and the page says it was
    // deleted.
    template<typename Listed>
    bool confirmedDeletionDone(Listed listed)
    {
        if (!m_confirmed || listed(*m_confirmed))
            return false;
        m_confirmed.reset();
        return true;
    }
    bool isShown() const { return m_shown; }
    Dialog* dialog() const { return m_dialog.data(); }

private:
    void setShown(bool shown)
    {
        if (shown == m_shown)
            return;
        m_shown = shown;
        if (shown) {
            m_dialog = new Dialog(m_services, *m_record, m_page);
            QObject::connect(m_dialog, &DeleteConfirmationOverlay::dismissed, m_page, [this] { setShown(false); });
            QObject::connect(m_dialog, &DeleteConfirmationOverlay::confirmed, m_page,
                             [this] { m_confirmed = m_record; });
            m_dialog->show();
            return;
        }
        m_dialog = nullptr; // it fades out and goes by itself
        m_services.scheduler.runLater(ClearRecordDelay, m_page, [this] {
            if (!m_shown)
                m_record.reset();
        });
    }

    LibraryServices m_services;
    QWidget* m_page;
    std::optional<Record> m_record;
    std::optional<Record> m_confirmed;
    bool m_shown = false;
    QPointer<Dialog> m_dialog;
};

} // namespace muralis
