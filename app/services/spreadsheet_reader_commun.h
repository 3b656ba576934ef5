#pragma once
// What the CSV and the workbook readers share: the budget of a reading, the check of a cell's
// text and the decoding of UTF-8 text. Internal to the reader.
#include "services/spreadsheet_reader.h"
#include <QLocale>
#include <QStringDecoder>
#include <atomic>

namespace zolt::tableur {

inline QString tableurDecoderUtf8(const QByteArray& octets, const QString& quoi)
{
    QStringDecoder decodeur(QStringConverter::Utf8);
    QString texte = decodeur.decode(octets);
    if (decodeur.hasError())
        throw ErreurFormatTableur(QStringLiteral("Le texte de %1 n'est pas en UTF-8 : enregistrez le fichier en .xlsx ou en CSV UTF-8.").arg(quoi));
    return texte;
}

// What a reading has built so far, shared by the slices of a sheet read in parallel.
struct TableurBudget {
    explicit TableurBudget(const LimitesTableur& l) : limites(l) {}
    const LimitesTableur& limites;
    std::atomic<qint64> cellules{0};
    std::atomic<qint64> lignes{0};
    std::atomic<qint64> caracteres{0};

    // One more row: no spreadsheet program holds more than the sheet's last row.
    void ligne() { prendreLignes(1); }
    void prendreLignes(qint64 nombre)
    {
        if (limites.arret) limites.arret();
        if (lignes.fetch_add(nombre) + nombre > limites.lignes)
            throw ErreurFormatTableur(QStringLiteral("Fichier refusé : plus de %1 lignes.").arg(QLocale(QLocale::French).toString(limites.lignes)));
    }

    // Counts what a row adds (the row itself and its new cells) and refuses past the limit.
    void prendre(qint64 nombre)
    {
        if (limites.arret) limites.arret();
        if (cellules.fetch_add(nombre) + nombre > limites.cellules)
            throw ErreurFormatTableur(QStringLiteral("Fichier refusé : plus de %1 cellules à lire (trop de lignes ou de colonnes).")
                                          .arg(QLocale(QLocale::French).toString(limites.cellules)));
    }

    void prendreTexte(qint64 nombre)
    {
        if (caracteres.fetch_add(nombre) + nombre > limites.caracteres)
            throw ErreurFormatTableur(QStringLiteral("Fichier refusé : plus de %1 caractères de texte à lire.")
                                          .arg(QLocale(QLocale::French).toString(limites.caracteres)));
    }

    // A kept cell: its field's cap, then its characters counted against the whole reading's.
    void garder(const QString& texte, qint64 colonne, const QString& ligne)
    {
        if (texte.size() > limites.longueurChamp) {
            const QString titre = colonne < limites.titres.size() && !limites.titres.at(colonne).isEmpty()
                                      ? limites.titres.at(colonne)
                                      : SpreadsheetReader::lettresColonne(int(colonne));
            throw ErreurFormatTableur(QStringLiteral("Ligne %1 : la colonne « %2 » dépasse %3 caractères. Raccourcissez-la puis choisissez le fichier à nouveau.")
                                          .arg(ligne, titre, QLocale(QLocale::French).toString(limites.longueurChamp)));
        }
        prendreTexte(texte.size());
    }
};

// A cell's text too long for any spreadsheet program, or holding a control character.
template <typename Ou>
void tableurVerifierTexte(const QString& texte, const LimitesTableur& limites, const Ou& ou)
{
    if (texte.size() > limites.longueurCellule)
        throw ErreurFormatTableur(QStringLiteral("Fichier refusé : %1 dépasse %2 caractères.")
                                      .arg(ou())
                                      .arg(QLocale(QLocale::French).toString(limites.longueurCellule)));
    if (const qsizetype i = SpreadsheetReader::controleInterdit(texte); i >= 0)
        throw ErreurFormatTableur(QStringLiteral("Fichier refusé : %1 contient un caractère de contrôle (U+%2).")
                                      .arg(ou(), QString::number(texte.at(i).unicode(), 16).toUpper().rightJustified(4, QLatin1Char('0'))));
}
}
