/*
 * Turns an amount of money into a quantity (amount divided by unit price) and puts that quantity
 * in the cart, through a bottom sheet or a full screen. Both hold a SaisieMontant, fed by the
 * shared on-screen keypad and by the physical keyboard, and redraw after each key. The sheet hands
 * its quantity to a callback. The screen sends named writes, as JSON, to EcrituresVentes, whose
 * appliers here insert, rewrite or delete the row in ventes and have the product's stock
 * recomputed in the same transaction.
 */
#include "ventes/ventes_par_total.h"

#include "components/barre_message.h"
#include "components/icone.h"
#include "components/navigateur.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/auto_sync_service.h"
#include "services/database_service.h"
#include "services/echec_base.h"
#include "services/iu_util.h"
#include "services/journal_attente.h"
#include "services/preferences_service.h"
#include "services/stock_service.h"
#include "ventes/ecrans_ventes.h"
#include "ventes/ecritures_ventes.h"
#include "ventes/panier.h"
#include "ventes/panier_feuille.h"

#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace zolt {

// Keeps the text a plain decimal number as it is typed. A second point is ignored, and a lone "0"
// is replaced by the next digit, so 0 then 5 gives "5" and 0 then 0 stays "0". The point is
// handled first so that "0" becomes "0." and cents can follow.
void SaisieMontant::touche(const QString& t)
{
    if (t == QLatin1String(".")) {
        if (!texte.contains(QLatin1Char('.'))) texte += t;
        return;
    }
    if (texte == QLatin1String("0"))
        texte = t;
    else
        texte += t;
}

// The text never becomes empty: "12." loses its last character and gives "12", while "7" falls
// back to "0", the state from which touche starts a new number.
void SaisieMontant::effacer() { texte = texte.size() < 2 ? QStringLiteral("0") : texte.left(texte.size() - 1); }

// The text is parsed again at each call, with two decimals allowed. The result tests false when
// the text is refused and then carries the message in erreur, so callers test it before they rely
// on valeur().
nombres::Saisie SaisieMontant::lue() const { return nombres::lireSaisie(texte, {.decimales = 2}); }

double SaisieMontant::valeur() const { return lue().valeur; }

// Builds the round keys as children of parent, but returns a layout that belongs to nobody until
// the caller passes it to setLayout. The two callbacks are copied into the connections, because
// the references received here may be gone by the time a key is clicked.
QGridLayout* claviersMontant(QWidget* parent, int diametre, const std::function<void(const QString&)>& touche,
                             const std::function<void()>& effacer)
{
    auto* g = new QGridLayout;
    g->setSpacing(qMax(6, diametre / 6));
    const QStringList touches{"7", "8", "9", "4", "5", "6", "1", "2", "3", ".", "0"};
    QFont f = parent->font();
    // The digits take about a third of the key, and never less than 14 px: a 60 px key gets
    // int(20.4) = 20 px.
    f.setPixelSize(qMax(14, int(diametre * 0.34)));
    f.setBold(true);
    for (int i = 0; i < touches.size(); ++i) {
        auto* b = new QPushButton(touches.at(i), parent);
        b->setObjectName(QStringLiteral("touche_") + touches.at(i));
        b->setAccessibleName(touches.at(i) == QLatin1String(".") ? QStringLiteral("Virgule") : touches.at(i));
        b->setFixedSize(diametre, diametre);
        b->setFont(f);
        // The keys refuse the focus, so that after a click the keyboard events still reach the
        // sheet or the screen, whose keyPressEvent handles typed digits.
        b->setFocusPolicy(Qt::NoFocus);
        b->setStyleSheet(QStringLiteral("QPushButton{border-radius:%1px;background:#ECEFF1;color:#0D1B2A;}"
                                        "QPushButton:pressed{background:#CFD8DC;}")
                             .arg(diametre / 2));
        const QString t = touches.at(i);
        QObject::connect(b, &QPushButton::clicked, parent, [touche, t] { touche(t); });
        // Three keys a row: "7" (index 0) lands at row 0, column 0, the point (index 9) at row 3,
        // column 0, and "0" (index 10) at row 3, column 1. That leaves row 3, column 2 free for
        // the erase key added after the loop.
        g->addWidget(b, i / 3, i % 3, Qt::AlignCenter);
    }
    auto* e = new QPushButton(parent);
    e->setObjectName(QStringLiteral("effacer"));
    e->setAccessibleName(QStringLiteral("Effacer"));
    e->setFixedSize(diametre, diametre);
    e->setFocusPolicy(Qt::NoFocus);
    poserIcone(e, QStringLiteral("backspace"), QColor("#C62828"));
    e->setIconSize(QSize(diametre / 2, diametre / 2));
    e->setStyleSheet(QStringLiteral("QPushButton{border-radius:%1px;background:#FFEBEE;}").arg(diametre / 2));
    QObject::connect(e, &QPushButton::clicked, parent, [effacer] { effacer(); });
    g->addWidget(e, 3, 2, Qt::AlignCenter);
    return g;
}

namespace {
// Digits, the point (or comma) and erase typed on the physical keyboard act as the keypad.
bool parTotalTouche(QKeyEvent* e, const std::function<void(const QString&)>& touche, const std::function<void()>& effacer)
{
    // The typed text is used rather than the key code, so digits work from the top row under any
    // layout and from the numeric pad.
    const QString t = e->text();
    if (t.size() == 1 && t.at(0).isDigit()) {
        touche(t);
        return true;
    }
    // A comma is passed on as a point, the one separator that SaisieMontant::touche recognises;
    // sent as it is, it would escape the check for a second separator.
    if (t == QLatin1String(".") || t == QLatin1String(",")) {
        touche(QStringLiteral("."));
        return true;
    }
    if (e->key() == Qt::Key_Backspace) {
        effacer();
        return true;
    }
    // False tells the caller that the event was not used, so it can look for Enter and then leave
    // the rest to its base class.
    return false;
}

QLabel* parTotalMontant(QWidget* parent)
{
    auto* l = new QLabel(QStringLiteral("0"), parent);
    l->setObjectName(QStringLiteral("montantSaisi"));
    l->setAccessibleName(QStringLiteral("Montant"));
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont f = l->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 2.2);
    l->setFont(f);
    return l;
}
}

// ---- Sheet ---------------------------------------------------------------------------------

VenteParTotalSheet::VenteParTotalSheet(QWidget* ecran, Entrees e, std::function<void(double)> ajouter)
    : FeuilleBas(ecran, 0.85, QStringLiteral("VenteParTotalSheet")), _e(std::move(e)), _ajouter(std::move(ajouter))
{
    auto* defil = new QScrollArea(panneau());
    defil->setWidgetResizable(true);
    defil->setFrameShape(QFrame::NoFrame);
    auto* contenu = new QWidget;
    auto* l = new QVBoxLayout(contenu);
    l->setContentsMargins(20, 10, 20, 16);
    auto* poignee = new QFrame;
    poignee->setFixedSize(42, 4);
    poignee->setStyleSheet(QStringLiteral("background:#D0D0D0;border-radius:2px;"));
    l->addWidget(poignee, 0, Qt::AlignHCenter);
    auto* titre = new QLabel(_e.produit);
    titre->setObjectName(QStringLiteral("titreFeuille"));
    titre->setAlignment(Qt::AlignCenter);
    titre->setWordWrap(true);
    titre->setStyleSheet(QStringLiteral("font-weight:bold;font-size:18px;"));
    // A long product name wraps, but is held to two text lines plus 12 px so that it cannot push
    // the keypad down.
    titre->setMaximumHeight(titre->fontMetrics().lineSpacing() * 2 + 12);
    l->addWidget(titre);
    // The unit price is shown for every article, whereas tax and discount appear only when above
    // zero, and stock only when the nature is "Produit".
    QString info = QStringLiteral("PU : ") + QString::number(_e.pv, 'f', 2) + QLatin1Char(' ') + _e.devise;
    if (_e.tva > 0) info += QStringLiteral("  •  TVA ") + QString::number(_e.tva, 'f', 0) + QStringLiteral(" %");
    if (_e.remise > 0) info += QStringLiteral("  •  Remise ") + QString::number(_e.remise, 'f', 2);
    if (_e.nature == QLatin1String("Produit")) info += QStringLiteral("  •  Stock ") + QString::number(_e.stock, 'f', 2);
    auto* li = new QLabel(info);
    li->setObjectName(QStringLiteral("infoProduit"));
    li->setAlignment(Qt::AlignCenter);
    li->setWordWrap(true);
    li->setStyleSheet(QStringLiteral("color:#757575;font-size:12px;"));
    l->addWidget(li);
    auto* carte = new QFrame;
    carte->setObjectName(QStringLiteral("carteMontant"));
    carte->setStyleSheet(QStringLiteral("QFrame#carteMontant{border:1px solid #CFD8DC;border-radius:10px;}"));
    auto* lc = new QVBoxLayout(carte);
    auto* lm = new QLabel(QStringLiteral("Montant à payer (") + _e.devise + QLatin1Char(')'));
    lm->setStyleSheet(QStringLiteral("color:#607D8B;"));
    lc->addWidget(lm);
    _montantLabel = parTotalMontant(carte);
    lc->addWidget(_montantLabel);
    l->addWidget(carte);
    _banniere = new QLabel;
    _banniere->setObjectName(QStringLiteral("banniere"));
    _banniere->setWordWrap(true);
    _banniere->setAlignment(Qt::AlignCenter);
    l->addWidget(_banniere);
    const int largeur = ecran->window()->width();
    // A key is 16 % of the window's width, held between 48 and 74 px: a 400 px window gives 64, a
    // 1000 px one is cut from 160 to 74.
    const int diametre = qBound(48, int(largeur * 0.16), 74);
    auto* clavier = new QWidget;
    clavier->setLayout(claviersMontant(clavier, diametre, [this](const QString& t) { _tape(t); }, [this] { _efface(); }));
    l->addWidget(clavier, 0, Qt::AlignHCenter);
    _bouton = new QPushButton(QStringLiteral("Ajouter"));
    _bouton->setObjectName(QStringLiteral("ajouterMontant"));
    poserIcone(_bouton, QStringLiteral("add_shopping_cart"), Qt::white);
    _bouton->setMinimumHeight(48);
    _bouton->setStyleSheet(QStringLiteral("QPushButton{background:#2E7D32;color:white;font-weight:bold;border-radius:8px;}"
                                          "QPushButton:disabled{background:#B0BEC5;}"));
    connect(_bouton, &QPushButton::clicked, this, &VenteParTotalSheet::_valider);
    l->addWidget(_bouton);
    defil->setWidget(contenu);
    auto* lp = new QVBoxLayout(panneau());
    lp->setContentsMargins(0, 0, 0, 0);
    lp->addWidget(defil);
    // Must come last, since it writes to the amount label, the banner and the button created
    // above.
    redessiner();
}

void VenteParTotalSheet::placerPanneau(const QSize& fenetre)
{
    // At most 85 % of the window's height, never wider than a comfortable keypad column.
    const int h = qMin(int(fenetre.height() * 0.85), 720);
    // The panel is centred and sits on the bottom edge. In a 1280 x 1024 window, the height is cut
    // from 870 to 720 and the width to 560, which places the panel at x = 360, y = 304.
    const int w = qMin(fenetre.width(), 560);
    panneau()->setGeometry((fenetre.width() - w) / 2, fenetre.height() - h, w, h);
}

// The amount divided by the net price: 5000 at a net 2000 gives 2.5. A price that is zero or
// negative gives 0 instead of a division by zero, and _peutAjouter then refuses it.
double VenteParTotalSheet::_quantite() const { return _prixNet() > 0 ? _montant() / _prixNet() : 0; }

bool VenteParTotalSheet::_peutAjouter() const
{
    return _prixNet() > 0 && _montant() > 0 && _quantite() > 0 && std::isfinite(_quantite()) && !_stockInsuffisant();
}

void VenteParTotalSheet::_tape(const QString& t)
{
    _saisie.touche(t);
    redessiner();
}

void VenteParTotalSheet::_efface()
{
    _saisie.effacer();
    redessiner();
}

// Tests _peutAjouter again because the Enter key comes here without going through the button,
// enabled or not. The quantity and the callback are copied to locals before fermer(), so nothing
// of the sheet is read once it has been closed.
void VenteParTotalSheet::_valider()
{
    if (!_peutAjouter()) return;
    const double q = _quantite();
    auto rappel = _ajouter;
    fermer();
    if (rappel) rappel(q);
}

void VenteParTotalSheet::keyPressEvent(QKeyEvent* e)
{
    if (parTotalTouche(e, [this](const QString& t) { _tape(t); }, [this] { _efface(); })) return;
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        _valider();
        return;
    }
    FeuilleBas::keyPressEvent(e);
}

// Shows one message, the first that applies: an invalid price comes before an unreadable amount,
// then missing stock, then the quantity, and last the prompt for an amount of zero. The button
// follows _peutAjouter, not the message. The quantity is rounded for display only: 1000 at a net
// 3000 shows 0.333, while _valider passes on the unrounded value.
void VenteParTotalSheet::redessiner()
{
    _montantLabel->setText(_saisie.texte);
    QString texte, couleur;
    if (!_prixValide()) {
        texte = QStringLiteral("Prix unitaire invalide : vente impossible.");
        couleur = QStringLiteral("#C62828");
    } else if (const nombres::Saisie lu = _saisie.lue(); !lu) {
        texte = lu.erreur;
        couleur = QStringLiteral("#C62828");
    } else if (_stockInsuffisant()) {
        texte = QStringLiteral("Stock insuffisant : ") + QString::number(_e.stock, 'f', 2) + QStringLiteral(" disponible(s).");
        couleur = QStringLiteral("#C62828");
    } else if (_montant() > 0) {
        texte = QStringLiteral("≈ ") + QString::number(_quantite(), 'f', 3) + QLatin1Char(' ') +
                (_isService() ? QStringLiteral("prestation(s)") : QStringLiteral("unité(s)"));
        couleur = QStringLiteral("#2E7D32");
    } else {
        texte = QStringLiteral("Saisissez le montant demandé par le client.");
        couleur = QStringLiteral("#546E7A");
    }
    _banniere->setText(texte);
    const QColor c(couleur);
    _banniere->setStyleSheet(QStringLiteral("QLabel{color:%1;background:rgba(%2,%3,%4,30);border-radius:8px;padding:8px;}")
                                 .arg(couleur)
                                 .arg(c.red())
                                 .arg(c.green())
                                 .arg(c.blue()));
    _bouton->setEnabled(_peutAjouter());
}

// ---- Screen --------------------------------------------------------------------------------

VentesParTotalScreen::VentesParTotalScreen(Entrees e, QWidget* parent)
    : EcranModule(QStringLiteral("VentesParTotalScreen"), e.produit, parent), _e(std::move(e))
{
    // The base class is built before _e, so the title has already been read from e.produit when e
    // is moved into the member. boutonPanier also receives _badge, which redessiner later uses
    // with the button to show the number of lines.
    _panier = boutonPanier(_badge);
    connect(_panier, &QToolButton::clicked, this, [this] { afficherArticlesVentes(); });
    ajouterAction(_panier);

    auto* corpsL = corps();
    // takeAt only detaches the item and leaves its ownership to the caller, hence the delete.
    // Without this removal, the old stretch would share the free height with the centred column
    // added below.
    delete corpsL->takeAt(corpsL->count() - 1);   // the module's stretch
    auto* colonne = new QVBoxLayout;
    auto* carte = new QFrame;
    carte->setObjectName(QStringLiteral("carteMontant"));
    carte->setStyleSheet(QStringLiteral("QFrame#carteMontant{border:1px solid #CFD8DC;border-radius:10px;}"));
    carte->setMaximumWidth(560);
    auto* lc = new QVBoxLayout(carte);
    _montantLabel = parTotalMontant(carte);
    lc->addWidget(_montantLabel);
    colonne->addWidget(carte);
    _alerte = new QLabel;
    _alerte->setObjectName(QStringLiteral("alerteStock"));
    _alerte->setStyleSheet(QStringLiteral("color:#C62828;font-weight:bold;"));
    _alerte->setAlignment(Qt::AlignCenter);
    colonne->addWidget(_alerte);
    auto* clavier = new QWidget;
    // A fifth of the window's width, kept to a size that leaves the button on screen.
    const int diametre = qBound(48, (window() ? window()->width() : 800) / 5, 76);
    clavier->setLayout(claviersMontant(clavier, diametre, [this](const QString& t) { _onKeyPressed(t); }, [this] { _onDeletePressed(); }));
    colonne->addWidget(clavier, 0, Qt::AlignHCenter);
    _ajouter = new QPushButton(QStringLiteral("Ajouter"));
    _ajouter->setObjectName(QStringLiteral("ajouterMontant"));
    _ajouter->setMinimumHeight(48);
    _ajouter->setMaximumWidth(560);
    _ajouter->setStyleSheet(QStringLiteral("QPushButton{background:#2E7D32;color:white;font-weight:bold;border-radius:8px;}"
                                           "QPushButton:disabled{background:#B0BEC5;}"));
    // Nobody awaits the task returned by _onAddPressed, so that coroutine catches its exceptions
    // and shows them itself.
    connect(_ajouter, &QPushButton::clicked, this, [this] { _onAddPressed(); });
    colonne->addWidget(_ajouter);
    colonne->addStretch();
    auto* centre = new QHBoxLayout;
    centre->addStretch();
    centre->addLayout(colonne, 1);
    centre->addStretch();
    corpsL->addLayout(centre, 1);
    setFocusPolicy(Qt::StrongFocus);
    // The quantity is worked out before the drawing, since redessiner reads _stockDepasse.
    // _getSalesCount then draws a second time once it has the number for the badge.
    _calculateQuantity();
    redessiner();
    _getSalesCount();
}

void VentesParTotalScreen::_calculateQuantity()
{
    // With a price of 2000, an amount of 5000 gives 2.5, which is over a stock of 2. With a price
    // of 0, the division gives infinity, or NaN for an amount of 0; both fail isfinite and count
    // as over the stock.
    const double montant = _saisie.valeur();
    _quantite = montant / _e.pv;
    // A quantity that is no finite number (no price) is never within the stock.
    _stockDepasse = !(std::isfinite(_quantite)) || _quantite > _e.stock;
}

void VentesParTotalScreen::_onKeyPressed(const QString& t)
{
    _saisie.touche(t);
    _calculateQuantity();
    redessiner();
}

void VentesParTotalScreen::_onDeletePressed()
{
    _saisie.effacer();
    _calculateQuantity();
    redessiner();
}

void VentesParTotalScreen::keyPressEvent(QKeyEvent* e)
{
    if (parTotalTouche(e, [this](const QString& t) { _onKeyPressed(t); }, [this] { _onDeletePressed(); })) return;
    // Enter follows the button's state, so a refused amount, a lack of stock or an addition under
    // way blocks it as it blocks a click.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && _ajouter->isEnabled()) {
        _onAddPressed();
        return;
    }
    EcranModule::keyPressEvent(e);
}

void VentesParTotalScreen::redessiner()
{
    _montantLabel->setText(_saisie.texte);
    // An amount past the bound of typed amounts, or with more than cents, adds nothing.
    const nombres::Saisie lu = _saisie.lue();
    // A refused amount hides the stock alert, because the quantity drawn from an unreadable text
    // means nothing. The label is hidden when there is neither problem.
    _alerte->setText(!lu            ? lu.erreur
                     : _stockDepasse ? QStringLiteral("Stock insuffisant (") + QString::number(_e.stock, 'f', 2) + QStringLiteral(" disponible)")
                                     : QString());
    _alerte->setVisible(!lu || _stockDepasse);
    // _ajoutEnCours is part of the test because keys can still be typed during the write, and each
    // one redraws; without it, a redraw would enable the button again too early.
    _ajouter->setEnabled(lu && !_stockDepasse && !_ajoutEnCours);
    montrerNombrePanier(_panier, _badge, _nombre);
}

// Counts the cart's lines, not the quantities: rows of the current invoice with status "3", for
// this idm and id_suc. With no invoice, or when the query fails, _nombre keeps its former value
// and the reason goes to the journal.
void VentesParTotalScreen::_getSalesCount()
{
    const auto& p = prefs();
    const QString id = p.texte(QStringLiteral("id"));
    if (id.isEmpty()) {
        journal(QStringLiteral("L'identifiant de facture est vide dans les SharedPreferences."));
        return;
    }
    try {
        _nombre = bdd().db()
                      .scalaire(QStringLiteral("SELECT COUNT(*) as count FROM ventes WHERE status = ? AND facture = ? AND idm = ? AND id_suc = ?"),
                                {QStringLiteral("3"), id, p.texte(QStringLiteral("idm")), p.texte(QStringLiteral("idsuc"))})
                      .toInt();
        redessiner();
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur lors du comptage des ventes : ") + QString::fromUtf8(e.what()));
    }
}

namespace {
// The screen's writes as data, made by these appliers in their turn of the sales' line (after a
// long write, or at the next start when the program was killed during it).
QJsonObject entreesEnDonnees(const VentesParTotalScreen::Entrees& e)
{
    // The id travels as a double, the number type of JSON, which is exact up to 2^53. The keys
    // must match those read by entreesDesDonnees.
    return {{"nature", e.nature},   {"idCategorie", e.idCategorie}, {"barcode", e.barcode}, {"idProduit", double(e.idProduit)},
            {"produit", e.produit}, {"pa", e.pa},                   {"pv", e.pv},           {"stock", e.stock},
            {"tva", e.tva},         {"quantitePanier", e.quantitePanier}};
}

// A missing key raises no error: it reads as an empty string or 0. A field that ecrire comes to
// need must therefore be added to both conversions.
VentesParTotalScreen::Entrees entreesDesDonnees(const QJsonObject& o)
{
    VentesParTotalScreen::Entrees e;
    e.nature = o.value("nature").toString();
    e.idCategorie = o.value("idCategorie").toString();
    e.barcode = o.value("barcode").toString();
    e.idProduit = qint64(o.value("idProduit").toDouble());
    e.produit = o.value("produit").toString();
    e.pa = o.value("pa").toDouble();
    e.pv = o.value("pv").toDouble();
    e.stock = o.value("stock").toDouble();
    e.tva = o.value("tva").toDouble();
    e.quantitePanier = o.value("quantitePanier").toDouble();
    return e;
}

// The line taken off the cart, its product's stock given back.
void supprimerLigneParTotal(const QVariantMap& ligne)
{
    bdd().transaction([&](Transaction& t) {
        // The stock functions need the product's own barcode, idm and id_suc, so these come from
        // its row in produits and not from the cart line. If the product no longer exists, the
        // three stay empty and only the sale row is deleted.
        const Lignes fiche = t.rawQuery(QStringLiteral("SELECT barcode, idm, id_suc FROM produits WHERE id = ? LIMIT 1"), {ligne.value("id_produit")});
        QString bc, idm, suc;
        if (!fiche.isEmpty()) {
            bc = StockService::bcStr(fiche.first().value("barcode"));
            idm = fiche.first().value("idm").toString();
            suc = fiche.first().value("id_suc").toString();
        }
        const bool etapes = ligne.value("nature").toString() != QLatin1String("Service") && !bc.isEmpty() && !idm.isEmpty() && !suc.isEmpty();
        if (etapes) StockService::ensureReportInitial(t, bc, suc, idm);
        t.remove(QStringLiteral("ventes"), QStringLiteral("id = ?"), {ligne.value("id")});
        // Runs after the delete and in the same transaction, so the recomputed stock no longer
        // counts the removed line, and a failure undoes both.
        if (etapes) StockService::recomputeProduit(t, bc, suc, idm);
    });
    AutoSyncService::instance().notifyWrite(QStringLiteral("ventes"));
}

// The name is the link with supprimer, which passes the same string along with the row under
// "ligne". The applier works from this data alone, because the screen may be gone when its turn
// comes.
const InscriptionEcriture suppressionParTotal{"parTotal.suppression", [](const QJsonObject& d) {
    supprimerLigneParTotal(d.value("ligne").toObject().toVariantMap());
    return QJsonValue();
}};
}

const InscriptionEcriture VentesParTotalScreen::ligneParTotal{"parTotal.ligne", [](const QJsonObject& d) {
    ecrire(entreesDesDonnees(d.value("entrees").toObject()), d.value("quantite").toDouble());
    return QJsonValue();
}};

// Called from the applier without a screen: it uses only its arguments, the preferences and the
// database. It keeps one line per product and invoice, by inserting the full row or rewriting the
// one already there.
void VentesParTotalScreen::ecrire(const Entrees& e, double quantite)
{
    const auto& p = prefs();
    // "no" stands for a key that is absent from the preferences; a key that is present but empty
    // stays empty.
    auto ouNo = [&](const char* cle) {
        const QString v = p.texte(QString::fromLatin1(cle));
        return p.contient(QString::fromLatin1(cle)) ? v : QStringLiteral("no");
    };
    const QString facture = ouNo("id"), idm = ouNo("idm"), idSuc = ouNo("idsuc");
    const DroitsVente d = DroitsVente::depuis(p);
    const bool produit = e.nature == QLatin1String("Produit");
    const QDateTime m = Horloge::maintenant();
    const Lignes fiche = bdd().rawQuery(QStringLiteral("SELECT qte, devise FROM produits WHERE id = ? LIMIT 1"), {e.idProduit});
    // The currency is the product's own, else the one in the preferences, else "FC".
    QString devise = fiche.isEmpty() ? QString() : fiche.first().value("devise").toString();
    if (devise.isEmpty()) devise = p.texte(QStringLiteral("devise"), QStringLiteral("FC"));
    // The tax is a part computed on the total: 2.5 units at 2000 with a rate of 16 give tot_pv
    // 5000 and tva 800. Status "3" is what the cart's queries in this screen look for.
    QVariantMap l{{"produit", e.produit}, {"id_produit", e.idProduit}, {"qte", quantite}, {"qte_vente", quantite},
                  {"pa", e.pa}, {"pv", e.pv}, {"mois", m.toString(QStringLiteral("MM"))}, {"annee", m.toString(QStringLiteral("yyyy"))},
                  {"id_categorie", e.idCategorie}, {"facture", facture}, {"date_operation", m.toString(QStringLiteral("yyyy-MM-dd"))},
                  {"remise", 0.0}, {"tva", quantite * e.pv * e.tva / 100}, {"user", ouNo("nom")}, {"status", QStringLiteral("3")},
                  {"idm", idm}, {"id_suc", idSuc}, {"tot_pa", e.pa * quantite}, {"tot_pv", e.pv * quantite},
                  {"mode_paiement", QStringLiteral("Cash")}, {"operation", QStringLiteral("Sortie")}, {"id_user", ouNo("email")},
                  {"iu", newIu(p.texte(QStringLiteral("id")))}, {"barcode", e.barcode}, {"nature", e.nature}, {"devise", devise}};
    if (produit) {
        l.insert(QStringLiteral("vendre_sans_stock"), d.sansStock ? QStringLiteral("oui") : QStringLiteral("non"));
        l.insert(QStringLiteral("etat"), QStringLiteral("no"));
    } else {
        l.insert(QStringLiteral("client"), QString());
        l.insert(QStringLiteral("tel_client"), QString());
    }
    // The new figures replace those of the existing line and are not added to them: a line of 2
    // rewritten with 2.5 ends at 2.5. The totals and the tax are rewritten with the quantity so
    // that the row stays consistent.
    const QVariantMap reecriture{{"qte", quantite}, {"qte_vente", quantite}, {"remise", 0.0}, {"tot_pa", e.pa * quantite},
                                 {"tot_pv", e.pv * quantite}, {"tva", quantite * e.pv * e.tva / 100}, {"nature", e.nature},
                                 {"date_operation", m.toString(QStringLiteral("yyyy-MM-dd"))}, {"etat", QStringLiteral("no")}};
    const QString cherche = QStringLiteral("SELECT id FROM ventes WHERE id_produit = ? AND status = '3' AND idm = ? AND id_suc = ? AND facture = ? LIMIT 1");
    const QVariantList args{QString::number(e.idProduit), idm, idSuc, facture};
    // Articles other than "Produit" have no stock to recompute, so a single insert or update is
    // enough, without a transaction.
    if (!produit) {
        const Lignes trouvees = bdd().rawQuery(cherche, args);
        if (trouvees.isEmpty())
            bdd().insert(QStringLiteral("ventes"), l, Conflit::Remplacer);
        else
            bdd().update(QStringLiteral("ventes"), reecriture, QStringLiteral("id = ?"), {trouvees.first().value("id")});
        return;
    }
    // The stock steps are left out when the seller may sell without stock, or when there is no
    // barcode to identify the product by.
    const bool etapes = !d.sansStock && !e.barcode.isEmpty();
    // The search for an existing line is inside the transaction with the write that depends on it.
    // The recomputation comes last so that it sees the new quantity, and if a step throws, the
    // line and the stock both stay as they were.
    bdd().transaction([&](Transaction& t) {
        if (etapes) StockService::ensureReportInitial(t, e.barcode, idSuc, idm);
        const Lignes trouvees = t.rawQuery(cherche, args);
        if (trouvees.isEmpty())
            t.insert(QStringLiteral("ventes"), l, Conflit::Remplacer);
        else
            t.update(QStringLiteral("ventes"), reecriture, QStringLiteral("id = ?"), {trouvees.first().value("id")});
        if (etapes) StockService::recomputeProduit(t, e.barcode, idSuc, idm);
    });
    AutoSyncService::instance().notifyWrite(QStringLiteral("ventes"));
}

// Checks the stock again, queues the line, then replaces this screen with a new VentesScreen. A
// failure leaves the screen in place, with the typed amount kept and the button active again.
QCoro::Task<> VentesParTotalScreen::_onAddPressed()
{
    // A second press while the line waits for a long write to end adds nothing more.
    if (_stockDepasse || !_saisie.lue() || _ajoutEnCours) co_return;
    // The screen can be destroyed while the coroutine waits, so self is tested after the wait
    // before any member is touched.
    QPointer<VentesParTotalScreen> self(this);
    const double q = _quantite;
    // What the cart already holds of this product is added back, since the write replaces that
    // line: a stock of 3 with 2 in the cart leaves 5 to sell.
    const double dispo0 = _e.stock + _e.quantitePanier;
    journal(QStringLiteral("Valeur saisie: ") + _saisie.texte);
    journal(QStringLiteral("Quantité calculée: ") + QString::number(q));
    journal(QStringLiteral("Quantité stock : ") + QString::number(dispo0));
    journal(QStringLiteral("Quantité restant : ") + QString::number(dispo0 - q));
    try {
        // No line may carry a quantity that is not a finite number (an amount for a free product).
        if (!std::isfinite(q) || q < 0) throw std::runtime_error("Quantité invalide");
        if (_e.nature == QLatin1String("Produit")) {
            const DroitsVente d = DroitsVente::depuis(prefs());
            double dispo = dispo0;
            // The stock in the database may have changed since the screen was opened, so it takes
            // the place of the figure computed above, which serves only if the product's row is
            // not found.
            const Lignes fiche = bdd().rawQuery(QStringLiteral("SELECT qte FROM produits WHERE id = ? LIMIT 1"), {_e.idProduit});
            if (!fiche.isEmpty()) dispo = Panier::nombre(fiche.first().value("qte"));
            if (!d.depassementPermis() && dispo < q) {
                BarreMessage::afficher(this, QStringLiteral("Stock insuffisant pour cette vente."), BarreMessage::rouge(), 4000);
                co_return;
            }
        }
        // Set before the wait, with nothing between the stock check and here that gives control
        // back to the event loop, so a second press finds the flag up.
        _ajoutEnCours = true;
        _ajouter->setEnabled(false);
        co_await EcrituresVentes::ecrire(QStringLiteral("parTotal.ligne"), {{"entrees", entreesEnDonnees(_e)}, {"quantite", q}});
        if (!self) co_return;
        if (Navigateur* n = navigateurDe(this)) n->replaceScreen(this, new VentesScreen);
    } catch (const std::exception& e) {
        if (self) BarreMessage::afficher(this, QStringLiteral("Erreur: ") + texteEchec(e, QStringLiteral("L'article n'a pas été ajouté au panier.")),
                                         BarreMessage::rouge(), 4000);
    }
    // Replacing the screen may have destroyed it, hence one more test. The lines below also run
    // after a caught exception, which is what makes a new try possible.
    if (!self) co_return;
    _ajoutEnCours = false;
    redessiner();
}

// Opens the cart sheet on the rows that _getSalesCount counts, with the same four conditions.
// Without an invoice nothing opens, and a failed read is both logged and shown.
QCoro::Task<> VentesParTotalScreen::afficherArticlesVentes()
{
    const auto& p = prefs();
    const QString id = p.texte(QStringLiteral("id"));
    if (id.isEmpty()) {
        journal(QStringLiteral("ID de facture vide"));
        co_return;
    }
    Lignes lignes;
    try {
        lignes = bdd().rawQuery(QStringLiteral("SELECT * FROM ventes WHERE status = ? AND facture = ? AND idm = ? AND id_suc = ?"),
                                {QStringLiteral("3"), id, p.texte(QStringLiteral("idm")), p.texte(QStringLiteral("idsuc"))});
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur: ") + QString::fromUtf8(e.what()));
        BarreMessage::afficher(this, QStringLiteral("Erreur: ") + texteEchec(e, QStringLiteral("Le panier n'a pas pu être lu.")), BarreMessage::rouge(), 4000);
        co_return;
    }
    auto* f = new FeuillePanier(this, lignes, false);
    // The sheet can be closed and destroyed while a deletion waits for its confirmation, so the
    // connection below keeps a guarded pointer that turns null instead of f itself.
    QPointer<FeuilleBas> garde(f);
    connect(f, &FeuillePanier::codeChoisi, this, [this](const QString& bc) {
        BarreMessage::afficher(this, QStringLiteral("Code-barres: ") + (bc.isEmpty() ? QStringLiteral("N/A") : bc), BarreMessage::neutre(), 2000);
    });
    connect(f, &FeuillePanier::suppressionDemandee, this, [this, garde](const QVariantMap& l) { supprimer(l, garde); });
    f->ouvrir();
}

// The line and the pointer are taken by value because the coroutine goes on after the signal that
// started it has returned; a reference to the signal's argument would no longer be valid after the
// first wait.
QCoro::Task<> VentesParTotalScreen::supprimer(QVariantMap ligne, QPointer<FeuilleBas> feuille)
{
    QPointer<VentesParTotalScreen> self(this);
    const bool oui = co_await confirmerSuppressionLigne(this, ligne.value("produit").toString());
    // Covers both a refusal and a screen destroyed while the question was displayed.
    if (!oui || !self) co_return;
    try {
        co_await EcrituresVentes::ecrire(QStringLiteral("parTotal.suppression"), {{"ligne", QJsonObject::fromVariantMap(ligne)}});
        if (!self) co_return;
        BarreMessage::afficher(self, QStringLiteral("Article supprimé avec succès"), BarreMessage::vert(), 4000);
        // The screen is replaced, which loads the cart afresh, only if the sheet is still open; a
        // user who has closed it meanwhile stays where they are.
        if (feuille && !feuille->estFermee()) {
            feuille->fermer();
            if (Navigateur* n = navigateurDe(self)) n->replaceScreen(self, new VentesScreen);
        }
    } catch (const std::exception& e) {
        if (self)
            BarreMessage::afficher(self, QStringLiteral("Erreur lors de la suppression: ") + texteEchec(e, QStringLiteral("La ligne n'a pas été supprimée.")),
                                   BarreMessage::rouge(), 4000);
    }
}
}
