#!/usr/bin/env bash
# Keeps what the installed files promise in step with the program's one option table:
#   - every word orvello.xml can pass is an option `orvello --help` lists, and the program
#     accepts it (a slider at its low, default and high value, a folder for a file field);
#   - every mode and option `orvello --help` lists is in the manual page, which groff formats
#     without warnings;
#   - the desktop entry is valid and opens the settings.
#   options_sync_test.sh ORVELLO PACKAGING_DIR
set -uo pipefail
orvello=$1
dir=$2
xml=$dir/orvello.xml
man=$dir/orvello.6
desktop=$dir/orvello.desktop

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

help=$("$orvello" --help) || { echo "FAIL: orvello --help failed"; exit 1; }

# The check below is only worth something if a rejected option shows: it must.
"$orvello" --no-such-option --help >/dev/null 2>&1
[ $? -eq 2 ] || fail "an unknown option is not rejected with status 2"

# Runs orvello with the words of one XML argument (split at spaces) and --help: status 0 means
# every word was accepted. Each word that looks like an option must be listed by --help.
check_words() {
    local what=$1 words=$2 word
    for word in $words; do
        case $word in
            -*) grep -qE -- "^  $word( |,|\$)" <<<"$help" ||
                    fail "$what: '$word' is not in orvello --help" ;;
        esac
    done
    # shellcheck disable=SC2086
    "$orvello" $words --help >/dev/null 2>&1 || fail "$what: orvello does not accept '$words'"
}

xpath() { xmllint --xpath "$1" "$xml" 2>/dev/null; }

xmllint --noout "$xml" || fail "orvello.xml is not well-formed"
[ "$(xpath 'string(/screensaver/@name)')" = orvello ] || fail "orvello.xml: not the hack 'orvello'"
[ "$(xpath 'count(/screensaver/command)')" -ge 1 ] || fail "orvello.xml: no <command>"

checked=0
for attr in '//command/@arg' '//@arg-set' '//@arg-unset'; do
    n=$(xpath "count($attr)")
    for ((i = 1; i <= n; i++)); do
        check_words "($attr)[$i]" "$(xpath "string(($attr)[$i])")"
        checked=$((checked + 1))
    done
done

n=$(xpath 'count(//number)')
for ((i = 1; i <= n; i++)); do
    element="(//number)[$i]"
    arg=$(xpath "string($element/@arg)")
    low=$(xpath "string($element/@low)")
    high=$(xpath "string($element/@high)")
    default=$(xpath "string($element/@default)")
    if [[ ! $low =~ ^[0-9]+$ || ! $high =~ ^[0-9]+$ || ! $default =~ ^[0-9]+$ ]] ||
        ((low > default || default > high)); then
        fail "$element ($arg): low $low, default $default, high $high"
        continue
    fi
    for value in "$low" "$default" "$high"; do check_words "$element" "${arg//%/$value}"; done
    checked=$((checked + 1))
done

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
n=$(xpath 'count(//file)')
for ((i = 1; i <= n; i++)); do
    arg=$(xpath "string((//file)[$i]/@arg)")
    check_words "(//file)[$i]" "${arg//%/$scratch}"
    checked=$((checked + 1))
done

# An argument on an element of a kind not handled above would go unchecked.
total=$(xpath 'count(//@*[starts-with(name(), "arg")])')
[ "$checked" -eq "$total" ] || fail "orvello.xml has $total arguments, $checked were checked"

# Every mode and option of --help, in the manual page's source (where '-' is written '\-').
while read -r name; do
    grep -qF -- "${name//-/\\-}" "$man" || fail "the manual page does not mention $name"
done < <(grep -oE '^  [-/][^ ]*(, [-/][^ ]*)*' <<<"$help" | tr ',' '\n' | tr -d ' ')
warnings=$(groff -man -ww -z "$man" 2>&1)
[ -z "$warnings" ] || fail "groff warns about the manual page: $warnings"

desktop-file-validate "$desktop" || fail "the desktop entry is not valid"
grep -qx 'Exec=orvello /c' "$desktop" || fail "the desktop entry does not open the settings"

if [ "$failures" -ne 0 ]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "ok: $checked XML arguments, manual page and desktop entry in step with orvello --help"
