#!/usr/bin/env bash
# Runs moc without the system include folders. moc follows every #include of a class header to
# expand macros, and reading Qt's own headers that way took one to four seconds a header (a fifth
# of a cold build); the meta-object code it writes does not depend on them: the classes, signals
# and properties are all in our headers, and the compiler, which reads everything, rejects the
# generated code if a type it names is missing.
# Usage: moc-leger.sh <moc> <source folder> <build folder> <moc arguments>...
set -euo pipefail
moc=$1 source=$2 build=$3
shift 3
args=()
for a in "$@"; do
  case $a in
    -I"$source"*|-I"$build"*) args+=("$a") ;;
    -I*) ;;
    *) args+=("$a") ;;
  esac
done
exec "$moc" "${args[@]}"
