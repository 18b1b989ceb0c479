#!/bin/sh
# The sample game run where the movie libraries cannot be loaded (files of their names that are
# no libraries lie first on the library path): the movie fails with a line that says why, and
# the game plays on.
# Usage: MovieWithoutItsLibrariesTest.sh <quillfen> <sample game folder>
set -u
quillfen="$1"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home"
unset XDG_DOCUMENTS_DIR XDG_DATA_HOME XDG_CONFIG_HOME XDG_CACHE_HOME XDG_RUNTIME_DIR
# A copy of its own: another run of the sample may hold the game folder's single-instance lock.
cp -r "$2" "$home/demo"
mkdir "$home/lib"
for library in avutil avcodec avformat swscale; do
    major=$(pkg-config --modversion "lib$library" | cut -d. -f1)
    : >"$home/lib/lib$library.so.$major"
done

output=$(LD_LIBRARY_PATH="$home/lib" "$quillfen" --data "$home/demo" --headless --fixed-step 0.02 --frames 150 2>&1)
status=$?
failures=0
fail() {
    echo "FAIL: $1"
    failures=$((failures + 1))
}
[ "$status" -eq 0 ] || fail "exit $status: $output"
case "$output" in
*'Movie "demo_intro.mkv": the movie libraries cannot be loaded: '*"$home/lib/"*) ;;
*) fail "no line names the libraries that cannot be loaded: $output" ;;
esac
case "$output" in
*'Failed to open movie "demo_intro.mkv".'*) ;;
*) fail "the movie did not fail: $output" ;;
esac
case "$output" in
*"Entered the reading room"*) ;;
*) fail "the game did not play on after the movie failed: $output" ;;
esac
case "$output" in
*AddressSanitizer* | *"runtime error"*) fail "the run broke: $output" ;;
esac
[ "$failures" -eq 0 ] || exit 1
echo "movie without its libraries: pass"
