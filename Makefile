# The project's commands. `make test` is what CI runs.
BUILD   := $(CURDIR)/build
BIN     := $(BUILD)/bin
NATIVE  := $(BUILD)/native
WIN32   := $(BUILD)/win32
ASAN    := $(BUILD)/asan
FUZZ    := $(BUILD)/fuzz
BENCH   := $(BUILD)/bench
JOBS    ?= $(shell nproc)
PREFIX  ?= /usr/local
FUZZ_SECONDS ?= 60

.PHONY: all build native windows test unit-tests asan-tests fuzz-regression run run-windows \
        bench fuzz install deps clean

all build: native windows

deps:
	@bash cmake/install-deps.sh

native:
	cmake -S . -B $(NATIVE) -G Ninja -DCMAKE_BUILD_TYPE=Release -DMIRVO_BIN_DIR=$(BIN) \
	  -DMIRVO_WINE_TESTS=ON
	cmake --build $(NATIVE) -j $(JOBS)

windows:
	cmake -S . -B $(WIN32) -G Ninja -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-w64-i686.cmake \
	  -DCMAKE_BUILD_TYPE=Release -DMIRVO_BIN_DIR=$(BIN)
	cmake --build $(WIN32) -j $(JOBS)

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

bench:
	cmake -S . -B $(BENCH) -G Ninja -DCMAKE_BUILD_TYPE=Release -DMIRVO_BENCH=ON \
	  -DMIRVO_TESTS=OFF -DMIRVO_QT=OFF -DMIRVO_BIN_DIR=$(BENCH)/bin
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

install: native
	cmake --install $(NATIVE) --prefix $(PREFIX)

clean:
	rm -rf $(BUILD)
