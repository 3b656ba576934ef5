# Sourced by the build scripts: build folder and compiler cache outside the clone.
export ZOLT_BUILD=${ZOLT_BUILD:-"$racine/build"}
export CCACHE_DIR=${CCACHE_DIR:-"$HOME/.cache/zolt-ccache"}
# Paths under the clone are hashed relative to it, so two clones share their cached objects.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-"$racine"}
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-5G}
mkdir -p "$CCACHE_DIR"
