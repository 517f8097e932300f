# SPDX-FileCopyrightText: 2026 Velmora
#
# SPDX-License-Identifier: GPL-3.0-or-later

# The two set-up commands of a fresh Debian 12 machine: `make run` and `make test`, and
# the sanitizer lane: `make sanitize`.
BUILD ?= build
SANITIZE_BUILD ?= build-clang
JOBS ?= $(shell nproc)
# ccache (from scripts/install-deps) makes a rebuild of unchanged sources nearly free.
LAUNCHER := $(if $(shell command -v ccache 2>/dev/null),-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

.PHONY: deps configure build run test package sanitize clean

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(LAUNCHER) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/bin/quorbit

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The Debian package, quorbit_<version>_<arch>.deb, in $(BUILD).
package: build
	@cmake --build $(BUILD) --target package

# Clang builds the whole project, with AddressSanitizer and UndefinedBehaviorSanitizer,
# and runs every test in it; any report fails the test (cmake/run_sanitized.cmake). Clang
# compiles the tests' C stand-ins too, as the sanitizer and fuzzer flags are its own. -O1
# keeps the run fast and the reports' stacks whole. With libFuzzer (QUORBIT_FUZZ) the
# fuzz targets are built here too, and scripts/run-fuzzers runs them.
sanitize: deps
	@cmake -S . -B $(SANITIZE_BUILD) -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only -DNDEBUG" \
	  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only -DNDEBUG" \
	  -DQUORBIT_SANITIZE=address,undefined -DQUORBIT_FUZZ=ON $(LAUNCHER) >/dev/null
	@cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	@cd $(SANITIZE_BUILD) && ctest --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD)
