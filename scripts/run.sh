#!/usr/bin/env bash
# Installs what is missing, builds, starts the demo server on loopback and the program against it.
set -euo pipefail
racine=$(cd "$(dirname "$0")/.." && pwd)
bash "$racine/scripts/install-dependencies.sh"
source "$racine/scripts/environnement-build.sh"

cmake -S "$racine" -B "$ZOLT_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$ZOLT_BUILD" --target zolt zolt-serveur-demo

port=${ZOLT_PORT_DEMO:-8765}
donnees=${ZOLT_DONNEES_DEMO:-"${XDG_DATA_HOME:-$HOME/.local/share}/zolt-serveur-demo"}
"$ZOLT_BUILD/serveur-demo/zolt-serveur-demo" --port "$port" --donnees "$donnees" &
serveur=$!
trap 'kill "$serveur" 2>/dev/null || true' EXIT
for _ in $(seq 1 50); do
  (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
  sleep 0.1
done

export ZOLT_SERVEUR=${ZOLT_SERVEUR:-"http://127.0.0.1:$port"}
# Printer search and printer connections stay on loopback unless told otherwise.
export ZOLT_IMPRIMANTES_BOUCLAGE=${ZOLT_IMPRIMANTES_BOUCLAGE:-127.0.0.1}
"$ZOLT_BUILD/host/zolt" "$@"
