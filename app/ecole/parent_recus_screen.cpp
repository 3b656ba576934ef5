/*
 * Lists one child's fee receipts as cards and builds the PDF of a chosen receipt again. A load
 * asks the server for the receipts, checks the answer's shape and stores the school, the learner,
 * the tutor, the fee situation and the grouped receipts in members, from which redessiner picks
 * the page and rebuilds the cards. A reprint joins those members to the chosen receipt and, when
 * it names a school year, to that year's fee situation. Both are coroutines that may resume after
 * the screen is destroyed, so they test a QPointer after each server wait.
 */
#include "ecole/parent_recus_screen.h"
#include "components/barre_message.h"
#include "components/icone.h"
#include "ecole/parent_api.h"
#include "ecole/parent_outils.h"
#include "impression/options_rapport.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace zolt {

namespace {
// The answer of get_recus in a shape the screen can read: data a list of objects, ecole and
// apprenant objects when present, situation a list of objects when present.
bool reponseRecusLisible(const QJsonObject& o)
{
    const auto listeObjets = &ParentApi::listeDObjets;
    // This check gives regrouper its precondition that every item is an object.
    if (!listeObjets(o.value(QStringLiteral("data")))) return false;
    // An absent key passes, but a key present with null does not: "ecole": null makes the whole
    // answer unreadable.
    for (const char* c : {"ecole", "apprenant"})
        if (o.contains(QLatin1String(c)) && !o.value(QLatin1String(c)).isObject()) return false;
    return !o.contains(QStringLiteral("situation")) || listeObjets(o.value(QStringLiteral("situation")));
}

// A value that is not an array gives an empty list, and an element that is not an object would
// become an empty object.
QList<QJsonObject> objetsDe(const QJsonValue& v)
{
    QList<QJsonObject> r;
    for (const QJsonValue& e : v.toArray()) r << e.toObject();
    return r;
}
}

ParentRecusScreen::ParentRecusScreen(const QString& telephone, const QString& idm, const QVariantMap& enfant, QWidget* parent)
    : QWidget(parent), _telephone(telephone), _idm(idm), _enfant(enfant)
{
    setObjectName(QStringLiteral("ParentRecusScreen"));
    // The pages are added in the order redessiner counts on: waiting 0, message 1, cards 2, no
    // receipt 3.
    _pages = parent_ui::pagesAvecAttente(this, parent_ui::bandeauRetour(this, QStringLiteral("Reçus")), QStringLiteral("chargementRecus"));
    _texteMessage = parent_ui::texteGris(QString(), _pages);
    _texteMessage->setObjectName(QStringLiteral("messageRecus"));
    _pages->addWidget(_texteMessage);
    QWidget* col = nullptr;
    _pages->addWidget(parent_ui::zoneCentree(_pages, 760, &col));
    _cartes = new QVBoxLayout(col);
    _cartes->setSpacing(10);
    auto* vide = parent_ui::texteGris(QStringLiteral("Aucun reçu pour cet apprenant."), _pages);
    vide->setObjectName(QStringLiteral("aucunRecu"));
    _pages->addWidget(vide);

    // The desktop's pull-to-refresh, on the list only.
    auto* f5 = new QShortcut(QKeySequence::Refresh, this);
    // Ignored during a load, so that two answers cannot compete for the same members, and during a
    // reprint.
    connect(f5, &QShortcut::activated, this, [this] {
        if (!_loading && _message.isEmpty() && !_recus.isEmpty() && !_attente) _load();
    });
    redessiner();
    // The returned task is dropped: a QCoro task starts at once and runs on without being awaited.
    _load();
}

QString ParentRecusScreen::_nom() const
{
    const QString n = ParentApi::texte(_enfant, "nom_complet");
    return n.isEmpty() ? QStringLiteral("Apprenant") : n;
}

QString ParentRecusScreen::_classe() const { return ParentApi::texte(_enfant, "classe_nom"); }

QWidget* ParentRecusScreen::_recuCard(const RecuParent& r)
{
    auto* f = new QFrame;
    f->setObjectName(QStringLiteral("carteRecu"));
    f->setStyleSheet(QStringLiteral("QFrame#carteRecu{background:white;border:1px solid #E0E0E0;border-radius:12px;}"));
    auto* l = new QVBoxLayout(f);
    auto* tete = new QHBoxLayout;
    auto* icone = new QLabel(f);
    poserIcone(icone, QStringLiteral("receipt_long"), 22, QColor(0x00, 0x20, 0x60));
    tete->addWidget(icone);
    // The label holds HTML, so the number is escaped here, while the accessible name below takes
    // it as plain text.
    auto* numero = new QLabel(QStringLiteral("Reçu N° <b>%1</b>").arg(r.facture.toHtmlEscaped()), f);
    numero->setObjectName(QStringLiteral("numeroRecu"));
    numero->setAccessibleName(QStringLiteral("Reçu N° ") + r.facture);
    tete->addWidget(numero, 1);
    auto* total = new QLabel(recus_parent::texteTotaux(recus_parent::totaux(r.lignes, "pv")), f);
    total->setObjectName(QStringLiteral("totalRecu"));
    total->setStyleSheet(QStringLiteral("font-weight:bold;color:#1B5E20;"));
    tete->addWidget(total);
    l->addLayout(tete);
    auto* detail = new QLabel(r.texteDate() + QStringLiteral("   •   ") + r.mode + QStringLiteral("   •   ") + QString::number(r.lignes.size()) +
                                  QStringLiteral(" frais"),
                              f);
    detail->setObjectName(QStringLiteral("detailRecu"));
    detail->setStyleSheet(QStringLiteral("color:grey;"));
    detail->setWordWrap(true);
    l->addWidget(detail);
    auto* bas = new QHBoxLayout;
    bas->addStretch();
    auto* reimprimer = parent_ui::bouton(QStringLiteral("Réimprimer"), QStringLiteral("reimprimer"), f);
    poserIcone(reimprimer, QStringLiteral("print"));
    // The receipt is captured by value: a reload replaces _recus and would leave a reference
    // dangling.
    connect(reimprimer, &QPushButton::clicked, this, [this, r] { _reimprimer(r); });
    bas->addWidget(reimprimer);
    l->addLayout(bas);
    return f;
}

void ParentRecusScreen::redessiner()
{
    // The order of the tests matters: loading hides everything else, and a message hides receipts
    // kept from an earlier load.
    _pages->setCurrentIndex(_loading ? 0 : !_message.isEmpty() ? 1 : _recus.isEmpty() ? 3 : 2);
    _texteMessage->setText(_message);
    parent_ui::vider(_cartes);
    for (const RecuParent& r : _recus) _cartes->addWidget(_recuCard(r));
    _cartes->addStretch();
}

QCoro::Task<> ParentRecusScreen::_load()
{
    QPointer<ParentRecusScreen> moi(this);
    _loading = true;
    _message.clear();
    redessiner();
    const ChampsFormulaire champs = co_await ParentApi::champsEspace(QStringLiteral("get_recus"), _telephone, _idm, ParentApi::texte(_enfant, "matricule"));
    if (!moi) co_return;
    const ReponseParent r = co_await ParentApi::appeler(champs, 20);
    if (!moi) co_return;
    // Members are replaced only by a readable success; after a failure the earlier receipts stay
    // stored behind the message.
    if (r.succes() && reponseRecusLisible(r.donnees)) {
        _ecole = r.donnees.value(QStringLiteral("ecole")).toObject();
        _apprenant = r.donnees.value(QStringLiteral("apprenant")).toObject();
        _tuteur = ParentApi::texte(r.donnees.value(QStringLiteral("tuteur")));
        _situation = objetsDe(r.donnees.value(QStringLiteral("situation")));
        _recus = recus_parent::regrouper(r.donnees.value(QStringLiteral("data")).toArray());
    } else if (r.refus()) {
        _message = r.texteEchec(texte_parent::erreur, {});
    } else {
        _message = texte_parent::connexion;
    }
    _loading = false;
    redessiner();
}

void ParentRecusScreen::fermerAttente()
{
    // The null pointer is what lets the next reprint start and makes impressionEnCours false.
    delete _attente;
    _attente = nullptr;
}

// The receipt is taken by value because the coroutine still reads it after its server waits.
QCoro::Task<> ParentRecusScreen::_reimprimer(RecuParent recu)
{
    if (_attente) co_return;
    QPointer<ParentRecusScreen> moi(this);
    // A veil over the whole screen: nothing can be tapped while the receipt is built.
    _attente = new QWidget(this);
    _attente->setObjectName(QStringLiteral("attenteRecu"));
    _attente->setAttribute(Qt::WA_StyledBackground);
    _attente->setStyleSheet(QStringLiteral("QWidget#attenteRecu{background:rgba(0,0,0,90);}"));
    auto* lv = new QVBoxLayout(_attente);
    lv->addStretch();
    lv->addWidget(parent_ui::attente(QStringLiteral("roueRecu"), _attente, 6));
    lv->addStretch();
    _attente->setGeometry(rect());
    _attente->show();
    _attente->raise();

    // The situation received with the receipts is the starting value; it stays in the document
    // when the receipt has no school year or the request below fails.
    DocumentRecuParent d{_ecole, _apprenant, ParentApi::texte(_enfant, "matricule"), _nom(), _classe(), _tuteur, recu, _situation, {}};
    if (!recu.operation.isEmpty()) {
        ChampsFormulaire champs = co_await ParentApi::champsEspace(QStringLiteral("get_situation_frais"), _telephone, _idm, ParentApi::texte(_enfant, "matricule"));
        if (!moi) co_return;
        champs.append({QStringLiteral("annee"), recu.operation});
        const ReponseParent r = co_await ParentApi::appeler(champs, 20);
        if (!moi) co_return;
        if (r.succes() && r.donnees.value(QStringLiteral("data")).isArray()) d.situation = objetsDe(r.donnees.value(QStringLiteral("data")));
    }
    d.genereLe = Horloge::maintenant();
    QByteArray pdf;
    // An exception is logged and leaves pdf empty, so it ends in the same error bar as an empty
    // result.
    try {
        pdf = recus_parent::construirePdf(d);
    } catch (const std::exception& e) {
        journal(QStringLiteral("Reçu parent : ") + QString::fromUtf8(e.what()));
    }
    // The veil goes first, so that the error bar or the file options are not left under it.
    fermerAttente();
    if (pdf.isEmpty()) {
        BarreMessage::afficher(this, QStringLiteral("Impossible de générer le reçu. Réessayez."), BarreMessage::rouge(), 4000);
        co_return;
    }
    // Stored only on success: a failed reprint keeps the previous PDF.
    _dernierPdf = pdf;
    co_await proposerRapportPdf(this, pdf, QStringLiteral("recu_") + recus_parent::racineFichier(recu.facture), {}, {}, {}, QStringLiteral("Reçu généré"));
}
}
