# Shared by run.sh and test.sh: install what is missing, then configure and build.
set -euo pipefail
TOP="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${TAVOLIN_BUILD_DIR:-$TOP/build}"

install_missing_packages() {
  local missing=()
  local pkg
  while read -r pkg; do
    [[ -z "$pkg" || "$pkg" == \#* ]] && continue
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$pkg")
    fi
  done < "$TOP/scripts/packages.txt"
  [[ ${#missing[@]} -eq 0 ]] && return 0
  echo "Installing missing packages: ${missing[*]}"
  local sudo=()
  [[ $(id -u) -ne 0 ]] && sudo=(sudo)
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

build_tavolin() {
  local jobs
  jobs="$(nproc 2>/dev/null || echo 2)"
  # Options given (the tests build the benches too, so they keep compiling)
  # are applied to a build folder made earlier as well.
  if [[ ! -f "$BUILD_DIR/build.ninja" || $# -gt 0 ]]; then
    cmake -S "$TOP" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVOLIN_LINE_DEBUG_INFO=ON "$@"
  fi
  cmake --build "$BUILD_DIR" -j "$jobs"
}
