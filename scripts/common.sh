# Sourced by the other scripts, which then run from the top of the tree.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

# need PACKAGE...: installs the Debian packages that are missing.
need() {
  local missing=() package sudo=
  if ! command -v dpkg-query >/dev/null; then
    echo "This is not Debian; going on as if these were installed: $*"
    return
  fi
  for package; do
    [[ $(dpkg-query -Wf '${db:Status-Status}' "$package" 2>/dev/null) == installed ]] ||
      missing+=("$package")
  done
  ((${#missing[@]})) || return 0
  echo "Installing ${missing[*]}"
  ((EUID == 0)) || sudo=sudo
  $sudo apt-get update -qq
  $sudo env DEBIAN_FRONTEND=noninteractive \
    apt-get install -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# build SOURCE DIRECTORY [CMAKE OPTION...]
build() {
  need g++ cmake ninja-build
  echo "Building $2"
  cmake -G Ninja -S "$1" -B "$2" "${@:3}" >/dev/null
  cmake --build "$2" -- --quiet
}

# The library and the example host alone, as a user builds them.
build_plain() { build . build/plain -DBUILD_TESTING=OFF; }

build_release() {
  need libgtest-dev
  build . build/release -DVORKEL_WERROR=ON
}

build_sanitize() {
  need clang libclang-rt-dev llvm libgtest-dev
  CC=clang CXX=clang++ build . build/sanitize -DVORKEL_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVORKEL_SANITIZE=address,undefined,float-cast-overflow,fuzzer-no-link
}

build_arm() {
  need g++-aarch64-linux-gnu qemu-user googletest
  local toolchain=-DCMAKE_TOOLCHAIN_FILE=$PWD/cmake/aarch64.cmake
  build /usr/src/googletest build/arm-gtest "$toolchain" -DBUILD_GMOCK=OFF
  cmake --install build/arm-gtest --prefix build/arm-gtest/prefix >/dev/null
  build . build/arm "$toolchain" -DVORKEL_WERROR=ON \
    -DGTest_DIR="$PWD/build/arm-gtest/prefix/lib/cmake/GTest"
}
