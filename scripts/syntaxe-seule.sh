#!/bin/sh
# Compiler launcher of the include check: runs only the compiler's front end, then leaves an
# empty object file so that the build tool records the step as done. With "--avec COMPILER"
# first, that compiler's front end reads the file instead of the build's compiler.
if [ "$1" = "--avec" ]; then
  compilateur=$2
  shift 3   # --avec, the compiler to use, the build's compiler
  set -- "$compilateur" "$@"
fi
sortie=
precedent=
for argument in "$@"; do
  [ "$precedent" = "-o" ] && sortie=$argument
  precedent=$argument
done
"$@" -fsyntax-only && : > "$sortie"
