#pragma once

#include "catalog/LocalWallpaperItem.h"
#include "screens/library/DeleteConfirmationOverlay.h"

namespace muralis {

class GlobalNotificationManager;
class NotificationCenter;
struct LibraryServices;

// Confirms deleting one file of the local folder. On Delete it removes the file
// (a regular file only, never a folder) and posts "localWallpaperDeleted" with
// the record, on which the page drops the record from its list.
class CustomLocalDeleteConfirmationView final : public DeleteConfirmationOverlay {
    Q_OBJECT
public:
    CustomLocalDeleteConfirmationView(const LibraryServices& services, const LocalWallpaperItem& item, QWidget* parent);

    const LocalWallpaperItem& item() const { return m_item; }

    // Removes the file of `item` and tells the program; on failure logs
    // "Failed to delete wallpaper: <reason>", shows an error notice and posts nothing.
    static bool deleteWallpaperFile(const LocalWallpaperItem& item, NotificationCenter& center,
                                    GlobalNotificationManager& notices);

protected:
    std::function<void()> deletion() const override;

private:
    NotificationCenter& m_center;
    GlobalNotificationManager& m_notices;
    LocalWallpaperItem m_item;
};

} // namespace muralis
