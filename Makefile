# Entry points: make demo, make test, make build, make bench.
BUILD      ?= build
ASAN_BUILD ?= build-asan
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
SUDO       := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

BUILD_PKGS := cmake make g++ libboost-program-options-dev
TEST_PKGS  := $(BUILD_PKGS) libgtest-dev
LINT_PKGS  := $(BUILD_PKGS) clang-tidy cppcheck
BENCH_PKGS := $(BUILD_PKGS) libbenchmark-dev time xxd coreutils openssl python3 gnuplot-nox

# Installs whichever of the named Debian packages are missing.
define install
	@missing=$$(for p in $(1); do dpkg -s $$p >/dev/null 2>&1 || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  echo "Installing:" $$missing; \
	  $(SUDO) apt-get update -qq && \
	  $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing; \
	fi
endef

.PHONY: all build demo test test-plain test-asan lint bench deps clean

all: build

deps:
	$(call install,$(BUILD_PKGS))

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DRKXOR_TESTS=OFF
	cmake --build $(BUILD) -j $(JOBS) --target rkxor

demo: build
	@sh scripts/demo.sh $(BUILD)/rkxor

test: test-plain test-asan

test-plain:
	$(call install,$(TEST_PKGS))
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DRKXOR_TESTS=ON
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-asan:
	$(call install,$(TEST_PKGS))
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DRKXOR_TESTS=ON -DRKXOR_SANITIZE=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --output-on-failure -j $(JOBS)

# clang-tidy with the checked-in .clang-tidy, and cppcheck; any finding fails.
lint:
	$(call install,$(LINT_PKGS))
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	clang-tidy --quiet -p $(BUILD) app/*.cc cipher/*.cc
	cppcheck --enable=warning,performance,portability --error-exitcode=1 --inline-suppr \
	  --quiet -I . app cipher

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
