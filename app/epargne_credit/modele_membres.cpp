#include "epargne_credit/modele_membres.h"
#include "epargne_credit/photos_membres.h"
#include "services/database_service.h"
#include "services/texte_valeur.h"
#include <QPainter>
#include <QPainterPath>
#include <sqlite3.h>

namespace zolt {

namespace {

// The case SQLite's LIKE compares in: ASCII capitals as small letters, every other byte as
// written ("É" and "é" differ, as they do there). ASCII bytes never occur inside a longer UTF-8
// character, so folding bytes folds characters.
constexpr char casseLike(char o) { return o >= 'A' && o <= 'Z' ? char(o + 32) : o; }

bool suite(char o) { return (uchar(o) & 0xC0) == 0x80; }

// Whether the bytes hold the text (in LIKE's case, not empty) somewhere.
bool contient(QByteArrayView foin, QByteArrayView aiguille)
{
    const char premier = aiguille.front();
    for (qsizetype i = 0, fin = foin.size() - aiguille.size(); i <= fin; ++i) {
        if (casseLike(foin[i]) != premier) continue;
        qsizetype j = 1;
        while (j < aiguille.size() && casseLike(foin[i + j]) == aiguille[j]) ++j;
        if (j == aiguille.size()) return true;
    }
    return false;
}

// Where a piece of a pattern without "%" ends when it matches the column from `debut` ("_" is one
// character), or -1.
qsizetype finAccord(QByteArrayView colonne, qsizetype debut, QByteArrayView morceau)
{
    qsizetype k = debut;
    for (const char m : morceau) {
        if (k >= colonne.size()) return -1;
        if (m == '_') {
            ++k;
            while (k < colonne.size() && suite(colonne[k])) ++k;
        } else if (casseLike(colonne[k++]) != m) return -1;
    }
    return k;
}

// Whether a column matches '%motif%', the typed text's "%" matching any run of characters and
// "_" any one character: each piece between two "%" is found after the previous one, at its first
// place (its length in characters is fixed, so the first place leaves the most room to the rest).
bool semblable(QByteArrayView colonne, QByteArrayView motif)
{
    qsizetype depuis = 0;
    qsizetype debutMorceau = 0;
    while (debutMorceau <= motif.size()) {
        qsizetype finMorceau = motif.indexOf('%', debutMorceau);
        if (finMorceau < 0) finMorceau = motif.size();
        const QByteArrayView morceau = motif.sliced(debutMorceau, finMorceau - debutMorceau);
        qsizetype fin = -1;
        for (qsizetype debut = depuis; debut <= colonne.size() && fin < 0; ++debut)
            if (debut == colonne.size() || !suite(colonne[debut])) fin = finAccord(colonne, debut, morceau);
        if (fin < 0) return false;
        depuis = fin;
        debutMorceau = finMorceau + 1;
    }
    return true;
}

// The avatar of a card: the photo when the member has one (an empty disc when its file is
// missing), else a disc green for "Effectif", blue otherwise, with the name's initial.
QPixmap dessinerAvatar(const CarteMembre& c, int taille)
{
    return photos_membres::disque(taille, [&](QPainter& p, const QPainterPath& rond) {
        const QString image = c.texte(CarteMembre::ImageName);
        if (!image.isEmpty()) {
            photos_membres::peindrePhoto(p, rond, taille, photos_membres::chemin(image), QColor(0xEE, 0xEE, 0xEE));
            return;
        }
        p.fillPath(rond, c.octets(CarteMembre::TypeMembre) == "Effectif" ? QColor(0x2E, 0x7D, 0x32) : QColor(0x15, 0x65, 0xC0));
        p.setPen(Qt::white);
        QFont f = p.font();
        f.setBold(true);
        f.setPixelSize(taille / 2);
        p.setFont(f);
        p.drawText(QRect(0, 0, taille, taille), Qt::AlignCenter, c.texte(CarteMembre::Nom).left(1).toUpper());
    });
}

// The row's column of each card column, in the card's order.
constexpr std::array<const char*, CarteMembre::NombreColonnes> nomsColonnes{"nom",     "postnom",  "prenom",      "telephone", "numero_piece", "iu",
                                                                            "idm",     "id_suc",   "civilite",    "type_membre", "image_name"};
}

CarteMembre CarteMembre::depuisOctets(qint64 id, const std::array<QByteArrayView, NombreColonnes>& colonnes)
{
    CarteMembre c;
    c.id = id;
    qsizetype taille = 0;
    for (const auto& v : colonnes) taille += v.size() + 1;
    c._octets.reserve(taille);
    for (int i = 0; i < NombreColonnes; ++i) {
        c._debuts[i] = int(c._octets.size());
        if (colonnes[i].isNull()) c._nuls |= quint16(1u << i);
        c._octets += colonnes[i];
        c._octets += char(0);
    }
    c._debuts[NombreColonnes] = int(c._octets.size());
    return c;
}

CarteMembre CarteMembre::depuisLigne(const QVariantMap& ligne)
{
    std::array<QByteArray, NombreColonnes> textes;
    std::array<QByteArrayView, NombreColonnes> vues;
    for (int i = 0; i < NombreColonnes; ++i) {
        const QVariant v = ligne.value(QLatin1String(nomsColonnes[i]));
        textes[i] = texteOuVide(v).toUtf8();
        // An empty text stays a text, not a NULL.
        if (!v.isNull()) vues[i] = textes[i].isEmpty() ? QByteArrayView("", 0) : QByteArrayView(textes[i]);
    }
    CarteMembre c = depuisOctets(ligne.value(QStringLiteral("id")).toLongLong(), vues);
    c.ligne = ligne;
    return c;
}

QList<CarteMembre> CarteMembre::depuisLignes(const QList<QVariantMap>& lignes)
{
    QList<CarteMembre> cartes;
    cartes.reserve(lignes.size());
    for (const auto& l : lignes) cartes.append(depuisLigne(l));
    return cartes;
}

QString CarteMembre::texte(Colonne c) const { return estNul(c) ? QString() : QString::fromUtf8(octets(c)); }

QVariantMap CarteMembre::versLigne() const
{
    if (!ligne.isEmpty()) return ligne;
    QVariantMap l{{QStringLiteral("id"), id}, {QStringLiteral("apercu"), qint64(1)}};
    // A NULL column reads back as the gateway gives it: a null value.
    for (const Colonne c : {Iu, Idm, IdSuc, Nom, Postnom, Prenom, Civilite, TypeMembre, Telephone, ImageName})
        l.insert(QLatin1String(nomsColonnes[c]), estNul(c) ? QVariant() : QVariant(texte(c)));
    return l;
}

QString CarteMembre::titre() const { return texte(Nom) + QLatin1Char(' ') + texte(Postnom) + QLatin1Char(' ') + texte(Prenom); }

// ---- The search --------------------------------------------------------------------------

void IndexMembres::lire(const QString& idm, const QString& idsuc)
{
    oublier();
    QList<CarteMembre> cartes;
    DatabaseService::instance().db().parcourir(
        QStringLiteral("SELECT id, nom, postnom, prenom, telephone, numero_piece, iu, idm, id_suc, civilite, type_membre, image_name FROM membres_epargne "
                       "WHERE idm = ? AND id_suc = ? AND status = '0' ORDER BY id DESC"),
        {idm, idsuc}, [&](sqlite3_stmt* st) {
            // Each column's UTF-8 text is asked once, as LIKE reads it; NULL gives a null pointer.
            std::array<QByteArrayView, CarteMembre::NombreColonnes> v;
            for (int i = 0; i < CarteMembre::NombreColonnes; ++i)
                if (const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, i + 1))) v[i] = QByteArrayView(t, sqlite3_column_bytes(st, i + 1));
            cartes.append(CarteMembre::depuisOctets(sqlite3_column_int64(st, 0), v));
        });
    _cartes = std::move(cartes);
    _lu = true;
}

void IndexMembres::oublier()
{
    _cartes.clear();
    _lu = false;
    _dernierTexte.clear();
    _dernierResultat.clear();
}

IndexMembres::Motif::Motif(const QString& texte) : casse(texte.toUtf8())
{
    for (char& o : casse) o = casseLike(o);
    jokers = casse.contains('%') || casse.contains('_') || casse.contains('\0');
}

bool IndexMembres::correspond(const CarteMembre& c, const Motif& m)
{
    if (m.casse.isEmpty()) return true;
    // Without wildcards the text never holds the 0 byte that ends each column, so one look over
    // the searched columns finds it only inside one of them.
    if (!m.jokers) return contient(c.cherchees(), m.casse);
    // With wildcards, column by column: a NULL column matches nothing, as in SQL.
    for (int i = 0; i < CarteMembre::colonnesCherchees; ++i) {
        const auto col = CarteMembre::Colonne(i);
        if (!c.estNul(col) && semblable(c.octets(col), m.casse)) return true;
    }
    return false;
}

QList<CarteMembre> IndexMembres::chercher(const QString& texte)
{
    const Motif motif(texte);
    // What matches "kab" also matches "ka": the previous result holds every card of this one.
    const bool affine = !_dernierTexte.isEmpty() && motif.casse.contains(_dernierTexte);
    QList<int> resultat;
    const auto essayer = [&](int i) {
        if (correspond(_cartes.at(i), motif)) resultat.append(i);
    };
    if (affine)
        for (int i : std::as_const(_dernierResultat)) essayer(i);
    else
        for (int i = 0; i < _cartes.size(); ++i) essayer(i);
    QList<CarteMembre> cartes;
    cartes.reserve(resultat.size());
    for (int i : std::as_const(resultat)) cartes.append(_cartes.at(i));
    _dernierTexte = motif.casse;
    _dernierResultat = std::move(resultat);
    return cartes;
}

// ---- The list's model ---------------------------------------------------------------------

void ModeleMembres::remplacer(QList<CarteMembre> cartes)
{
    beginResetModel();
    _cartes.swap(cartes);
    endResetModel();
}

void ModeleMembres::oublierPhotos()
{
    _photos.clear();
    if (!_cartes.isEmpty()) emit dataChanged(index(0), index(int(_cartes.size()) - 1), {Qt::DecorationRole});
}

void ModeleMembres::ajouter(const QList<CarteMembre>& cartes)
{
    if (cartes.isEmpty()) return;
    beginInsertRows({}, int(_cartes.size()), int(_cartes.size() + cartes.size() - 1));
    _cartes += cartes;
    endInsertRows();
}

QVariant ModeleMembres::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= _cartes.size()) return {};
    const CarteMembre& c = _cartes.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return c.titre().simplified() + QLatin1Char('\n') + c.texte(CarteMembre::Civilite) + QStringLiteral(" • ") + c.texte(CarteMembre::TypeMembre) +
               QLatin1Char('\n') + c.texte(CarteMembre::Telephone) + QStringLiteral(" • ") + c.texte(CarteMembre::Iu);
    case Qt::DecorationRole: return avatar(c);
    default: return {};
    }
}

QIcon ModeleMembres::avatar(const CarteMembre& c) const
{
    const QString image = c.texte(CarteMembre::ImageName);
    if (!image.isEmpty()) {
        if (const QIcon* vu = _photos.object(image)) return *vu;
        auto* dessin = new QIcon(dessinerAvatar(c, tailleAvatar));
        const QIcon r = *dessin;
        _photos.insert(image, dessin);
        return r;
    }
    const QString cle = (c.octets(CarteMembre::TypeMembre) == "Effectif" ? QStringLiteral("effectif/") : QStringLiteral("autre/")) +
                        c.texte(CarteMembre::Nom).left(1).toUpper();
    const auto trouve = _disques.constFind(cle);
    if (trouve != _disques.cend()) return *trouve;
    return *_disques.insert(cle, QIcon(dessinerAvatar(c, tailleAvatar)));
}
}
