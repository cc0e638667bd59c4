#!/usr/bin/env bash
# Checks the Windows zip as a Windows user gets it: both programs, stripped,
# with a header that names Windows 8 (6.2), and a README for Windows users
# with CR LF line ends and nothing of the POSIX world in it.
# Usage: windows_zip_test.sh ZIP
set -euo pipefail
zip=$1
name=$(basename "$zip" .zip)
version=${name#towers-}
version=${version%-windows-x86_64}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
unzip -q "$zip" -d "$scratch"

. "$(dirname "$0")/shell_checks.sh"

files=$(cd "$scratch" && find . -type f | sort | tr '\n' ' ')
# At the top of the zip: Explorer's "Extract All" makes the folder.
expected="./LICENSE.txt ./README.txt ./towertime.exe ./towerview.exe "
[ "$files" = "$expected" ] || fail "the zip holds: $files"

for program in towertime towerview; do
    exe=$scratch/$program.exe
    [ -f "$exe" ] || continue
    headers=$(objdump -h -p "$exe")
    ! grep -q '\.debug' <<<"$headers" || fail "$program.exe has debug sections"
    for field in MajorOSystemVersion MajorSubsystemVersion; do
        grep -Eq "^$field[[:space:]]+6$" <<<"$headers" || fail "$program.exe: $field is not 6"
    done
    for field in MinorOSystemVersion MinorSubsystemVersion; do
        grep -Eq "^$field[[:space:]]+2$" <<<"$headers" || fail "$program.exe: $field is not 2"
    done
    # What Explorer's Properties shows, and the manifest.
    resources=$(strings -el "$exe")
    for value in "ProductName towers" "ProductVersion ${version}" "FileVersion ${version}" "LegalCopyright Copyright"; do
        grep -A1 -x "${value%% *}" <<<"$resources" | grep -q "^${value#* }" || fail "$program.exe: no $value"
    done
    grep -q 'level="asInvoker"' "$exe" || fail "$program.exe has no manifest asking for no elevation"
done

for text in README.txt LICENSE.txt; do
    [ -f "$scratch/$text" ] || continue
    lines=$(wc -l <"$scratch/$text")
    crlf=$(grep -c $'\r$' "$scratch/$text" || true)
    [ "$lines" = "$crlf" ] || fail "$text: $crlf of $lines lines end in CR LF"
done
grep -q "MIT License" "$scratch/LICENSE.txt" 2>/dev/null || fail "LICENSE.txt is not the MIT licence"

readme=$scratch/README.txt
if [ -f "$readme" ]; then
    for word in apt sudo dnf brew /dev/tty SIGTSTP SIGTERM SIGPIPE Ctrl+Z; do
        ! grep -qw -- "$word" "$readme" || fail "README.txt speaks of $word"
    done
    for word in "Windows 8" towertime.exe towerview.exe "Exit status" "double-click"; do
        grep -qi -- "$word" "$readme" || fail "README.txt does not speak of $word"
    done
fi

all_checks_passed "the Windows zip"
