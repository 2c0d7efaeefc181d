# Tavelin: `make run` and `make test` set up everything they need on a Debian machine.
SHELL := /bin/bash
BUILD_DIR := build/host
SANITIZED_BUILD_DIR := build/host-sanitized
UI_DIST := build/ui-dist
UI_TEST_DIST := build/ui-dist-test
JOBS ?= $(shell nproc)
ARGS ?=

.PHONY: all deps ui host build run install test lint test-host test-host-sanitized test-ui test-e2e bench format format-check clean

all: build

deps:
	@bash scripts/install-deps.sh

node_modules/.package-lock.json: package-lock.json
	npm ci --no-audit --no-fund
	@touch $@

# The release interface (build/ui-dist) and the test build's (build/ui-dist-test), which alone hands
# the whole-program tests the page's store.
ui: node_modules/.package-lock.json
	npm run --silent build

CONFIGURE = cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVELIN_UI_DIST=$(CURDIR)/$(UI_DIST) \
	-DTAVELIN_UI_TEST_DIST=$(CURDIR)/$(UI_TEST_DIST)

host: ui
	$(CONFIGURE)
	cmake --build $(BUILD_DIR) -j $(JOBS)

build: deps
	@$(MAKE) --no-print-directory host

run: build
	./build/tavelin $(ARGS)

# The program, its desktop entry, the ".tvl" MIME type and the icons, under ~/.local (PREFIX=...).
# Builds only what it installs: the release interface and the program. The prefix is read by the
# shell from the environment, so that any character may stand in it.
install: deps node_modules/.package-lock.json
	node scripts/build-ui.mjs --release-only
	$(CONFIGURE)
	cmake --build $(BUILD_DIR) -j $(JOBS) --target tavelin
	cmake --install $(BUILD_DIR) --prefix "$${PREFIX:-$$HOME/.local}"

test: build
	@$(MAKE) --no-print-directory format-check lint test-host test-host-sanitized test-ui test-e2e

# The interface's layers import one way (eslint.config.js holds the order), and so do the host's
# folders (scripts/check-includes.mjs holds the rules).
lint: node_modules/.package-lock.json
	npm run --silent lint
	node scripts/check-includes.mjs

# A unit test that runs past a minute fails by name instead of holding the run (the tests also carry
# their own limit, for a ctest called by hand).
CTEST_TIMEOUT := 60

test-host:
	cd $(BUILD_DIR) && ctest --output-on-failure --timeout $(CTEST_TIMEOUT) -j $(JOBS)

# The host's unit tests built again with AddressSanitizer and UndefinedBehaviorSanitizer, with the
# plain build's asset generator where there is one. It takes the interface built already (`make ui`
# builds it again), so that a run of every tier builds it once.
$(UI_DIST)/index.html: node_modules/.package-lock.json
	npm run --silent build

test-host-sanitized: $(UI_DIST)/index.html
	cmake -S . -B $(SANITIZED_BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVELIN_SANITIZE=ON \
		-DTAVELIN_UI_DIST=$(CURDIR)/$(UI_DIST) -DTAVELIN_ASSET_GEN=$(abspath $(wildcard $(BUILD_DIR)/asset_gen))
	cmake --build $(SANITIZED_BUILD_DIR) -j $(JOBS) --target tavelin_tests
	cd $(SANITIZED_BUILD_DIR) && ctest --output-on-failure --timeout $(CTEST_TIMEOUT) -j $(JOBS)

test-ui:
	npx vitest run

test-e2e:
	node e2e/run.mjs

# Measures the program against a bare Qt WebEngine window under Xvfb; prints one table and
# writes it as JSON under build/bench/. BENCH_SIZES and BENCH_RUNS choose the work.
bench: build
	cmake -S bench/bare -B build/bench/bare -G Ninja -DCMAKE_BUILD_TYPE=Release
	cmake --build build/bench/bare -j $(JOBS)
	node bench/run.mjs

format:
	npx prettier --write .
	clang-format -i $$(git ls-files 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tools/*.cpp')

format-check:
	npx prettier --check .
	clang-format --dry-run -Werror $$(git ls-files 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tools/*.cpp')

clean:
	rm -rf build
