# `make run` and `make test` do everything on a fresh Debian 12 machine.
# `make run` (and `make bench`) build an optimised program with debug information in
# build-release/; `make test` builds a debug build in build/ (build-sanitize/ with
# SANITIZE=1, build-tsan/ with SANITIZE=thread), where assertions and sanitizers catch more.
# `make install` (PREFIX, default /usr/local; DESTDIR for staging) and `make package`
# (muralis_<version>_<arch>.deb here) use the optimised build too.
SANITIZE ?= 0
ifeq ($(SANITIZE),1)
BUILD ?= build-sanitize
SAN_FLAGS := -DMURALIS_SANITIZE=ON
else ifeq ($(SANITIZE),thread)
BUILD ?= build-tsan
SAN_FLAGS := -DMURALIS_SANITIZE=thread
else
BUILD ?= build
SAN_FLAGS := -DMURALIS_SANITIZE=OFF
endif
# Races inside Qt and GStreamer themselves (not built with the sanitizer) are listed there.
TSAN_OPTIONS ?= suppressions=$(CURDIR)/tests/tsan.supp second_deadlock_stack=1 die_after_fork=0
RELEASE_BUILD ?= build-release
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
# What the install and the package hold.
INSTALLED_TARGETS := muralis muralis_desktop_files muralis_gnome_shell_extension
LAUNCHER := $(shell command -v ccache >/dev/null 2>&1 && echo -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

.PHONY: deps configure build configure-release run test bench bench-video install package format clean desktop-plasma desktop-gnome

deps:
	./scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD) -G Ninja $(SAN_FLAGS) $(LAUNCHER)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

configure-release: deps
	cmake -S . -B $(RELEASE_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMURALIS_BUILD_TESTS=OFF $(LAUNCHER)

run: configure-release
	cmake --build $(RELEASE_BUILD) -j $(JOBS) --target muralis
	./$(RELEASE_BUILD)/muralis

test: build
	cd $(BUILD) && ASAN_OPTIONS=detect_leaks=0 TSAN_OPTIONS="$(TSAN_OPTIONS)" ctest --output-on-failure -j $(JOBS)

bench: configure-release
	cmake -S . -B $(RELEASE_BUILD) -DMURALIS_BUILD_BENCH=ON
	cmake --build $(RELEASE_BUILD) -j $(JOBS) --target muralis bench_thumbnails bench_video_wallpaper bench_frame_scaler bench_idle bench_hover_preview bench_local_scan bench_local_page_memory bench_memory_after_use

# Builds and runs the video wallpaper bench alone, on X11 and Wayland in one run
# (BENCH_ARGS, e.g. "--rounds 1 --seconds 10" or "--x11", passes options on).
bench-video: configure-release
	cmake -S . -B $(RELEASE_BUILD) -DMURALIS_BUILD_BENCH=ON
	cmake --build $(RELEASE_BUILD) -j $(JOBS) --target bench_video_wallpaper
	./$(RELEASE_BUILD)/bench/bench_video_wallpaper $(BENCH_ARGS)

install: configure-release
	cmake --build $(RELEASE_BUILD) -j $(JOBS) --target $(INSTALLED_TARGETS)
	DESTDIR="$(DESTDIR)" cmake --install $(RELEASE_BUILD) --prefix "$(PREFIX)" --strip

# Leaves one package here, so `apt install ./muralis_*.deb` installs this one.
package: configure-release
	cmake --build $(RELEASE_BUILD) -j $(JOBS) --target $(INSTALLED_TARGETS)
	rm -rf $(RELEASE_BUILD)/package
	cpack --config $(RELEASE_BUILD)/CPackConfig.cmake -G DEB -B $(RELEASE_BUILD)/package
	rm -f muralis_*.deb
	cp $(RELEASE_BUILD)/package/muralis_*.deb .

# Tries the program on real KDE Plasma (plasmashell on kwin_wayland --virtual and on
# kwin_x11 under Xvfb): a picture, a video, a window over it; not part of `make test`.
desktop-plasma: configure
	cmake --build $(BUILD) -j $(JOBS) --target muralis-probe
	sh tests/desktops/plasma.sh $(BUILD)

# By hand, not in `make test`: the GNOME Shell extension in a headless GNOME Shell of
# its own (gnome-shell 43 or later, gjs with GTK 3), listing a native window maximized
# and full screen, and the program's probe counting the screen as covered.
desktop-gnome: build
	sh tests/desktops/gnome-shell-window-list "$(CURDIR)" "$(CURDIR)/$(BUILD)/muralis-probe"

# Formats every C++ source with the repository's .clang-format (`make test` checks it).
format:
	./scripts/format

clean:
	rm -rf build build-sanitize build-tsan $(RELEASE_BUILD)
