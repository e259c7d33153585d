#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test twice: a plain build, and a build
# with AddressSanitizer and UndefinedBehaviorSanitizer. Integration tests run the real engine
# under Xvfb.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/install-deps.sh"

export MESA_SHADER_CACHE_DISABLE=true
# The engine's sandbox needs user namespaces; where a container forbids them the tests fall
# back to running without it (never the product).
export BM_TEST_ALLOW_UNSANDBOXED=1

run_suite() {
    local build_dir="$1"
    shift
    BUILD_DIR="$build_dir" "$root/scripts/build.sh" "$@"
    xvfb-run -a -s "-screen 0 1280x1024x24" \
        ctest --test-dir "$build_dir" --output-on-failure --parallel "$(nproc)" --timeout 600
}

echo "== plain build =="
run_suite "$root/build" -DBM_SANITIZE=OFF

echo "== AddressSanitizer + UndefinedBehaviorSanitizer build =="
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
run_suite "$root/build-sanitize" -DBM_SANITIZE=ON -DBM_BUILD_BENCH=OFF
echo "All tests passed."
