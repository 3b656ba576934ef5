#!/usr/bin/env bash
# Builds and runs the benchmarks. Figures go to standard output; the program's console lines
# (standard error) are discarded so that they do not drown the figures.
#
#   bash scripts/bench.sh [benchmark options]   every benchmark program
#   bash scripts/bench.sh croissance            the paths that must stay linear or flat, at a small
#                                               and a large data size, with the ratio of the two
#   bash scripts/bench.sh verrou AUTRE_BUILD     the long works met by a writer of another process,
#                                               some of them beside the till too, here and with
#                                               another build's (a previous release's build-bench),
#                                               runs interleaved, with the ratio of each figure and
#                                               a mark past 1.2 times; ZOLT_CHARGE=N adds N busy
#                                               loops on the same two cores, BENCH_FILTRE=REGEX
#                                               runs only the works it matches; ZOLT_COEURS (0,1
#                                               by default) the two cores, BENCH_TOURS (2) the
#                                               rounds; each work's length, the other writer's
#                                               longest wait, the window's longest gap, and the
#                                               log's peak and its size BENCH_VERROU_APRES_S (30)
#                                               seconds after the work
#   bash scripts/bench.sh demarrage AUTRE_BUILD [N]  a shop's start on 80,000 products beside a
#                                               writer of another process, here and with another
#                                               build's, N rounds interleaved (2 by default) on the
#                                               cores ZOLT_COEURS (0,1 by default)
#   bash scripts/bench.sh verrou-charge AUTRE_BUILD [FILTRE]  the same with ZOLT_CHARGE (2 by default)
#                                               busy loops on the two cores, BENCH_FILTRE=FILTRE
#   bash scripts/bench.sh caisse AUTRE_BUILD [N]  the long works beside the till, the reception
#                                               beside an import on one core and the journal
#                                               reception of 10,000 lines, here and with another
#                                               build's, N rounds interleaved (3 by default) on the
#                                               cores ZOLT_COEURS (0,1 by default), the same way
set -euo pipefail
racine=$(cd "$(dirname "$0")/.." && pwd)
bash "$racine/scripts/install-dependencies.sh"
source "$racine/scripts/environnement-build.sh"
ZOLT_BUILD="$racine/build-bench"
cmake -S "$racine" -B "$ZOLT_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZOLT_TESTS=OFF -DZOLT_BENCH=ON
cmake --build "$ZOLT_BUILD"
export QT_QPA_PLATFORM=offscreen

# One path at two sizes: the program, the benchmarks' filter, the size variables of the small run,
# those of the large run. Prints each benchmark's time (its p95 when it reports one) at both sizes.
mesurer_croissance() {
  local programme=$1 filtre=$2 petit=$3 grand=$4 sortie
  sortie=$(mktemp -d)
  echo "== $programme ($petit -> $grand)"
  env $petit "$ZOLT_BUILD/bench/$programme" --benchmark_filter="$filtre" --benchmark_format=json \
    --benchmark_out="$sortie/petit.json" >/dev/null 2>&1
  env $grand "$ZOLT_BUILD/bench/$programme" --benchmark_filter="$filtre" --benchmark_format=json \
    --benchmark_out="$sortie/grand.json" >/dev/null 2>&1
  python3 - "$sortie/petit.json" "$sortie/grand.json" <<'PY'
import json, sys
def temps(chemin):
    res = {}
    for b in json.load(open(chemin))["benchmarks"]:
        ms = b.get("p95_ms")
        if ms is None:
            facteur = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b.get("time_unit", "ns")]
            ms = b["real_time"] * facteur
        res[b["name"]] = ms
    return res
petit, grand = temps(sys.argv[1]), temps(sys.argv[2])
print(f"{'chemin':70} {'petit ms':>10} {'grand ms':>10} {'rapport':>8}")
for nom, a in petit.items():
    b = grand.get(nom)
    if b is None:
        continue
    print(f"{nom[:70]:70} {a:10.2f} {b:10.2f} {b / a if a else 0:8.2f}")
PY
  rm -rf "$sortie"
}

# The runs' figures in the folder $1 (JSON files named avant-* for the other build's, ici-* for
# this one's): each figure's mean there, here, their ratio, marked when this build's is past 1.2
# times. The figures named in $2 (sizes, counts) are told, not judged; $3, when given, names the
# only figures shown, else every number a benchmark reports is.
rapporter() {
  python3 - "$@" <<'PY'
import collections, glob, json, sys
dossier, tus = sys.argv[1], set(sys.argv[2].split())
seules = sys.argv[3].split() if len(sys.argv) > 3 else None
mesures = collections.defaultdict(lambda: collections.defaultdict(list))
for chemin in sorted(glob.glob(dossier + "/*.json")):
    quoi = chemin.rsplit("/", 1)[1].split("-")[0]
    for b in json.load(open(chemin))["benchmarks"]:
        if b.get("error_occurred"):
            print(f"{b['name']} ({quoi}) : {b.get('error_message', 'en échec')}")
            continue
        mesures[b["name"].replace("/iterations:1", "").replace("/manual_time", "")][quoi].append(b)
horsMesure = {"cpu_time", "iterations", "repetitions", "repetition_index", "threads", "family_index", "per_family_instance_index"}
large = max([len("travail")] + [len(n) for n in mesures])
print(f"{'travail':{large}} {'mesure':28} {'avant':>10} {'ici':>10} {'rapport':>8}")
for nom, q in sorted(mesures.items()):
    cles = seules or ["real_time"] + sorted({k for b in q["avant"] + q["ici"] for k, v in b.items()
                                             if isinstance(v, (int, float)) and k not in horsMesure and k != "real_time"})
    for cle in cles:
        va = [b[cle] for b in q["avant"] if cle in b]
        vi = [b[cle] for b in q["ici"] if cle in b]
        if not va or not vi:
            continue
        a, i = sum(va) / len(va), sum(vi) / len(vi)
        r = i / a if a else 0
        pire = cle not in tus and r > 1.2
        print(f"{nom:{large}} {cle[:28]:28} {a:10.1f} {i:10.1f} {r:8.2f}{'  — au-delà de 1,2' if pire else ''}")
PY
}

# Other programs on the benchmark's cores: ZOLT_CHARGE busy loops (none by default) on the cores
# $1, started before the runs and ended after them, each by its own process id.
charges=()
charger_coeurs() {
  local coeurs=$1 i
  for i in $(seq 1 "${ZOLT_CHARGE:-0}"); do
    taskset -c "$coeurs" sh -c 'while :; do :; done' &
    charges+=($!)
  done
}
decharger_coeurs() {
  local pid
  for pid in "${charges[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${charges[@]}"; do wait "$pid" 2>/dev/null || true; done
  charges=()
}

# One benchmark program here and in another build, two runs each, interleaved, on the same two
# cores (beside ZOLT_CHARGE busy loops there when it is set): each figure's mean here, there, their
# ratio, marked when this build's is past 1.2 times. BENCH_FILTRE, when set, names the works run.
comparer() {
  local programme=$1 autre=$2 coeurs=${ZOLT_COEURS:-0,1} sortie tour
  sortie=$(mktemp -d)
  charger_coeurs "$coeurs"
  trap decharger_coeurs EXIT
  for tour in $(seq 1 "${BENCH_TOURS:-2}"); do
    taskset -c "$coeurs" "$autre/bench/$programme" --benchmark_filter="${BENCH_FILTRE:-.}" --benchmark_format=json \
      --benchmark_out="$sortie/avant-$tour.json" >/dev/null 2>&1
    taskset -c "$coeurs" "$ZOLT_BUILD/bench/$programme" --benchmark_filter="${BENCH_FILTRE:-.}" --benchmark_format=json \
      --benchmark_out="$sortie/ici-$tour.json" >/dev/null 2>&1
  done
  decharger_coeurs
  # The pauses taken follow the work's length: told, not judged. Beside the till: the window's
  # longest gap in the second after the work, and the till's slowest add during it and after.
  # The log's largest size through the work and its size BENCH_VERROU_APRES_S after (30 s by
  # default), both read from the benchmark's side.
  rapporter "$sortie" "pauses_prises" "real_time attente_max_ms pauses_prises arret_fenetre_ms arret_apres_ms caisse_max_ms caisse_apres_max_ms journal_pic_mo journal_apres_mo"
  rm -rf "$sortie"
}

# The long works beside the till (bench_caisse_longue) on two cores, the reception beside an
# import on the first of them alone, and the journal reception of 10,000 lines (bench_sync), here
# and with another build's, rounds interleaved: each figure's mean here, there, their ratio,
# marked when this build's is past 1.2 times the other's.
comparer_caisse() {
  local autre=$1 tours=${2:-3} coeurs=${ZOLT_COEURS:-0,1} sortie tour quoi b
  local un=${coeurs%%,*}
  sortie=$(mktemp -d)
  for tour in $(seq 1 "$tours"); do
    for quoi in avant ici; do
      b=$autre
      [ "$quoi" = ici ] && b=$ZOLT_BUILD
      taskset -c "$coeurs" "$b/bench/bench_caisse_longue" --benchmark_filter='ImportProduits|Reparation|Envoi' --benchmark_format=json \
        --benchmark_out="$sortie/$quoi-deux-$tour.json" >/dev/null 2>&1
      taskset -c "$un" "$b/bench/bench_caisse_longue" --benchmark_filter='ReceptionPendantImport' --benchmark_format=json \
        --benchmark_out="$sortie/$quoi-un-$tour.json" >/dev/null 2>&1
      BENCH_SYNC_LIGNES=10000 taskset -c "$coeurs" "$b/bench/bench_sync" --benchmark_filter='ReceptionJournal' --benchmark_format=json \
        --benchmark_out="$sortie/$quoi-sync-$tour.json" >/dev/null 2>&1
    done
  done
  # Sizes and counts are told, not judged.
  rapporter "$sortie" "lignes produits ajouts fils_du_pool import_pendant_toute items_per_second"
  rm -rf "$sortie"
}

# The start of a signed-in shop on a branch of 80,000 products (bench_demarrage), the real program
# beside a writer of another process, here and with another build's, rounds interleaved on the
# cores ZOLT_COEURS (0,1 by default): the window's longest stall, when it came, and the other
# process's longest wait, with their ratio, marked past 1.2 times.
comparer_demarrage() {
  local autre=$1 tours=${2:-2} coeurs=${ZOLT_COEURS:-0,1} sortie tour quoi b
  sortie=$(mktemp -d)
  for tour in $(seq 1 "$tours"); do
    for quoi in avant ici; do
      b=$autre
      [ "$quoi" = ici ] && b=$ZOLT_BUILD
      taskset -c "$coeurs" "$b/bench/bench_demarrage" --benchmark_filter='DemarrageGrandeBranche' --benchmark_format=json \
        --benchmark_out="$sortie/$quoi-$tour.json" >/dev/null 2>&1
    done
  done
  # When the longest stall came and the pauses taken are told, not judged.
  rapporter "$sortie" "arret_fenetre_a_ms pauses_prises" "arret_fenetre_ms arret_fenetre_a_ms attente_max_ms pauses_prises"
  rm -rf "$sortie"
}

if [ "${1:-}" = demarrage ]; then
  [ -x "${2:-}/bench/bench_demarrage" ] || { echo "usage : bash scripts/bench.sh demarrage AUTRE_BUILD [TOURS] (un build-bench qui a bench_demarrage)" >&2; exit 2; }
  comparer_demarrage "$2" "${3:-2}"
  exit 0
fi

if [ "${1:-}" = caisse ]; then
  [ -x "${2:-}/bench/bench_caisse_longue" ] || { echo "usage : bash scripts/bench.sh caisse AUTRE_BUILD [TOURS] (un build-bench qui a bench_caisse_longue)" >&2; exit 2; }
  comparer_caisse "$2" "${3:-3}"
  exit 0
fi

if [ "${1:-}" = verrou ]; then
  [ -x "${2:-}/bench/bench_verrou_autre_processus" ] || { echo "usage : bash scripts/bench.sh verrou AUTRE_BUILD (un build-bench qui a bench_verrou_autre_processus)" >&2; exit 2; }
  comparer bench_verrou_autre_processus "$2"
  exit 0
fi

if [ "${1:-}" = verrou-charge ]; then
  [ -x "${2:-}/bench/bench_verrou_autre_processus" ] || { echo "usage : bash scripts/bench.sh verrou-charge AUTRE_BUILD [FILTRE] (un build-bench qui a bench_verrou_autre_processus)" >&2; exit 2; }
  ZOLT_CHARGE=${ZOLT_CHARGE:-2} BENCH_FILTRE=${3:-${BENCH_FILTRE:-.}} comparer bench_verrou_autre_processus "$2"
  exit 0
fi

if [ "${1:-}" = croissance ]; then
  # Ten times the data between the two runs.
  mesurer_croissance bench_stock 'RecalculerTout|ReconstruireBaseline|AgregatBrut|PageRechercheStock' \
    "BENCH_STOCK_PRODUITS=10000 BENCH_STOCK_MOUVEMENTS=200000 BENCH_STOCK_VENTES=100000" \
    "BENCH_STOCK_PRODUITS=100000 BENCH_STOCK_MOUVEMENTS=2000000 BENCH_STOCK_VENTES=1000000"
  mesurer_croissance bench_sync 'ReceptionJournal' "BENCH_SYNC_LIGNES=10000" "BENCH_SYNC_LIGNES=100000"
  mesurer_croissance bench_catalogue 'première page|page n' \
    "BENCH_CATALOGUE_PRODUITS=10000" "BENCH_CATALOGUE_PRODUITS=100000"
  mesurer_croissance bench_historique 'factures' \
    "BENCH_HISTORIQUE_LIGNES=40000" "BENCH_HISTORIQUE_LIGNES=400000"
  exit 0
fi

for programme in "$ZOLT_BUILD"/bench/bench_*; do
  [ -f "$programme" ] && [ -x "$programme" ] || continue
  echo "== $(basename "$programme")"
  "$programme" "$@" 2>/dev/null
done
