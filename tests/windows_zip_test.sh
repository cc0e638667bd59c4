#!/usr/bin/env bash
# Checks the Windows zip as a Windows user gets it: both programs, stripped,
# with a header that names Windows 8 (6.2), and a README for Windows users
# with CR LF line ends and nothing of the POSIX world in it.
# Usage: windows_zip_test.sh ZIP
set -euo pipefail
zip=$1
name=$(basename "$zip" .zip)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
unzip -q "$zip" -d "$scratch"

. "$(dirname "$0")/shell_checks.sh"

files=$(cd "$scratch" && find . -type f | sort | tr '\n' ' ')
expected="./$name/README.txt ./$name/towertime.exe ./$name/towerview.exe "
[ "$files" = "$expected" ] || fail "the zip holds: $files"

for program in towertime towerview; do
    exe=$scratch/$name/$program.exe
    [ -f "$exe" ] || continue
    headers=$(objdump -h -p "$exe")
    ! grep -q '\.debug' <<<"$headers" || fail "$program.exe has debug sections"
    for field in MajorOSystemVersion MajorSubsystemVersion; do
        grep -Eq "^$field[[:space:]]+6$" <<<"$headers" || fail "$program.exe: $field is not 6"
    done
    for field in MinorOSystemVersion MinorSubsystemVersion; do
        grep -Eq "^$field[[:space:]]+2$" <<<"$headers" || fail "$program.exe: $field is not 2"
    done
done

readme=$scratch/$name/README.txt
if [ -f "$readme" ]; then
    lines=$(wc -l <"$readme")
    crlf=$(grep -c $'\r$' "$readme" || true)
    [ "$lines" = "$crlf" ] || fail "README.txt: $crlf of $lines lines end in CR LF"
    for word in apt sudo dnf brew /dev/tty SIGTSTP SIGTERM SIGPIPE Ctrl+Z; do
        ! grep -qw -- "$word" "$readme" || fail "README.txt speaks of $word"
    done
    for word in "Windows 8" towertime.exe towerview.exe "Exit status" "double-click"; do
        grep -qi -- "$word" "$readme" || fail "README.txt does not speak of $word"
    done
fi

all_checks_passed "the Windows zip"
