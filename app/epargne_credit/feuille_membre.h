#pragma once
#include "components/feuille_bas.h"
#include "services/sqlite_db.h"
#include <QDate>
#include <QVariantMap>
#include <functional>

class QComboBox;
class QCompleter;
class QLabel;
class QLineEdit;
class QPushButton;
class QStringListModel;
class QToolButton;

namespace zolt {

// Whether the host offers a camera: only then is "Appareil photo" a source.
bool cameraPresente();
// The source dialog "Photo du membre": "Galerie" (and "Appareil photo" with a camera); the
// source chosen, empty when closed without a choice.
QCoro::Task<QString> demanderSourcePhoto(QWidget* parent);
// The file the image picker of that source gives (quality 80); empty when none.
QString choisirImage(const QString& source);

// The member sheet of the savings register: "Ajouter un Membre" for a new member, "Modifier: "
// and the names for an existing one. It holds the form; the register saves it.
class FeuilleMembre : public FeuilleBas {
    Q_OBJECT
public:
    static const QStringList civilites, typesMembre, piecesIdentite;
    // `membre` empty for the add sheet. `suggestions` gives the proposals of "Commune" and "Ville".
    FeuilleMembre(QWidget* ecran, const QVariantMap& membre, const Lignes& succursales, const QString& idSucDefaut,
                  std::function<QStringList(const QString& colonne, const QString& texte)> suggestions);

    bool estAjout() const { return _membre.isEmpty(); }
    const QVariantMap& membre() const { return _membre; }
    QLineEdit* champ(const QString& colonne) const;
    QComboBox* civilite() const { return _civilite; }
    QComboBox* typeMembre() const { return _type; }
    QPushButton* enregistrer() const { return _enregistrer; }
    QLabel* legendePhoto() const { return _legende; }
    // The row's values from the form (civility and type as chosen; none keeps the member's own).
    QVariantMap valeurs() const;
    QString idSucChoisi() const { return _idSuc; }
    void choisirSuccursale(const QString& idSuc);
    void choisirPiece(const QString& piece);
    void setDate(const QString& colonne, const QDate& d);
    // The date the picker of that field opens on; the range of the picker.
    QDate dateDepart(const QString& colonne) const;
    static QDate dateMin() { return QDate(1900, 1, 1); }
    QString photoChoisie() const { return _photoChoisie; }
    void setPhotoChoisie(const QString& chemin);
    void occupe(bool oui);
    bool estOccupe() const { return _occupe; }
    QCoro::Task<> choisirPhoto();

private:
    QLineEdit* ajouterChamp(class QGridLayout* g, int ligne, int colonne, const QString& libelle, const QString& nom);
    void ouvrirDate(const QString& colonne);
    void montrerPhoto();
    QVariantMap _membre;
    Lignes _succursales;
    QString _idSuc, _photoChoisie;
    QComboBox *_civilite, *_type;
    QToolButton* _avatar;
    QLabel* _legende;
    QPushButton *_enregistrer, *_annuler;
    QMap<QString, QLineEdit*> _champs;
    QMap<QString, QDate> _dates;
    bool _occupe = false;
};
}
