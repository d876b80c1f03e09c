#!/usr/bin/env bash
# Checks the include rules of the source tree (see ARCHITECTURE.md):
#   - the engine layers core/ resources/ camera/ overlay/ objects/ scene/ app/ ui/ include only
#     their own layer and the layers before them in that order;
#   - platform/ is included only from app/, ui/ and tools/ (and the tests and benchmarks), and
#     includes nothing of the engine;
#   - no engine file includes a window-system, GL-context or OS header (SDL, X11, EGL, GTK,
#     POSIX or Windows): those go through platform/;
#   - OpenGL and GLU come from resources/gl_api.h, which includes them in the order each system
#     needs (<windows.h> first on Windows): no other file outside platform/ (engine, tools,
#     benchmarks or tests) includes a GL or GLU header itself;
#   - no fork() or vfork() outside platform/: the engine, tools/ and bench/ start child processes
#     only through platform/ (resources/confined_job and the like). The tests are exempt: they
#     start and drive child processes of their own (an X server, a crashing child).
# Prints one line per violation and exits 1 if there is any.
#   tools/check_layers.sh [ROOT]   (default: the repository this script is in)
set -uo pipefail
root=${1:-"$(cd "$(dirname "$0")/.." && pwd)"}
cd "$root" || exit 2

layers=(core resources camera overlay objects scene app ui)
rank_of() {
    local i
    for i in "${!layers[@]}"; do
        [ "${layers[$i]}" = "$1" ] && { echo "$i"; return; }
    done
    echo -1
}

os_headers='^(SDL2?/|SDL\.h|X11/|EGL/|GL/glx|gtk/|gdk/|glib|unistd\.h|fcntl\.h|dlfcn\.h|pthread\.h|signal\.h|sys/|windows\.h|winuser\.h)'
# The one header that includes OpenGL and GLU; it alone may also include <windows.h>.
gl_header=resources/gl_api.h
gl_headers='^(GL|OpenGL)/'
is_gl_header() { [[ $1 =~ $gl_headers && $1 != GL/glx* ]]; }

violations=0
report() {
    echo "$1"
    violations=$((violations + 1))
}

while IFS= read -r file; do
    folder=${file%%/*}
    rank=$(rank_of "$folder")
    while IFS=: read -r line text; do
        [ -n "$line" ] || continue
        if [[ $text =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]]; then
            target=${BASH_REMATCH[1]}
            target_folder=${target%%/*}
            [ "$target_folder" = "$target" ] && continue  # a header beside the file
            if [ "$folder" = platform ]; then
                if [ "$target_folder" != platform ]; then
                    report "$file:$line: platform/ includes engine header \"$target\""
                fi
                continue
            fi
            [ "$rank" -ge 0 ] || continue
            if [ "$target_folder" = platform ]; then
                case $folder in
                    app | ui) ;;
                    *) report "$file:$line: $folder/ may not call platform/ (\"$target\")" ;;
                esac
                continue
            fi
            target_rank=$(rank_of "$target_folder")
            if [ "$target_rank" -lt 0 ]; then
                report "$file:$line: $folder/ includes \"$target\" from outside the engine"
            elif [ "$target_rank" -gt "$rank" ]; then
                report "$file:$line: $folder/ includes \"$target\" from the higher layer $target_folder/"
            fi
        elif [[ $text =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<([^\>]+)\> ]]; then
            target=${BASH_REMATCH[1]}
            if is_gl_header "$target"; then
                if [ "$folder" != platform ] && [ "$file" != "$gl_header" ]; then
                    report "$file:$line: includes <$target> itself; include \"$gl_header\""
                fi
            elif [ "$rank" -ge 0 ] && [[ $target =~ $os_headers ]]; then
                [ "$file" = "$gl_header" ] && [ "$target" = windows.h ] && continue
                report "$file:$line: $folder/ includes the system header <$target>; use platform/"
            fi
        fi
    done < <(grep -n '^[[:space:]]*#[[:space:]]*include' "$file")
done < <(find "${layers[@]}" platform tools bench tests -type f \( -name '*.h' -o -name '*.cpp' \) \
             2>/dev/null | sort)

# fork() and vfork() calls (text after // ignored) in the engine, tools/ and bench/.
while IFS=: read -r file line text; do
    code=${text%%//*}
    if [[ $code =~ (^|[^[:alnum:]_])(v?fork)[[:space:]]*\( ]]; then
        report "$file:$line: calls ${BASH_REMATCH[2]}() outside platform/; start processes there"
    fi
done < <(grep -rn -E --include='*.h' --include='*.cpp' 'v?fork[[:space:]]*\(' \
             "${layers[@]}" tools bench 2>/dev/null | sort)

if [ "$violations" -gt 0 ]; then
    echo "check_layers: $violations include(s) or call(s) break the layer rules" >&2
    exit 1
fi
echo "check_layers: the includes and calls keep to the layers"
