# Entry points: make demo, make test, make build, make bench.
# One build folder for each mode, as CMakePresets.json names them.
BUILD       := build
TEST_BUILD  := build-test
ASAN_BUILD  := build-asan
TSAN_BUILD  := build-tsan
FUZZ_BUILD  := build-fuzz
BENCH_BUILD := build-bench
FUZZ_TIME  ?= 30
ROUNDS     ?= 10
CRACK_TRIALS ?= 100
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
# Most end-to-end tests wait (on a FIFO, a tracer, a pause) more than they
# compute: ctest runs more of them at once than there are processors.
TEST_JOBS  ?= $(shell echo $$(( $(JOBS) * 2 + 2 )))
PREFIX     ?= /usr/local
SUDO       := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

BUILD_PKGS := cmake make g++ libboost-program-options-dev
TEST_PKGS  := $(BUILD_PKGS) libgtest-dev strace acl
FUZZ_PKGS  := $(BUILD_PKGS) clang libclang-rt-14-dev xxd
LINT_PKGS  := $(BUILD_PKGS) clang-tidy clang-format cppcheck groff-base mandoc
DEB_PKGS   := $(BUILD_PKGS) debhelper dpkg-dev binutils git
CHECK_PKGS := $(DEB_PKGS) lintian bash zsh fish
DEBIAN_PKGS := $(TEST_PKGS) debhelper dpkg-dev lintian git
BENCH_PKGS := $(BUILD_PKGS) libbenchmark-dev time xxd coreutils openssl python3 gnuplot-nox

# Sub-makes (CMake's among them) say nothing of the folders they enter.
MAKEFLAGS += --no-print-directory

# Installs whichever of the named Debian packages are missing, in one line;
# what apt and dpkg say goes to a log, shown only when they fail.
INSTALL_LOG := $(BUILD)/install.log
define install
	@missing=$$(for p in $(1); do dpkg -s $$p >/dev/null 2>&1 || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  mkdir -p $(BUILD); \
	  echo "Installing:" $$missing "(log: $(INSTALL_LOG))"; \
	  { $(SUDO) apt-get update -qq && \
	    $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing; } >>$(INSTALL_LOG) 2>&1 || \
	  { tail -30 $(INSTALL_LOG); exit 1; }; \
	fi
endef

# Runs a step with what it says kept in a log, shown (less CMake's progress
# lines) only when it fails: $(1) the step as told, $(2) the log, $(3) the
# command.
define quietly
	@echo "$(1) (log: $(2))"; mkdir -p $(dir $(2)); \
	{ $(3); } > $(2) 2>&1 || { status=$$?; \
	  grep -v -E '^\[ *[0-9]+%\] (Building|Linking|Built target|Generating|Precompiling)' $(2) | head -n 200; \
	  echo "$(1): failed (log: $(2))"; exit $$status; }
endef

.PHONY: models all build demo install uninstall deb install-check debian-check test test-plain test-harness test-asan test-tsan \
  fuzz lint bench deps clean

all: build

deps:
	$(call install,$(BUILD_PKGS))

build: deps
	$(call quietly,Configuring $(BUILD),$(BUILD)/configure.log,cmake --preset release)
	$(call quietly,Building $(BUILD)/rkxor,$(BUILD)/build.log,cmake --build $(BUILD) -j $(JOBS) --target rkxor manpage)

# Honours PREFIX and DESTDIR.
# CMake writes the manifest where it runs: keep it in the build folder.
install: build
	cd $(BUILD) && DESTDIR=$(DESTDIR) cmake --install . --prefix $(PREFIX)

# Removes what make install installed, as its manifest lists it, then the
# folders it made, where they are empty; PREFIX and DESTDIR as they were for
# the install.
uninstall:
	@test -f $(BUILD)/install_manifest.txt || { echo "nothing installed from $(BUILD)"; exit 1; }
	@while IFS= read -r f || [ -n "$$f" ]; do \
	  rm -f "$(DESTDIR)$$f" && echo "removed $(DESTDIR)$$f"; \
	done < $(BUILD)/install_manifest.txt
	@if [ -f $(BUILD)/install_folders.txt ]; then \
	  while IFS= read -r d || [ -n "$$d" ]; do \
	    ! rmdir "$(DESTDIR)$$d" 2>/dev/null || echo "removed $(DESTDIR)$$d/"; \
	  done < $(BUILD)/install_folders.txt; \
	fi
	@rm -f $(BUILD)/install_manifest.txt $(BUILD)/install_folders.txt

# The Debian package, built by dh from packaging/debian as debian-check
# builds it, the runtime linked in; lintian-clean. DEBFULLNAME and DEBEMAIL
# name the maintainer. Only the package itself is kept, not its debug
# symbols' package: the sources are compiled without -g (the same code, a
# fifth less compile time) and no debug symbols' package is made.
deb:
	$(call install,$(DEB_PKGS))
	@RKXOR_STATIC_RUNTIME=ON DEB_BUILD_OPTIONS="nocheck noautodbgsym" DEB_CXXFLAGS_STRIP=-g \
	  sh packaging/builddeb.sh $(BUILD)

# Installs into a temporary DESTDIR, runs it, exercises the completions in
# their shells and uninstalls; checks the package with lintian and its
# hardening with readelf (and, as root in CI, installs and removes it).
install-check: deb
	$(call install,$(CHECK_PKGS))
	sh tests/install_check.sh $(BUILD) $(MAKE)

# The tree built, tested and packaged by Debian's own tools (dh, with the
# distribution's flags), from a copy with packaging/debian in place.
debian-check:
	$(call install,$(DEBIAN_PKGS))
	sh packaging/debiancheck.sh build-debian

demo: build
	@sh scripts/demo.sh $(BUILD)/rkxor

test: test-plain test-asan test-tsan

# Each build's tests (scripts/runtests.sh): the failing ones shown in full,
# the reasons for skipping, and one closing line, "plain: N passed, N failed,
# N skipped"; ctest's own lines in BUILD/ctest.log.
test-plain: test-harness
	$(call quietly,Building $(TEST_BUILD),$(TEST_BUILD)/build.log,cmake --build $(TEST_BUILD) -j $(JOBS))
	@sh scripts/runtests.sh $(TEST_BUILD) plain $(TEST_JOBS)

# The end-to-end harness, built once in the plain build: the sanitizer
# builds run it against their own tools.
test-harness:
	$(call install,$(TEST_PKGS))
	$(call quietly,Configuring $(TEST_BUILD),$(TEST_BUILD)/configure.log,cmake --preset test)
	$(call quietly,Building the end-to-end tests in $(TEST_BUILD),$(TEST_BUILD)/harness.log,cmake --build $(TEST_BUILD) -j $(JOBS) --target e2etests)

test-asan: test-harness
	$(call quietly,Configuring $(ASAN_BUILD),$(ASAN_BUILD)/configure.log,cmake --preset asan)
	$(call quietly,Building $(ASAN_BUILD),$(ASAN_BUILD)/build.log,cmake --build $(ASAN_BUILD) -j $(JOBS))
	@ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  sh scripts/runtests.sh $(ASAN_BUILD) asan $(TEST_JOBS)

# The threaded pipeline under ThreadSanitizer.
test-tsan: test-harness
	$(call quietly,Configuring $(TSAN_BUILD),$(TSAN_BUILD)/configure.log,cmake --preset tsan)
	$(call quietly,Building $(TSAN_BUILD),$(TSAN_BUILD)/build.log,cmake --build $(TSAN_BUILD) -j $(JOBS))
	@TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 sh scripts/runtests.sh $(TSAN_BUILD) tsan $(TEST_JOBS)

# Every fuzz target at once, for FUZZ_TIME seconds each (tests/fuzz/run.sh).
fuzz:
	$(call install,$(FUZZ_PKGS))
	cmake --preset fuzz
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target hex_fuzz blocks_fuzz pipeline_fuzz crack_fuzz
	sh tests/fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_TIME) hex blocks pipeline crack

# clang-tidy with the checked-in .clang-tidy, and cppcheck; any finding fails.
lint:
	$(call install,$(LINT_PKGS))
	cmake --preset release
	@echo "clang-tidy: app, cipher"
	@# One file a process, JOBS at once, each one's findings printed whole;
	@# the largest first, so that none is left running alone at the end.
	@out=$$(ls -S app/*.cc app/*/*.cc cipher/*.cc cipher/crack/*.cc | xargs -P $(JOBS) -I{} sh -c \
	  'o=$$(clang-tidy --quiet -p $(BUILD) "{}" 2>&1); s=$$?; printf "%s\n" "$$o"; exit $$s'); status=$$?; \
	printf '%s\n' "$$out" | grep -v -e '^[0-9]* warnings\? generated\.$$' -e '^$$' || true; exit $$status
	@! grep -rn '#include "app/' cipher || { echo "cipher/ must not include app/"; exit 1; }
	@echo "clang-format: app, cipher"
	@clang-format --dry-run -Werror app/*.cc app/*/*.cc app/*/*.h cipher/*.h cipher/*.cc cipher/crack/*
	cppcheck --enable=warning,performance,portability --error-exitcode=1 --inline-suppr \
	  --quiet -I . app cipher
	cmake --build $(BUILD) --target manpage
	@warnings=$$(groff -man -Tutf8 -ww -z $(BUILD)/rkxor.1 2>&1; mandoc -Tlint -W warning $(BUILD)/rkxor.1 2>&1; \
	  awk 'length > 79 { print FILENAME ":" FNR ": line longer than 79 columns" }' $(BUILD)/rkxor.1); \
	if [ -n "$$warnings" ]; then echo "$$warnings"; exit 1; fi

# Microbenchmarks of the kernels, the whole tool against its peers, 4 GiB
# end to end through a FIFO, then the accuracy of the key recovery on a
# corpus made from this machine's files.
bench:
	$(call install,$(BENCH_PKGS))
	cmake --preset bench
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target rkxor kernels_bench crack_bench
	$(BENCH_BUILD)/bench/kernels_bench --benchmark_min_time=0.2
	python3 bench/compare.py $(BENCH_BUILD)/rkxor --rounds $(ROUNDS) --svg bench/chart.svg | tee bench/latest.md
	sh bench/fourgib.sh $(BENCH_BUILD)/rkxor $(BENCH_BUILD)/fourgib
	python3 bench/crackcorpus.py $(BENCH_BUILD)/crack-corpus
	$(BENCH_BUILD)/bench/crack_bench $(BENCH_BUILD)/crack-corpus $(CRACK_TRIALS) | tee bench/crack.md

# Learns the byte models again from this machine's packages, writing
# cipher/models.bin and its manifest cipher/models.txt, and the 4-gram
# models cipher/grams.bin and cipher/grams.txt; refuses when the
# packages are not the ones the manifest names, unless FORCE=1.
models:
	$(call install,python3)
	python3 scripts/makemodels.py $(if $(filter 1,$(FORCE)),--force) cipher
	python3 scripts/makegrams.py $(if $(filter 1,$(FORCE)),--force) cipher

clean:
	rm -rf $(BUILD) $(TEST_BUILD) $(ASAN_BUILD) $(TSAN_BUILD) $(FUZZ_BUILD) $(BENCH_BUILD) build-debian
