# Every target installs what is missing first, so each works on a fresh Debian machine.
BUILD_DIR ?= build
ASAN_BUILD_DIR ?= build-asan
FUZZ_BUILD_DIR ?= build-fuzz
# How long `make fuzz` runs each fuzz target; `make fuzz-smoke` runs each for a minute.
FUZZ_SECONDS ?= 1800
JOBS ?= $(shell nproc)
# Where `make install` puts kelvo; a DESTDIR given too is put in front of it, for staging.
PREFIX ?= /usr/local
# chroot isolation lets `buildah run` work inside containers without cgroup delegation.
export BUILDAH_ISOLATION ?= chroot

.PHONY: deps build run test test-unit test-asan fuzz-build fuzz fuzz-smoke bench install package \
	clean

deps:
	@scripts/install-deps

build: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	$(BUILD_DIR)/cli/kelvo-cli examples/hello

test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

test-unit: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS) -L unit

test-asan: deps
	@cmake -S . -B $(ASAN_BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKELVO_SANITIZE=ON -DKELVO_BENCH=OFF >/dev/null
	@cmake --build $(ASAN_BUILD_DIR) -j $(JOBS)
	ctest --test-dir $(ASAN_BUILD_DIR) --output-on-failure -j $(JOBS) -L unit

# The fuzz targets need clang 16 or newer; only they and the libraries they fuzz are built there.
fuzz-build: deps
	@cmake -S . -B $(FUZZ_BUILD_DIR) -G Ninja -DCMAKE_C_COMPILER=clang-16 -DCMAKE_CXX_COMPILER=clang++-16 -DKELVO_FUZZ=ON -DKELVO_BENCH=OFF >/dev/null
	@cmake --build $(FUZZ_BUILD_DIR) -j $(JOBS) --target dockerfile_fuzz kimage_fuzz

# A campaign that keeps what it finds in tests/fuzz/corpus.
fuzz: fuzz-build
	scripts/fuzz $(FUZZ_BUILD_DIR) $(FUZZ_SECONDS) --grow

fuzz-smoke: fuzz-build
	scripts/fuzz $(FUZZ_BUILD_DIR) 60

# Builds with buildah (as root) and drives the program in tmux; ends with the headline figures.
bench: build
	@bench/run-benches $(BUILD_DIR)

# The programs (without debug information), manual pages, completions and examples.
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD_DIR) --prefix "$(PREFIX)" --strip

# The Debian package: $(BUILD_DIR)/kelvo_<version>_<architecture>.deb
package: build
	cmake --build $(BUILD_DIR) --target package

clean:
	rm -rf $(BUILD_DIR) $(ASAN_BUILD_DIR) $(FUZZ_BUILD_DIR)
