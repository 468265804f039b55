# The two everyday commands are `make run` and `make test`; the rest are their pieces.
SHELL := /bin/bash
BUILD_DIR ?= build
JOBS ?= 2
CMAKE_FLAGS ?=

.PHONY: run test build bench deps clean web host dev format lint fuzz install package

deps:
	@scripts/install-deps.sh

web: deps
	cd web && npm run build

# Configures once; later runs only build what changed.
host: web
	@if [ ! -f $(BUILD_DIR)/CMakeCache.txt ]; then cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS); fi
	cmake --build $(BUILD_DIR) -j$(JOBS)

build: host

run: build
	@scripts/run.sh

test: build
	@scripts/run-tests.sh

bench: build
	@scripts/bench.sh

# The two programs, the desktop entry, metainfo and icons under PREFIX (DESTDIR for staging).
PREFIX ?= /usr/local
install: build
	cmake --install $(BUILD_DIR) --prefix "$(PREFIX)" --strip

# A Debian package in $(BUILD_DIR)/ (installs to /usr).
package: build
	cd $(BUILD_DIR) && cpack -G DEB

# Long fuzzing session of every parser of the host and the service that reads outside input
# (FUZZ_SECONDS, FUZZ_JOBS).
fuzz: build
	@host/fuzz/run-long.sh $(BUILD_DIR)

# Host development mode: the page comes from the Vite dev server (npm run dev, port 3002).
dev: deps
	cmake -S . -B $(BUILD_DIR)-dev -DVELMORA_DEV_URL=http://localhost:3002/ -DVELMORA_BUILD_TESTS=OFF -DVELMORA_BUILD_BENCH=OFF
	cmake --build $(BUILD_DIR)-dev -j$(JOBS) --target velmora velmora-server

format:
	git ls-files '*.cpp' '*.hpp' '*.h' '*.cc' | xargs -r clang-format -i
	cd web && npm run format

lint:
	cd web && npm run lint

clean:
	rm -rf $(BUILD_DIR) $(BUILD_DIR)-dev web/out
