#!/bin/sh
# Compiler launcher of the include check: runs only the compiler's front end, then leaves an
# empty object file so that the build tool records the step as done.
#   --avec COMPILER   that compiler's front end reads the file instead of the build's compiler;
#   --pch FILE        (after --avec) the file is read over that clang precompiled header;
#   --faire-pch       (after --avec) the file, a list of includes, is made into a precompiled
#                     header, written as the object file.
pch=
faire_pch=
if [ "$1" = "--avec" ]; then
  compilateur=$2
  shift 2
  case "$1" in
    --pch) pch=$2; shift 2 ;;
    --faire-pch) faire_pch=1; shift ;;
  esac
  shift   # the build's compiler
  set -- "$compilateur" "$@"
fi
sortie=
source=
precedent=
for argument in "$@"; do
  [ "$precedent" = "-o" ] && sortie=$argument
  [ "$precedent" = "-c" ] && source=$argument
  precedent=$argument
done
if [ -n "$faire_pch" ]; then
  # The same flags, the source read as a header, the output the precompiled header.
  premier=$1
  shift
  sauter=
  for argument in "$@"; do
    shift
    if [ -n "$sauter" ]; then sauter=; continue; fi
    case "$argument" in
      -o) sauter=1 ;;
      -c | "$source") ;;
      *) set -- "$@" "$argument" ;;
    esac
  done
  # Templates the headers use are instantiated once, in the precompiled header, not in each check.
  "$premier" "$@" -fpch-instantiate-templates -x c++-header "$source" -o "$sortie.tmp" && mv "$sortie.tmp" "$sortie"
  exit
fi
if [ -n "$pch" ]; then
  "$@" -include-pch "$pch" -fsyntax-only && : > "$sortie"
else
  "$@" -fsyntax-only && : > "$sortie"
fi
