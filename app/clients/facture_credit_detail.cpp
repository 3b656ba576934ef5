/*
 * Shows one credit invoice: its balance, then a card per article with, when the caller allows it,
 * a button to take the article off. Loading starts from the constructor, from a retry and after a
 * removal; it reads the articles and the balance through CreditService and rebuilds the whole
 * column. A removal asks first, writes, then loads again, so the figures shown come from a new
 * read and not from a local correction. Loading and removal are coroutines that test a QPointer
 * after waiting, as the screen may have been destroyed meanwhile.
 */
#include "clients/facture_credit_detail.h"
#include "ecrans_secteur/pages_chargement.h"
#include "components/barre_message.h"
#include "components/etat_ecran.h"
#include "components/icone.h"
#include "impression/ui_impression.h"
#include "services/credit_service.h"
#include "services/echec_base.h"
#include "services/nombres.h"
#include <QDialog>
#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace zolt {

namespace detail_facture {
double nombreLigne(const QVariant& v) { return nombres::lireMontant(v); }
QString montantLigne(double v) { return nombres::montantDeuxDecimales(v); }

// Only asks the question; the writing is done by _retirer once this gives true.
QCoro::Task<bool> confirmerRetrait(QWidget* ecran, QString produit, double qte)
{
    const pages_chargement::Confirmation c{QStringLiteral("dialogueRetirerArticle"), QStringLiteral("Retirer l'article"), QStringLiteral("texteRetrait"),
                                        QStringLiteral("Retirer « ") + produit + QStringLiteral(" » (qté ") + nombres::tauxCourt(qte) +
                                            QStringLiteral(") de la facture ?\n\nLa quantité est remise en stock et le dû est recalculé."),
                                        QStringLiteral("annulerRetrait"), QStringLiteral("Retirer"), QStringLiteral("confirmerRetrait")};
    const bool oui = co_await pages_chargement::confirmerSuppression(ecran, c);
    co_return oui;
}
}
using namespace detail_facture;

QString CreditFactureDetailScreen::quantiteCarte(double q)
{
    // Whole quantities lose their decimals: 3.0 gives « 3 », 2.5 gives « 2.50 ». The integer cast
    // matters for large values, as the default conversion of a double keeps six significant digits
    // and would turn 1234567 into an exponent form.
    if (std::fmod(q, 1.0) == 0) return QString::number(qint64(q));
    return QString::number(q, 'f', 2);
}

CreditFactureDetailScreen::CreditFactureDetailScreen(QString facture, QString client, bool peutRetirer, QWidget* parent)
    : QWidget(parent), _facture(std::move(facture)), _client(std::move(client)), _peutRetirer(peutRetirer)
{
    setObjectName(QStringLiteral("CreditFactureDetailScreen"));
    QVBoxLayout* racine = pages_chargement::colonneAvecBarre(this, QStringLiteral("Facture ") + _facture);

    // The returned task can be dropped: a QCoro task starts at once and runs on without its
    // handle.
    const auto chargement = pages_chargement::creerPagesChargement(this, [this] { _load(); });
    _pages = chargement.pages;
    _erreur = chargement.erreur;
    racine->addWidget(_pages, 1);

    auto* defile = new QScrollArea(_pages);
    defile->setWidgetResizable(true);
    defile->setFrameShape(QFrame::NoFrame);
    _contenu = new QWidget(defile);
    _colonne = new QVBoxLayout(_contenu);
    _colonne->setContentsMargins(16, 14, 16, 14);
    _colonne->setSpacing(10);
    defile->setWidget(_contenu);
    // The position counts: this page is appended after those of the helper, and _load selects it
    // as index 2.
    _pages->addWidget(defile);
    // Comes last because _load runs at once up to its first wait and already uses _pages.
    _load();
}

QCoro::Task<> CreditFactureDetailScreen::_load()
{
    QPointer<CreditFactureDetailScreen> moi(this);
    _chargement = true;
    _pages->setCurrentIndex(0);
    // Results are gathered in locals and reach the fields only on success, so a failed reload
    // leaves the previous rows and balance in place.
    QList<QVariantMap> lignes;
    std::optional<QVariantMap> solde;
    QString erreur;
    try {
        CreditService credit;
        lignes = co_await credit.articlesFacture(_facture);
        // Needed before the next call, which reads _client from the screen.
        if (!moi) co_return;
        const QList<QVariantMap> impayees = co_await credit.facturesNonSoldees(_client);
        // The balance comes from the customer's unpaid invoices. An invoice missing from that list
        // leaves it empty, and afficher then shows zeros without a currency.
        for (const QVariantMap& f : impayees)
            if (f.value(QStringLiteral("facture")).toString() == _facture) solde = f;
    } catch (const SqliteErreur& e) {
        erreur = messageEchecBase(e, QStringLiteral("Les articles de la facture n'ont pas pu être chargés."));
    } catch (const std::exception& e) {
        erreur = QString::fromUtf8(e.what());
    }
    if (!moi) co_return;
    _chargement = false;
    if (!erreur.isEmpty()) {
        pages_chargement::afficherEchecChargement({_pages, _erreur}, erreur);
    } else {
        _lignes = lignes;
        _solde = solde;
        afficher();
        _pages->setCurrentIndex(2);
    }
    // Emitted after a failure as well as a success, once the page has been chosen; a screen
    // destroyed during the wait emits nothing.
    emit charge();
}

void CreditFactureDetailScreen::afficher()
{
    // takeAt hands over the layout item but not its widget, which belongs to _contenu, so both are
    // released. The widget goes through deleteLater, which puts off its destruction until control
    // is back in the event loop. The final stretch has no widget, hence the test.
    while (QLayoutItem* it = _colonne->takeAt(0)) {
        if (QWidget* w = it->widget()) w->deleteLater();
        delete it;
    }
    const double total = _solde ? nombreLigne(_solde->value(QStringLiteral("total"))) : 0;
    const double paye = _solde ? nombreLigne(_solde->value(QStringLiteral("paye"))) : 0;
    const double reste = _solde ? nombreLigne(_solde->value(QStringLiteral("reste"))) : 0;
    const QString devise = _solde ? _solde->value(QStringLiteral("devise")).toString() : QString();

    auto* resume = new QFrame(_contenu);
    resume->setObjectName(QStringLiteral("resumeFacture"));
    resume->setFrameShape(QFrame::StyledPanel);
    auto* lr = new QVBoxLayout(resume);
    auto* nom = new QLabel(_client, resume);
    nom->setObjectName(QStringLiteral("nomClient"));
    nom->setStyleSheet(QStringLiteral("font-weight:bold;font-size:15px;"));
    lr->addWidget(nom);
    const auto ligneSolde = [&](const QString& libelle, double v, const QString& objet) {
        auto* lab = new QLabel(libelle + montantLigne(v) + QLatin1Char(' ') + devise, resume);
        lab->setObjectName(objet);
        lr->addWidget(lab);
        return lab;
    };
    ligneSolde(QStringLiteral("Total : "), total, QStringLiteral("totalFacture"));
    ligneSolde(QStringLiteral("Payé : "), paye, QStringLiteral("payeFacture"));
    auto* labReste = ligneSolde(QStringLiteral("Reste : "), reste, QStringLiteral("resteFacture"));
    // Red while something is still owed; zero, which includes an invoice without a balance, is
    // green.
    labReste->setStyleSheet(QStringLiteral("font-weight:bold;color:%1;").arg(reste > 0 ? QStringLiteral("#C62828") : QStringLiteral("#1B5E20")));
    _colonne->addWidget(resume);

    auto* titre = new QLabel(QStringLiteral("Articles"), _contenu);
    titre->setObjectName(QStringLiteral("titreArticles"));
    titre->setStyleSheet(QStringLiteral("font-weight:bold;font-size:15px;"));
    _colonne->addWidget(titre);

    // Numbers the object names from 0 at each rebuild, so carteArticle_2 and retirer_2 belong to
    // the same row.
    int i = 0;
    for (const QVariantMap& l : _lignes) {
        auto* carte = new QFrame(_contenu);
        carte->setObjectName(QStringLiteral("carteArticle_%1").arg(i));
        carte->setFrameShape(QFrame::StyledPanel);
        auto* h = new QHBoxLayout(carte);
        auto* textes = new QVBoxLayout;
        auto* produit = new QLabel(l.value(QStringLiteral("produit")).toString(), carte);
        produit->setObjectName(QStringLiteral("produit"));
        produit->setStyleSheet(QStringLiteral("font-weight:bold;"));
        // The line total is the stored tot_pv, not quantity times price worked out here, and the
        // currency is the row's own, not that of the balance.
        auto* detail = new QLabel(quantiteCarte(nombreLigne(l.value(QStringLiteral("qte")))) + QStringLiteral(" × ") +
                                      montantLigne(nombreLigne(l.value(QStringLiteral("pv")))) + QStringLiteral(" = ") +
                                      montantLigne(nombreLigne(l.value(QStringLiteral("tot_pv")))) + QLatin1Char(' ') +
                                      l.value(QStringLiteral("devise")).toString(),
                                  carte);
        detail->setObjectName(QStringLiteral("detail"));
        textes->addWidget(produit);
        textes->addWidget(detail);
        h->addLayout(textes, 1);
        if (_peutRetirer) {
            auto* retirer = boutonIcone(QStringLiteral("remove_circle"), QStringLiteral("Retirer (retour stock)"), carte,
                                        QStringLiteral("retirer_%1").arg(i));
            poserIcone(retirer, QStringLiteral("remove_circle"), QColor(0xC6, 0x28, 0x28));
            retirer->setAutoRaise(true);
            // The handler keeps its own copy of the row, because a later load replaces _lignes.
            const QVariantMap ligne = l;
            connect(retirer, &QToolButton::clicked, this, [this, ligne] { _retirer(ligne); });
            h->addWidget(retirer);
        }
        _colonne->addWidget(carte);
        ++i;
    }
    if (!_peutRetirer) {
        auto* note = new QLabel(QStringLiteral("Seul un Administrateur peut retirer un article."), _contenu);
        note->setObjectName(QStringLiteral("noteAdministrateur"));
        note->setStyleSheet(QStringLiteral("color:#757575;font-style:italic;"));
        _colonne->addWidget(note);
    }
    _colonne->addStretch(1);
}

// The row is taken by value: the coroutine waits several times, and the rebuild at the end deletes
// the button whose handler held the original.
QCoro::Task<> CreditFactureDetailScreen::_retirer(QVariantMap ligne)
{
    QPointer<CreditFactureDetailScreen> moi(this);
    const bool oui = co_await confirmerRetrait(this, ligne.value(QStringLiteral("produit")).toString(), nombreLigne(ligne.value(QStringLiteral("qte"))));
    // The screen is tested before _facture and _client are read; a refusal ends here with nothing
    // written or reloaded.
    if (!moi || !oui) co_return;
    // The invoice and the customer are set from the screen, replacing such keys if the row already
    // has them, so the service receives them with the article.
    ligne.insert(QStringLiteral("facture"), _facture);
    ligne.insert(QStringLiteral("client"), _client);
    QString erreur;
    try {
        CreditService credit;
        co_await credit.retirerArticle(ligne);
    } catch (const SqliteErreur& e) {
        erreur = messageEchecBase(e, QStringLiteral("L'article n'a pas été retiré."));
    } catch (const std::exception& e) {
        erreur = QStringLiteral("Erreur: ") + QString::fromUtf8(e.what());
    }
    if (!moi) co_return;
    if (!erreur.isEmpty()) BarreMessage::afficher(this, erreur, BarreMessage::rouge());
    // Runs after a failure too, so the cards are read again whatever became of the removal.
    co_await _load();
}
}
