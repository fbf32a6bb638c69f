# The two commands of the README, and a few for developers.
#   make run    install what is missing, build, start the utility
#   make test   install what is missing, build with sanitizers, run every test
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
BUILD_DIR ?= build/release
TEST_DIR ?= build/test

.PHONY: all run test build build-test deps-build deps-test bench fuzz screenshots clean

all: build

deps-build:
	@scripts/install-deps.sh build run

deps-test:
	@scripts/install-deps.sh build test

$(BUILD_DIR)/CMakeCache.txt:
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQVN_BUILD_TESTS=OFF

build: deps-build $(BUILD_DIR)/CMakeCache.txt
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	scripts/run.sh $(BUILD_DIR)

$(TEST_DIR)/CMakeCache.txt:
	cmake -S . -B $(TEST_DIR) -DCMAKE_BUILD_TYPE=Debug -DQVN_SANITIZE=ON -DQVN_BUILD_TESTS=ON

build-test: deps-test $(TEST_DIR)/CMakeCache.txt
	cmake --build $(TEST_DIR) -j $(JOBS)

test: build-test
	scripts/test.sh $(TEST_DIR)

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
