#!/usr/bin/env bash
# Installs the Debian packages Orvello needs, by need:
#   tools/setup.sh [GROUP...]
#     run       build the program and its demo scene, and run it (the default)
#     test      everything the test suite, the fuzzers, the benchmarks and the packaging checks use
#     windows   the cross toolchain for the Windows build and Wine to test it
# Idempotent and non-interactive: packages already installed are skipped.
# Works as root or through sudo.
set -euo pipefail

run_packages=(
  # toolchain
  build-essential cmake ninja-build pkg-config
  # graphics: OpenGL 1.1 + GLU, EGL for headless rendering, Mesa's software driver
  libgl1-mesa-dev libglu1-mesa-dev libegl-dev libegl-mesa0 libgl1-mesa-dri
  # windows, input, audio output; X's own view of the monitors and gamma ramps (Xinerama, RandR);
  # xdpyinfo, which tells tools/run.sh whether there is a display
  libsdl2-dev libx11-dev libxinerama-dev libxrandr-dev x11-utils
  # the settings dialog (GTK 3), with the icons its check marks use and a font
  libgtk-3-dev adwaita-icon-theme fonts-dejavu-core
  # archive, images, music
  libunarr-dev libjpeg62-turbo-dev libpng-dev zlib1g-dev libvorbis-dev
  # confining the unpacker of compressed archive entries
  libseccomp-dev
)

test_packages=(
  # sanitizer builds and the fuzzers
  clang libclang-rt-14-dev
  # tests and benchmarks; coverage of the fuzz corpora (llvm-cov, llvm-profdata) and memcheck
  # of the unpacker over them (tools/fuzz_coverage.sh, tools/valgrind_corpus.sh)
  libgtest-dev libgmock-dev libbenchmark-dev llvm-14 valgrind
  # windowed tests and screenshots; input injected through XTest; fonts for SDL's X11 dialogs
  xvfb xauth xdotool x11-apps imagemagick libxtst-dev libxfixes-dev xfonts-base
  # the Debian package (dpkg-shlibdeps) and the checks of the installed files
  dpkg-dev libxml2-utils desktop-file-utils groff-base
  # XScreenSaver, to test that it runs Orvello
  xscreensaver
)

windows_packages=(
  # the cross compiler with POSIX threads (std::thread, std::mutex) and the resource compiler
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 cmake ninja-build
  # the Ogg Vorbis decoder compiled into the Windows build; GoogleTest's sources for its tests
  libstb-dev googletest
  # running the Windows programs and tests: Wine on a private X server, input injected
  wine64 wine xvfb xauth xdotool x11-apps imagemagick
  # the installer (makensis) and the zip for those who would rather not install (unzip: its test)
  nsis zip unzip
)

groups=("$@")
[ ${#groups[@]} -eq 0 ] && groups=(run)

packages=()
for g in "${groups[@]}"; do
  case "$g" in
    run) packages+=("${run_packages[@]}") ;;
    test) packages+=("${run_packages[@]}" "${test_packages[@]}") ;;
    windows) packages+=("${windows_packages[@]}") ;;
    *)
      echo "setup: unknown group '$g' (known: run, test, windows)" >&2
      exit 2
      ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    case " ${missing[*]} " in *" $p "*) ;; *) missing+=("$p") ;; esac
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: every package for ${groups[*]} is installed"
  exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then
    sudo_cmd=(sudo)
  else
    echo "setup: need root or sudo to install: ${missing[*]}" >&2
    exit 1
  fi
fi

echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
echo "setup: done"
