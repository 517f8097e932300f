# SPDX-FileCopyrightText: 2026 Velmora
#
# SPDX-License-Identifier: GPL-3.0-or-later

# The two set-up commands of a fresh Debian 12 machine: `make run` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: deps configure build run test package clean

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/bin/quorbit

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The Debian package, quorbit_<version>_<arch>.deb, in $(BUILD).
package: build
	@cmake --build $(BUILD) --target package

clean:
	rm -rf $(BUILD)
