# The project's commands. `make test` is what CI runs.
BUILD   := $(CURDIR)/build
BIN     := $(BUILD)/bin
NATIVE  := $(BUILD)/native
WIN32   := $(BUILD)/win32
ASAN    := $(BUILD)/asan
WEB     := $(BUILD)/web
WEB_BUILD := $(BUILD)/web-build
FUZZ    := $(BUILD)/fuzz
BENCH   := $(BUILD)/bench
RELEASE := $(BUILD)/release
PROFILE := $(BUILD)/profile
PACKAGES := $(BUILD)/packages
STATIC  := $(BUILD)/cli-static
JOBS    ?= $(shell nproc)
PREFIX  ?= /usr/local
FUZZ_SECONDS ?= 60

.PHONY: all build profile native windows web run-web test unit-tests asan-tests fuzz-regression \
        run run-windows bench fuzz install uninstall package cli-static screenshots deps clean

all build: native windows web

deps:
	@bash cmake/install-deps.sh

# The same source gives the same programs: the Qt program's resources carry one fixed date
# rather than their files' times, which the program never reads.
QT_RCC_SOURCE_DATE_OVERRIDE ?= 1
export QT_RCC_SOURCE_DATE_OVERRIDE

# The record of a mirvo-cli run over mixed text in every format, by which the Linux builds
# below are optimised (profile-guided, GCC). It is trained again only when the engine or
# mirvo-cli changes, and only the objects whose part of the record changed are built again.
# PGO=0 (or MIRVO_PGO=0 in the environment) builds without it.
PGO ?= $(or $(MIRVO_PGO),1)
ifeq ($(PGO),0)
PROFILED := -DMIRVO_PROFILE=
PROFILE_FIRST :=
else
PROFILED := -DMIRVO_PROFILE=use -DMIRVO_PROFILE_DIR=$(PROFILE)/record
PROFILE_FIRST := profile
endif
profile:
	cmake -S . -B $(PROFILE) -G Ninja -DCMAKE_BUILD_TYPE=Release -DMIRVO_TESTS=OFF -DMIRVO_QT=OFF \
	  -DMIRVO_PROFILE=generate -DMIRVO_PROFILE_DIR=$(PROFILE)/record -DMIRVO_BIN_DIR=$(PROFILE)/bin
	cmake --build $(PROFILE) -j $(JOBS) --target mirvo-profile-record

native: $(PROFILE_FIRST)
	cmake -S . -B $(NATIVE) -G Ninja -DCMAKE_BUILD_TYPE=Release -DMIRVO_BIN_DIR=$(BIN) \
	  -DMIRVO_WINE_TESTS=ON -DMIRVO_STATIC_CLI=OFF -DCMAKE_INSTALL_PREFIX=/usr \
	  -DMIRVO_WEB_DIR=$(WEB) $(PROFILED)
	cmake --build $(NATIVE) -j $(JOBS)

windows:
	cmake -S . -B $(WIN32) -G Ninja -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-w64-i686.cmake \
	  -DCMAKE_BUILD_TYPE=Release -DMIRVO_BIN_DIR=$(BIN)
	cmake --build $(WIN32) -j $(JOBS)

# The page in build/web (index.html holds everything: it opens from disk or any static
# server) and the npm package in build/web/npm, built with Debian's emcc. A Node.js from
# outside Debian does not look in Debian's folder of Node modules, which emcc needs.
web: deps
	NODE_PATH=$${NODE_PATH:+$$NODE_PATH:}/usr/share/nodejs emcmake cmake -S . -B $(WEB_BUILD) -G Ninja \
	  -DCMAKE_BUILD_TYPE=Release -DMIRVO_TESTS=OFF -DMIRVO_QT=OFF -DMIRVO_WEB_DIR=$(WEB)
	NODE_PATH=$${NODE_PATH:+$$NODE_PATH:}/usr/share/nodejs cmake --build $(WEB_BUILD) -j $(JOBS)

run-web: deps
	$(MAKE) web
	@echo "Mirvo is at http://127.0.0.1:8000/ (Ctrl+C stops the server)"
	python3 -m http.server 8000 --bind 127.0.0.1 --directory $(WEB)

test: deps
	$(MAKE) build
	$(MAKE) unit-tests
	$(MAKE) asan-tests
	$(MAKE) fuzz-regression

unit-tests:
	ctest --test-dir $(NATIVE) --output-on-failure -j $(JOBS)

# The same tests, built with clang under AddressSanitizer and UndefinedBehaviorSanitizer.
asan-tests:
	CC=clang CXX=clang++ cmake -S . -B $(ASAN) -G Ninja -DCMAKE_BUILD_TYPE=Debug \
	  -DMIRVO_SANITIZE=address,undefined -DMIRVO_BIN_DIR=$(ASAN)/bin -DMIRVO_WINE_TESTS=OFF
	cmake --build $(ASAN) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir $(ASAN) --output-on-failure -j $(JOBS)

fuzz-build:
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DMIRVO_FUZZ=ON -DMIRVO_TESTS=OFF -DMIRVO_QT=OFF -DMIRVO_BIN_DIR=$(FUZZ)/bin
	cmake --build $(FUZZ) -j $(JOBS)

# Every fuzz target once over its seed inputs.
fuzz-regression: fuzz-build
	@set -e; for t in $(FUZZ)/fuzz/*_fuzz; do \
	  name=$$(basename $$t); echo "== $$name (seeds)"; \
	  $$t -runs=0 fuzz/seeds/$$name; \
	done

# Every fuzz target for a bounded time (FUZZ_SECONDS each), growing a corpus under build/.
fuzz: fuzz-build
	@set -e; for t in $(FUZZ)/fuzz/*_fuzz; do \
	  name=$$(basename $$t); mkdir -p $(FUZZ)/corpus/$$name; echo "== $$name"; \
	  $$t -max_total_time=$(FUZZ_SECONDS) $(FUZZ)/corpus/$$name fuzz/seeds/$$name; \
	done

bench: $(PROFILE_FIRST)
	cmake -S . -B $(BENCH) -G Ninja -DCMAKE_BUILD_TYPE=Release -DMIRVO_BENCH=ON \
	  -DMIRVO_TESTS=OFF -DMIRVO_QT=OFF -DMIRVO_BIN_DIR=$(BENCH)/bin $(PROFILED)
	cmake --build $(BENCH) -j $(JOBS)
	@set -e; for b in $(BENCH)/bench/*_bench; do echo "== $$(basename $$b)"; $$b; done

run: deps
	$(MAKE) native
	@if [ -x $(BIN)/mirvo ]; then \
	  if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
	    echo "mirvo needs a display, and none is set (DISPLAY, WAYLAND_DISPLAY)."; \
	    echo "Without one, run it under a virtual display:  xvfb-run -a $(BIN)/mirvo"; \
	    exit 1; \
	  fi; \
	  exec $(BIN)/mirvo; \
	else \
	  $(BIN)/mirvo-cli --primary 0 --secondary 255 'Hello, <b>world</b> &amp; all'; echo; \
	fi

run-windows: deps
	$(MAKE) windows
	bash tests/win32/run-windows.sh $(BIN)/mirvo.exe

# A Release build of the Linux programs, installed stripped under PREFIX; the list of what it
# put where stays in the build folder for `make uninstall`.
install: $(PROFILE_FIRST)
	cmake -S . -B $(RELEASE) -G Ninja -DCMAKE_BUILD_TYPE=Release -DMIRVO_TESTS=OFF \
	  -DMIRVO_BIN_DIR=$(RELEASE)/bin -DCMAKE_INSTALL_PREFIX=$(PREFIX) -DMIRVO_STATIC_CLI=OFF $(PROFILED)
	cmake --build $(RELEASE) -j $(JOBS)
	cmake --install $(RELEASE) --prefix $(PREFIX)

# Removes every file that the last `make install` put in place, then refreshes the desktop's
# caches as an install does; caches that no longer describe anything go too.
uninstall:
	@test -f $(RELEASE)/install_manifest.txt || { echo "nothing was installed from $(RELEASE)"; exit 1; }
	@while IFS= read -r f || [ -n "$$f" ]; do \
	  if [ -e "$$f" ] || [ -L "$$f" ]; then echo "removing $$f"; rm -f -- "$$f"; fi; \
	done < $(RELEASE)/install_manifest.txt
	@mime="$(PREFIX)/share/mime"; \
	if [ -d "$$mime/packages" ] && [ -n "$$(ls -A "$$mime/packages")" ]; then \
	  ! command -v update-mime-database >/dev/null || update-mime-database "$$mime"; \
	elif [ -d "$$mime" ]; then \
	  find "$$mime" -mindepth 1 -maxdepth 1 ! -name packages -exec rm -rf -- {} +; \
	fi
	@apps="$(PREFIX)/share/applications"; \
	if ls "$$apps"/*.desktop >/dev/null 2>&1; then \
	  ! command -v update-desktop-database >/dev/null || update-desktop-database "$$apps"; \
	else rm -f -- "$$apps/mimeinfo.cache"; fi
	@rm -f $(RELEASE)/install_manifest.txt

# The Debian package of the Linux programs and the zip of the Windows program, both from
# Release builds, in build/packages.
package: deps
	$(if $(PROFILE_FIRST),$(MAKE) profile)
	cmake -S . -B $(RELEASE) -G Ninja -DCMAKE_BUILD_TYPE=Release -DMIRVO_TESTS=OFF \
	  -DMIRVO_BIN_DIR=$(RELEASE)/bin -DCMAKE_INSTALL_PREFIX=/usr -DMIRVO_STATIC_CLI=OFF $(PROFILED)
	cmake --build $(RELEASE) -j $(JOBS)
	cd $(RELEASE) && cpack -B $(PACKAGES)
	$(MAKE) windows
	cd $(WIN32) && cpack -B $(PACKAGES)
	@rm -rf $(PACKAGES)/_CPack_Packages
	@ls -l $(PACKAGES)

# mirvo-cli linked statically (a static PIE), for copying one binary to a machine without
# the libraries; the packages link the system's. It holds utf8proc's code: give it
# LICENSE and utf8proc's notice (/usr/share/doc/libutf8proc2/copyright) when you pass it on.
cli-static: $(PROFILE_FIRST)
	cmake -S . -B $(STATIC) -G Ninja -DCMAKE_BUILD_TYPE=Release -DMIRVO_TESTS=OFF -DMIRVO_QT=OFF \
	  -DMIRVO_BIN_DIR=$(STATIC)/bin -DMIRVO_STATIC_CLI=ON $(PROFILED)
	cmake --build $(STATIC) -j $(JOBS) --target mirvo-cli
	@echo "$(STATIC)/bin/mirvo-cli"

# The Linux screenshots in docs/, from the real program under Xvfb, and the web page's, from
# headless Chromium.
screenshots: deps
	$(MAKE) native
	bash docs/make_screenshots.sh $(BIN)/mirvo
	$(MAKE) web
	bash tests/web/setup.sh tests/web $(NATIVE)/tests/web/npm
	MIRVO_TEST_MODULES=$(NATIVE)/tests/web/npm/node_modules node docs/web_screenshot.mjs $(WEB)

clean:
	rm -rf $(BUILD)
