#pragma once

// The pictures a wallpaper surface shows under a wlroots compositor: wl_shm buffers
// the compositor reads straight from this program's memory (WaylandPictures.cpp).

#include "platform/FrameSurface.h"

#include <QSize>

#include <cstddef>
#include <memory>

namespace muralis::wayland {

class Client;

// Shared memory of `bytes` that reads as zeroes (black in XRGB), as a file; -1 when
// none can be had.
int sharedMemory(size_t bytes);

// `count` pictures of `size` pixels for surfaces of `client`.
std::shared_ptr<FramePictures> createPictures(Client& client, const QSize& size, int count);

// The connection `pictures` were made for by createPictures; null for other pictures.
const Client* picturesClient(const FramePictures& pictures);

} // namespace muralis::wayland
