# The fuzzers and the sanitizers (included by the Makefile):
#   make fuzz [FUZZ_SECONDS=30]   each target of tests/fuzz under clang's
#                                 libFuzzer, sanitized, for FUZZ_SECONDS;
#                                 new inputs collect in $(FUZZ_BUILD)/corpus,
#                                 a failing one is left in
#                                 $(FUZZ_BUILD)/artifacts (add it to
#                                 tests/fuzz/corpus/TARGET, where every build
#                                 replays it)
#   make sanitize                 the whole CTest suite under AddressSanitizer
#                                 and UndefinedBehaviorSanitizer

FUZZ_BUILD ?= build-fuzz
SANITIZE_BUILD ?= build-sanitize
FUZZ_SECONDS ?= 30

.PHONY: fuzz sanitize

fuzz: deps
	$(call install_missing,clang)
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZENOBRA_FUZZ=ON >/dev/null
	cmake --build $(FUZZ_BUILD) -j$(JOBS) --target fuzzers
	tools/run-fuzzers.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

# Leaks are reported for the program's code only: tools/lsan.supp names the
# system libraries whose one-time allocations are kept on purpose.
sanitize: deps
	cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZENOBRA_SANITIZE=ON >/dev/null
	cmake --build $(SANITIZE_BUILD) -j$(JOBS)
	cd $(SANITIZE_BUILD) && \
	  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	  LSAN_OPTIONS=suppressions=$(abspath tools/lsan.supp):print_suppressions=0 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j$(JOBS)
