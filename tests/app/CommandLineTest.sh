#!/bin/sh
# The executable's options as a user types them: what each refusal prints and its exit code.
# Usage: CommandLineTest.sh <quillfen> <sample game folder>
set -u
quillfen="$1"
sample="$2"
failures=0

# expect <exit code> <text the output must hold> <arguments...>
expect() {
    code="$1"
    text="$2"
    shift 2
    output=$("$quillfen" "$@" 2>&1)
    status=$?
    if [ "$status" -ne "$code" ]; then
        echo "FAIL: quillfen $*: exit $status, expected $code"
        failures=$((failures + 1))
    fi
    case "$output" in
    *"$text"*) ;;
    *)
        echo "FAIL: quillfen $*: the output lacks \"$text\":"
        echo "$output"
        failures=$((failures + 1))
        ;;
    esac
}

# expect_not <text the output must not hold> <arguments...>
expect_not() {
    text="$1"
    shift
    output=$("$quillfen" "$@" 2>&1)
    case "$output" in
    *"$text"*)
        echo "FAIL: quillfen $*: the output holds \"$text\":"
        echo "$output"
        failures=$((failures + 1))
        ;;
    esac
}

# An empty folder would quietly mean the current one.
expect 2 "quillfen: empty folder after: --data" --data ""
expect 2 "quillfen: empty folder after: --data" --data=
expect 2 "quillfen: missing folder after: --data" --data
expect 2 "quillfen: unknown option: --bogus" --bogus
expect 0 "--verbose" --help

# The sample boots; the folders leaving the search list at exit are detail for --verbose only.
expect 0 "Found \"_boot.lua\"" --data "$sample" --headless
expect_not "Removing -:" --data "$sample" --headless
expect 0 "[FileSystem] FileSysBase::RemoveDirectoryA: Removing -: " --data "$sample" --headless --verbose

[ "$failures" -eq 0 ]
