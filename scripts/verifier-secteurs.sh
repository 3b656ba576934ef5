#!/bin/sh
# Sectors stand apart: no sector folder of app/ includes a header of another sector, nor of the
# expense screens. What two sectors share lives in a shared folder named for what it is.
# Run from the source tree's root (ctest does); prints each refused include and fails on any.
secteurs="ecole hotel hopital location epargne_credit banque_cooperative epargne_carte change
mobile_money taxes parking salon abonnes salle_sport transport restaurant personnel"
interdits="$secteurs depenses"
refus=0
for a in $secteurs; do
    [ -d "app/$a" ] || continue
    motif=""
    for b in $interdits; do
        [ "$a" = "$b" ] && continue
        motif="$motif${motif:+|}$b"
    done
    if grep -rnE "^[[:space:]]*#[[:space:]]*include[[:space:]]*[\"<]($motif)/" "app/$a"; then
        refus=1
    fi
done
if [ "$refus" -ne 0 ]; then
    echo "Un secteur inclut l'en-tête d'un autre secteur : placez ce qu'ils partagent dans un dossier commun." >&2
fi
exit "$refus"
