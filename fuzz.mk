# The fuzzers and the sanitizers (included by the Makefile):
#   make fuzz [FUZZ_SECONDS=30]   each target of tests/fuzz under clang's
#                                 libFuzzer, sanitized, for FUZZ_SECONDS;
#                                 new inputs collect in $(FUZZ_BUILD)/corpus,
#                                 a failing one is left in
#                                 $(FUZZ_BUILD)/artifacts (add it to
#                                 tests/fuzz/corpus/TARGET, where every build
#                                 replays it); a target's dictionary,
#                                 tests/fuzz/TARGET.dict, guides it
#   make sanitize                 the whole CTest suite under AddressSanitizer
#                                 and UndefinedBehaviorSanitizer

FUZZ_BUILD ?= $(BUILD)/fuzz
SANITIZE_BUILD ?= $(BUILD)/sanitize
FUZZ_SECONDS ?= 30

.PHONY: fuzz sanitize

fuzz: deps
	$(call install_missing,clang)
	CC=clang CXX=clang++ $(call configure_native,$(FUZZ_BUILD),-DZENOBRA_FUZZ=ON)
	cmake --build $(FUZZ_BUILD) -j$(JOBS) --target fuzzers
	tools/run-fuzzers.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

# Leaks are checked in every test but those that open the window: there the
# software OpenGL driver that SDL loads (Mesa's) makes a one-time allocation
# and is unloaded before the leak check, which then cannot name it; those
# tests run under ASan and UBSan all the same, without the leak check.
# tools/lsan.supp names the system libraries whose allocations are kept on
# purpose.
SANITIZE_ENV = ASAN_OPTIONS=abort_on_error=1:detect_leaks=$(1) \
  LSAN_OPTIONS=suppressions=$(abspath tools/lsan.supp):print_suppressions=0 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
WINDOW_TESTS = ^(WindowSession|package)\.

sanitize: deps
	$(call configure_native,$(SANITIZE_BUILD),-DZENOBRA_SANITIZE=ON)
	cmake --build $(SANITIZE_BUILD) -j$(JOBS)
	cd $(SANITIZE_BUILD) && $(call SANITIZE_ENV,1) ctest --output-on-failure -j$(JOBS) -E '$(WINDOW_TESTS)'
	cd $(SANITIZE_BUILD) && $(call SANITIZE_ENV,0) ctest --output-on-failure -j$(JOBS) -R '$(WINDOW_TESTS)'
