#!/bin/sh
# Compiler launcher of the include check: runs only the compiler's front end, then leaves an
# empty object file so that the build tool records the step as done.
sortie=
precedent=
for argument in "$@"; do
  [ "$precedent" = "-o" ] && sortie=$argument
  precedent=$argument
done
"$@" -fsyntax-only && : > "$sortie"
