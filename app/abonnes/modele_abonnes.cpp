/*
 * Presents the register's shown list as a read-only table of five columns, keeping no copy:
 * rowCount and data read the register through a reference at each call. The register must
 * therefore outlive the model, and recharger has to be called when its list changes, or views keep
 * stale rows.
 */
#include "abonnes/modele_abonnes.h"
#include "abonnes/registre_abonnes.h"
#include "services/nombres.h"

namespace zolt {

ModeleAbonnes::ModeleAbonnes(const RegistreAbonnes& registre, QObject* parent) : QAbstractTableModel(parent), _r(registre) {}

void ModeleAbonnes::recharger()
{
    beginResetModel();
    endResetModel();
}

int ModeleAbonnes::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(_r.affiches.size()); }

int ModeleAbonnes::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 5; }

QVariant ModeleAbonnes::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= _r.affiches.size()) return {};
    const AbonneRegistre& a = _r.affiches.at(index.row());
    switch (index.column()) {
    case 0: return a.nom;
    case 1: return a.categorie;
    case 2: return a.iu;
    // The total is quantity times unit price, so 4 at 2.5 gives 10, followed by the currency; a
    // row with no currency takes deviseUser.
    case 3: {
        const QString devise = a.devise.isEmpty() ? _r.deviseUser : a.devise;
        return nombres::montantDeuxDecimales(a.nombrePrestation * a.coutUnitPrestation) + QLatin1Char(' ') + devise;
    }
    case 4: return _r._pendingTotalText(a.iu);
    default: return {};
    }
}

QVariant ModeleAbonnes::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return QAbstractTableModel::headerData(section, orientation, role);
    static const QStringList titres{QStringLiteral("Nom"), QStringLiteral("Catégorie"), QStringLiteral("IU"), QStringLiteral("Total mensuel"),
                                    QStringLiteral("Total facture")};
    // value gives an empty text for a section outside the list.
    return titres.value(section);
}
}
