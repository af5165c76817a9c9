# `make run` and `make test` do everything on a fresh Debian 12 machine.
SANITIZE ?= 0
ifeq ($(SANITIZE),1)
BUILD ?= build-sanitize
SAN_FLAGS := -DMURALIS_SANITIZE=ON
else
BUILD ?= build
SAN_FLAGS := -DMURALIS_SANITIZE=OFF
endif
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
	cd $(BUILD) && ASAN_OPTIONS=detect_leaks=0 ctest --output-on-failure -j $(JOBS)

clean:
	rm -rf build build-sanitize
