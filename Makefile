# Zarvo: `make run` starts the program, `make test` runs every test.
# Both install what is missing first (Debian packages, then the front-end's npm packages).

SHELL := /bin/bash

# A Node.js that scripts/install-deps.sh fetched (when the system's is missing or too old)
# comes first for every step; the folder is only there when it was needed.
export PATH := $(CURDIR)/.tools/node/bin:$(PATH)

BUILD_DIR ?= build
SAN_DIR   ?= build-san
JOBS      ?= $(shell nproc)

.PHONY: all setup deps ui build build-san run test test-backend test-ui test-desktop bench clean

all: build

deps:
	./scripts/install-deps.sh

ui: deps
	@if [ -f ui/package.json ]; then cd ui && \
	  { [ node_modules/.package-lock.json -nt package-lock.json ] || npm ci --no-audit --no-fund; } && \
	  npm run build; fi

setup: deps ui

# The programs, optimised: what `make run` starts and `make bench` measures.
build: setup
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZARVO_DESKTOP=ON
	cmake --build $(BUILD_DIR) -j $(JOBS) --target programs

# One build for every test: the back-end tests and the programs the browser and desktop
# tests drive, all under AddressSanitizer and UndefinedBehaviorSanitizer.
build-san: setup
	cmake -S . -B $(SAN_DIR) -DCMAKE_BUILD_TYPE=Debug -DZARVO_SANITIZE=ON -DZARVO_DESKTOP=ON
	cmake --build $(SAN_DIR) -j $(JOBS)

run: build
	./$(BUILD_DIR)/zarvo

test-backend: build-san
	cd $(SAN_DIR) && ctest --output-on-failure -j $(JOBS)

test-ui: build-san
	@if [ -f ui/package.json ]; then ./scripts/test-ui.sh $(SAN_DIR); fi

test-desktop: build-san
	./scripts/test-desktop.sh $(SAN_DIR) 2>&1 | tee $(SAN_DIR)/desktop-test.log; exit $${PIPESTATUS[0]}
	./scripts/test-desktop-layout.sh $(SAN_DIR) 2>&1 | tee -a $(SAN_DIR)/desktop-test.log; exit $${PIPESTATUS[0]}
	@echo "desktop: $$(grep -c '^ok:' $(SAN_DIR)/desktop-test.log) checks passed, 0 failed"

test: test-backend test-ui test-desktop

# The member commands at club scale, eight desks at once on the same file, the member screens
# in Chromium, then the desktop program's start-up time and memory.
bench: build
	cmake --build $(BUILD_DIR) -j $(JOBS) --target zarvo-bench zarvo-bench-desks zarvo-bench-club-session zarvo-devserver
	./$(BUILD_DIR)/zarvo-bench
	./$(BUILD_DIR)/zarvo-bench-desks
	./bench/browser/run.sh $(BUILD_DIR)
	./bench/desktop/run.sh $(BUILD_DIR)

clean:
	rm -rf $(BUILD_DIR) $(SAN_DIR)
