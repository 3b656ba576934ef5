#pragma once
#include <QAbstractListModel>
#include <QByteArray>
#include <QCache>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <array>

namespace zolt {

// One member card of the register. A page's card keeps its whole row (`ligne`), local or the
// server's; a search's card holds only what the card, the operations page and the row actions
// read, and its row says so (`apercu`), so that the member sheet reads the whole row again.
// The texts are kept in UTF-8 in one block, as SQLite hands them over: a search holds thousands
// of cards, and a text object per column cost more than reading them.
struct CarteMembre {
    // The searched columns first, in the order a search looks in them.
    enum Colonne { Nom, Postnom, Prenom, Telephone, NumeroPiece, Iu, Idm, IdSuc, Civilite, TypeMembre, ImageName, NombreColonnes };
    static constexpr int colonnesCherchees = Idm;

    qint64 id = 0;
    QVariantMap ligne;

    // A card of these column texts in UTF-8, a null view for a NULL column.
    static CarteMembre depuisOctets(qint64 id, const std::array<QByteArrayView, NombreColonnes>& colonnes);
    static CarteMembre depuisLigne(const QVariantMap& ligne);
    static QList<CarteMembre> depuisLignes(const QList<QVariantMap>& lignes);
    // A column's text; a null text for NULL.
    QString texte(Colonne c) const;
    QByteArrayView octets(Colonne c) const { return QByteArrayView(_octets).sliced(_debuts[c], _debuts[c + 1] - _debuts[c] - 1); }
    bool estNul(Colonne c) const { return _nuls & (1u << c); }
    // The searched columns one after another, each ended by a 0 byte.
    QByteArrayView cherchees() const { return QByteArrayView(_octets).first(_debuts[colonnesCherchees]); }
    // The card's row: the whole row of a page's card, the read columns and `apercu` otherwise.
    QVariantMap versLigne() const;
    // The title: family, middle and first names joined by single spaces.
    QString titre() const;

private:
    QByteArray _octets;
    std::array<int, NombreColonnes + 1> _debuts{};
    quint16 _nuls = 0;
};

// The live members of one branch, read once from the local table, newest first, then searched a
// keystroke at a time in memory. A keystroke matches each card's family, middle and first names,
// telephone, document number and key as SQLite's LIKE with "%" around the text would (unaccented
// letters regardless of case, "%" and "_" as wildcards), without a query and without making a row
// per result. The read is a snapshot: the register reads it again after each change it makes.
class IndexMembres {
public:
    // Throws the database's error.
    void lire(const QString& idm, const QString& idsuc);
    bool estLu() const { return _lu; }
    void oublier();
    int taille() const { return int(_cartes.size()); }
    // The matching cards, newest first. A text that extends the previous one looks only among
    // the previous result.
    QList<CarteMembre> chercher(const QString& texte);

    // A typed text in the case the search compares in (UTF-8, ASCII capitals as small letters),
    // and whether it holds wildcards.
    struct Motif {
        explicit Motif(const QString& texte);
        QByteArray casse;
        bool jokers;
    };
    // Whether a card's searched columns hold the text as LIKE '%text%' finds it.
    static bool correspond(const CarteMembre& c, const Motif& motif);

private:
    QList<CarteMembre> _cartes;
    bool _lu = false;
    QByteArray _dernierTexte;
    QList<int> _dernierResultat;
};

// The cards the register lists: three lines of text beside an avatar, drawn for the rows in
// sight only.
class ModeleMembres : public QAbstractListModel {
    Q_OBJECT
public:
    explicit ModeleMembres(QObject* parent = nullptr) : QAbstractListModel(parent) {}
    static constexpr int tailleAvatar = 56;

    void remplacer(QList<CarteMembre> cartes);
    void ajouter(const QList<CarteMembre>& cartes);
    // The photos are drawn again from their files (a photo may change and keep its name).
    void oublierPhotos();
    const QList<CarteMembre>& cartes() const { return _cartes; }
    const CarteMembre& carte(int ligne) const { return _cartes.at(ligne); }

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(_cartes.size()); }
    QVariant data(const QModelIndex& index, int role) const override;

private:
    QIcon avatar(const CarteMembre& c) const;
    QList<CarteMembre> _cartes;
    // The discs of members without photo, drawn once per colour and initial; the photos last
    // drawn, by name, so that a keystroke does not decode again the photos in sight.
    mutable QHash<QString, QIcon> _disques;
    mutable QCache<QString, QIcon> _photos{500};
};
}
