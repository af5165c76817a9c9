# `make run` and `make test` do everything on a fresh Debian 12 machine.
# SANITIZE=1: AddressSanitizer and UndefinedBehaviorSanitizer; SANITIZE=thread: ThreadSanitizer.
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
TSAN_OPTIONS ?= suppressions=$(CURDIR)/tests/tsan.supp second_deadlock_stack=1
JOBS ?= $(shell nproc)
LAUNCHER := $(shell command -v ccache >/dev/null 2>&1 && echo -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

.PHONY: deps configure build run test bench clean

deps:
	./scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD) -G Ninja $(SAN_FLAGS) $(LAUNCHER)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/muralis

test: build
	cd $(BUILD) && ASAN_OPTIONS=detect_leaks=0 TSAN_OPTIONS="$(TSAN_OPTIONS)" ctest --output-on-failure -j $(JOBS)

clean:
	rm -rf build build-sanitize build-tsan
