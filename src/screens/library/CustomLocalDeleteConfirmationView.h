#pragma once

#include "catalog/LocalWallpaperItem.h"
#include "screens/library/DeleteConfirmationOverlay.h"
#include "screens/library/LibraryServices.h"

namespace muralis {

class LocalWallpapersModel;

// Confirms deleting one file of the local folder, named in the dialog. On Delete
// the file (a regular file or a link, never a folder) goes to the desktop's Trash
// and the local wallpapers model of the page it covers (the page's own child)
// drops the record; the page follows its model. Where the Trash cannot take the file, the file stays
// and a second confirmation over the same page says that the file will be deleted
// for good; only its Delete removes the file.
class CustomLocalDeleteConfirmationView final : public DeleteConfirmationOverlay {
    Q_OBJECT
public:
    enum class Mode {
        toTrash, // the first question: the file goes to the Trash
        forGood, // the Trash refused it: the file is deleted for good
    };

    CustomLocalDeleteConfirmationView(const LibraryServices& services, const LocalWallpaperItem& item, QWidget* parent,
                                      Mode mode = Mode::toTrash);

    const LocalWallpaperItem& item() const { return m_item; }
    Mode mode() const { return m_mode; }

    // Moves the file of `item` to the Trash and tells the model of `page`. When the Trash
    // refuses it, the file stays and the question whether to delete it for good is
    // asked over `page` (an error notice says it was kept when `page` is gone).
    // Other failures are logged as "Failed to delete wallpaper: <reason>" and shown
    // in an error notice. Returns whether the file went to the Trash.
    static bool moveWallpaperToTrash(const LocalWallpaperItem& item, const LibraryServices& services, QWidget* page);
    // Removes the file of `item` for good and tells `model` (if any); on failure logs
    // "Failed to delete wallpaper: <reason>", shows an error notice and tells nothing.
    static bool deleteWallpaperFile(const LocalWallpaperItem& item, LocalWallpapersModel* model,
                                    GlobalNotificationManager& notices);
    // The local wallpapers model of `page` (its direct child), if it has one.
    static LocalWallpapersModel* modelOf(QWidget* page);

protected:
    std::function<void()> deletion() const override;

private:
    LibraryServices m_services;
    LocalWallpaperItem m_item;
    Mode m_mode;
};

} // namespace muralis
