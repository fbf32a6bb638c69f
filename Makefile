# The two commands of the README, and a few for developers.
#   make run      install what is missing, build, start the utility
#                 (BOOT=1: the emulated device in boot mode, for the firmware page)
#   make test     install what is missing, build with sanitizers, run every
#                 test, and check the Debian package of the release build
#   make package  the Debian package of the release build
# JOBS=N limits the parallel jobs of the builds (default: every core).
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
BUILD_DIR ?= build/release
TEST_DIR ?= build/test

BOOT ?= 0

.PHONY: all run test build build-test package deps-build deps-test deps-package bench fuzz screenshots clean

all: build

deps-build:
	@scripts/install-deps.sh build run

deps-test:
	@scripts/install-deps.sh build test package

deps-package:
	@scripts/install-deps.sh build run package

$(BUILD_DIR)/CMakeCache.txt:
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQVN_BUILD_TESTS=OFF

build: deps-build $(BUILD_DIR)/CMakeCache.txt
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	BOOT=$(BOOT) scripts/run.sh $(BUILD_DIR)

$(TEST_DIR)/CMakeCache.txt:
	cmake -S . -B $(TEST_DIR) -DCMAKE_BUILD_TYPE=Debug -DQVN_SANITIZE=ON -DQVN_BUILD_TESTS=ON

build-test: deps-test $(TEST_DIR)/CMakeCache.txt
	cmake --build $(TEST_DIR) -j $(JOBS)

test: build-test package
	QVN_PACKAGE_BUILD=$(abspath $(BUILD_DIR)) scripts/test.sh $(TEST_DIR)

# The Debian package (CPack) of the release build, in $(BUILD_DIR).
package: deps-package build
	cmake --build $(BUILD_DIR) --target package

# Benchmarks on the release build (scripts/bench.sh).
bench: build
	scripts/bench.sh $(BUILD_DIR)

# The fuzz targets, built with clang in build/fuzz, each run for a while.
fuzz: deps-test
	scripts/fuzz.sh

screenshots: build
	scripts/screenshots.sh $(BUILD_DIR) build/screenshots

clean:
	rm -rf build
